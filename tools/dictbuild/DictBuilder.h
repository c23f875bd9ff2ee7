#pragma once
// Builds the system dictionary file from a lexicon (word, syllables joined
// by "'", count; tab-separated) and the frozen spelling list. The output is
// deterministic: the same inputs give the same bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pavona::tools {

struct DictBuildStats {
  size_t lexicon_lines = 0;
  size_t bad_lines = 0;            // not word<TAB>syllables<TAB>count, or too long
  size_t unknown_spelling = 0;     // a syllable outside the spelling list
  size_t over_reading_budget = 0;  // too many readings to try for one lemma
  size_t over_node_capacity = 0;   // beyond 255 lemmas of one spelling sequence
  size_t over_id_range = 0;        // beyond the system id range
  size_t lemmas = 0;
  size_t indexed_readings = 0;  // (character, reading) pairs
  size_t spellings = 0;
  size_t le0_nodes = 0;
  size_t ge1_nodes = 0;
};

class DictBuilder {
 public:
  DictBuilder();
  ~DictBuilder();

  /// Reads the frozen spelling list: one spelling a line in id order, "#"
  /// comments. The list must be sorted byte-wise and free of duplicates.
  bool load_spellings(const std::string& path, std::string* error);
  /// Reads the lexicon; unusable lines are counted, not fatal.
  bool load_lexicon(const std::string& path, std::string* error);
  /// Reads the written-text counts of lexicon entries whose count was lifted (same format);
  /// how often a character stands alone is reckoned from these. After load_lexicon.
  bool load_written_counts(const std::string& path, std::string* error);
  /// Builds the file into bytes.
  bool build(std::vector<unsigned char>* out, std::string* error);

  const DictBuildStats& stats() const { return stats_; }

  /// Lower-case pinyin to the list's mixed case ("zhong" -> "ZhONG").
  static std::string to_spelling_case(const std::string& pinyin);
  /// Lower-cases and writes u-umlaut as v ("lve" -> "lue", "ju" stays).
  static std::string normalise_syllable(const std::string& syllable);

 private:
  struct Entry {
    std::u16string text;
    std::vector<uint16_t> splids;
    uint64_t count = 0;
    uint64_t written = 0;  // its count in written text
  };
  using CountMap = std::map<std::pair<std::u16string, std::vector<uint16_t>>, uint64_t>;

  bool read_counts(const std::string& path, CountMap* counts, std::string* error);

  std::vector<std::string> spellings_;  // mixed case, id order
  std::vector<Entry> entries_;
  DictBuildStats stats_;
};

/// Writes bytes to path (replacing it).
bool write_file(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string* error);
/// Loads a dictionary with the engine and looks every lemma up again.
bool verify_dict(const std::string& path, std::string* error);
/// The empty user dictionary: the version word and 36 zero bytes.
std::vector<unsigned char> user_dict_seed();
/// A zip archive holding one file at its top level, with a fixed timestamp.
bool write_zip(const std::string& zip_path, const std::string& entry_name,
               const std::vector<unsigned char>& bytes, std::string* error);

}  // namespace pavona::tools
