#include "keyboard/data/QwertyComposition.h"

#include <algorithm>
#include <cctype>

#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLUserDictOperate.h"

namespace pavona {
namespace {

// Letters the engine left over read as one more syllable.
std::vector<int32_t> withEnd(std::vector<int32_t> starts, std::size_t letters) {
  const auto end = static_cast<int32_t>(letters);
  if (starts.empty() || starts.back() < end) starts.push_back(end);
  return starts;
}

}  // namespace

std::string QwertyComposition::spelledPinyin(const std::string& letters,
                                             const std::vector<int32_t>& starts) {
  std::string spelled = letters;
  const std::size_t k = starts.size();
  if (k < 3) return spelled;
  for (std::size_t j = 1; j + 1 < k; ++j) {
    const int64_t at = static_cast<int64_t>(starts[j]) + static_cast<int64_t>(j - 1);
    if (at < 0 || at >= static_cast<int64_t>(spelled.size())) continue;
    spelled.insert(static_cast<std::size_t>(at), "'");
  }
  return spelled;
}

QwertyComposition::SearchOutcome QwertyComposition::search(KLSearching& engine,
                                                           const std::string& letters) {
  SearchOutcome out;
  out.pinyin = letters;
  // The engine reads no further than its letter limit: only that beginning is searched (and
  // copied into every candidate), so a keystroke costs the same at any composition length.
  const std::string searched = letters.substr(0, kEngineLetters);
  KLDataOperate::SearchResult result = engine.searchLetters(searched);
  std::string decoded = searched;
  if (result.count == 0 && searched.size() >= kLongComposition) {
    // Past its syllable limit the engine may find nothing at all: decode the longest beginning
    // it still takes, and keep the rest of the letters for after that part is chosen.
    for (std::size_t length = searched.size() - 1; length > 0; --length) {
      KLDataOperate::SearchResult shorter = engine.searchLetters(searched.substr(0, length));
      if (shorter.count > 0) {
        result = std::move(shorter);
        decoded = searched.substr(0, length);
        break;
      }
    }
    if (result.count == 0) result = engine.searchLetters(searched);
  }
  out.list = result.list ? result.list : std::make_shared<KLCandidateList>();
  out.engineCount = result.count;
  // The first candidate of a composition longer than the engine decodes stops after its last
  // whole word; the letters after that are the next composition.
  out.decodedLength =
      std::clamp<int32_t>(result.coveredLength, 0, static_cast<int32_t>(letters.size()));
  out.learnKey = spelledPinyin(letters.substr(0, static_cast<std::size_t>(out.decodedLength)),
                               result.splArray);
  out.spelledPinyin = spelledPinyin(letters, withEnd(result.splArray, letters.size()));
  out.list = KLEnglishOperator::insertEnglishStringOfPinyinString(out.list, decoded);
  out.list = KLUserDictOperate::insertUserDictionaryWord(out.list, out.learnKey, 0);
  if (!out.list) out.list = std::make_shared<KLCandidateList>();
  return out;
}

void QwertyComposition::type(const std::string& letter) {
  for (char c : letter) letters_ += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool QwertyComposition::deleteLetter() {
  if (letters_.empty()) return false;
  letters_.pop_back();
  return true;
}

void QwertyComposition::clear() { *this = QwertyComposition(); }

std::optional<KLCandidateListRef> QwertyComposition::show(const SearchOutcome& outcome) {
  // A later keystroke, a delete or a commit changed the letters meanwhile.
  if (outcome.pinyin != letters_ || letters_.empty()) return std::nullopt;
  KLCandidateListRef list = outcome.list ? outcome.list : std::make_shared<KLCandidateList>();
  int32_t decoded = outcome.decodedLength;
  lettersOnly_ = list->empty();
  if (lettersOnly_) {
    // No syllable starts with i, u or v: the letters as they stand, a lone letter in both cases.
    list = std::make_shared<KLCandidateList>();
    std::vector<std::string> texts = {letters_};
    if (letters_.size() == 1)
      texts.emplace_back(1,
                         static_cast<char>(std::toupper(static_cast<unsigned char>(letters_[0]))));
    for (const std::string& text : texts) {
      auto word = std::make_shared<KLNineKeyWord>();
      word->setHanzi(text);
      word->setPinyin(letters_);
      word->setNumberChar(letters_);
      word->setPosition(0);
      list->push_back(std::move(word));
    }
    decoded = static_cast<int32_t>(letters_.size());
  }
  shownFor_ = outcome.pinyin;
  spelled_ = outcome.spelledPinyin;
  decoded_ = decoded;
  learnKey_ = outcome.learnKey;
  engineCount_ = outcome.engineCount;
  list_ = list;
  return list;
}

QwertyComposition::Step QwertyComposition::choose(KLSearching& engine, const std::string& text,
                                                  int index) {
  if (!listIsCurrent() || text.empty()) return {};
  if (lettersOnly_) {
    // The letters offered as they stand: nothing learned.
    const bool offered = list_ && std::any_of(list_->begin(), list_->end(), [&](const auto& item) {
                           return candidateText(item) == text;
                         });
    return offered ? commit(text) : Step{};
  }
  // The key the phrase is learned under: the spelled pinyin shown, or that of the decoded
  // letters alone when some were left over.
  const auto composed = static_cast<int32_t>(letters_.size());
  const std::string key = decoded_ >= composed ? spelled() : learnKey_;
  if (index == -1) {
    // A stored or English word (of the decoded letters): learned and committed as it stands.
    Step step = commit(text);
    step.learnKey = key;
    step.learnPhrase = text;
    return step;
  }
  if (index < 0 || index >= engineCount_) return {};

  KLDataOperate::ChooseResult result = engine.chooseCandidate(index, text);
  // The letters the sentence, or the first candidate now, takes: those after them carry on.
  decoded_ = std::clamp<int32_t>(result.coveredLength, 0, composed);
  if (result.count < 2) {
    const std::string phrase = result.sentence.value_or("");
    // Words completed before the rest of a long composition come with their own syllables.
    const std::string phraseKey =
        result.splArray.empty()
            ? key
            : spelledPinyin(letters_.substr(0, static_cast<std::size_t>(decoded_)),
                            result.splArray);
    Step step = commit(phrase);
    if (!phrase.empty()) {
      step.learnKey = phraseKey;
      step.learnPhrase = phrase;
    }
    return step;
  }
  // After a choice the sentence, and so where its first candidate stops, may have changed.
  learnKey_ =
      spelledPinyin(letters_.substr(0, static_cast<std::size_t>(decoded_)), result.splArray);
  spelled_ = spelledPinyin(letters_, withEnd(result.splArray, letters_.size()));
  engineCount_ = result.count;
  list_ = result.list ? result.list : std::make_shared<KLCandidateList>();
  Step step;
  step.bar = Step::Bar::kShow;
  step.list = list_;
  return step;
}

std::string QwertyComposition::undecoded() const {
  // Only the list of the latest search says how many letters its candidates stand for.
  if (!listIsCurrent()) return "";
  const auto decoded = static_cast<std::size_t>(std::max<int32_t>(decoded_, 0));
  return decoded > 0 && decoded < letters_.size() ? letters_.substr(decoded) : "";
}

QwertyComposition::Step QwertyComposition::commit(const std::string& text, bool leavingChinese) {
  // Letters the engine never decoded are not lost with the text chosen for the ones before
  // them: they carry on as the next composition, or go in as typed when the key leaves Chinese,
  // where nothing is composed.
  const std::string rest = undecoded();
  clear();
  Step step;
  step.bar = Step::Bar::kClear;
  if (!text.empty()) step.commits.push_back(text);
  if (rest.empty()) return step;
  if (leavingChinese) {
    step.commits.push_back(rest);
  } else {
    letters_ = rest;
    step.search = rest;
  }
  return step;
}

QwertyComposition::Step QwertyComposition::commitFirst(KLSearching& engine, bool leavingChinese) {
  // A keystroke whose search has not come back yet would commit the list of the letters before
  // it: the letters' own list is made now.
  if (!letters_.empty() && !listIsCurrent()) show(search(engine, letters_));
  if (!list_ || list_->empty()) return {};
  return commit(candidateText(list_->front()).value_or(""), leavingChinese);
}

QwertyComposition::Step QwertyComposition::commitLetters() {
  Step step;
  if (letters_.empty()) return step;
  step.commits.push_back(letters_);
  step.bar = Step::Bar::kClear;
  clear();
  return step;
}

}  // namespace pavona
