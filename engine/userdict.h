#pragma once
// The engine's user dictionary: phrases the user composed, with how often and
// how recently each was used, kept in "usr_dict.dat". Loaded when the decoder
// opens, written back when it closes and when its spare room runs out. The
// file is always replaced whole through a temporary file. A file that fails
// validation is never touched: the load fails and says so (`damaged`), and the
// caller decides where the file goes before an empty one is made.
// Several processes may share the file: a save takes a lock of the folder
// (".usr_dict.dat.lock" beside it), and when the file is not the one this
// object last read or wrote, what it holds is merged with this object's
// changes first, so no save drops what another process learned. The rename
// goes through only over the file it merged (compared right before); a save
// whose lock another program holds past the wait writes nothing and keeps
// its changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/atomdictbase.h"
#include "engine/dictdef.h"
#include "engine/userdictfiles.h"

namespace pavona::engine {

/// The key of one lookup: per position the full spelling ids it accepts, and
/// the first letters of the spellings packed four to a word.
struct UserDictSearchable {
  uint16_t splids_len = 0;
  uint16_t splid_start[kMaxLemmaSize] = {};
  uint16_t splid_count[kMaxLemmaSize] = {};
  uint32_t signature[2] = {};
};

class UserDict : public AtomDictBase {
 public:
  static constexpr uint32_t kVersion = 0x0ABCDEF0;
  static constexpr size_t kInfoBytes = 36;
  static constexpr size_t kEmptyFileBytes = 4 + kInfoBytes;
  static constexpr size_t kSpareLemmas = 32;
  static constexpr size_t kSpareBytes = kSpareLemmas * (2 + 4 * 8);
  // Weeks are counted from this moment (seconds since 1970).
  static constexpr int64_t kWeekEpoch = 1229904000;
  static constexpr int64_t kSecondsPerWeek = 604800;
  static constexpr size_t kMaxLookupItems = 300;
  static constexpr uint32_t kRemovedBit = 0x80000000u;
  static constexpr uint32_t kOffsetMask = 0x7FFFFFFFu;

  /// Seconds since 1970; replaceable so that tests can fix the week.
  using Clock = std::function<int64_t()>;

  UserDict();
  ~UserDict() override;
  UserDict(const UserDict&) = delete;
  UserDict& operator=(const UserDict&) = delete;

  void set_clock(Clock clock) { clock_ = std::move(clock); }

  /// The file of a dictionary without lemmas: what a missing or empty file becomes, and the
  /// seed the build ships.
  static std::vector<uint8_t> empty_file();

