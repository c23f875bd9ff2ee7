// Composing on the nine-key panel: the keys hand digits and deletes to the composition, the
// search steps are the composition's, shown here; and the first-candidate button's text.
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/Separator.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/RunLoop.h"

namespace pavona {

using namespace ninekey;

namespace {

// Text without its last `n` bytes; empty when it is shorter (the composing texts are ASCII).
std::string dropLast(const std::string& text, size_t n) {
  // When n equals the size the result is empty as well, so dropLast("ab", 2) and dropLast("ab", 5)
  // both give "".
  return n >= text.size() ? std::string() : text.substr(0, text.size() - n);
}

}  // namespace

void KLNineKeyBoardView::characterButtonTapped(platform::Button& key) {
  const KLKeyRow* row = keyRow(key);
  // A key with no row, or with an action not listed below, falls through to kNone and is ignored.
  switch (row ? row->action : KLKeyAction::kNone) {
    case KLKeyAction::kAt:
      playSound();
      commit("@");
      break;
    case KLKeyAction::kSpace:
      playSound();
      // Space chooses the bar's first candidate while the composition has Chinese candidates; a
      // space is committed only when it has none.
      if (hasItems(composition_.chineseCandidates())) {
        // With nothing on the bar to choose, the typed digits stay rather than being dropped.
        const auto& shown = candidateCollectioView_->candidates();
        if (hasItems(shown)) candidateView(*candidateCollectioView_, 0);
      } else {
        commit(" ");
      }
      break;
    case KLKeyAction::kDigit:
      // Head truncation keeps the end of the pinyin label in view, so the newest syllables stay
      // visible as the digit string grows.
      firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateHead);
      playSound();
      showStep(composition_.type(row->digit));
      break;
    default:
      break;
  }
}

// The composition runs the search; the step then taken from it is what the panel shows. The next
// four methods keep the same order: forward, then show.
void KLNineKeyBoardView::researchByNewFixedPinyin(const std::optional<std::string>& newPinyin) {
  composition_.researchByNewFixedPinyin(newPinyin);
  showStep(composition_.takeStep());
}

std::optional<std::vector<std::string>> KLNineKeyBoardView::searchNumberPinyin(
    const std::string& digits) {
  auto syllables = composition_.searchNumberPinyin(digits);
  // The syllables are returned only after their step is shown, so a caller sees the panel already
  // updated.
  showStep(composition_.takeStep());
  return syllables;
}

void KLNineKeyBoardView::updateCurrentPossiblePinyinCandidatesWithRemainNumber(
    const std::optional<std::string>& digits) {
  composition_.updateCurrentPossiblePinyinCandidatesWithRemainNumber(digits);
  showStep(composition_.takeStep());
}

std::optional<std::vector<std::string>> KLNineKeyBoardView::searchWordByString(
    const std::optional<std::string>& digits, const std::optional<std::string>& fixedPinyin) {
  auto syllables = composition_.searchWordByString(digits, fixedPinyin);
  showStep(composition_.takeStep());
  return syllables;
}

void KLNineKeyBoardView::resetPotentialCandidatesWhenSelectedHanzi(const std::string& hanzi) {
  composition_.resetPotentialCandidatesWhenSelectedHanzi(hanzi);
  showStep(composition_.takeStep());
}

