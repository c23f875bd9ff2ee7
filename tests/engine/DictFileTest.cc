/*
 * Loads damaged copies of the small fixture dictionary and checks that each one is either refused
 * or, once accepted, answers every query without reading outside its arrays. SetUp makes
 * DictFileData read files into memory, and TearDown turns mapping back on. The loads() helper
 * writes a byte vector to one temporary path, loads it through DictTrie::load_dict and, on
 * success, runs exercise() over every spelling id, every lemma id and a milestone chain per lemma.
 * DictLayout gives the offsets that the hand-made damages aim at. answers() condenses a
 * dictionary's results into one string, so a mapped load can be compared with one read into
 * memory.
 */
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dictfile.h"
#include "engine/dicttrie.h"
#include "engine/spellingtrie.h"
#include "tests/engine/DictTestSupport.h"

namespace pavona::engine {
namespace {

using testing::DictLayout;
using testing::get_u32;
using testing::put_u16;
using testing::put_u32;

class DictFileTest : public ::testing::Test {
 protected:
  // Damaged files are read into memory, where the sanitizers check every read against the
  // buffer's end; a mapped file ends on a page boundary that they cannot see.
  void SetUp() override {
    DictFileData::set_mapping(false);
    good_ = testing::read_bytes(testing::fixture_dict("small_dict.dat"));
    // read_bytes yields an empty vector when the fixture cannot be opened, so this check stops
    // every test early instead of treating an empty file as the good one.
    ASSERT_GT(good_.size(), 1000u);
  }
  // Mapping is switched back on after each test. DictFileDataTest never sets it, yet it expects
  // its file to come back mapped.
  void TearDown() override { DictFileData::set_mapping(true); }

  bool loads(const std::vector<unsigned char>& bytes) {
    // Every call rewrites the same path with truncation, so a load never sees bytes left over from
    // a longer file written earlier.
    const std::string path = dir_.file("dict_pinyin.dat");
    testing::write_bytes(path, bytes);
    DictTrie dict;
    // A new DictTrie for each call, so no case can answer queries from arrays another case loaded.
    const bool ok = dict.load_dict(path.c_str(), kSysDictIdStart, kSysDictIdEnd);
    // Only an accepted file is queried; a refused one has nothing to read out of bounds.
    if (ok) exercise(dict);
    return ok;
  }

  // Queries over everything a loaded file offers; under the sanitizers any
  // read outside the loaded arrays fails the test.
  static void exercise(DictTrie& dict) {
    const SpellingTrie& trie = SpellingTrie::get_cpinstance();
    LmaPsbItem items[300];
    char16_t text[kMaxLemmaSize + 1];
    // Covers ids from 1 up to kFullSplIdStart plus the spelling count, each alone and as a two-id
    // chain of itself, so every half and full id reaches get_lpis.
    for (uint16_t id = 1; id < kFullSplIdStart + trie.get_spelling_num(); ++id) {
      dict.get_lpis(&id, 1, items, 300);
      const uint16_t pair[2] = {id, id};
      dict.get_lpis(pair, 2, items, 300);
    }
    // Starts at id 0 and runs three ids past the lemma count, so out-of-range ids also reach
    // get_lemma_str and get_lemma_splids.
    for (LemmaIdType id = 0; id < dict.get_lemma_num() + 3; ++id) {
      const uint16_t len = dict.get_lemma_str(id, text, kMaxLemmaSize + 1);
      uint16_t splids[kMaxLemmaSize];
      // Only a lemma whose spelling ids come back at its own length is looked up by them and
      // walked through the milestones.
      if (len > 0 && dict.get_lemma_splids(id, splids, len, false) == len) {
        dict.get_lpis(splids, len, items, 300);
        // Clearing the milestones before each lemma keeps the chains from using up the handles.
        // ExhaustedMilestonesEndTheChain in DictTrieTest shows extend_dict returning 0 once they
        // run out.
        dict.reset_milestones(0, 0);
        MileStoneHandle handle = 0;
        DictExtPara dep{};
        for (uint16_t pos = 0; pos < len; ++pos) {
          dep.splids[pos] = splids[pos];
          // splids_extended is the index of the spelling being added. For a lemma of length 3 the
          // calls extend at positions 0, 1 and 2, each from the handle the previous call returned.
          dep.splids_extended = pos;
          dep.id_start = splids[pos];
          dep.id_num = 1;
          size_t num = 0;
          handle = dict.extend_dict(handle, &dep, items, 300, &num);
          // A zero handle ends the chain. Passing 0 on would start again from the root instead of
          // continuing.
          if (handle == 0) break;
        }
      }
    }
  }

