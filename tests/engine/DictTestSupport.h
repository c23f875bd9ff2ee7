/*
 * Gives the dictionary tests their shared file plumbing: paths under the fixture and source
 * folders named at build time, whole-file byte reads and writes, little-endian field access on
 * byte vectors, DictLayout for finding a dictionary file's sections from its own counts, and
 * TempDir for a per-test folder. DictLayout trusts only what the file states, so its offsets mean
 * something only for a file whose counts are intact. The damage tests therefore compute it from
 * the good file before editing copies.
 */
#pragma once
// Shared helpers of the dictionary tests: fixture paths, a fresh temporary
// folder per test, UTF-16 literals and the section layout of a file.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pavona::engine::testing {

inline std::string fixture_dict(const char* name) {
  return std::string(PAVONA_ENGINE_FIXTURE_DIR) + "/" + name;
}

inline std::string source_root() { return std::string(PAVONA_TEST_SOURCE_DIR) + "/../.."; }

inline std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A path that cannot be opened yields an empty vector, not an error.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t get_u32(const std::vector<unsigned char>& b, size_t off) {
  // Bytes promote to int, so the top byte is widened to uint32_t first. Shifting a byte of 0x80 or
  // more left by 24 as an int would not fit.
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) |
         (static_cast<uint32_t>(b[off + 3]) << 24);
}

inline void put_u32(std::vector<unsigned char>& b, size_t off, uint32_t value) {
  // Little-endian, like get_u32. The caller must keep off + 4 within the vector, since operator[]
  // does not grow it.
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void put_u16(std::vector<unsigned char>& b, size_t off, uint16_t value) {
  b[off] = static_cast<unsigned char>(value & 0xff);
  b[off + 1] = static_cast<unsigned char>(value >> 8);
}

/// Offsets of the parts of a dictionary file.
struct DictLayout {
  size_t spl_size, spl_num, spl_records;
  size_t list, scis_num, start_pos, start_id, scis_hz, scis_splid, text, text_units;
  size_t trie, le0_num, ge1_num, id_buf_len, le0, ge1, ids;
  size_t ngram, ngram_idx, codes, classes;

  explicit DictLayout(const std::vector<unsigned char>& b) {
    spl_size = get_u32(b, 0);
    spl_num = get_u32(b, 4);
    // Spelling records begin at byte 13; bytes 8 to 12 are not read here.
    spl_records = 13;
    // For example, 400 records of 8 bytes put the lemma list at 13 + 3200 = 3213.
    list = spl_records + spl_size * spl_num;
    scis_num = get_u32(b, list);
    start_pos = list + 4;
    // start_pos and start_id each hold nine 4-byte words. The last start position doubles as the
    // text length in UTF-16 units.
    start_id = start_pos + 36;
    scis_hz = start_id + 36;
    scis_splid = scis_hz + 2 * scis_num;
    text = scis_splid + 2 * scis_num;
    text_units = get_u32(b, start_pos + 32);
    trie = text + 2 * text_units;
    le0_num = get_u32(b, trie);
    ge1_num = get_u32(b, trie + 4);
    id_buf_len = get_u32(b, trie + 8);
    le0 = trie + 16;
    // First-level records are 16 bytes and deeper ones 12; id_buf_len counts bytes.
    ge1 = le0 + 16 * le0_num;
    ids = ge1 + 12 * ge1_num;
    ngram = ids + id_buf_len;
    ngram_idx = get_u32(b, ngram);
    codes = ngram + 4;
    // 512 bytes of unigram codes, then the class bytes to the end of the file.
    classes = codes + 512;
  }
};

/// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // Two random draws make it unlikely that test processes running at once pick the same folder.
    path_ = std::filesystem::temp_directory_path() /
            ("pavona-engine-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pavona::engine::testing
