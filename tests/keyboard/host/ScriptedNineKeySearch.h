/*
 * Stands in for the nine-key search engine in tests. A test fills the public maps with scripted
 * answers, the KLSearching overrides answer from them, and the searches, resets and warmUps fields
 * record what was asked for the test to check afterwards. Both search methods build a lookup key,
 * log it in searches, and pass it to wordsFor, which finds the scripted entries and turns them
 * into a candidate list through listOf. A key with no scripted entry gives an empty list rather
 * than null.
 */
#pragma once
// A nine-key engine whose answers a test scripts, and which records what it was asked.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLSearching.h"

namespace pavona::test {

/// The engine's answers by digits and fixed syllables: each entry "hanzi:pinyin", the fixed
/// syllables put in front of the pinyin as the engine does.
class ScriptedSearch : public KLSearching {
 public:
  std::map<std::string, std::vector<std::string>> words;      // digits -> "hanzi:pinyin"
  std::map<std::string, std::vector<std::string>> syllables;  // digits -> syllables
  std::vector<std::string> searches;                          // "digits|fixed"
  int resets = 0;

  KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                   const std::optional<std::string>& fixed) override {
    // An absent argument is logged as "(nil)" but looked up as an empty string, so words[""]
    // answers a search made with no digits.
    searches.push_back(digits.value_or("(nil)") + "|" + fixed.value_or("(nil)"));
    return wordsFor(digits.value_or(""), fixed);
  }
  std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits) override {
    if (!digits) return std::nullopt;
    auto it = syllables.find(*digits);
    // Absent digits give nullopt, while digits with no scripted syllables give an empty vector, so
    // a test can tell the two cases apart.
    return it == syllables.end() ? std::vector<std::string>{} : it->second;
  }
  KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                const std::vector<int64_t>& weights) override {
    std::string key;
    // Each pinyin is joined with its weight, e.g. {"ni","hao"} with {3,5} gives "ni/3 hao/5";
    // weights must have at least as many entries as pinyins.
    for (size_t i = 0; i < pinyins.size(); ++i)
      key += (i ? " " : "") + pinyins[i] + "/" + std::to_string(weights[i]);
    searches.push_back("multiple " + key);
    return wordsFor(key, std::nullopt);
  }
  void resetSearch() override { ++resets; }
  void warmUp() override { ++warmUps; }
  std::atomic<int> warmUps = 0;

 private:
  KLCandidateListRef wordsFor(const std::string& digits, const std::optional<std::string>& fixed) {
    auto it = words.find(digits);
    if (it == words.end()) return std::make_shared<KLCandidateList>();
    return listOf(it->second, digits, fixed);
  }
  static KLCandidateListRef listOf(const std::vector<std::string>& entries,
                                   const std::string& digits,
                                   const std::optional<std::string>& fixed) {
    auto list = std::make_shared<KLCandidateList>();
    int32_t position = 0;
    for (const std::string& entry : entries) {
      const auto colon = entry.find(':');
      std::string pinyin = entry.substr(colon + 1);
      // With fixed "zhong" and entry "中国:guo" the pinyin becomes "zhong'guo"; an entry with empty
      // pinyin gives just "zhong", and an empty fixed adds nothing.
      if (fixed && !fixed->empty()) pinyin = *fixed + (pinyin.empty() ? "" : "'" + pinyin);
      auto word = KLNineKeyWord::wordWithPinyin(pinyin, digits);
      word->setHanzi(entry.substr(0, colon));
      // Positions count up from 0 in the order the entries were scripted.
      word->setPosition(position++);
      word->setFullPinyin(true);
      list->emplace_back(word);
    }
    return list;
  }
};

}  // namespace pavona::test
