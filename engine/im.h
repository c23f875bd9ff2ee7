#pragma once
// The engine's whole public surface: plain functions over one process-wide
// decoder and the process-wide digit-to-pinyin converter. Chinese text crosses
// this interface as zero-terminated UTF-16 in caller-owned buffers sized in
// units; pinyin crosses it as 8-bit ASCII. With no ready decoder every decoder
// function answers 0, false or nullptr.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/userdictfiles.h"

using utf16_unit = char16_t;

/// One nine-key pinyin string: zero-terminated, at most 40 letters.
struct pinyin_slot {
  char str[41];
};
static_assert(sizeof(pinyin_slot) == 41);

/// Where one word (lemma) of the best path starts: its first spelling, and its first
/// letter as an offset into the decoder's pinyin buffer (apostrophes count as letters).
struct lemma_start {
  uint16_t spelling;
  uint16_t letter;
};

namespace pavona::engine {

/// The engine's process-wide lock: recursive, taken by every im_* function.
/// Callers hold an ImLock across a search and the reading of all its
/// candidates so that no choose or reset interleaves with them.
std::recursive_mutex& engine_mutex();

class ImLock {
 public:
  ImLock() : lock_(engine_mutex()) {}
  ImLock(const ImLock&) = delete;
  ImLock& operator=(const ImLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

}  // namespace pavona::engine

/// Opens the decoder. `files`: the lock and the writer the user dictionary's saves go through
/// (see UserDictFiles); empty, its own.
bool im_open_decoder(const char* fn_sys_dict, const char* fn_usr_dict,
                     const pavona::engine::UserDictFiles& files = {});
/// Whether the open decoder runs without its user dictionary because the file is damaged
/// (it is left untouched: what it holds is the caller's to keep).
bool im_user_dict_damaged();
void im_close_decoder();
/// Writes what the open decoder's user dictionary learned and reads the file anew (what other
/// programs saved); what cannot be written stays in memory (see MatrixSearch::flush_user_dict).
void im_flush_user_dict();
/// `report` is told after every save of the user dictionary why it wrote nothing (what it
/// learned then stays in memory), or an empty text when it went through.
void im_set_user_dict_save_report(std::function<void(const std::string&)> report);

size_t im_search(const char* sps_buf, size_t sps_len);
size_t im_search_f(const char* sps_buf, size_t sps_len, int key);
size_t im_search_9key(const pinyin_slot* slots, const uint16_t* freqs, size_t count,
                      size_t max_len);
/// The nine-key search of the digits' likeliest spellings after the fixed pinyin. Its sentence
/// (candidate 0 when it is not the list's first word) is the best path of one lattice over the
/// digits, whose nodes are the syllables each run of digits spells (at the last digits also
/// the syllables they begin, typed to their initial); the words after it come from the
/// likeliest spellings, as im_search_9key lists them. Without fixed pinyin the words that spell
/// the first two to four syllables of candidate 0 alone (as a search of their digits lists them)
/// join the list once each text, after the words at least as long. Answers the candidates to
/// read, the leading sentence included.
size_t im_search_by_digit(const char* fixed_pinyin, const char* digits);

bool im_digit_load_data(const char* fn_pinyin_freq);
const char* im_digit_get_single_pinyin(const char* digits);

size_t im_current_candidate_num();
bool im_reset_search();
const char* im_get_sps_str(size_t* decoded_len);

utf16_unit* im_get_candidate(size_t cand_id, utf16_unit* cand_str, size_t max_len);
utf16_unit* im_get_candidate_iOS(size_t cand_id, utf16_unit* cand_str, size_t max_len);
utf16_unit* im_get_candidate2(size_t cand_id, utf16_unit* cand_str, size_t max_len);
utf16_unit* im_get_candidate_with_pinyin(size_t cand_id, utf16_unit* cand_str, size_t max_len,
                                         char* pinyin, size_t pinyin_max_len);
uint16_t im_get_candidate_with_psb(size_t cand_id, utf16_unit* cand_str, size_t max_len);

size_t im_get_spl_start_pos(const uint16_t*& spl_start);
/// The words of the current best path, fixed ones included, so that a caller can cut a
/// long sentence between words. Writes up to `capacity` entries: the start of each word,
/// then the end of the last one; returns the number of words n (n + 1 entries describe
/// them all). Each word has one character per spelling. 0 with nothing decoded; after a
/// nine-key search, the sentence's path.
size_t im_get_lemma_starts(lemma_start* starts, size_t capacity);
/// After a nine-key or digit search: whether candidate 0 is the sentence (the list's first word
/// covers fewer syllables than its string, or is another text than the sentence of a digit
/// search) rather than the list's first word. False outside nine-key mode.
bool im_first_candidate_is_sentence();
size_t im_choose(size_t cand_id);
bool im_is_candidate_choose_full(size_t lma_item_index);
size_t im_cancel_last_choice();
size_t im_get_fixed_len();
