/*
 * Exposes one process-wide MatrixSearch through plain functions that each take the recursive
 * engine lock, so a caller may also hold its own ImLock around several calls. The decoder lives in
 * a function-local static slot whose construction first brings up the spelling trie, n-gram model
 * and lemma cache. Once that slot is destroyed at exit, slot_gone makes every later call act as if
 * no decoder were open. im_open_decoder must succeed before the search, candidate and choice
 * functions do anything, and ready_decoder is the gate they all share. Searches, choices, resets,
 * opening and closing clear the flag that decides whether candidate 0 of im_get_candidate includes
 * the fixed part.
 */
#include "engine/im.h"

#include <memory>

#include "engine/digitpinyinconv.h"
#include "engine/lpicache.h"
#include "engine/matrixsearch.h"
#include "engine/ngram.h"
#include "engine/spellingtrie.h"
#include "engine/userdict.h"

namespace pavona::engine {

// The lock is never destroyed: a background thread may still hold it while the process
// exits.
std::recursive_mutex& engine_mutex() {
  // A function-local static is initialised once even when several threads make the first call
  // together, so every caller locks the same mutex.
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

}  // namespace pavona::engine

namespace {

using pavona::engine::DigitPinyinConverter;
using pavona::engine::ImLock;
using pavona::engine::LpiCache;
using pavona::engine::MatrixSearch;
using pavona::engine::NGram;
using pavona::engine::SpellingTrie;

// Set once the decoder's slot is destroyed at exit: later calls find no decoder. Trivially
// destructible, so it stays readable to the end.
bool slot_gone = false;

// The one decoder. Destroyed at exit like any static, which writes back what its user
// dictionary learned since the last write; the engine state it uses is made first, so that
// it is destroyed after the decoder.
struct DecoderSlot {
  DecoderSlot() {
    // Each get_instance call finishes constructing its singleton before the slot's own
    // construction finishes, and that completion order is what the destruction order follows.
    SpellingTrie::get_instance();
    NGram::get_instance();
    LpiCache::get_instance();
  }
  ~DecoderSlot() {
    // The lock keeps the teardown from interleaving with an im_* call still running on another
    // thread.
    ImLock lock;
    decoder.reset();
    // Set under the lock and after the reset, so a caller that sees false still finds a live slot.
    slot_gone = true;
  }
  std::unique_ptr<MatrixSearch> decoder;
};

std::unique_ptr<MatrixSearch>& decoder_slot() {
  // The first call constructs the slot and, through it, the engine singletons. After exit the slot
  // is destroyed, so every caller checks slot_gone before reaching here.
  static DecoderSlot slot;
  return slot.decoder;
}

// The decoder when one is open and initialised; callers hold the lock.
MatrixSearch* ready_decoder() {
  if (slot_gone) return nullptr;
  MatrixSearch* ms = decoder_slot().get();
  // A decoder whose init failed stays in the slot with inited() false; it is hidden here until the
  // next open replaces it.
  return ms != nullptr && ms->inited() ? ms : nullptr;
}

// Candidate 0 of im_get_candidate shows the whole sentence once another
// candidate has been read through it since the last change of state.
bool& cand0_whole_sentence() {
  // Starts false: after a change of state, candidate 0 shows only the unfixed part.
  static bool whole = false;
  return whole;
}

// Passes the count through unchanged, so a search can clear the flag and return its count in one
// expression.
size_t changed_state(size_t count) {
  cand0_whole_sentence() = false;
  return count;
}

}  // namespace

bool im_open_decoder(const char* fn_sys_dict, const char* fn_usr_dict,
                     const pavona::engine::UserDictFiles& files) {
  // Taken before the checks, so a concurrent call never sees the slot half replaced.
  ImLock lock;
  // Checked before anything is destroyed: a bad call keeps the working decoder.
  if (fn_sys_dict == nullptr || fn_usr_dict == nullptr || slot_gone) return false;
  // The files are registered before the new decoder's init loads its user dictionary.
  pavona::engine::UserDict::set_files(files);
  auto& slot = decoder_slot();
  if (slot != nullptr) {
    // close writes back the old user dictionary's cache before the object is destroyed.
    slot->close();
    slot.reset();
  }
  // The new decoder has no candidates yet, so candidate 0 goes back to showing only the unfixed
  // part.
  cand0_whole_sentence() = false;
  slot = std::make_unique<MatrixSearch>();
  // The decoder stays in the slot even when init fails; ready_decoder then refuses it, so every
  // other call answers 0, false or nullptr.
  return slot->init(fn_sys_dict, fn_usr_dict);
}

bool im_user_dict_damaged() {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  // A damaged user dictionary does not stop init, so the decoder is ready and this flag can be
  // read from it.
  return ms != nullptr && ms->user_dict_damaged();
}

void im_close_decoder() {
  ImLock lock;
  // After exit the slot's static is destroyed, so it must not be touched.
  if (slot_gone) return;
  auto& slot = decoder_slot();
  if (slot != nullptr) {
    slot->close();
    slot.reset();
  }
  cand0_whole_sentence() = false;
}

void im_flush_user_dict() {
  ImLock lock;
  // MatrixSearch::flush_user_dict also resets the search, so the current input and its fixed
  // choices are dropped.
  if (MatrixSearch* ms = ready_decoder()) ms->flush_user_dict();
}

void im_set_user_dict_save_report(std::function<void(const std::string&)> report) {
  // Needs neither a decoder nor the engine lock; the callback goes straight to UserDict.
  pavona::engine::UserDict::set_save_report(std::move(report));
}

size_t im_search(const char* sps_buf, size_t sps_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr || sps_buf == nullptr) return 0;
  // The number of decoded letters that search returns is dropped; the caller gets the candidate
  // count, which includes candidate 0.
  ms->search(sps_buf, sps_len);
  return changed_state(ms->get_candidate_num());
}

