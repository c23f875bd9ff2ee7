// Building the nine-key panel, and its statuses.
#include "keyboard/host/KLNineKeyBoardView.h"

#include <algorithm>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLExpandedDeleteButton.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLLongPressViewForNine.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/GestureRecognizer.h"
#include "platform/RunLoop.h"
#include "platform/StepSequence.h"

namespace pavona {

using namespace ninekey;
using platform::Control;
using platform::ControlEventTouchUpInside;
using platform::Event;

namespace {

// Key 1 carries "@" and enters it; keys 2 to 9 carry the phone letters.
const char* const kLetterLabels[] = {"@", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};

// The text emoticons, spaces inside the quotes included.
const char* const kEmoticonTexts[] = {
    "^_^",         ":)",          ":-)",        " -_-||",   "(n_n)", "→_→",  "T_T",      ":-( ",
    ";-) ",        ":-D",         ":-P",        ":-O",      "8-)",   "←_←",  "(>_<)",    "o_O",
    "(ノ=Д=)ノ┴┴", "┬┬ノ('-'ノ)", "(￣(工)￣)", "~(≧▽≦)/~", "@_@",   "ˊ_>ˋ", "˙ω˙",      "-_-b",
    "=_=",         "=3=",         "^o^/ ",      "(^O^)/",   "=^.^=", "orz",  "<{=·····", "⊙ω⊙",
};

}  // namespace

namespace ninekey {

std::string trimmed(std::string_view text) {
  auto space = [](std::string_view t, size_t at) -> size_t {
    if (at < t.size() && (t[at] == ' ' || t[at] == '\t' || t[at] == '\n' || t[at] == '\r'))
      return 1;
    // substr is clamped at the end of the text, so near the end fewer than three bytes are
    // compared and the match fails rather than reading past the text.
    if (t.substr(at, 3) == "\u3000") return 3;
    return 0;
  };
  size_t begin = 0;
  while (size_t n = space(text, begin)) begin += n;
  size_t end = text.size();
  while (end > begin) {
    if (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
        text[end - 1] == '\r') {
      --end;
    } else if (end - begin >= 3 && text.substr(end - 3, 3) == "\u3000") {
      end -= 3;
    } else {
      break;
    }
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace ninekey

// The order matters: the lists exist before buildCandidateViews gives chineseSymbolList_ to the
// column, and buildKeys runs before buildCandidateViews, which reads the symbol key's frame to
// size that column.
KLNineKeyBoardView::KLNineKeyBoardView(platform::Rect frame) : KLKeyboardBaseView(frame) {
  // Nine labels give keys 1 to 9; key 1's label is "@".
  inputArray().assign(std::begin(kLetterLabels), std::end(kLetterLabels));
  numberArray() = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  // Built once and kept: updateMainCandidateBar tells the lists apart by pointer, so these must
  // stay the same objects.
  numberList_ = stringList(numberArray());
  emotionList_ =
      stringList(std::vector<std::string>(std::begin(kEmoticonTexts), std::end(kEmoticonTexts)));
  // Empty at first; setStatus replaces the Chinese list whenever a status puts it on the bar.
  chineseSymbolList_ = std::make_shared<KLCandidateList>();
  englishSymbolList_ = std::make_shared<KLCandidateList>();
  setBackgroundColor(KLPalette::kPanelBackground);
  setIPadMode(KLDeviceUtil::tabletIdiom());
  buildKeys();
  buildCandidateViews();
  initSymbolArray();
}

KLNineKeyBoardView::~KLNineKeyBoardView() = default;

// Both the base view and the composition hold the search: the base call gets a copy before the
// pointer is moved into the composition.
void KLNineKeyBoardView::setSearch(std::shared_ptr<KLSearching> search) {
  KLKeyboardBaseView::setSearch(search);
  composition_.setSearch(std::move(search));
}

KLBoardButton* KLNineKeyBoardView::keypadKey(int digit) const {
  // keypadKeys_ counts from 0, so digit 1 is slot 0; lock() gives null once the key has been
  // released.
  return digit >= 1 && digit <= 9 ? keypadKeys_[digit - 1].lock().get() : nullptr;
}

KLBoardButton* KLNineKeyBoardView::boardKey(KLKeyAction action) const {
  // Null when no key has the action, or when that key is not a KLBoardButton.
  return dynamic_cast<KLBoardButton*>(keyFor(action));
}

void KLNineKeyBoardView::buildKeys() {
  // The keys are added as subviews first; the loop then finds them again by their row's digit and
  // action, keeping weak references because the panel's subviews own them.
  addKeys(keyRows(inputArray()), *this);
  // The keys the panel, the tablet panel and tests reach by name.
  for (const auto& sub : subviews()) {
    const KLKeyRow* row = keyRow(*sub);
    if (row == nullptr) continue;
    auto key = std::dynamic_pointer_cast<KLBoardButton>(sub);
    // Only keypad keys carry a digit above 0; digits 1 to 9 fill slots 0 to 8.
    if (row->digit > 0) keypadKeys_[row->digit - 1] = key;
    switch (row->action) {
      case KLKeyAction::kAt:
        periodButton_ = key;
        break;
      case KLKeyAction::kEmoticons:
        emotionButton_ = key;
        break;
      case KLKeyAction::kNumbers:
        numberButton_ = key;
        break;
      case KLKeyAction::kReturn:
        okButton_ = key;
        break;
      case KLKeyAction::kSymbols:
        symbolButton_ = key;
        break;
      case KLKeyAction::kDelete:
        // The delete key is held as a KLDeleteBtn rather than a KLBoardButton, so it gets its own
        // cast.
        backspaceButton_ = std::dynamic_pointer_cast<KLDeleteBtn>(sub);
        break;
      default:
        break;
    }
  }

  // Where the keys stand as built, in portrait; setLandscape lays them out again.
  const double left = KLSizeUtil::nineKeyLeftMargin();
  const double gap = columnGap();
  const double top = KLSizeUtil::nineKeyTopMargin(false);
  const double rowPitch = rowHeight(false) + KLSizeUtil::nineKeyHeightMargin();
  const double keyWidth = KLSizeUtil::nineKeyWidth();
  for (int i = 0; i < 9; ++i) {
    // Grid in reading order: i = 4 (key 5) has column 4 % 3 = 1 and row 4 / 3 = 1, so x = left +
    // keyWidth + gap and y = top + rowPitch.
    keypadKey(i + 1)->setOriginX(left + (i % 3) * (keyWidth + gap), top + (i / 3) * rowPitch);
  }
  const platform::Rect last = keypadKey(9)->frame();
  const double keyW = last.width();
  const double keyH = last.height();
  // The bottom row starts three key heights plus three margins below the top; the space key stands
  // under the middle column.
  const double bottomY = top + 3 * (keyH + KLSizeUtil::nineKeyHeightMargin());
  boardKey(KLKeyAction::kSpace)->setOriginX(left + keyW + gap, bottomY);

  // The option column stands to the right of the three keypad columns.
  const double optionX = left + 3 * (keyW + gap);
  backspaceButton_.lock()->setFrame(
      {optionX, top, KLSizeUtil::nineKeyOptionWidth(), rowHeight(false)});
  const KLKeyAction options[] = {KLKeyAction::kEmoticons, KLKeyAction::kNumbers,
                                 KLKeyAction::kReturn};
  // Emoticons, numbers and send go below the delete key, the first at top + keyH + 4; their pitch
  // is the key height plus 4 points, not the letter rows' pitch.
  for (int k = 0; k < 3; ++k) boardKey(options[k])->setOriginX(optionX, top + (k + 1) * (keyH + 4));

  auto* symbol = boardKey(KLKeyAction::kSymbols);
  if (KLDeviceUtil::screenHeight(736))
    symbol->titleLabel().setFont(platform::Font::named("HelveticaNeue-Light", 19));
  symbol->setOriginX(left, bottomY);

  auto* globe = boardKey(KLKeyAction::kGlobe);
  // The globe key shares the first column's cell with the symbol key, its right edge on that
  // column's right edge (left + keyW).
  globe->setOriginX(keyW + left - globe->frame().width(), bottomY);

  auto* ce = boardKey(KLKeyAction::kChineseEnglish);
  ce->setOriginX(left + 2 * (keyW + gap), bottomY);
  platform::Rect f = ce->frame();
  // 中/英 stands under the third column and is stretched to one keypad key's width.
  f.size.width = keyW;
  ce->setFrame(f);
}

void KLNineKeyBoardView::buildCandidateViews() {
  // Needs buildKeys to have run: the column below reads the symbol key's frame.
  firstCandidateButton_ = KLFirstCandidateButton::create({});
  firstCandidateButton_->setFrame(
      {0, 0, KLSizeUtil::firstCandidateWidth(), KLSizeUtil::firstCandidateHeight(landscape_)});
  firstCandidateButton_->addTarget(this, ControlEventTouchUpInside,
                                   [this](Control&, const Event*) { selectFirstCandidate(); });
  firstCandidateButton_->setIPadLogo(iPadMode());
  firstCandidateButton_->setState(KLFirstCandidateState::kNineKeyCollapsed, 0);
  firstCandidateButton_->setFullPinyin(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt);
  addSubview(firstCandidateButton_);

  const double f = firstCandidateButton_->frame().width();
  // The main bar fills the top row to the right of the first-candidate button.
  candidateCollectioView_ = KLCandidateCollectionView::create({f, 0, panelWidth() - f, barHeight()},
                                                              KLCandidateLayoutType::kStrip);
  candidateCollectioView_->setInNineKeyPanel(true);
  candidateCollectioView_->setCandidateDelegate(this);
  candidateCollectioView_->setFunctionType(KLDeviceUtil::tabletIdiom()
                                               ? KLCandidateFunctionType::kTabletMainStrip
                                               : KLCandidateFunctionType::kMainStrip);
  addSubview(candidateCollectioView_);

  // The pinyin column starts 4 points below the first-candidate button and ends level with the
  // symbol key's bottom edge, 3 points in from the left.
  const double columnTop = firstCandidateButton_->frame().maxY() + 4;
  const double symbolBottom = symbolButton_.lock()->frame().maxY();
  verticalCandidateView_ = KLCandidateCollectionView::create(
      {3, columnTop, KLSizeUtil::verticalCandidateWidth(), symbolBottom - columnTop},
      KLCandidateLayoutType::kColumn);
  verticalCandidateView_->setCandidateDelegate(this);
  verticalCandidateView_->setFunctionType(KLDeviceUtil::tabletIdiom()
                                              ? KLCandidateFunctionType::kTabletNineKeyColumn
                                              : KLCandidateFunctionType::kNineKeyColumn);
  verticalCandidateView_->setCandidates(chineseSymbolList_);
  addSubview(verticalCandidateView_);

  expandButton_ = KLExpandButton::create({});
  // The expand and expanded-delete buttons start hidden.
  expandButton_->setHidden(true);
  expandButton_->setBackgroundImage(
      KLResourceManager::sharedManager()->expandButtonBackgroundPlus(),
      platform::ControlStateNormal);
  expandButton_->setBackgroundColor(platform::Color::whiteColor());
  expandButton_->addTarget(this, ControlEventTouchUpInside,
                           [this](Control&, const Event*) { expandCandidate(); });
  expandButton_->expandFrameStateInWidth(ownWidth());
  addSubview(expandButton_);

  expandedDeleteButton_ = KLExpandedDeleteButton::create({});
  expandedDeleteButton_->setHidden(true);
  expandedDeleteButton_->addTarget(this, ControlEventTouchUpInside,
                                   [this](Control&, const Event*) { expandDeleteTap(); });
  addSubview(expandedDeleteButton_);
}

// ---- Statuses ----------------------------------------------------------------------------

void KLNineKeyBoardView::resetAllButtons() {
  // Clears the selected look of the option and bottom-row keys; an action with no key is skipped.
  for (KLKeyAction action :
       {KLKeyAction::kEmoticons, KLKeyAction::kNumbers, KLKeyAction::kReturn, KLKeyAction::kSymbols,
        KLKeyAction::kGlobe, KLKeyAction::kChineseEnglish}) {
    if (auto* key = keyFor(action)) key->setSelected(false);
  }
}

// Adds the font loading to the sequence first, then lets the composition add its own steps to the
// same sequence.
void KLNineKeyBoardView::warmUp(platform::StepSequence& start) {
  // On the main thread, where the list is shown: fonts loaded elsewhere keep memory there.
  start.beside(nullptr, [] { KLCandidateView::loadListFonts(); });
  composition_.warmUp(start);
}

void KLNineKeyBoardView::endComposition() {
  // Only a composing panel needs leaving; every other status keeps its lists.
  if (status_ == NineKeyStatus::kComposing) handle(NineKeyEvent::kPanelLeft);
}

void KLNineKeyBoardView::refreshSelectView() {
  auto* strip = selectView();
  // Acts only while the tablet selection strip is showing this panel.
  if (strip == nullptr || strip->currentKeyboardView() != this) return;
  // While composing on a tablet the strip's column holds the syllables, the panel's own
  // column the symbols; otherwise the panel's column alone shows its list.
  const auto& potential = composition_.currentPotentialPinyin();
  // The strip gets the syllables only while composing and when there are some; otherwise it gets
  // an empty list, not null.
  const bool syllables = status_ == NineKeyStatus::kComposing && hasItems(potential);
  strip->setLeftCandidates(syllables ? potential : std::make_shared<KLCandidateList>());
}

void KLNineKeyBoardView::setStatus(NineKeyStatus status) {
  // The steps run in order: status stored, option keys cleared, lists set, then the selected key
  // and the pad, then layout, all driven by the looks of the status.
  status_ = status;
  resetAllButtons();
  const NineKeyLooks& looks = looksOf(status);
  // Idle drops the composition before any list is read, so the bars below see the emptied
  // composition lists.
  if (status == NineKeyStatus::kIdle) composition_.reset();
  if (looks.mainBar == NineKeyList::kChineseSymbols) {
    // The symbols come to the bar in the store's order, afresh.
    auto fresh = KLUserSymbolOperate::getChineseSymbolArray().value_or(std::vector<std::string>{});
    setChineseSymbolArray(fresh);
    // The stored array and the shared list are both replaced, so listOf and the pointer checks in
    // updateMainCandidateBar see the new list object.
    chineseSymbolList_ = stringList(fresh);
  }
  // Without candidates the bar keeps what it shows.
  if (looks.mainBar != NineKeyList::kComposition || hasItems(composition_.chineseCandidates()))
    updateMainCandidateBar(listOf(looks.mainBar));
  // The column takes its list straight from the looks unless they ask for syllables; then the
  // tablet sets only the column, and the phone falls back to the Chinese symbols when there are no
  // syllables.
  if (looks.column != NineKeyList::kSyllables) {
    updateLeftCandidateBar(listOf(looks.column));
  } else if (KLDeviceUtil::tabletIdiom()) {
    // The selection strip keeps its own syllables: only the column is told.
    verticalCandidateView_->setCandidates(chineseSymbolList_);
  } else {
    const auto& syllables = composition_.currentPotentialPinyin();
    updateLeftCandidateBar(hasItems(syllables) ? syllables : chineseSymbolList_);
  }
  // Set after resetAllButtons, so only the status's own option key ends up selected; kNone selects
  // nothing.
  if (auto* key = optionKey(looks.selected)) key->setSelected(true);
  if (looks.pad == NineKeyPad::kHide) {
    // Hides the pad only if numericViewIfCreated returns one.
    if (const auto& pad = numericViewIfCreated()) pad->setHidden(true);
  }

  // Statuses without the first-candidate button lay out the views, show the pad if the looks ask
  // for it, and stop before the collapse and composition steps.
  if (!looks.firstCandidateButton) {
    resetCandidateViews(isLandscape());
    if (looks.pad == NineKeyPad::kShow) showNumericPad();
    return;
  }
  // Idle lays the views out again only while the button shows, composing only while not.
  const bool idle = status == NineKeyStatus::kIdle;
  if (idle != firstCandidateButton_->isHidden()) resetCandidateViews(isLandscape());
  reloadCandidateExpandButton(isLandscape());
  setCandidateStatus(KLCandidateStatus::kCollapsed);
  // The composition is told it is shown only in statuses other than idle, after the bar has
  // collapsed.
  if (!idle) composition_.shown();
}

// Returns the shared list objects themselves, so the callers' pointer checks hold; the reversed
// list is a fresh copy each call, so it never equals chineseSymbolList_ and is typed as words.
// kNone gives null.
KLCandidateListRef KLNineKeyBoardView::listOf(NineKeyList list) const {
  switch (list) {
    case NineKeyList::kComposition:
      return composition_.chineseCandidates();
    case NineKeyList::kSyllables:
      return composition_.currentPotentialPinyin();
    case NineKeyList::kNumbers:
      return numberList_;
    case NineKeyList::kEmoticons:
      return emotionList_;
    case NineKeyList::kChineseSymbols:
      return chineseSymbolList_;
    case NineKeyList::kChineseSymbolsReversed:
      return std::make_shared<KLCandidateList>(chineseSymbolList_->rbegin(),
                                               chineseSymbolList_->rend());
    case NineKeyList::kEnglishSymbols:
      return englishSymbolList_;
    case NineKeyList::kNone:
      break;
  }
  return nullptr;
}

// Null for kNone or for a key already released.
KLBoardButton* KLNineKeyBoardView::optionKey(NineKeyOption option) const {
  switch (option) {
    case NineKeyOption::kEmoticons:
      return emotionButton_.lock().get();
    case NineKeyOption::kNumbers:
      return numberButton_.lock().get();
    case NineKeyOption::kSymbols:
      return symbolButton_.lock().get();
    case NineKeyOption::kNone:
      break;
  }
  return nullptr;
}

void KLNineKeyBoardView::showNumericPad() {
  // Shown first: showing fills the panel, and the height is then set for the orientation.
  auto& pad = numericView();
  pad->setHidden(false);
  platform::Rect f = bounds();
  // Only a landscape phone shortens the pad to the landscape keyboard height; in every other case
  // the pad covers the whole panel.
  if (isLandscape() && !KLDeviceUtil::tabletIdiom()) f.size.height = keyboardHeight(true);
  pad->setFrame(f);
  // Brought to the front so it covers the keys and bars added before it.
  bringSubviewToFront(pad.get());
}

// The list type comes from which shared list object is passed, not from its contents; any other
// list, null included, counts as words.
void KLNineKeyBoardView::updateMainCandidateBar(const KLCandidateListRef& list) {
  auto& bar = *candidateCollectioView_;
  bar.setIPadIgnoreCandidateUpdate(KLDeviceUtil::tabletIdiom());
  KLCandidateListType type = KLCandidateListType::kWords;
  if (list && list == numberList_)
    type = KLCandidateListType::kNumbers;
  else if (list && list == emotionList_)
    type = KLCandidateListType::kEmoticons;
  else if (list && (list == englishSymbolList_ || list == chineseSymbolList_))
    type = KLCandidateListType::kSymbols;
  bar.setListType(type);
  bar.setCandidates(list);
  // The tablet strip shows only what is being composed, not the panel's own lists.
  if (auto* strip = selectView()) strip->setCandidates(isModeList(type) ? nullptr : list);
  // The first-candidate button reads the bar just filled, so it is set last.
  setFirstCandidateContent();
}

void KLNineKeyBoardView::updateLeftCandidateBar(const KLCandidateListRef& list) {
  verticalCandidateView_->setCandidates(list);
  auto* strip = selectView();
  if (strip == nullptr) return;
  // The tablet strip's column holds only what is composed, the syllables: the panel's own
  // symbol lists stand in the panel's column beside it, and drawn in both they made two like
  // columns side by side.
  const bool syllables = list && list == composition_.currentPotentialPinyin();
  strip->setLeftCandidates(syllables ? list : std::make_shared<KLCandidateList>());
}

void KLNineKeyBoardView::setOkButtonTitle(const std::string& title) {
  KLKeyboardBaseView::setOkButtonTitle(title);
  // The base keeps the title; the send key shows it only while it is still alive.
  if (auto key = okButton_.lock()) key->setTitle(title, platform::ControlStateNormal);
}

void KLNineKeyBoardView::settingBtnClicked(platform::Button& button) {
  // Forwards to the delegate and does nothing without one, like dismissKeyboard below.
  if (auto* d = delegate()) d->settingClicked(&button);
}

void KLNineKeyBoardView::dismissKeyboard() {
  if (auto* d = delegate()) d->pushKeyBoard();
}

void KLNineKeyBoardView::numericInputGoBack() {
  // The sound plays first, then the pad-back event picks the next status through nextStatus and
  // shows it.
  playSound();
  handle(NineKeyEvent::kPadBack);
}

}  // namespace pavona
