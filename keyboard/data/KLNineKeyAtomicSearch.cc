/*
 * Runs nine-key searches through the shared engine decoder. The constructor makes the decoder
 * ready and loads the digit frequency data. Each search takes the engine lock, retries a failed
 * decoder open, runs the engine search, and then reads every candidate with its pinyin into a
 * KLNineKeyWord while still holding that lock, since the reads index the engine's result of that
 * search. searchNineKey can also shorten the first candidate to the engine's sentence cut;
 * closeDataOperate closes the shared decoder, which destruction never does.
 */
#include "keyboard/data/KLNineKeyAtomicSearch.h"

#include <algorithm>
#include <cstring>

#include "engine/im.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLSentenceCut.h"
#include "keyboard/data/Separator.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

namespace pavona {
namespace {

constexpr const char* kLogArea = "ninekey";
constexpr std::size_t kTextUnits = 500;
constexpr std::size_t kPinyinBytes = 500;
// A slot holds 40 letters and its terminator; of several strings each keeps 29 bytes.
constexpr std::size_t kSlotLetters = sizeof(pinyin_slot::str) - 1;
constexpr std::size_t kMultipleSlotLetters = 29;

// Engine counts above INT32_MAX become INT32_MAX, so the int32_t loops below never see a negative
// bound.
int32_t clampCount(std::size_t count) {
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

void loadPinyinFrequencies() {
  auto path = platform::Bundle::main()->pathForResource("pinyin_freq", "dat");
  // Without a path the engine is never called and the load counts as failed.
  const bool loaded = path && im_digit_load_data(path->string().c_str());
  // Loaded is the usual start, not news even with --verbose.
  platform::Log::write(loaded ? platform::LogLevel::Debug : platform::LogLevel::Info, kLogArea,
                       loaded ? "digit load data successfully" : "digit load data failed");
}

}  // namespace

KLNineKeyAtomicSearch::KLNineKeyAtomicSearch() {
  engine::ImLock lock;
  // A ready decoder is kept: reopening it would save and load both dictionaries again on the
  // panel's first keystroke, for nothing.
  if (!KLEngineDecoder::isReady()) KLEngineDecoder::open();
  loadPinyinFrequencies();
}

KLNineKeyAtomicSearch::~KLNineKeyAtomicSearch() = default;

// Index 0 always counts as full. Otherwise the pinyin must have at least as many letters, commas
// not counted, as the last reference: a 3-letter pinyin against the 5-digit reference "94664" is
// not full. With a single reference it must also have at least as many segments.
bool KLNineKeyAtomicSearch::isFullPinyin(int32_t index, std::string_view pinyin,
                                         const std::vector<std::string>& references) {
  if (index == 0) return true;
  if (references.empty()) return true;
  const std::string& last = references.back();
  if (Separator::lengthWithOutComma(pinyin) < Separator::lengthWithOutComma(last)) return false;
  if (references.size() == 1)
    return Separator::segmentCount(pinyin) >= Separator::segmentCount(last);
  return true;
}

std::shared_ptr<KLNineKeyWord> KLNineKeyAtomicSearch::wordForIndex(
    int32_t index, const std::vector<std::string>& references) {
  // Both buffers start zeroed and the pinyin's last byte is forced to 0 below, so
  // std::string(pinyin) always stops inside the buffer.
  char16_t text[kTextUnits] = {};
  char pinyin[kPinyinBytes] = {};
  const char16_t* written = im_get_candidate_with_pinyin(static_cast<std::size_t>(index), text,
                                                         kTextUnits, pinyin, kPinyinBytes);
  auto hanzi = KLEngineText::toUtf8(written);
  // A null or malformed text skips the candidate, but later words keep their engine index as their
  // position.
  if (!hanzi) return nullptr;
  pinyin[kPinyinBytes - 1] = 0;
  auto word = std::make_shared<KLNineKeyWord>();
  word->setPosition(index);
  word->setHanzi(std::move(hanzi));
  word->setPinyin(std::string(pinyin));
  word->setFullPinyin(isFullPinyin(index, *word->pinyin(), references));
  return word;
}

KLCandidateListRef KLNineKeyAtomicSearch::searchNineKey(
    const std::optional<std::string>& digits, const std::optional<std::string>& fixedPinyin) {
  auto list = std::make_shared<KLCandidateList>();
  if (!digits) return list;
  // Non-ASCII input is refused before the lock is taken, so the caller gets an empty list.
  if (!KLEngineText::isAscii(*digits) || (fixedPinyin && !KLEngineText::isAscii(*fixedPinyin))) {
    platform::Log::warning(kLogArea, "nine-key search of non-ASCII text refused");
    return list;
  }
  engine::ImLock lock;
  // The result is ignored: the search runs whether or not a decoder was opened.
  KLEngineDecoder::retryOpen();
  const int32_t count =
      clampCount(im_search_by_digit(fixedPinyin ? fixedPinyin->c_str() : nullptr, digits->c_str()));
  // The single reference is the fixed pinyin followed by the digits, e.g. "ni" and "43" give
  // "ni43".
  const std::vector<std::string> references = {fixedPinyin ? *fixedPinyin + *digits : *digits};
  for (int32_t i = 0; i < count; ++i) {
    if (auto word = wordForIndex(i, references)) list->push_back(std::move(word));
  }
  cutFirstWord(list, digits->size(), fixedPinyin);
  return list;
}

void KLNineKeyAtomicSearch::cutFirstWord(const KLCandidateListRef& list, std::size_t digits,
                                         const std::optional<std::string>& fixedPinyin) {
  auto first = list->empty() ? nullptr : candidateWord(list->front());
  // Only the engine's first candidate (position 0), with both hanzi and pinyin, is ever cut.
  if (!first || first->position() != 0 || !first->hanzi() || !first->pinyin()) return;
  const std::size_t fixedLetters = fixedPinyin ? Separator::lengthWithOutComma(*fixedPinyin) : 0;
  // The words of the pinyin the user fixed stay, and so does the first word after them: choosing
  // the candidate must take some digits.
  std::size_t kept = 0;
  if (fixedPinyin) {
    for (const auto& syllable : Separator::segments(*fixedPinyin)) kept += syllable.empty() ? 0 : 1;
    // If the fixed pinyin yields two non-empty segments, kept is 3; with no non-empty segment,
    // nothing extra is kept.
    if (kept > 0) ++kept;
  }
  auto cut = KLSentenceCut::ofCurrentSearch(fixedLetters + digits, kept);
  // Only the engine's sentence is cut.
  if (!cut || !first->hanzi()->starts_with(cut->hanzi) ||
      !first->pinyin()->starts_with(cut->pinyin) ||
      Separator::lengthWithOutComma(cut->pinyin) < fixedLetters)
    return;
  first->setHanzi(cut->hanzi);
  first->setPinyin(cut->pinyin);
}

std::optional<std::vector<std::string>> KLNineKeyAtomicSearch::getCurrentPinyin(
    const std::optional<std::string>& digits) {
  // A missing input gives nothing, but non-ASCII input gives an empty list, so callers can tell
  // the two apart.
  if (!digits) return std::nullopt;
  std::vector<std::string> syllables;
  if (!KLEngineText::isAscii(*digits)) return syllables;
  engine::ImLock lock;  // the listing lives in the converter until its next call
  const char* listing = im_digit_get_single_pinyin(digits->c_str());
  if (listing == nullptr) return syllables;
  std::string_view rest(listing);
  // Splits on '#' and drops empty pieces: "a#b##c" gives a, b and c.
  while (!rest.empty()) {
    const std::size_t hash = rest.find('#');
    std::string_view piece = rest.substr(0, hash);
    if (!piece.empty()) syllables.emplace_back(piece);
    if (hash == std::string_view::npos) break;
    rest.remove_prefix(hash + 1);
  }
  return syllables;
}

void KLNineKeyAtomicSearch::resetSearch() { im_reset_search(); }

KLCandidateListRef KLNineKeyAtomicSearch::searchMultipleObjectPinyin(
    const std::vector<std::string>& pinyins, const std::vector<int64_t>& weights) {
  auto list = std::make_shared<KLCandidateList>();
  // The strings the engine will see, and their weights: ASCII only, at most 20.
  std::vector<std::string> searched;
  std::vector<uint16_t> frequencies;
  for (std::size_t i = 0; i < pinyins.size() && searched.size() < kMaxPinyinStrings; ++i) {
    if (!KLEngineText::isAscii(pinyins[i])) continue;
    searched.push_back(pinyins[i]);
    // A missing weight counts as 1. A weight is truncated to 16 bits, so 70000 becomes 4464.
    const int64_t weight = i < weights.size() ? weights[i] : 1;
    frequencies.push_back(static_cast<uint16_t>(static_cast<int16_t>(weight)));
  }
  if (searched.empty()) return list;
  // One string may fill its slot; with several strings, each is shortened to 29 bytes.
  const std::size_t cut = searched.size() == 1 ? kSlotLetters : kMultipleSlotLetters;
  std::size_t longest = 0;
  std::vector<pinyin_slot> slots(searched.size());
  for (std::size_t i = 0; i < searched.size(); ++i) {
    if (searched[i].size() > cut) searched[i].resize(cut);
    // Zeroing first leaves a terminator after the copy, because every string is at most one byte
    // shorter than the slot.
    std::memset(slots[i].str, 0, sizeof slots[i].str);
    std::memcpy(slots[i].str, searched[i].data(), searched[i].size());
    longest = std::max(longest, searched[i].size());
  }
  // A lone string's weight is always 1, whatever was passed.
  if (searched.size() == 1) frequencies[0] = 1;
  engine::ImLock lock;
  KLEngineDecoder::retryOpen();
  const std::size_t count = im_search_9key(slots.data(), frequencies.data(), slots.size(), longest);
  // At most kMaxMultipleResults candidates are read, however many the engine found.
  const int32_t wanted = clampCount(std::min(count, kMaxMultipleResults));
  for (int32_t i = 0; i < wanted; ++i) {
    // The searched strings serve as the references, so full pinyin is judged against the last one
    // only.
    if (auto word = wordForIndex(i, searched)) list->push_back(std::move(word));
  }
  return list;
}

std::vector<int32_t> KLNineKeyAtomicSearch::getSplArray() {
  return KLEngineDecoder::splStartPositions();
}

void KLNineKeyAtomicSearch::closeDataOperate() { KLEngineDecoder::close(); }

}  // namespace pavona
