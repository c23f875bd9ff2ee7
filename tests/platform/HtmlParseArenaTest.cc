#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HtmlBoundedParse.h"
#include "platform/HtmlParseArena.h"

namespace pavona::platform {
namespace {

constexpr std::size_t kChunk = HtmlParseArena::kChunk;

void expectBlocksInsideChunks(const std::vector<std::size_t>& sizes);

// Blocks around the chunk's size, each after small ones that part-fill a chunk: every block
// lies inside a chunk the arena owns, is zeroed and aligned, and overlaps no other.
// Empty requests too: first of all (no chunk yet) and when the chunk being filled is full.
TEST(HtmlParseArenaTest, EveryBlockLiesInsideAChunkItOwns) {
  for (const std::vector<std::size_t>& sizes : std::vector<std::vector<std::size_t>>{
           {1,          100,        kChunk - 16, 16,         kChunk,      32,
            kChunk + 1, 48,         kChunk / 2,  kChunk / 2, kChunk + 15, 3 * kChunk,
            17,         kChunk - 1, 1,           kChunk,     kChunk + 1,  kChunk + 1,
            5,          kChunk - 8, kChunk / 3,  2 * kChunk, 0,           64},
           {0, 0, 16},
           {kChunk, 0, kChunk - 16, 16, 0}}) {
    expectBlocksInsideChunks(sizes);
  }
}

void expectBlocksInsideChunks(const std::vector<std::size_t>& sizes) {
  HtmlParseArena arena(64 * kChunk);
  std::vector<std::pair<std::uintptr_t, std::size_t>> blocks;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(arena.allocate(size));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(arena.owns(block, std::max<std::size_t>(size, 1)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_TRUE(std::all_of(block, block + size, [](unsigned char b) { return b == 0; }));
    std::fill(block, block + size, 0xab);  // a block written to its end harms no other
    blocks.emplace_back(reinterpret_cast<std::uintptr_t>(block), size);
  }
  std::sort(blocks.begin(), blocks.end());
  for (std::size_t i = 1; i < blocks.size(); ++i)
    EXPECT_LE(blocks[i - 1].first + blocks[i - 1].second, blocks[i].first);
  EXPECT_FALSE(arena.owns(&blocks, 1));
}

TEST(HtmlParseArenaTest, RefusesPastItsBytes) {
  HtmlParseArena arena(2 * kChunk);
  EXPECT_NE(arena.allocate(kChunk + 1), nullptr);  // a chunk of its own, rounded to 16
  EXPECT_EQ(arena.allocate(kChunk), nullptr) << "a whole chunk more passes the bound";
  EXPECT_EQ(arena.allocate(3 * kChunk), nullptr);
  EXPECT_EQ(arena.allocate(~std::size_t{0}), nullptr);
}

// Pages whose parse asks for a block larger than a chunk (the list of parse errors), then
// many small ones: they once went past the end of that block's chunk.
TEST(HtmlParseArenaTest, PagesOfManyParseErrorsAreReadWithinTheArena) {
  std::string page;
  for (int i = 0; i < 12; ++i) page += std::string(7000, '<') + "<br>";
  ASSERT_EQ(page.size(), 84048u);
  const HtmlBoundedParse parse(page, {});
  EXPECT_TRUE(parse.output() != nullptr || !parse.stopped().empty());
}

}  // namespace
}  // namespace pavona::platform
