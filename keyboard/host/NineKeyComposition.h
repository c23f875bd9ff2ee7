#pragma once
// What is being typed on the nine-key panel and what each key does to it: the typed digits,
// the hanzi and syllables fixed so far, the engine's list for the rest and the syllables that
// can begin it. Choosing a hanzi holds it until the digits are used up; then the phrase is
// committed and learned. Every step returns what the panel is to commit and show; the
// composition itself touches no view, so it is tested without one. Main thread only.
//
// Digits past what the engine decodes at once (nine syllables, 39 letters) are never lost, by
// the rule the QWERTY composition keeps for letters: the engine's sentence then stops after its
// last whole word, and a choice in such a composition commits the hanzi held so far and carries
// the digits after them on as the next composition, searched afresh; the send key spells every
// digit; and after any search the words that spell the first syllables alone are offered too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLPinyin.h"
#include "keyboard/data/KLSearching.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "platform/StepSequence.h"

namespace pavona {

class NineKeyComposition {
 public:
  /// What a step asks of the panel, in the order the panel does it.
  struct Step {
    /// A candidate that opens a pop-up instead (time, date, contact): nothing else happened.
    std::shared_ptr<KLNineKeyWord> popUp;
    /// A hanzi was chosen: open pop-ups go.
    bool closesPopUps = false;
    /// Texts for the host field, in order.
    std::vector<std::string> commits;
    /// The composition ended: the panel goes idle (which resets this composition).
    bool finished = false;
    /// The pinyin column's new list, when the step changed it; a null list stands for the
    /// panel's own symbols. Shown in the column and on the tablet strip.
    std::optional<KLCandidateListRef> column;
    /// The syllables for the tablet strip's column, when they were worked out again.
    std::optional<KLCandidateListRef> stripSyllables;
    /// The engine found candidates: the panel shows the composing lists.
    bool composing = false;
    /// The phrases to learn into the user word store (board 1), after the commits.
    std::vector<KLUserWordRow> learned;
    /// The delete key found nothing to take back here: it deletes in the host field.
    bool deleteBackward = false;
  };

  explicit NineKeyComposition(std::shared_ptr<KLSearching> search = nullptr);

  /// The engine's answers; the engine's shared nine-key search unless one was set.
  void setSearch(std::shared_ptr<KLSearching> search) { search_ = std::move(search); }
  KLSearching& search();
  /// Adds to the start a step that has the search load what the first digit needs, on the
  /// global background queue.
  void warmUp(platform::StepSequence& start);

  // ---- State --------------------------------------------------------------------------
  /// The typed digits, "2" to "9" each.
  const std::string& pinyin() const { return pinyin_; }
  const std::optional<std::string>& fixedHanzi() const { return fixedHanzi_; }
  /// The syllables fixed so far (of chosen hanzi and from the column), joined by "'".
  const std::optional<std::string>& fixedPinyin() const { return fixedPinyin_; }
  /// Composing text for the expanded grid: the fixed hanzi, "'" and the next syllables.
  const std::optional<std::string>& displayPinyin() const { return displayPinyin_; }
  /// The first candidate's pinyin, or the engine's last syllable; the send key's letters.
  const std::optional<std::string>& searchingPinyin() const { return searchingPinyin_; }
  const KLCandidateListRef& chineseCandidates() const { return chineseCandidates_; }
  /// The syllables offered for the digits not yet covered; null when none.
  const KLCandidateListRef& currentPotentialPinyin() const { return currentPotentialPinyin_; }
  bool isSelectingCandidates() const { return isSelectingCandidates_; }
  const std::string& reFixPinyinStr() const { return reFixPinyinStr_; }
  const std::string& reFixHanziPingyinStr() const { return reFixHanziPingyinStr_; }

