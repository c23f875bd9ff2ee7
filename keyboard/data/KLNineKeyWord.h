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

/// What a word is. The numbers are those the user word store and the archive hold; a stored
/// number outside the list is kept as it is and counts as none of them.
enum class KLWordDataType : int32_t {
  kTyped = 0,  // learned from typing, or any engine candidate
  kContactName = 1,
  kContactPhone = 2,  // name, a colon, the number
  kEnglish = 3,
  kTime = 4,  // made on the fly, never stored
  kDate = 5,  // made on the fly, never stored
};

/// The number a data type is stored and archived as, and back.
constexpr int32_t storedDataType(KLWordDataType type) { return static_cast<int32_t>(type); }
constexpr KLWordDataType wordDataType(int64_t stored) {
  return static_cast<KLWordDataType>(static_cast<int32_t>(stored));
}

/// A contact's name, or its name and number.
constexpr bool isContact(KLWordDataType type) {
  return type == KLWordDataType::kContactName || type == KLWordDataType::kContactPhone;
}
/// A name-and-number entry as people see and enter it: stored with an ASCII colon (the store
/// finds a person's entries by the name and that colon), shown with the full-width one that
/// Chinese text takes.
std::string shownContactEntry(std::string_view entry);

/// A candidate that opens its pop-up (time, date, the contact's entries) instead of being
/// entered.
constexpr bool opensPopUp(KLWordDataType type) {
  return type == KLWordDataType::kTime || type == KLWordDataType::kDate ||
         type == KLWordDataType::kContactName;
}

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

  KLWordDataType datatype() const { return datatype_; }
  void setDatatype(KLWordDataType datatype) { datatype_ = datatype; }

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
  KLWordDataType datatype_ = KLWordDataType::kTyped;
};

}  // namespace pavona
