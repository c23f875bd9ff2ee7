#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLCandidateList.h"

namespace pavona {
namespace {

// An element of each kind by a short code: "w:你" a word, "w:" a word without hanzi, "n" a null
// word, "s:你" a string, "d:你" a dictionary. The engine index tells equal texts apart.
KLCandidateItem item(const std::string& code, int32_t index) {
  if (code == "n") return std::shared_ptr<KLNineKeyWord>();
  const std::string text = code.substr(2);
  if (code[0] == 'w') {
    auto word = std::make_shared<KLNineKeyWord>();
    if (!text.empty()) word->setHanzi(text);
    word->setPosition(index);
    return word;
  }
  if (code[0] == 's') return text;
  return KLCandidateDict{text, index, std::nullopt};
}

KLCandidateList listOf(const std::vector<std::string>& codes) {
  KLCandidateList list;
  for (std::size_t i = 0; i < codes.size(); ++i)
    list.push_back(item(codes[i], static_cast<int32_t>(i)));
  return list;
}

// An element's kind, text and engine index, to find it again.
std::string described(const KLCandidateItem& element) {
  if (const auto* dict = std::get_if<KLCandidateDict>(&element))
    return "d" + dict->hanzi + "#" + std::to_string(dict->position);
  if (const auto* text = std::get_if<std::string>(&element)) return "s" + *text;
  const auto word = candidateWord(element);
  return word ? "w" + word->hanzi().value_or("-") + "#" + std::to_string(word->position()) : "n";
}

// Which elements of the list stayed: their places in `original`.
std::vector<std::size_t> keptPlaces(const KLCandidateList& original, const KLCandidateList& kept) {
  std::vector<std::size_t> places;
  std::size_t at = 0;
  for (const KLCandidateItem& element : kept) {
    while (at < original.size() && described(original[at]) != described(element)) ++at;
    places.push_back(at++);
  }
  return places;
}

TEST(KLCandidateListTest, KeepsExactlyTheFirstElementOfEachText) {
  struct Case {
    std::vector<std::string> list;
    std::vector<std::size_t> kept;  // places in the list
  };
  const Case cases[] = {
      {{}, {}},
      {{"w:你"}, {0}},
      {{"w:你好", "w:你", "w:你好"}, {0, 1}},                    // the inserted rest repeats a word
      {{"w:你好", "w:你好", "w:尼", "w:你好", "w:尼"}, {0, 2}},  // several repeats of each
      {{"w:你", "s:你", "d:你"}, {0}},                           // the kinds share their texts
      {{"s:a", "d:b", "w:a", "s:b", "w:c"}, {0, 1, 4}},
      {{"w:", "n", "s:", "w:x"}, {0, 3}},   // no text and the empty text are one text
      {{"w:x", "w:X", "w:x "}, {0, 1, 2}},  // texts equal byte for byte only
  };
  for (const Case& c : cases) {
    const KLCandidateList original = listOf(c.list);
    KLCandidateList list = original;
    keepFirstOfEachText(list);
    EXPECT_EQ(keptPlaces(original, list), c.kept) << ::testing::PrintToString(c.list);
  }
}

// Long lists of few texts at random, as a search of hundreds of words with repeats gives:
// what stays is the first of each text, in the order of the list.
TEST(KLCandidateListTest, LongListsKeepTheFirstOfEachTextInOrder) {
  std::mt19937 random(56);
  const std::vector<std::string> texts = {"w:你", "w:你好", "s:你好", "d:尼", "w:", "n", "s:"};
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> codes;
    const std::size_t length = random() % 700;
    for (std::size_t i = 0; i < length; ++i) codes.push_back(texts[random() % texts.size()]);
    const KLCandidateList original = listOf(codes);
    KLCandidateList list = original;
    keepFirstOfEachText(list);
    std::vector<std::size_t> expected;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < original.size(); ++i) {
      const std::string text = candidateText(original[i]).value_or("");
      if (std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
      seen.push_back(text);
      expected.push_back(i);
    }
    EXPECT_EQ(keptPlaces(original, list), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace pavona