  // ---- Keys ---------------------------------------------------------------------------
  /// A letter key 2 to 9: the digit is added and the composition starts again from all
  /// digits (fixed hanzi and syllables are dropped).
  Step type(int digit);
  /// A candidate of the composition chosen at `index` of the list shown.
  Step choose(const KLCandidateItem& item, int index);
  /// The delete key: the held hanzi first, then the fixed syllables, then a digit; with
  /// nothing held it deletes in the host field.
  Step backSpaced();
  /// The send key: the hanzi chosen and the pinyin of every digit after them as Latin
  /// letters (digits no syllable spells as typed), or a line feed when nothing is typed.
  Step send();
  /// Chooses the first candidate until every digit is committed, then commits what is still
  /// held. `listShown`: the panel shows this composition's list.
  Step commitPending(bool listShown);
  /// The key that leaves Chinese: the first candidate is chosen as by space, then what is
  /// still composed goes in as the send key sends it, so that nothing typed is lost.
  Step leaveChinese(bool listShown);
  /// Syllable chosen in the pinyin column: fixed for the next search.
  Step selectPinyin(const std::string& syllable);
  Step selectHanzi(const KLCandidateItem& item, int64_t position);

  /// The panel went idle: both nine-key searches and every field are reset (the choice
  /// flag and a re-chosen syllable are kept, as the next digit resets them).
  void reset();
  /// A list key replaced the lists: the digits and the engine's list go, the fixed fields
  /// stay until the next digit or reset.
  void dropDigits();
  /// The panel showed the composing lists: a syllable re-chosen after hanzi shaped that
  /// text only.
  void shown() { reFixPinyinStr_.clear(); }

  /// The word a candidate stands for when it opens a pop-up instead of being chosen.
  static std::shared_ptr<KLNineKeyWord> popUpWord(const KLCandidateItem& item);

  // ---- Search steps (the panel takes what they ask with takeStep) ----------------------
  void researchByNewFixedPinyin(const std::optional<std::string>& newPinyin);
  std::optional<std::vector<std::string>> searchNumberPinyin(const std::string& digits);
  void updateCurrentPossiblePinyinCandidatesWithRemainNumber(const std::optional<std::string>& d);
  std::optional<std::vector<std::string>> searchWordByString(
      const std::optional<std::string>& digits, const std::optional<std::string>& fixedPinyin);
  void resetPotentialCandidatesWhenSelectedHanzi(const std::string& hanzi);
  std::string pinyinOfHanzi(const std::string& hanzi) const;
  /// What the steps since the last call ask of the panel.
  Step takeStep();

  // Searches nothing in the keyboard sends; kept small and whole.
  Step searchWordByPinyinsInLibrary(const KLPinyinList& pinyins);
  Step searchWordByPinyinsInLibrary(const std::vector<std::string>& syllables);
  Step searchOneCharWord();
  std::vector<std::string> searchPinyinWithNumberByCreatingTree(const std::string& digits);
  /// Single-character words per digit string, read on first use from the cache file (a JSON
  /// object of digit strings to lists of words); entries of any other shape are skipped.
  const std::unordered_map<int64_t, std::vector<std::string>>& firstLetterCache();

 private:
  void chooseItem(const KLCandidateItem& item, int index);
  void holdHanzi(const KLCandidateItem& item, int64_t position);
  void holdSyllable(const std::string& syllable);
  void commitAndEnd(const std::string& text);
  /// The digits the held hanzi stand for.
  size_t heldDigits() const;
  /// The held hanzi of a composition longer than the engine decodes are committed and learned
  /// (`heldPinyin` their syllables); the digits after them are searched as a new composition.
  void commitHeldAndGoOn(const std::string& heldPinyin, int64_t position);
  /// Latin letters for `digits`: `spelled` where it spells their beginning, then the first
  /// candidate's pinyin of what follows, searched afresh; digits nothing spells as typed.
  std::string lettersOf(const std::string& digits, const std::string& spelled);
  void searchInLibrary(std::vector<std::string> syllables, std::vector<int64_t> weights);

  std::shared_ptr<KLSearching> search_;
  std::string pinyin_;
  std::optional<std::string> fixedHanzi_;
  std::optional<std::string> fixedPinyin_;
  std::optional<std::string> displayPinyin_;
  std::optional<std::string> searchingPinyin_;
  KLCandidateListRef chineseCandidates_;
  KLCandidateListRef currentPotentialPinyin_;
  bool isSelectingCandidates_ = false;
  // The engine's sentence in the list shown stops short of the digits searched: the composition
  // goes on past what the engine decodes at once.
  bool longComposition_ = false;
  std::string reFixPinyinStr_;
  std::string reFixHanziPingyinStr_;
  std::optional<std::unordered_map<int64_t, std::vector<std::string>>> firstLetterCache_;
  Step step_;
};

}  // namespace pavona