void KLNineKeyBoardView::setFirstCandidateContent() {
  auto& button = *firstCandidateButton_;
  // The button is hidden in number mode but still gets its text set below.
  button.setHidden(status_ == NineKeyStatus::kNumbers);
  const auto& shown = candidateCollectioView_->candidates();
  const NineKeyComposition& c = composition_;
  const auto& fixedPinyin = c.fixedPinyin();
  const auto& fixedHanzi = c.fixedHanzi();
  const long length = static_cast<long>(c.pinyin().size());
  std::optional<std::string> show;
  std::optional<std::string> hanziText;
  bool contact = false;
  // The button is filled only while composing and only when the bar shows the composition's own
  // Chinese candidates and that list is not empty; in every other case it is cleared at the else
  // branch.
  if (status_ == NineKeyStatus::kComposing && shown && shown == c.chineseCandidates() &&
      !shown->empty()) {
    const KLCandidateItem& first = shown->front();
    std::optional<std::string> h;
    std::optional<std::string> p;
    KLWordDataType type = KLWordDataType::kTyped;
    // A candidate is a dictionary entry (hanzi and an optional type, no pinyin), a word (hanzi,
    // type and pinyin) or a plain string, which is taken as the hanzi.
    if (const auto* dict = std::get_if<KLCandidateDict>(&first)) {
      h = dict->hanzi;
      type = dict->datatype.value_or(KLWordDataType::kTyped);
    } else if (auto word = candidateWord(first)) {
      h = word->hanzi();
      type = word->datatype();
      p = word->pinyin();
    } else {
      h = std::get<std::string>(first);
    }
    // Before any candidate is chosen, the first candidate's own pinyin is shown, or the searching
    // pinyin when it has none, together with its hanzi.
    if (!c.isSelectingCandidates()) {
      hanziText = h;
      show = button.setFullPinyin(p ? p : c.searchingPinyin(), h, length, fixedPinyin, fixedHanzi);
    } else if (candidateStatus_ == KLCandidateStatus::kExpanded) {
      show = button.setFullPinyin(c.displayPinyin(), std::nullopt, length, fixedPinyin, fixedHanzi);
    } else {
      // While choosing with the bar collapsed, the hanzi already chosen come first, followed by
      // the first candidate's hanzi.
      hanziText = fixedHanzi.value_or("") + h.value_or("");
      const std::string fixed = fixedPinyin.value_or("");
      std::string w = fixed;
      // The candidate's pinyin is appended only when the composition's pinyin length differs from
      // the fixed pinyin's length with separators trimmed, that is, when some digits are still
      // unmatched.
      if (c.pinyin().size() != Separator::trimmedCommaString(fixed).size()) {
        const std::string tail = p.value_or("");
        // A re-fix string shorter than the fixed pinyin is cut off the end together with its
        // separator: fixed "ni'hao" with re-fix "hao" drops 3 + 1 bytes and leaves "ni".
        if (!c.reFixPinyinStr().empty() && c.reFixPinyinStr().size() < fixed.size())
          w = dropLast(fixed, c.reFixPinyinStr().size() + 1);
        std::string d = w + "'" + tail;
        // If the joined text would be longer than the composition's pinyin, the label's current
        // text, minus the tail's length, is reused in front of the tail instead.
        if (Separator::trimmedCommaString(d).size() > c.pinyin().size())
          d = dropLast(button.pinyinLabel().text(), tail.size()) + tail;
        w = d;
      }
      show = button.setFullPinyin(w, hanziText, length, fixedPinyin, fixedHanzi);
    }
    // The contact mark is shown only for a candidate whose type isContact accepts; a cleared
    // button gets none.
    contact = isContact(type);
  } else {
    button.setFullPinyin(std::nullopt, std::nullopt, 0, fixedPinyin, fixedHanzi);
  }
  button.hanziLabel().setIsHeadShow(contact);

  auto* strip = selectView();
  if (KLDeviceUtil::tabletIdiom() && strip && strip->option() == 0) {
    // The strip of this kind shows the composition itself: the panel's button keeps its logo.
    button.setFullPinyin(std::nullopt, std::nullopt, 0, fixedPinyin, fixedHanzi);
  }
  // The strip receives the same pinyin and hanzi as the button; both stay unset when the button
  // was cleared.
  if (strip) {
    strip->setPinyinLabelText(show, fixedPinyin, fixedHanzi);
    strip->setHanziLabelText(hanziText, fixedPinyin, fixedHanzi);
    strip->setPinyin(show, hanziText, fixedPinyin, fixedHanzi);
  }
}

// ---- Delete ------------------------------------------------------------------------------

void KLNineKeyBoardView::delAction() { backSpaced(); }

void KLNineKeyBoardView::backSpaced() { showStep(composition_.backSpaced()); }

void KLNineKeyBoardView::delAllAction() {
  // Cancelling resets the composition; collapsing afterwards returns the bar to its closed state.
  handle(NineKeyEvent::kCancelled);
  setCandidateStatus(KLCandidateStatus::kCollapsed);
}

void KLNineKeyBoardView::expandDeleteTap() {
  // The flag is set before the backspace, so the step the backspace shows already sees it.
  expandDeleButtonState_ = true;
  playSound();
  backSpaced();
}

// ---- Searches nothing sends --------------------------------------------------------------

void KLNineKeyBoardView::searchWordByPinyinsInLibrary(const KLPinyinList& pinyins) {
  showStep(composition_.searchWordByPinyinsInLibrary(pinyins));
}

void KLNineKeyBoardView::searchWordByPinyinsInLibrary(const std::vector<std::string>& syllables) {
  showStep(composition_.searchWordByPinyinsInLibrary(syllables));
}

void KLNineKeyBoardView::searchOneCharWord() { showStep(composition_.searchOneCharWord()); }

const std::unordered_map<int64_t, std::vector<std::string>>&
KLNineKeyBoardView::firstLetterCache() {
  return composition_.firstLetterCache();
}

std::vector<std::string> KLNineKeyBoardView::searchPinyinWithNumberByCreatingTree(
    const std::string& digits) {
  return composition_.searchPinyinWithNumberByCreatingTree(digits);
}

void KLNineKeyBoardView::asyncMain(std::function<void()> task) {
  // The task is queued on the main run loop instead of being run here.
  platform::RunLoop::main()->post(std::move(task), this);
}

}  // namespace pavona
