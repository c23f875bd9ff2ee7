#pragma once
// What is being composed on the QWERTY panel: the typed letters, the word list shown for them
// (its spelled pinyin, how many letters it stands for, how many of its words are the engine's)
// and what typing, deleting, choosing and committing do to them. It touches no view: each
// step says what goes into the host, which list the bar shows and which letters to search
// next, and the panel carries that out. Every composition that ends in the host ends through
// `commit`, which keeps the letters the engine did not decode (past its syllable or letter
// limit) as the next composition instead of losing them.
//
// Searches run off the main thread (`search`, no state); their outcome comes back through
// `show`, which drops an outcome made for letters that have changed since. Everything else is
// main-thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLSearching.h"

namespace pavona {

class QwertyComposition {
 public:
  /// From this many letters on, a search that finds nothing tries shorter beginnings.
  static constexpr std::size_t kLongComposition = 10;
  /// Letters the engine decodes at most: a search takes no more of the composition.
  static constexpr std::size_t kEngineLetters = 39;

  /// What one search hands back to the main thread.
  struct SearchOutcome {
    std::string pinyin;         // the letters searched
    std::string spelledPinyin;  // with "'" before each syllable but the first
    KLCandidateListRef list;    // never null
    int32_t decodedLength = 0;  // letters the engine segmented
    int32_t engineCount = 0;    // the engine's own candidates
    std::string learnKey;       // spelled pinyin of the decoded letters
  };

  /// What the panel does after a step, in this order: the bar (`kClear` also ends the shown
  /// list's composition, `kShow` shows `list` as words), the phrase to learn, the texts for
  /// the host, then a search for `search` when it is not empty.
  struct Step {
    enum class Bar { kKeep, kClear, kShow };
    Bar bar = Bar::kKeep;
    KLCandidateListRef list;
    std::optional<std::string> learnKey;  // with `learnPhrase`: learned under this key
    std::string learnPhrase;
    std::vector<std::string> commits;
    std::string search;
  };

  /// The search itself: any thread, reads no state.
  static SearchOutcome search(KLSearching& engine, const std::string& letters);
  /// `letters` with "'" put before each syllable the engine starts at `starts` but the first.
  static std::string spelledPinyin(const std::string& letters, const std::vector<int32_t>& starts);

  const std::string& letters() const { return letters_; }
  bool empty() const { return letters_.empty(); }
  /// The spelled pinyin of the shown list, or the letters before a list has come.
  const std::string& spelled() const { return spelled_.empty() ? letters_ : spelled_; }
  /// The words shown for the letters; null when none are.
  const KLCandidateListRef& list() const { return list_; }
  /// Whether the shown list is the answer to the latest search, so that it may be chosen from.
  bool listIsCurrent() const { return !letters_.empty() && shownFor_ == letters_; }

  /// A letter key: the letters grow (lower case); search them.
  void type(const std::string& letter);
  /// The delete key: the last letter goes. False when there was none.
  bool deleteLetter();
  /// Forgets the letters and the list.
  void clear();

  /// A search came back: the list to show, or nothing when the letters have changed since.
  /// Letters the engine decodes none of are offered as they stand (a lone letter in both
  /// cases), so that a composition always has a candidate that takes all of it.
  std::optional<KLCandidateListRef> show(const SearchOutcome& outcome);

  /// A tap on `text` at `index` of the shown list (-1: a word from outside the engine). The
  /// engine fixes it; a complete sentence is learned and committed, otherwise the words that
  /// now follow are shown. Nothing happens for a list that is not current.
  Step choose(KLSearching& engine, const std::string& text, int index);
  /// Ends the composition with `text` as the choice for the decoded letters. The undecoded
  /// rest becomes the next composition, or goes in as typed when `leavingChinese`.
  Step commit(const std::string& text, bool leavingChinese = false);
  /// Space, point, comma, "@" and the language key: commits the first word of the letters'
  /// own list (searched now if the latest search has not come back), nothing learned.
  Step commitFirst(KLSearching& engine, bool leavingChinese = false);
  /// The return key: the letters go in as typed.
  Step commitLetters();

 private:
  /// Letters past those the current list stands for.
  std::string undecoded() const;
  /// The spelled pinyin and learning key after the engine moved its syllable starts.
  void respell(const std::vector<int32_t>& starts);

  std::string letters_;
  // The list of the latest search shown: the letters it was made for, their spelled form, how
  // many the engine decoded, its learning key and how many of its words are the engine's.
  std::string shownFor_;
  std::string spelled_;
  int32_t decoded_ = 0;
  int32_t engineCount_ = 0;
  std::string learnKey_;
  bool lettersOnly_ = false;  // the engine found nothing: the letters are offered
  KLCandidateListRef list_;
};

}  // namespace pavona
