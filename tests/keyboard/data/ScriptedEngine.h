#pragma once
// A letter search that answers by script, for the QWERTY composition and panel tests: the
// candidates and syllable starts of each searched pinyin, what each choose leaves, and a count
// of the resets and a record of the searches and chooses it was asked for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLSearching.h"

namespace pavona::test {

class ScriptedEngine : public KLSearching {
 public:
  struct Search {
    std::vector<std::string> words;
    std::vector<int32_t> starts;  // the last one is where the first word stops
  };
  struct Choice {
    std::vector<std::string> following;  // empty: the sentence is complete
    std::string sentence;
    std::vector<int32_t> starts;  // of the complete sentence too, when it has its own
    int32_t covered = 0;          // a complete sentence's letters; 0: the last search's
  };

  std::map<std::string, Search> searches;
  std::vector<Choice> choices;  // handed out in order
  std::vector<std::string> searched;
  std::vector<int32_t> chosen;
  int resets = 0;
  int32_t lastCovered = 0;  // letters the last search's first candidate covers
  bool warms = true;        // false: an engine with nothing to warm up

  KLDataOperate::SearchResult searchLetters(const std::string& letters) override {
    searched.push_back(letters);
    KLDataOperate::SearchResult r;
    r.pinyin = letters;
    r.list = std::make_shared<KLCandidateList>();
    if (auto it = searches.find(letters); it != searches.end()) {
      r.splArray = it->second.starts;
      for (const auto& w : it->second.words) r.list->push_back(word(w, letters, r.list->size()));
    }
    r.count = static_cast<int32_t>(r.list->size());
    r.coveredLength = r.splArray.empty() ? static_cast<int32_t>(letters.size()) : r.splArray.back();
    lastCovered = r.coveredLength;
    return r;
  }
  KLDataOperate::ChooseResult chooseCandidate(int32_t index,
                                              const std::optional<std::string>&) override {
    chosen.push_back(index);
    KLDataOperate::ChooseResult r;
    r.list = std::make_shared<KLCandidateList>();
    if (chosen.size() > choices.size()) return r;
    const Choice& c = choices[chosen.size() - 1];
    r.coveredLength = lastCovered;
    if (c.following.empty()) {
      r.count = 1;
      r.sentence = c.sentence;
      r.splArray = c.starts;
      if (c.covered > 0) r.coveredLength = c.covered;
      ++resets;
      return r;
    }
    for (const auto& w : c.following) r.list->push_back(word(w, std::nullopt, r.list->size()));
    r.count = static_cast<int32_t>(r.list->size());
    r.splArray = c.starts;
    return r;
  }
  void resetLetterSearch() override { ++resets; }
  std::function<void()> letterWarmUp() override {
    if (!warms) return nullptr;
    return [this] { searched.push_back("(warm-up)"); };
  }
  std::function<void()> letterSearchWarmUp() override {
    if (!warms) return nullptr;
    return [this] { searched.push_back("(practice)"); };
  }

  /// A candidate word as the engine hands it out: a search's words carry the searched pinyin.
  static std::shared_ptr<KLNineKeyWord> word(const std::string& hanzi,
                                             std::optional<std::string> pinyin, std::size_t i) {
    auto w = std::make_shared<KLNineKeyWord>();
    w->setHanzi(hanzi);
    w->setPinyin(pinyin);
    w->setNumberChar(pinyin);
    w->setPosition(static_cast<int32_t>(i));
    return w;
  }
};

}  // namespace pavona::test
