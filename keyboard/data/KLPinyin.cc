#include "keyboard/data/KLPinyin.h"

#include <cstdio>
#include <string_view>

#include "platform/Utf.h"

namespace pavona {
namespace {

// Positive weights first, then absent/zero, then negative ones.
int rankClass(std::int64_t f) { return f > 0 ? 0 : (f == 0 ? 1 : 2); }

// A null record counts as weight 0. Weights 5, 0, -3, 9, -7 sort as 9, 5, 0, -7, -3.
bool comesFirstByFrequency(const KLPinyinPtr& a, const KLPinyinPtr& b) {
  const std::int64_t fa = a ? a->frequencyValue() : 0;
  const std::int64_t fb = b ? b->frequencyValue() : 0;
  const int ca = rankClass(fa);
  const int cb = rankClass(fb);
  if (ca != cb) return ca < cb;
  if (ca == 0) return fa > fb;  // larger weight first
  if (ca == 2) return fa < fb;  // most negative first
  // Two zero weights compare equal both ways, which keeps the ordering strict and weak.
  return false;
}

// Pinyin is ASCII, but the panel may hand any text: count code points, not bytes.
std::size_t characterCount(std::string_view s) { return platform::Utf::codePointCount(s); }

// Only ASCII letters are folded, and bytes compare unsigned, so a non-ASCII byte sorts after every
// ASCII one; on a shared prefix the shorter string comes first.
int compareCaseInsensitive(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool comesFirstByString(const std::string& a, const std::string& b) {
  const std::size_t la = characterCount(a);
  const std::size_t lb = characterCount(b);
  // More code points first: "zhuang" precedes "an"; at equal length "Ba" precedes "bo" because
  // case is ignored.
  if (la != lb) return la > lb;
  return compareCaseInsensitive(a, b) < 0;
}

}  // namespace

KLPinyinPtr KLPinyin::create(std::string pinyin) {
  auto record = create();
  record->setPinyin(std::move(pinyin));
  return record;
}

KLPinyinPtr KLPinyin::create(std::string pinyin, std::int64_t frequency) {
  auto record = create(std::move(pinyin));
  record->setFrequency(frequency);
  return record;
}

std::string KLPinyin::description() const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "KLPinyin: %p frequency:%lld possibility:%g pinyin:",
                static_cast<const void*>(this), static_cast<long long>(frequencyValue()),
                static_cast<double>(possibility_));
  // The pinyin is appended after the fixed buffer, so its length is never cut by the buffer's
  // size.
  return buffer + pinyin_;
}

// Plain function pointers, so callers can hand them straight to std::sort.
KLPinyin::Comparator KLPinyin::pinyinComparator() { return &comesFirstByFrequency; }

KLPinyin::StringComparator KLPinyin::pinyinStringComparator() { return &comesFirstByString; }

}  // namespace pavona
