#pragma once
// The 26-key panel's way into the engine: opens the one decoder on first use, searches
// typed letters, hands out candidates, chooses, resets and reports where the syllables
// start. The search, the choices and the candidate list live in the engine; this object
// holds none of them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/data/KLCandidateList.h"

namespace pavona {

class KLDataOperate {
 public:
  /// What one search unit saw: the engine's candidates as words and the syllable starts,
  /// all read under one hold of the engine lock.
  struct SearchResult {
    std::string pinyin;             // the letters searched
    int32_t count = 0;              // the engine's candidate count
    KLCandidateListRef list;        // never null; words in engine order
    std::vector<int32_t> splArray;  // as getSplArray
    /// Letters of `pinyin` that the first candidate covers: all the engine decoded, or,
    /// when the letters go on past them, those of the sentence's words but the last, and
    /// the first candidate's text is then those words alone (KLSentenceCut).
    int32_t coveredLength = 0;
  };

  /// What one choose unit saw. `count` below 2 means the sentence is complete: `sentence`
  /// holds the whole fixed sentence (or the words before a cut, when the first candidate was
  /// cut) and the search has been reset. Otherwise `list` holds the candidates that now
  /// follow and `splArray` the syllable starts. `coveredLength`: letters of the searched
  /// composition that the sentence, or the new first candidate, covers; the letters after
  /// them are the next composition.
  struct ChooseResult {
    int32_t count = 0;
    std::optional<std::string> sentence;
    KLCandidateListRef list;  // never null
    std::vector<int32_t> splArray;
    int32_t coveredLength = 0;
  };

  /// The shared instance, created once (its creation opens the decoder) even when
  /// several threads ask at the same moment.
  static std::shared_ptr<KLDataOperate> getDataOperate();
  /// Tests: replaces the shared instance; nullptr makes the next call create one.
  static void setDataOperate(std::shared_ptr<KLDataOperate> instance);

  /// Opens the decoder with the resource manager's dictionary paths and logs
  /// "dict_pinyin load success! in :%f" (a debug line) or "dict_pinyin load faild! in :%f"
  /// (info), with the seconds the open took.
  KLDataOperate();
  KLDataOperate(const KLDataOperate&) = delete;
  KLDataOperate& operator=(const KLDataOperate&) = delete;

  // ---- One engine call each; any thread. Sequences that read what a search or a
  // choose left behind must hold a KLEngineLock, or use the units below.

  /// Searches the letters; the candidate count. When no decoder is ready the decoder is
  /// first opened again if the dictionary now exists. Letters that are not ASCII never
  /// reach the engine: the search is cleared and the count is 0.
  int32_t search(std::string_view letters);
  /// Text of candidate `index` (0 is the whole sentence, fixed part included); "" when
  /// the engine gives none or its text is not well-formed.
  std::string getWordById(int32_t index);
  /// The candidate count after fixing candidate `index`; a negative index fixes nothing.
  int32_t imChoose(int32_t index);
  void resetSearch();
  /// Syllable starts in typed letters, then the end of the segmented input; empty
  /// without a decoder.
  std::vector<int32_t> getSplArray();
  /// The engine's pinyin buffer; nothing when there is none.
  std::optional<std::string> getImePingyin();
  /// Whether fixing candidate `index` would fix the whole input.
  bool im_is_cadidateFullChoose(int32_t index);
  void closeDataOperate();

  // ---- Units: each runs under one hold of the engine lock, so no search, choose or
  // reset from another thread falls between its calls.

  /// Search, then every candidate as a word (hanzi the text, pinyin and numberChar the
  /// letters, position its engine index), then the syllable starts. A candidate without
  /// well-formed text is left out; the others keep their engine index. When the letters go
  /// on past what the engine decodes, candidate 0 is cut after its last whole word
  /// (KLSentenceCut) and `coveredLength` says where. The engine keeps out of its list the
  /// word that is the whole unfixed rest of its sentence (candidate 0 holds it); when
  /// candidate 0 shows more than that word, the word follows it in the list, with index 0.
  /// No text is listed twice.
  SearchResult searchUnit(const std::string& letters);
  /// Choose `index`; below 2 remaining, read the whole sentence and reset the search;
  /// otherwise read the remaining candidates as words (hanzi the text, numberChar
  /// `chosenText`, position the engine index, no pinyin) and the syllable starts, candidate
  /// 0 cut as in searchUnit. Choosing a cut candidate 0 (by its text) completes the words
  /// before the cut: the engine learns them as a sentence of their own and the search is
  /// reset. So does any choice in a composition that goes on past what the engine decoded:
  /// the words after the fixed ones end at the engine's limit, cut short, and are searched
  /// again with the letters after them as the next composition; `sentence` holds the fixed
  /// words, `coveredLength` their letters and `splArray` their syllable starts. Index 0
  /// with another text is the rest of the sentence offered as a word: the whole sentence is
  /// chosen.
  ChooseResult chooseUnit(int32_t index, const std::optional<std::string>& chosenText);

  /// Only while the decoder holds no search (nothing typed, nothing chosen): searches one
  /// letter, reads its candidates and resets. The first search after the decoder opens
  /// touches memory and code no search touched yet, a few milliseconds that the first
  /// keystroke would pay. Leaves no trace in later searches. The keyboard's start queues it
  /// once for each panel it warms up (a step of its start), not this object.
  void warmUpSearch();

  /// Tests: called inside each unit between its first engine call and the reads that
  /// depend on it, with "search" or "choose".
  static void setUnitProbeForTesting(std::function<void(std::string_view unit)> probe);

 private:
  /// A cut candidate 0 as it was offered: the letters it covers and its text.
  struct OfferedCut {
    std::string letters;
    std::string hanzi;
  };

  std::optional<std::string> candidateText(int32_t index);
  /// Candidate 0 cut for the composition, when it goes on past what the engine decoded;
  /// returns the letters the first candidate covers. Engine lock held.
  int32_t applyCut(const KLCandidateListRef& list);
  /// Completes the words before an offered cut. Engine lock held.
  ChooseResult chooseCut(const OfferedCut& cut);
  /// When the composition goes on past what the engine decoded, the words fixed so far and
  /// the letters they take: the words after them stop at the engine's limit, so the
  /// composition goes on from there afresh. Engine lock held.
  std::optional<OfferedCut> fixedWordsOfALongComposition();
  /// Every word the engine has for the first unfixed syllables reachable once: the word that
  /// is the whole unfixed rest of the sentence joins the list after candidate 0, and a word
  /// that repeats an earlier one's text goes. Engine lock held.
  void offerEveryWord(const KLCandidateListRef& list);
  /// Words that read the letters with a syllable boundary inside one of their syllables
  /// (西安 xi'an for xian) join the list after the sentence and the first two words, as
  /// words from outside the engine: the engine reads every syllable as long as it can, and the
  /// panel has no key for the mark. Only words that take all the letters, and only while
  /// nothing is fixed; the engine holds the letters' own search again afterwards. Engine lock
  /// held.
  void offerWordsAcrossSyllables(SearchResult& result);

  // Both guarded by the engine lock: the letters of the last searchUnit, and the cut its
  // candidate 0 (or that of the list after a partial choice) offers.
  std::string composition_;
  std::optional<OfferedCut> offeredCut_;
};

}  // namespace pavona