  /// Needs a loaded spelling trie: stored spelling ids are checked against it. A missing or
  /// empty file becomes an empty dictionary; a file that fails validation is left as it is
  /// and the load fails with `damaged` set. What an object of this process could not write
  /// when it closed is taken in, as changes of this one's own.
  bool load_dict(const char* file_name, LemmaIdType start_id, LemmaIdType end_id) override;
  /// Whether the last load failed because the file is no user dictionary.
  bool damaged() const { return damaged_; }
  /// Writes what changed; what cannot be written stays for the process's next load of the file.
  bool close_dict() override;
  size_t number_of_lemmas() override;
  void reset_milestones(uint16_t from_step, MileStoneHandle from_handle) override;
  MileStoneHandle extend_dict(MileStoneHandle from_handle, const DictExtPara* dep,
                              LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num) override;
  size_t get_lpis(const uint16_t* splid_str, uint16_t splid_str_len, LmaPsbItem* lpi_items,
                  size_t lpi_max) override;
  /// Copies min(length, str_max - 1) characters and a zero; answers that count.
  uint16_t get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max) override;
  uint16_t get_lemma_splids(LemmaIdType id_lemma, uint16_t* splids, uint16_t splid_max,
                            bool arg_valid) override;
  size_t predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                 size_t npre_max, size_t b4_used) override;
  /// Id of the stored or added lemma; 0 when refused (not loaded, limits,
  /// the user id range full, malformed arguments).
  LemmaIdType put_lemma(const char16_t* lemma_str, const uint16_t* splids, uint16_t lemma_len,
                        uint16_t count) override;
  LemmaIdType update_lemma(LemmaIdType lemma_id, int16_t delta_count, bool selected) override;
  LemmaIdType get_lemma_id(const char16_t* lemma_str, const uint16_t* splids,
                           uint16_t lemma_len) override;
  LmaScoreType get_lemma_score(LemmaIdType lemma_id) override;
  LmaScoreType get_lemma_score(const char16_t* lemma_str, const uint16_t* splids,
                               uint16_t lemma_len) override;
  bool remove_lemma(LemmaIdType lemma_id) override;
  size_t get_total_lemma_count() override;
  void set_total_lemma_count_of_others(size_t count) override;
  /// Writes back and reloads; when the write fails nothing is reloaded and the
  /// changes stay pending.
  void flush_cache() override;

  /// Lookup with the "a longer lemma may still match" answer of extend_dict.
  size_t lookup(const uint16_t* splids, uint16_t len, LmaPsbItem* items, size_t capacity,
                bool* longer_may_match);

  enum State : uint8_t {
    kStateNone = 0,
    kStateSynced = 1,
    kStateSyncsChanged = 2,
    kStateScoresChanged = 3,
    kStateOffsetsChanged = 4,
    kStateLemmasAdded = 5,
    kStateRebuilt = 6,
  };
  State state() const { return state_; }
  /// Writes the whole dictionary to its file through a temporary file, merged
  /// with what another dictionary object (of this process or another) saved
  /// there since this one read or wrote it.
  bool write_back();
  /// Whether the file could only be read at the last load: learning then stays
  /// in memory.
  bool read_only() const { return read_only_; }
  /// Why the last save wrote nothing (its lock held by another program, a full disk ...),
  /// empty when it went through. The changes stay in memory then.
  const std::string& save_failure() const { return save_failure_; }

  /// Called at each step of every save, by name ("read", "merged", "written", "renamed"):
  /// tests stop a saving process there. Empty (the default): nothing is called.
  using SaveStepHook = std::function<void(const char* step)>;
  static void set_save_step_hook(SaveStepHook hook);
  /// Told after every save of every object: why it wrote nothing, or empty when it went
  /// through. The layer above says each cause once.
  using SaveReport = std::function<void(const std::string& failure)>;
  static void set_save_report(SaveReport report);
  /// The lock and the writer every save of every object goes through from now on.
  static void set_files(UserDictFiles files);
  static const UserDictFiles& files();

 private:
  struct Info {
    uint32_t reclaim_ratio = 0;
    uint32_t limit_lemma_count = 0;
    uint32_t limit_lemma_size = 0;
    uint32_t lemma_count = 0;
    uint32_t lemma_size = 0;
    uint32_t free_count = 0;
    uint32_t free_size = 0;
    uint32_t sync_count = 0;
    int32_t total_nfreq = 0;
  };

  struct HitEntry {
    uint32_t signature[2];
    uint32_t first;
    uint32_t count;
  };
  struct MissEntry {
    uint32_t signature[2];
  };
  static constexpr size_t kHitSlots = 4;
  static constexpr size_t kMissSlots = 7;
  struct Caches {
    HitEntry hit[kHitSlots];
    uint16_t hit_head = 0, hit_tail = 0;
    MissEntry miss[kMissSlots];
    uint16_t miss_head = 0, miss_tail = 0;
  };

  // Which file was read or written last: a save that finds another there merges.
  struct Stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const std::string& path);
  // How often a save merges again when the file changed under it before it gives up.
  static constexpr int kSaveAttempts = 8;
  // Renames the temporary over the file only if the file is still `expected` (none: nothing
  // stands there). *changed when it is not; the temporary is removed on failure.
  bool commit_temporary(const std::string& tmp, const Stamp& expected, bool* changed);
  // Writes `bytes` as the whole file only while it is still `expected` (none: nothing stands
  // there), through the writer given by set_files() or its own: 1 written (*written: the file
  // now), 0 changed, -1 failed (save_failure_ says why). Calls the "written" step.
  int commit_bytes(const std::vector<uint8_t>& bytes, const Stamp& expected, Stamp* written);
  static SaveStepHook& save_step_hook();
  static SaveReport& save_report();
  bool save_merged();
  static void save_step(const char* step);

  bool validate_and_read(const std::vector<uint8_t>& bytes);
  // Takes into this dictionary what the file holds now (another object's save): its lemmas
  // this one lacks, the counts it added since this one's base, its removals. Ids already
  // given out stay as they are.
  // A journal (`journal`: what a program kept for the next save) is taken as this one's own
  // changes instead: its lemmas added, the larger count of each kept, nothing removed.
  void merge_saved(const std::vector<uint8_t>& bytes, bool journal = false);
  // At the end, with the save lock held by another program: the dictionary goes whole into
  // a journal of its own beside the file ("<file>.pending.<pid>.<n>"), which the next save
  // under the lock takes in and removes. False when it could not be written.
  bool write_journal();
  // What was read or written last becomes the base the next merge counts changes from.
  void take_base();
  void set_base_score(uint32_t id_index, uint32_t score);
  bool reset_file();
  std::vector<uint8_t> file_bytes();
  // Under the save lock: merges what another object saved, then writes, and only over the
  // file it merged.
  bool save();
  void free_all();
  void raise_state(State state);
  bool is_stale() const;

  // Lemma record accessors by offset into the lemma area.
  uint8_t lemma_len_at(uint32_t offset) const { return lemmas_[offset + 1]; }
  uint16_t lemma_splid(uint32_t offset, size_t i) const;
  char16_t lemma_char(uint32_t offset, size_t i) const;
  char lemma_letter(uint32_t offset, size_t i) const;

  bool build_key(const uint16_t* splids, uint16_t len, UserDictSearchable* key) const;
  int fuzzy_compare(uint32_t offset, const UserDictSearchable& key) const;
  bool is_fuzzy_prefix(uint32_t offset, const UserDictSearchable& key) const;
  bool ids_in_ranges(uint32_t offset, const UserDictSearchable& key, uint16_t positions) const;
  bool longer_lemma_matches(const UserDictSearchable& key) const;
  size_t fuzzy_lower_bound(uint16_t len, const uint32_t signature[2]) const;
  int predict_compare(uint32_t offset, const char16_t* chars, uint16_t len) const;
  int compare_lemmas_fuzzy(uint32_t a, uint32_t b) const;
  int compare_lemmas_by_chars(uint32_t a, uint32_t b) const;
  // Index in the offsets order of the lemma with exactly these ids and
  // characters, or -1.
  int64_t locate(const char16_t* chars, const uint16_t* splids, uint16_t len,
                 bool with_removed = false) const;
  int64_t index_of_id(LemmaIdType id) const;
  uint16_t translate_score(uint32_t score_word) const;
  uint16_t week_of(int64_t seconds) const;
  LemmaIdType append_a_lemma(const char16_t* chars, const uint16_t* splids, uint16_t len,
                             uint16_t count, int64_t now);
  void queue_sync(uint32_t offset);
  void remove_sync(uint32_t offset);
  bool make_room();

  bool cache_hit(uint16_t len, const uint32_t signature[2], uint32_t* first, uint32_t* count) const;
  bool cache_miss(uint16_t len, const uint32_t signature[2]) const;
  void save_hit(uint16_t len, const uint32_t signature[2], uint32_t first, uint32_t count);
  void save_miss(uint16_t len, const uint32_t signature[2]);
  void clear_caches();

  Clock clock_;
  std::string path_;
  LemmaIdType start_id_ = 0;
  LemmaIdType end_id_ = 0;
  State state_ = kStateNone;
  bool damaged_ = false;
  bool read_only_ = false;
  std::string save_failure_;
  bool held_ = false;                  // the last save found the lock held by another program
  Stamp stamp_;                        // the file as last read or written
  std::vector<uint32_t> base_scores_;  // id - start id -> score word at the base
  int32_t base_total_nfreq_ = 0;
  Info info_;
  std::vector<uint8_t> lemmas_;          // the lemma area, L bytes
  std::vector<uint32_t> offsets_;        // fuzzy order; bit 31: removed
  std::vector<uint32_t> predicts_;       // character order; bit 31: removed
  std::vector<uint32_t> scores_;         // parallel to offsets_
  std::vector<uint32_t> ids_;            // parallel to offsets_
  std::vector<uint32_t> offsets_by_id_;  // id - start id -> record offset
  std::vector<uint32_t> syncs_;
  size_t spare_lemmas_ = 0;
  size_t spare_bytes_ = 0;
  int64_t load_seconds_ = 0;  // wall clock, for week numbers only
  uint64_t generation_ = 0;   // freshness against other objects' writes
  uint32_t total_other_nfreq_ = 0;
  std::vector<char> first_letter_;  // per spelling id
  Caches caches_[kMaxLemmaSize];
};

}  // namespace pavona::engine