size_t im_search_f(const char* sps_buf, size_t sps_len, int key) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  // Key -1 delegates to the qwerty search. The recursive lock lets im_search take it again on the
  // same thread.
  if (key == -1) return im_search(sps_buf, sps_len);
  // Any key outside 2 to 9 clears the input: an empty search leaves nothing decoded, so the count
  // is 0.
  if (key < 2 || key > 9) {
    ms->reset_search();
    ms->search("", 0);
    return changed_state(ms->get_candidate_num());
  }
  // For keys 2 to 9, search2 tries the key's own letters and reads the buffer only for its null
  // check. A null buffer therefore becomes an empty one.
  ms->search2(sps_buf == nullptr ? "" : sps_buf, sps_buf == nullptr ? 0 : sps_len, key);
  return changed_state(ms->get_candidate_num());
}

// The frequencies are not used.
size_t im_search_9key(const pinyin_slot* slots, const uint16_t* /*freqs*/, size_t count,
                      size_t max_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr || slots == nullptr) return 0;
  ms->search_9key(slots, count, max_len);
  // In nine-key mode the count is the list's length plus one for the sentence slot.
  return changed_state(ms->get_candidate_num());
}

size_t im_search_by_digit(const char* fixed_pinyin, const char* digits) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr || digits == nullptr) return 0;
  // Returns search_digit's own count, which adds one only when a sentence leads, not
  // get_candidate_num's.
  return changed_state(ms->search_digit(fixed_pinyin, digits));
}

bool im_digit_load_data(const char* fn_pinyin_freq) {
  ImLock lock;
  if (fn_pinyin_freq == nullptr) return false;
  // The converter is a singleton apart from the decoder, so loading works with no decoder open.
  return DigitPinyinConverter::get_instance().load_file(fn_pinyin_freq);
}

const char* im_digit_get_single_pinyin(const char* digits) {
  ImLock lock;
  size_t count = 0;
  // The spelling count the converter reports is dropped; only the string goes back.
  return DigitPinyinConverter::get_instance().get_single_pinyin(digits, &count);
}

