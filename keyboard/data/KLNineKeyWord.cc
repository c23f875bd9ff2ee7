/*
 * Builds candidate words, stores their pinyin lower-cased, writes them to a compact JSON archive
 * and reads them back, and gives log and contact display text. Only pinyin passes through
 * lowerCased; the other texts are stored as given. encode leaves absent texts out, so decode's
 * textAt finds them missing and restores them as absent.
 */
#include "keyboard/data/KLNineKeyWord.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pavona {
namespace {

// The lower-case form, character by character (Ü -> ü, full-width Ａ -> ａ). Bytes that
// are not UTF-8 are kept as they are rather than replaced.
std::optional<std::string> lowerCased(std::optional<std::string> text) {
  if (!text) return text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text->data());
  const auto length = static_cast<int32_t>(text->size());
  std::string lower;
  lower.reserve(text->size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT advances i past the next sequence and sets c negative when it is malformed, so those
    // raw bytes are copied and the scan goes on.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      lower.append(text->data() + start, static_cast<size_t>(i - start));
      continue;
    }
    uint8_t units[U8_MAX_LENGTH];
    int32_t used = 0;
    // u_tolower maps one code point to one, but the new one may take a different number of bytes,
    // so the output length can differ from the input's.
    U8_APPEND_UNSAFE(units, used, u_tolower(c));  // room for any code point
    lower.append(reinterpret_cast<const char*>(units), static_cast<size_t>(used));
  }
  return lower;
}

std::optional<std::string> textAt(const nlohmann::json& json, const char* key) {
  auto it = json.find(key);
  // A value of another JSON type (number, null, array) reads as absent rather than throwing.
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

int64_t integerAt(const nlohmann::json& json, const char* key) {
  auto it = json.find(key);
  // Floats, strings and missing keys all read as 0.
  if (it == json.end() || !it->is_number_integer()) return 0;
  // nlohmann keeps parsed non-negative integers as unsigned, so that branch reads them.
  return it->is_number_unsigned() ? static_cast<int64_t>(it->get<uint64_t>()) : it->get<int64_t>();
}

}  // namespace

std::string shownContactEntry(std::string_view entry) {
  std::string shown(entry);
  // Only the first ASCII colon is replaced; the full-width colon is three UTF-8 bytes, so "Li:123"
  // becomes "Li：123", two bytes longer.
  if (const auto colon = shown.find(':'); colon != std::string::npos) shown.replace(colon, 1, "：");
  return shown;
}

std::shared_ptr<KLNineKeyWord> KLNineKeyWord::wordWithPinyin(std::optional<std::string> pinyin) {
  // The input string is left absent.
  return wordWithPinyin(std::move(pinyin), std::nullopt);
}

std::shared_ptr<KLNineKeyWord> KLNineKeyWord::wordWithPinyin(std::optional<std::string> pinyin,
                                                             std::optional<std::string> number) {
  auto word = std::make_shared<KLNineKeyWord>();
  word->setPinyin(std::move(pinyin));
  word->setNumberChar(std::move(number));
  return word;
}

void KLNineKeyWord::setPinyin(std::optional<std::string> pinyin) {
  pinyin_ = lowerCased(std::move(pinyin));
}

std::string KLNineKeyWord::encode() const {
  nlohmann::json json = nlohmann::json::object();
  if (hanzi_) json["chineseChar"] = *hanzi_;
  if (pinyin_) json["pinyin"] = *pinyin_;
  if (numberChar_) json["numberChar"] = *numberChar_;
  json["position"] = position_;
  json["candidateIndex"] = candidateIndex_;
  json["possibility"] = possibility_;
  // Widening through uint32_t writes a negative stored type as its unsigned value (-1 becomes
  // 4294967295); wordDataType's cut to 32 bits in decode turns it back into -1.
  json["datatype"] = static_cast<int64_t>(static_cast<uint32_t>(storedDataType(datatype_)));
  // Replacement instead of an exception: a word may hold bytes that are not UTF-8.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::shared_ptr<KLNineKeyWord> KLNineKeyWord::decode(std::string_view archive) {
  // Parsing without exceptions: bad text yields a discarded value instead of throwing.
  nlohmann::json json = nlohmann::json::parse(archive, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return nullptr;
  auto word = std::make_shared<KLNineKeyWord>();
  word->setHanzi(textAt(json, "chineseChar"));
  word->setPinyin(textAt(json, "pinyin"));
  word->setNumberChar(textAt(json, "numberChar"));
  // Integers wider than 32 bits are cut by the cast.
  word->setPosition(static_cast<int32_t>(integerAt(json, "position")));
  word->setCandidateIndex(static_cast<int32_t>(integerAt(json, "candidateIndex")));
  // Read back in full: a 32-bit read would cut large weights.
  word->setPossibility(integerAt(json, "possibility"));
  // A number outside the enum's list is kept as it is.
  word->setDatatype(wordDataType(integerAt(json, "datatype")));
  return word;
}

std::string KLNineKeyWord::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("KLNineKeyWord: ") + address + " pinyin:" + pinyin_.value_or("(null)") +
         " position:" + std::to_string(position_) + " hanzi:" + hanzi_.value_or("(null)") +
         " possibility:" + std::to_string(possibility_) + " isFull:" + (fullPinyin_ ? "1" : "0");
}

}  // namespace pavona
