/*
 * Test helpers that read the decoder's state only through the im_* functions, plus a gtest fixture
 * that opens a decoder before each test. Reads go through candidate, all_candidates and index_of,
 * and snapshot gathers them into one comparable Snapshot under ImLock. Each test gets its own
 * temporary folder for the user dictionary, which TearDown removes after closing the decoder.
 */
#pragma once
// A decoder opened through the im_* interface on the small fixture
// dictionary, with a user dictionary in a fresh temporary folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/im.h"

namespace pavona::engine::testing {

// Each 16-bit unit is encoded on its own into one to three bytes, so 0x4F60 (你) becomes E4 BD A0;
// a null pointer gives an empty string.
inline std::string to_utf8(const char16_t* s) {
  std::string out;
  for (size_t i = 0; s != nullptr && s[i] != 0; ++i) {
    uint32_t cp = s[i];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }
  return out;
}

/// Everything a caller can read after a search, for comparing two states.
struct Snapshot {
  std::string pinyin;              // decoded letters
  std::vector<std::string> cands;  // every candidate, "<null>" when unreadable
  std::vector<uint16_t> spl_start;
  size_t fixed = 0;
  bool operator==(const Snapshot&) const = default;
};

inline void PrintTo(const Snapshot& s, std::ostream* os) {
  *os << "pinyin=" << s.pinyin << " fixed=" << s.fixed << " starts=";
  for (uint16_t p : s.spl_start) *os << p << ",";
  *os << " cands=";
  for (const std::string& c : s.cands) *os << c << "|";
}

inline std::string candidate(size_t i, size_t capacity = 250) {
  std::vector<char16_t> buf(capacity + 1);
  const char16_t* text = im_get_candidate_iOS(i, buf.data(), capacity);
  // A null answer becomes "<null>" so a snapshot still records the unreadable slot instead of
  // failing.
  return text == nullptr ? "<null>" : to_utf8(text);
}

inline std::vector<std::string> all_candidates() {
  std::vector<std::string> out;
  size_t n = im_current_candidate_num();
  for (size_t i = 0; i < n; ++i) out.push_back(candidate(i));
  return out;
}

/// Index of the first candidate (from 1) with this text, or 0 when absent.
inline size_t index_of(const std::string& text) {
  size_t n = im_current_candidate_num();
  // Starting at 1 keeps 0 free to mean absent, so a match at index 0 is never reported.
  for (size_t i = 1; i < n; ++i) {
    if (candidate(i) == text) return i;
  }
  return 0;
}

inline Snapshot snapshot() {
  // Holding the lock for every read keeps the snapshot from mixing two states when another thread
  // calls the engine.
  ImLock lock;
  Snapshot s;
  size_t len = 0;
  const char* py = im_get_sps_str(&len);
  if (py != nullptr) s.pinyin.assign(py, len);
  s.cands = all_candidates();
  const uint16_t* starts = nullptr;
  size_t n = im_get_spl_start_pos(starts);
  // The array holds n+1 entries, the spelling starts plus the end: zhong'guo gives n=2 and 0, 6,
  // 9.
  if (starts != nullptr) s.spl_start.assign(starts, starts + n + 1);
  s.fixed = im_get_fixed_len();
  return s;
}

inline size_t search(const std::string& letters) {
  return im_search(letters.data(), letters.size());
}

inline std::vector<char> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    home_ = std::filesystem::temp_directory_path() /
            ("pavona-engine-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(home_);
    ASSERT_TRUE(open());
  }
  void TearDown() override {
    // Closing first lets the decoder finish with its user dictionary before the folder is deleted.
    im_close_decoder();
    std::filesystem::remove_all(home_);
  }

  bool open() { return im_open_decoder(sys_dict().c_str(), usr_dict().c_str()); }
  static std::filesystem::path sys_dict() { return PAVONA_MATRIX_FIXTURE_DICT; }
  std::filesystem::path usr_dict() const { return home_ / "usr_dict.dat"; }

  std::filesystem::path home_;
};

}  // namespace pavona::engine::testing