  // Every lemma's text and the lemma items of every spelling, as one string.
  static std::string answers(DictTrie& dict) {
    std::string out;
    char16_t text[kMaxLemmaSize + 1];
    // Includes id 0 and one id past the last, so an out-of-range id that got an answer would show
    // in the comparison.
    for (LemmaIdType id = 0; id < dict.get_lemma_num() + 1; ++id) {
      const uint16_t len = dict.get_lemma_str(id, text, kMaxLemmaSize + 1);
      // The UTF-16 units are appended as raw bytes, and each lemma ends with '|', so lemmas of
      // different lengths cannot run together into the same string.
      out.append(reinterpret_cast<const char*>(text), len * sizeof(char16_t)).push_back('|');
    }
    LmaPsbItem items[300];
    const SpellingTrie& trie = SpellingTrie::get_cpinstance();
    for (uint16_t id = 1; id < kFullSplIdStart + trie.get_spelling_num(); ++id) {
      const size_t num = dict.get_lpis(&id, 1, items, 300);
      // Only item ids are kept, in the order get_lpis returns them, so a change in ranking changes
      // the string too.
      for (size_t i = 0; i < num; ++i) out += std::to_string(items[i].id) + ",";
    }
    return out;
  }

  // The fixture file's bytes, read once per test. Every case edits its own copy.
  std::vector<unsigned char> good_;
  // Holds the file that loads() writes; the folder is removed with the fixture.
  testing::TempDir dir_;
};

// Baseline for the damage tests: the unedited fixture must load and survive exercise().
TEST_F(DictFileTest, GoodFileLoads) { EXPECT_TRUE(loads(good_)); }

// The dictionary is used where it lies in the mapped file, its checked pages given back after
// loading: it answers as one read into memory, and still after its file was replaced the way
// an install replaces it (a new file renamed over it).
TEST_F(DictFileTest, AMappedDictionaryAnswersAsOneReadIntoMemory) {
  const std::string path = dir_.file("dict_pinyin.dat");
  testing::write_bytes(path, good_);
  DictTrie in_memory;
  // This load reads into memory, because SetUp turned mapping off.
  ASSERT_TRUE(in_memory.load_dict(path.c_str(), kSysDictIdStart, kSysDictIdEnd));
  const std::string expected = answers(in_memory);

  // Loads from here on map the file; TearDown switches mapping on again in any case.
  DictFileData::set_mapping(true);
  DictTrie mapped;
  ASSERT_TRUE(mapped.load_dict(path.c_str(), kSysDictIdStart, kSysDictIdEnd));
  EXPECT_EQ(answers(mapped), expected);
  const std::string replacement = dir_.file("dict_pinyin.dat.new");
  // The replacement has the good file's size but holds only zero bytes. It is written under
  // another name first, so the rename swaps the directory entry instead of rewriting the mapped
  // file in place.
  testing::write_bytes(replacement, std::vector<unsigned char>(good_.size(), 0));
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  // On POSIX systems, rename keeps the mapped file alive without a name, so the mapped dictionary
  // still answers from the old bytes.
  EXPECT_EQ(answers(mapped), expected);
}

TEST(DictFileDataTest, AMappedFileStartsAtThePositionAndKeepsItsBytesWhenItsPagesAreGivenBack) {
  testing::TempDir dir;
  const std::string path = dir.file("data.bin");
  // Three full 4096-byte pages and five more bytes. Byte i holds i*7 modulo 256, so a shifted
  // start or a lost page changes the compared bytes; byte 13, for example, holds 91.
  std::vector<unsigned char> bytes(3 * 4096 + 5);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  testing::write_bytes(path, bytes);
  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  // The stream is positioned at 13 and read is given the same start, so the result must cover
  // bytes 13 to the end.
  ASSERT_EQ(std::fseek(fp, 13, SEEK_SET), 0);
  auto file = DictFileData::read(fp, 13);
  std::fclose(fp);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->is_mapped());
  ASSERT_EQ(file->size(), bytes.size() - 13);
  EXPECT_TRUE(std::equal(bytes.begin() + 13, bytes.end(), file->data()));
  // The pages are given back while the mapping is still held, and the same data pointer is
  // compared again afterwards.
  file->release_pages();
  EXPECT_TRUE(std::equal(bytes.begin() + 13, bytes.end(), file->data()));

  // An empty file has nothing to map: it is read, as an empty buffer.
  const std::string empty = dir.file("empty.bin");
  testing::write_bytes(empty, {});
  fp = std::fopen(empty.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  file = DictFileData::read(fp);
  std::fclose(fp);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->is_mapped());
  EXPECT_EQ(file->size(), 0u);

