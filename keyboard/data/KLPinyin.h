#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pavona {

class KLPinyin;
using KLPinyinPtr = std::shared_ptr<KLPinyin>;
using KLPinyinList = std::vector<KLPinyinPtr>;

/// One reading of a nine-key digit string as pinyin: syllables joined by "'",
/// a weight and a share of its list. Records are shared, never copied, between
/// the segmentation search, its cache and the panel.
class KLPinyin {
 public:
  /// Strict "comes first" predicates, for std::stable_sort.
  using Comparator = bool (*)(const KLPinyinPtr& a, const KLPinyinPtr& b);
  using StringComparator = bool (*)(const std::string& a, const std::string& b);

  KLPinyin() = default;

  static KLPinyinPtr create() { return std::make_shared<KLPinyin>(); }
  static KLPinyinPtr create(std::string pinyin);
  static KLPinyinPtr create(std::string pinyin, std::int64_t frequency);

  /// Lower-case syllables joined by "'"; empty on a fresh record.
  const std::string& pinyin() const { return pinyin_; }
  void setPinyin(std::string pinyin) { pinyin_ = std::move(pinyin); }

  /// Weight of the reading; negative ranks after every positive one.
  /// Absent on a fresh record, where it reads as 0.
  const std::optional<std::int64_t>& frequency() const { return frequency_; }
  std::int64_t frequencyValue() const { return frequency_.value_or(0); }
  void setFrequency(std::optional<std::int64_t> frequency) { frequency_ = frequency; }

  /// Share in the list it was computed for, 0..1; 0 when none was computed.
  float possibility() const { return possibility_; }
  void setPossibility(float possibility) { possibility_ = possibility; }

  /// Address, pinyin, frequency and possibility, for logs.
  std::string description() const;

  /// Positive frequencies from the largest down, then 0 (absent), then negative
  /// frequencies from the most negative up. A total order: sort with
  /// std::stable_sort so equal frequencies keep their incoming order.
  static Comparator pinyinComparator();

  /// Longer string (in characters) first; equal lengths in case-insensitive
  /// alphabetical order. Strings equal but for case are equivalent.
  static StringComparator pinyinStringComparator();

 private:
  std::string pinyin_;
  std::optional<std::int64_t> frequency_;
  float possibility_ = 0.0f;
};

}  // namespace pavona
