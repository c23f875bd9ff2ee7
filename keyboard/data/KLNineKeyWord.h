#pragma once
// The candidate word: the record in which every candidate travels between the
// search objects, the key panels, the candidate bar and the user word store.
// Words are shared by reference (std::shared_ptr) and changed in place.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pavona {

class KLNineKeyAtomicSearch;

/// Word data types, shared with the user word store.
namespace KLWordDataType {
inline constexpr int32_t kTyped = 0;  // learned from typing, or any engine candidate
inline constexpr int32_t kContactName = 1;
inline constexpr int32_t kContactPhone = 2;  // name, a colon, the number
inline constexpr int32_t kEnglish = 3;
inline constexpr int32_t kTime = 4;  // made on the fly, never stored
inline constexpr int32_t kDate = 5;  // made on the fly, never stored
}  // namespace KLWordDataType

/// A fresh word has every text absent, every number 0 (position too: producers of
/// non-engine words set -1 themselves) and both flags false. Not thread-safe; a word
/// belongs to whoever holds the list it is in.
class KLNineKeyWord {
 public:
  /// A word whose pinyin is the lower-cased argument.
  static std::shared_ptr<KLNineKeyWord> wordWithPinyin(std::optional<std::string> pinyin);
  /// A word with the lower-cased pinyin and the given input string.
  static std::shared_ptr<KLNineKeyWord> wordWithPinyin(std::optional<std::string> pinyin,
                                                       std::optional<std::string> number);

  /// The text a tap inserts (UTF-8).
  const std::optional<std::string>& hanzi() const { return hanzi_; }
  void setHanzi(std::optional<std::string> hanzi) { hanzi_ = std::move(hanzi); }

  /// Lower case: the setter stores the ASCII-lower-cased copy; absent stays absent.
  const std::optional<std::string>& pinyin() const { return pinyin_; }
  void setPinyin(std::optional<std::string> pinyin);

  /// The input the candidate belongs to: digits (nine-key) or typed letters (26-key).
  const std::optional<std::string>& numberChar() const { return numberChar_; }
  void setNumberChar(std::optional<std::string> numberChar) { numberChar_ = std::move(numberChar); }

  /// Non-owning back reference to the producing search; nothing sets it today.
  std::weak_ptr<KLNineKeyAtomicSearch> search() const { return search_; }
  void setSearch(std::weak_ptr<KLNineKeyAtomicSearch> search) { search_ = std::move(search); }

  /// Index in the engine's candidate list (0 is the whole sentence); -1 outside the engine.
  int32_t position() const { return position_; }
  void setPosition(int32_t position) { position_ = position; }

  int32_t candidateIndex() const { return candidateIndex_; }
  void setCandidateIndex(int32_t index) { candidateIndex_ = index; }

  /// Weight; English words carry their list frequency.
  int64_t possibility() const { return possibility_; }
  void setPossibility(int64_t possibility) { possibility_ = possibility; }

  /// An English word inserted on the nine-key road.
  bool english() const { return english_; }
  void setEnglish(bool english) { english_ = english; }

  /// Nine-key road: the pinyin covers the whole typed input.
  bool fullPinyin() const { return fullPinyin_; }
  void setFullPinyin(bool full) { fullPinyin_ = full; }

  /// One of KLWordDataType.
  int32_t datatype() const { return datatype_; }
  void setDatatype(int32_t datatype) { datatype_ = datatype; }

  /// Keyed archive under "chineseChar", "pinyin", "numberChar", "position",
  /// "candidateIndex", "possibility" and "datatype" (JSON). The flags and the search
  /// reference are not archived.
  std::string encode() const;
  /// Reads an archive: a missing key gives absent text or 0; bytes that are not an
  /// archive give nullptr.
  static std::shared_ptr<KLNineKeyWord> decode(std::string_view archive);

  /// For logs only (holds the word: log it at debug level).
  std::string description() const;

 private:
  std::optional<std::string> hanzi_;
  std::optional<std::string> pinyin_;
  std::optional<std::string> numberChar_;
  std::weak_ptr<KLNineKeyAtomicSearch> search_;
  int32_t position_ = 0;
  int32_t candidateIndex_ = 0;
  int64_t possibility_ = 0;
  bool english_ = false;
  bool fullPinyin_ = false;
  int32_t datatype_ = KLWordDataType::kTyped;
};

}  // namespace pavona