  // A folder opens for reading but has no bytes: refused, mapped or read, without asking for
  // a buffer of the size its seek reports.
  fp = std::fopen(dir.path().c_str(), "rb");
  // fopen of a directory for reading succeeds on POSIX systems, so the refusals below must come
  // from the loaders themselves.
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(DictFileData::read(fp), nullptr);
  // Both entry points are tried on the same stream before it is closed.
  EXPECT_EQ(DictFileData::read_into_memory(fp), nullptr);
  std::fclose(fp);
  DictTrie dict;
  EXPECT_FALSE(dict.load_dict(dir.path().c_str(), kSysDictIdStart, kSysDictIdEnd));
}

TEST_F(DictFileTest, EachDamageFailsTheLoadCleanly) {
  const DictLayout l(good_);
  // The layout must account for every byte: the class bytes, ngram_idx of them, end exactly at the
  // end of the file. Only then do the offsets below point at real fields.
  ASSERT_EQ(l.ngram_idx + l.classes, good_.size());
  using Edit = std::function<void(std::vector<unsigned char>&)>;
  // Each helper returns an edit that rewrites a little-endian field or cuts the file. The edit is
  // built once and applied to a new copy in each case.
  auto set32 = [](size_t off, uint32_t v) -> Edit {
    return [=](std::vector<unsigned char>& b) { put_u32(b, off, v); };
  };
  auto set16 = [](size_t off, uint16_t v) -> Edit {
    return [=](std::vector<unsigned char>& b) { put_u16(b, off, v); };
  };
  auto truncate = [](size_t size) -> Edit {
    return [=](std::vector<unsigned char>& b) { b.resize(size); };
  };
  // Node with children among the first-level nodes, and the first deeper node.
  size_t parent = 1;
  while (get_u32(good_, l.le0 + 16 * parent + 8) >> 16 == 0) ++parent;  // num_of_son
  // parent is the first record after record 0 whose word at offset 8 has non-zero high 16 bits.
  // The fixture must hold one, because the search loop has no other stop. Its 16-byte record is
  // what the first-level cases edit.
  const size_t parent_rec = l.le0 + 16 * parent;
  // The first deeper record, 12 bytes long, whose fields the deeper-node cases edit.
  const size_t ge1_0 = l.ge1;

  // Truncations cut inside or just before the section named. The field edits take their offsets
  // from DictLayout: start_pos + 32 is the last start position, which also gives the text length;
  // start_id + 4 is the first two-character id; start_id + 32 is the last start id. Lemma ids are
  // stored in three bytes, as the id edits write them.
  const std::vector<std::pair<const char*, Edit>> cases = {
      {"empty file", truncate(0)},
      {"short spelling header", truncate(12)},
      {"short spelling records", truncate(l.list - 1)},
      {"short lemma list header", truncate(l.list + 50)},
      {"short text buffer", truncate(l.trie - 1)},
      {"short trie header", truncate(l.trie + 15)},
      {"short first level", truncate(l.ge1 - 3)},
      {"short id buffer", truncate(l.ngram - 1)},
      {"short unigram codes", truncate(l.codes + 100)},
      {"short unigram classes", truncate(good_.size() - 1)},
      {"record size 0", set32(0, 0)},
      {"record size 1", set32(0, 1)},
      {"record size huge", set32(0, 0xffffffff)},
      {"no spellings", set32(4, 0)},
      {"2019 spellings", set32(4, 2019)},
      {"spelling count huge", set32(4, 0x7fffffff)},
      {"lower-case spelling", [&](auto& b) { b[l.spl_records] = 'a'; }},
      {"digit in a spelling", [&](auto& b) { b[l.spl_records + l.spl_size + 1] = '1'; }},
      {"unterminated spelling",
       [&](auto& b) {
         // Overwrites every byte of the first spelling record except its last with 'A'.
         for (size_t i = 0; i + 1 < l.spl_size; ++i) b[l.spl_records + i] = 'A';
       }},
      {"duplicate spelling",
       [&](auto& b) {
         // Copies the second spelling record over the first, so the same spelling appears twice at
         // the front.
         std::copy(b.begin() + l.spl_records + l.spl_size,
                   b.begin() + l.spl_records + 2 * l.spl_size, b.begin() + l.spl_records);
       }},
      {"index size huge", set32(l.list, 0xfffffff0)},
      {"index size off by one", set32(l.list, static_cast<uint32_t>(l.scis_num + 1))},
      {"text length huge", set32(l.start_pos + 32, 0x7ffffff0)},
      {"group not whole lemmas", set32(l.start_pos + 8, get_u32(good_, l.start_pos + 8) + 1)},
      {"first id 0", set32(l.start_id, 0)},
      {"ids disagree with positions", set32(l.start_id + 32, get_u32(good_, l.start_id + 32) + 1)},
      {"index unsorted",
       [&](auto& b) {
         // Swaps the first and last hanzi of the index, both bytes of each, so the hanzi column is
         // no longer ascending.
         std::swap(b[l.scis_hz], b[l.scis_hz + 2 * (l.scis_num - 1)]);
         std::swap(b[l.scis_hz + 1], b[l.scis_hz + 2 * (l.scis_num - 1) + 1]);
       }},
      {"index reading out of range", set16(l.scis_splid, static_cast<uint16_t>(2047 << 5))},
      {"index half id mismatch", [&](auto& b) { b[l.scis_splid] ^= 0x01; }},
      {"lemma group unsorted",
       [&](auto& b) {
         // Swaps the first two UTF-16 units of the text buffer byte by byte, putting the first two
         // one-character lemmas out of order.
         std::swap(b[l.text], b[l.text + 2]);
         std::swap(b[l.text + 1], b[l.text + 3]);
       }},
      {"sparse first level", set32(l.trie, static_cast<uint32_t>(l.le0_num - 1))},
      {"deeper node count huge", set32(l.trie + 4, 0x01000000)},
      {"id buffer not whole ids", set32(l.trie + 8, static_cast<uint32_t>(l.id_buf_len - 1))},
      {"top lemma count not below the id buffer",
       set32(l.trie + 12, static_cast<uint32_t>(l.id_buf_len))},
      {"root child index", set32(l.le0, 2)},
      {"first-level spelling id", set16(l.le0 + 16 + 8, 31)},
      {"first-level children outside", set32(parent_rec, static_cast<uint32_t>(l.ge1_num))},
      {"first-level lemmas outside", set16(parent_rec + 12, 0xffff)},
      {"deeper child index 0",
       [&](auto& b) {
         // Both parts of a deeper record's child index are cleared: the 16 bits at offset 0 and
         // the byte at offset 9.
         put_u16(b, ge1_0, 0);
         b[ge1_0 + 9] = 0;
       }},
      {"deeper children outside", set16(ge1_0 + 6, 0xffff)},
      {"deeper spelling id is a half id", set16(ge1_0 + 4, 5)},
      {"deeper node reached twice",
       [&](auto& b) {
         // The second deeper node points back at the first as its child.
         put_u16(b, ge1_0 + 12, 0);
         b[ge1_0 + 12 + 9] = 0;
         // Giving the second node one child at index 0 makes a walk through it come back to the
         // first node.
         put_u16(b, ge1_0 + 12 + 6, 1);
       }},
      {"lemma id beyond the list", [&](auto& b) { b[l.ids] = b[l.ids + 1] = b[l.ids + 2] = 0xff; }},
      {"lemma id of another length",
       [&](auto& b) {
         // Writes the first two-character id into the first slot of the id buffer, one byte at a
         // time, low byte first.
         const uint32_t two = get_u32(good_, l.start_id + 4);  // first two-character id
         b[l.ids] = two & 0xff;
         b[l.ids + 1] = (two >> 8) & 0xff;
         b[l.ids + 2] = (two >> 16) & 0xff;
       }},
      {"unigram index below the last id", set32(l.ngram, get_u32(good_, l.start_id + 32) - 1)},
      {"unigram index huge", set32(l.ngram, 0xfffffff0)},
  };
  // Each case starts from a new copy of the good bytes, so edits never build on each other.
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    std::vector<unsigned char> bytes = good_;
    edit(bytes);
    // An edit that wrote the value already present would only test the good file under a damage's
    // name; this stops such a case.
    ASSERT_NE(bytes, good_);
    EXPECT_FALSE(loads(bytes));
  }
  EXPECT_TRUE(loads(good_)) << "a good file still loads after the failures";
}

