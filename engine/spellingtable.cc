/*
 * Collects spelling texts with summed frequencies in a fixed-size open-addressing table, then
 * turns them into a sorted array of fixed-size records. init_table sizes the table and the
 * records. put_spelling and contain probe from a byte-sum hash with a fixed stride. arrange sorts
 * the slots, copies the filled ones out, optionally writes a log-frequency score byte into each
 * record, and freezes the table so that later puts are refused.
 */
#include "engine/spellingtable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pavona::engine {

// Tries each number from value upward until trial division finds no divisor; for 0 or 1 no divisor
// is tried, so the value comes back unchanged.
size_t get_odd_next(size_t value) {
  for (size_t candidate = value;; ++candidate) {
    bool prime = true;
    for (size_t divisor = 2; divisor * divisor <= candidate; ++divisor) {
      if (candidate % divisor == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return candidate;
  }
}

int compare_raw_spl_eb(const void* p1, const void* p2) {
  const char* s1 = static_cast<const char*>(p1);
  const char* s2 = static_cast<const char*>(p2);
  // Empty texts compare greater than any filled one, so a sort puts the unused slots last.
  if (s1[0] == '\0') return s2[0] == '\0' ? 0 : 1;
  if (s2[0] == '\0') return -1;
  return std::strcmp(s1, s2);
}

bool SpellingTable::init_table(size_t pure_spl_size, size_t spl_max_num, bool need_score) {
  // A raw record holds at most kMaxPureSplSize characters plus a terminator, hence the upper
  // bound.
  if (pure_spl_size == 0 || pure_spl_size > kMaxPureSplSize || spl_max_num == 0) return false;
  need_score_ = need_score;
  spelling_max_num_ = get_odd_next(spl_max_num);
  // Each output record is the text bytes, one terminator byte, then the score byte when scores are
  // wanted.
  spelling_size_ = pure_spl_size + 1 + (need_score ? 1 : 0);
  raw_spellings_.assign(spelling_max_num_, RawSpelling{});
  spelling_buf_.clear();
  spelling_num_ = 0;
  total_freq_ = 0;
  score_amplifier_ = 0;
  average_score_ = 0;
  frozen_ = false;
  return true;
}

size_t SpellingTable::stored_length() const { return spelling_size_ - 1 - (need_score_ ? 1 : 0); }

size_t SpellingTable::get_hash_pos(const char* spelling_str) const {
  // Over the characters that are stored: texts that are the same once cut share a slot.
  size_t hash = 0;
  // The byte sum ignores order, so "an" and "na" start probing at the same slot; str_equal settles
  // which one a slot holds.
  for (size_t pos = 0; pos < stored_length() && spelling_str[pos] != '\0'; ++pos) {
    hash += static_cast<unsigned char>(spelling_str[pos]);
  }
  return hash % spelling_max_num_;
}

size_t SpellingTable::hash_pos_next(size_t hash_pos) const {
  return (hash_pos + 123) % spelling_max_num_;
}

bool SpellingTable::str_equal(const char* stored, const char* spelling_str) const {
  return std::strncmp(stored, spelling_str, stored_length()) == 0;
}

bool SpellingTable::put_spelling(const char* spelling_str, double freq) {
  if (frozen_ || spelling_str == nullptr) return false;
  for (const char* banned : {"HM", "HNG", "NG"}) {
    if (std::strcmp(spelling_str, banned) == 0) return false;
  }
  // A text longer than a record holds is cut to fit; with scores the record's last byte
  // is the score, so the text keeps its terminator.
  const size_t len = std::min(std::strlen(spelling_str), stored_length());
  if (len == 0) return false;

  total_freq_ += freq;
  const size_t first = get_hash_pos(spelling_str);
  size_t pos = first;
  do {
    RawSpelling& slot = raw_spellings_[pos];
    // Slots start zeroed, so copying len bytes leaves the terminator in place.
    if (slot.str[0] == '\0') {
      std::memcpy(slot.str, spelling_str, len);
      slot.freq = freq;
      ++spelling_num_;
      return true;
    }
    if (str_equal(slot.str, spelling_str)) {
      slot.freq += freq;
      return true;
    }
    pos = hash_pos_next(pos);
  } while (pos != first);
  return false;
}

bool SpellingTable::contain(const char* spelling_str) const {
  if (spelling_str == nullptr || spelling_max_num_ == 0) return false;
  const size_t first = get_hash_pos(spelling_str);
  size_t pos = first;
  do {
    const RawSpelling& slot = raw_spellings_[pos];
    // Entries are never removed, so reaching an empty slot means the text is absent.
    if (slot.str[0] == '\0') return false;
    if (str_equal(slot.str, spelling_str)) return true;
    pos = hash_pos_next(pos);
  } while (pos != first);
  return false;
}

const char* SpellingTable::arrange(size_t* item_size, size_t* spl_num) {
  if (item_size == nullptr || spl_num == nullptr || raw_spellings_.empty() || spelling_num_ == 0) {
    return nullptr;
  }
  // After this sort the filled slots come first, which lets the copy loop below read only the
  // first spelling_num_ entries.
  std::sort(raw_spellings_.begin(), raw_spellings_.end(),
            [](const RawSpelling& a, const RawSpelling& b) {
              return compare_raw_spl_eb(a.str, b.str) < 0;
            });

  spelling_buf_.assign(spelling_size_ * spelling_num_, '\0');
  for (size_t i = 0; i < spelling_num_; ++i) {
    std::memcpy(&spelling_buf_[i * spelling_size_], raw_spellings_[i].str,
                std::strlen(raw_spellings_[i].str));
  }

  if (need_score_) {
    // Scores are ln(share) scaled so that the rarest spelling scores 255 and
    // a spelling holding everything 0. Without a usable spread (one spelling,
    // no frequencies) every score is 0.
    double min_share = 1.0;
    for (size_t i = 0; i < spelling_num_; ++i) {
      const double share = total_freq_ > 0 ? raw_spellings_[i].freq / total_freq_ : 0.0;
      if (share > 0) min_share = std::min(min_share, share);
    }
    const double log_min = std::log(min_share);
    // ln(min_share) is negative, so the amplifier is too, and every log share maps to a score of
    // zero or more. Example: shares 0.5, 0.25 and 0.25 give an amplifier of 255 / ln 0.25, about
    // -184; 0.5 then scores 127 and each 0.25 scores 255, for an average of 212.
    score_amplifier_ = log_min < 0 ? static_cast<float>(255.0 / log_min) : 0.0f;

    double score_sum = 0;
    for (size_t i = 0; i < spelling_num_; ++i) {
      const double share = total_freq_ > 0 ? raw_spellings_[i].freq / total_freq_ : 0.0;
      // A spelling with no share gets the rarest score.
      double score = share > 0 ? std::log(share) * score_amplifier_ : 255.0;
      score = std::clamp(score, 0.0, 255.0);
      spelling_buf_[i * spelling_size_ + spelling_size_ - 1] =
          static_cast<char>(static_cast<unsigned char>(score));
      score_sum += static_cast<unsigned char>(score);
    }
    average_score_ = static_cast<unsigned char>(score_sum / static_cast<double>(spelling_num_));
  }

  frozen_ = true;
  *item_size = spelling_size_;
  *spl_num = spelling_num_;
  return spelling_buf_.data();
}

}  // namespace pavona::engine