size_t im_current_candidate_num() {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  return ms == nullptr ? 0 : ms->get_candidate_num();
}

bool im_reset_search() {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return false;
  // The flag is cleared only when there is a decoder to reset.
  cand0_whole_sentence() = false;
  return ms->reset_search();
}

const char* im_get_sps_str(size_t* decoded_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr || decoded_len == nullptr) return nullptr;
  // The pointer is into the decoder's own buffer, which later searches overwrite; a caller reading
  // it across calls holds an ImLock.
  return ms->get_pystr(decoded_len);
}

utf16_unit* im_get_candidate(size_t cand_id, utf16_unit* cand_str, size_t max_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr || cand_str == nullptr) return nullptr;
  // In nine-key mode the whole-sentence flag plays no part and is not updated.
  if (ms->nine_key_mode()) return ms->get_candidate2(cand_id, cand_str, max_len);
  utf16_unit* text = ms->get_candidate(cand_id, cand_str, max_len, cand0_whole_sentence());
  // Only a successful read of a candidate other than 0 switches the flag. For example, after a
  // choice, candidate 0 shows only the unfixed text; once candidate 1 has been read, candidate 0
  // shows fixed and unfixed text together until the next search, choice or reset.
  if (cand_id != 0 && text != nullptr) cand0_whole_sentence() = true;
  return text;
}

utf16_unit* im_get_candidate_iOS(size_t cand_id, utf16_unit* cand_str, size_t max_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr || cand_str == nullptr) return nullptr;
  if (ms->nine_key_mode()) return ms->get_candidate2(cand_id, cand_str, max_len);
  // This variant always reads the whole sentence and leaves the flag alone.
  return ms->get_candidate(cand_id, cand_str, max_len, true);
}

utf16_unit* im_get_candidate2(size_t cand_id, utf16_unit* cand_str, size_t max_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return nullptr;
  // A null cand_str is refused inside get_candidate2.
  return ms->get_candidate2(cand_id, cand_str, max_len);
}

utf16_unit* im_get_candidate_with_pinyin(size_t cand_id, utf16_unit* cand_str, size_t max_len,
                                         char* pinyin, size_t pinyin_max_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return nullptr;
  return ms->get_candidate_with_pinyin(cand_id, cand_str, max_len, pinyin, pinyin_max_len);
}

uint16_t im_get_candidate_with_psb(size_t cand_id, utf16_unit* cand_str, size_t max_len) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  // 0 covers both a missing decoder and candidate 0, whose psb is reported as 0.
  return ms->get_candidate_with_psb(cand_id, cand_str, max_len);
}

size_t im_get_spl_start_pos(const uint16_t*& spl_start) {
  ImLock lock;
  // Cleared first, so without a decoder the caller never keeps a pointer from an earlier call.
  spl_start = nullptr;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  // The path is recomputed first; spl_start points into the decoder's array of spelling ends.
  return ms->get_spl_start(spl_start);
}

size_t im_get_lemma_starts(lemma_start* starts, size_t capacity) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  return ms->get_lemma_starts(starts, capacity);
}

bool im_first_candidate_is_sentence() {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  return ms != nullptr && ms->nine_key_mode() && ms->first_clipped();
}

size_t im_choose(size_t cand_id) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  // In nine-key mode nothing is fixed; the count comes back unchanged and the whole-sentence flag
  // is not cleared.
  if (ms->nine_key_mode()) return ms->get_candidate_num();
  return changed_state(ms->choose(cand_id));
}

bool im_is_candidate_choose_full(size_t lma_item_index) {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return false;
  // The index is into the lemma list itself, so it is one less than the cand_id im_choose takes.
  return ms->is_candidate_choose_full(lma_item_index);
}

size_t im_cancel_last_choice() {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  return changed_state(ms->cancel_last_choice());
}

size_t im_get_fixed_len() {
  ImLock lock;
  MatrixSearch* ms = ready_decoder();
  if (ms == nullptr) return 0;
  // Counts fixed spellings, not letters.
  return ms->get_fixedlen();
}