TEST_F(DictFileTest, NoByteInversionReadsOutOfBounds) {
  const DictLayout l(good_);
  // Every byte of the headers and records that hold counts and offsets, and
  // a sample of the rest; each damaged file either fails or answers queries.
  std::vector<size_t> positions;
  for (size_t i = 0; i < good_.size(); ++i) {
    // Header regions: everything before the spelling records; the lemma list up to the hanzi
    // column; the trie header plus 48 first-level records; the first 24 deeper records; and the
    // unigram index count. Every 13th byte elsewhere adds a spread-out sample.
    const bool header = i < l.spl_records || (i >= l.list && i < l.scis_hz) ||
                        (i >= l.trie && i < l.le0 + 16 * 48) ||
                        (i >= l.ge1 && i < l.ge1 + 12 * 24) || (i >= l.ngram && i < l.codes);
    if (header || i % 13 == 0) positions.push_back(i);
  }
  size_t loaded = 0;
  for (size_t pos : positions) {
    std::vector<unsigned char> bytes = good_;
    // Inverting all eight bits changes the byte whatever it held, so each position is a real
    // damage.
    bytes[pos] ^= 0xff;
    // loads() runs exercise() on every accepted file, and that is where an out-of-bounds read
    // would trip the sanitizers.
    if (loads(bytes)) ++loaded;
  }
  // At least one inversion must be refused, so a loader that accepted every file would fail here.
  EXPECT_LT(loaded, positions.size());
}

}  // namespace
}  // namespace pavona::engine
