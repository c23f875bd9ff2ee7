// The words a digit search lists for the first syllables of its first candidate: the likeliest
// spellings of all the digits seldom begin with the spellings of the words a person meant to
// type first (学校 under xue'xi'an), so each beginning of two to four syllables is searched
// alone and its words join the list.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/matrixsearch.h"

namespace pavona::engine {

namespace {

// The keypad digits of a pinyin's letters, apostrophes left out.
std::string keypad_digits_of(std::string_view pinyin) {
  static constexpr char kKeys[] = "22233344455566677778889999";
  std::string digits;
  for (char ch : pinyin) {
    if (ch >= 'a' && ch <= 'z') {
      digits += kKeys[ch - 'a'];
    } else if (ch != '\'') {
      digits += '0';
    }
  }
  return digits;
}

size_t letters_of(std::string_view pinyin) {
  return pinyin.size() - static_cast<size_t>(std::count(pinyin.begin(), pinyin.end(), '\''));
}

}  // namespace

std::vector<FirstSpellingWord> MatrixSearch::words_spelling_all(size_t letters) {
  std::vector<FirstSpellingWord> words;
  // The sentence is a word of the list when it is one lemma.
  const bool first_is_word = !first_clipped_ || lma_id_num_ == 1;
  for (size_t cand = first_is_word ? 0 : 1; cand < nine_key_num_; ++cand) {
    FirstSpellingWord word{};
    char16_t text[kMaxLemmaSize + 1];
    if (first_clipped_ && cand == 0) {
      size_t len = 0;
      if (lma_id_num_ != 1 || get_candidate0(text, kMaxLemmaSize + 1, &len, false) == nullptr ||
          len == 0)
        continue;
      word.lpi.id = lma_id_[0];
      word.lpi.lma_len = static_cast<uint32_t>(len);
      word.lpi.hanzi = len == 1 ? text[0] : 0;
      word.pinyin.assign(pys_, pys_decoded_len_);
      char16_t lemma[kMaxLemmaSize + 1];
      // Listed as its lemma: only when the lemma reads as the sentence.
      if (write_item_text(word.lpi, lemma, kMaxLemmaSize + 1) == nullptr ||
          std::u16string_view(lemma) != std::u16string_view(text, len))
        continue;
    } else {
      word.lpi = nine_key_items_[first_clipped_ ? cand - 1 : cand];
      char clipped[kMaxNineKeyPinyin + 1] = {};
      clip_pinyin(word.lpi.lma_len, word.lpi.pinyin, clipped);
      word.pinyin = clipped;
      if (write_item_text(word.lpi, text, kMaxLemmaSize + 1) == nullptr) continue;
    }
    word.lpi.pinyin = nullptr;
    if (letters_of(word.pinyin) != letters) continue;
    word.text = text;
    words.push_back(std::move(word));
  }
  return words;
}

const char* MatrixSearch::keep_first_spelling(const std::string& pinyin) {
  for (size_t i = 0; i < first_spelling_slot_num_; ++i) {
    if (pinyin == first_spelling_slots_[i].str) return first_spelling_slots_[i].str;
  }
  if (first_spelling_slot_num_ >= kFirstSpellingSlots || pinyin.size() > kMaxNineKeyPinyin)
    return nullptr;
  char* slot = first_spelling_slots_[first_spelling_slot_num_++].str;
  std::memcpy(slot, pinyin.c_str(), pinyin.size() + 1);
  return slot;
}

void MatrixSearch::add_first_spelling_words(const char* digits) {
  first_spelling_slot_num_ = 0;
  if (nine_key_num_ == 0) return;
  // The first candidate's spelling, as it is read.
  std::string first;
  if (first_clipped_) {
    first.assign(pys_, pys_decoded_len_);
  } else {
    char clipped[kMaxNineKeyPinyin + 1] = {};
    clip_pinyin(nine_key_items_[0].lma_len, nine_key_items_[0].pinyin, clipped);
    first = clipped;
  }
  // Its beginnings of two to four syllables that leave digits after them.
  const std::string_view typed(digits);
  std::vector<std::string> windows;
  std::string window;
  size_t syllable = 0;
  for (size_t at = 0; at < first.size() && syllable < kFirstSpellingSyllables; ++syllable) {
    const size_t end = std::min(first.find('\'', at), first.size());
    window += keypad_digits_of(std::string_view(first).substr(at, end - at));
    at = end + 1;
    if (syllable == 0) continue;
    if (window.size() >= typed.size() || !typed.starts_with(window)) break;
    windows.push_back(window);
  }
  if (windows.empty()) return;

  // The words of each beginning, searched once while the dictionaries stay as they are. A search
  // of a beginning replaces this one's list and lattice, which are put back after.
  if (first_spelling_words_.size() + windows.size() > kFirstSpellingsKept) forget_first_spellings();
  std::vector<LmaPsbItem> list;
  pinyin_slot slots[kMaxNineKeySlots];
  bool clipped = false;
  std::string sentence;
  bool searched = false;
  std::vector<const std::vector<FirstSpellingWord>*> found;
  for (const std::string& w : windows) {
    auto [kept, fresh] = first_spelling_words_.try_emplace(w);
    if (fresh) {
      if (!searched) {
        list.assign(nine_key_items_.begin(), nine_key_items_.begin() + nine_key_num_);
        std::memcpy(slots, nine_key_slots_, sizeof(slots));
        clipped = first_clipped_;
        sentence.assign(pys_, strnlen(pys_, sizeof(pys_)));
        searched = true;
      }
      search_digit_list(nullptr, w.c_str());
      kept->second = words_spelling_all(w.size());
    }
    found.push_back(&kept->second);
  }
  if (searched) {
    std::memcpy(nine_key_slots_, slots, sizeof(slots));
    std::copy(list.begin(), list.end(), nine_key_items_.begin());
    nine_key_num_ = list.size();
    first_clipped_ = clipped;
    decode_nine_key_string(sentence.c_str());
  }

  // The texts read of the list (its count of candidates, the sentence first when it leads).
  std::unordered_set<std::u16string> listed;
  for (size_t cand = 0; cand < nine_key_num_; ++cand) {
    char16_t text[kMaxRowNum + 1];
    if (get_candidate2(cand, text, kMaxRowNum + 1) != nullptr) listed.emplace(text);
  }
  // Letters each listed word covers.
  std::vector<LmaPsbItem> items(nine_key_items_.begin(), nine_key_items_.begin() + nine_key_num_);
  std::vector<size_t> covered;
  covered.reserve(items.size());
  for (const LmaPsbItem& item : items) {
    char pinyin[kMaxNineKeyPinyin + 1] = {};
    clip_pinyin(item.lma_len, item.pinyin, pinyin);
    covered.push_back(letters_of(pinyin));
  }
  // The words of each beginning go after the first candidate and the words at least as long.
  const size_t first_item = first_clipped_ ? 0 : 1;
  for (size_t k = 0; k < windows.size(); ++k) {
    const size_t letters = windows[k].size();
    size_t at = first_item;
    while (at < items.size() && covered[at] >= letters) ++at;
    at = std::min(at, items.size());
    std::vector<LmaPsbItem> joined;
    for (const FirstSpellingWord& word : *found[k]) {
      if (items.size() + joined.size() >= kNineKeyListSize) break;
      const char* pinyin = keep_first_spelling(word.pinyin);
      if (pinyin == nullptr || !listed.insert(word.text).second) continue;
      LmaPsbItem item = word.lpi;
      item.pinyin = pinyin;
      joined.push_back(item);
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), joined.begin(), joined.end());
    covered.insert(covered.begin() + static_cast<std::ptrdiff_t>(at), joined.size(), letters);
  }
  std::copy(items.begin(), items.end(), nine_key_items_.begin());
  nine_key_num_ = items.size();
}

}  // namespace pavona::engine
