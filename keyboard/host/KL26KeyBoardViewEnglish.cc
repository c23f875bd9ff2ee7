// Modes of the QWERTY panel: Chinese and English (and English reached from the nine-key panel),
// the shift key with its one-shot, caps-lock and hold states, the comma key, and the symbol,
// number and mail-domain lists. QwertyMode's tables say where each key leads and what a mode
// shows; here is what goes with it (commits, heights, animations, the lists on the bar).
#include <cctype>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLNumericInputView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/Touch.h"

namespace pavona {
namespace {

// Written through at once: the app reads the panel choice from the same file.
void storeSwitch(KLKeyboardSwitch value) { KLSettings::setKeyboardSwitch(value, true); }

// Moves the panel between its modes and shows each move on the keys. Every mode change comes from
// nextMode. showMode then redraws only the keys whose looks differ from the earlier mode, or all
// of them when none is given. The language key commits any composition, turns the language, stores
// the panel choice, asks the controller for a high or low keyboard, and fades between shift and
// comma. The list keys put their lists on the bar, and a second press closes them. The
// controller's relayouts use initToChinese and initToEnglish, which settle the same keys without
// animation.
int tapCount(const platform::Event* event) {
  // No event, no touches, or a null first touch all count as one tap, so a key sent without an
  // event still acts as a single tap.
  if (!event || event->allTouches.empty() || !event->allTouches.front()) return 1;
  return event->allTouches.front()->tapCount();
}

KLCandidateListRef stringList(const std::vector<std::string>& texts) {
  // Each text becomes one entry, in order. An empty vector gives an empty list, not null.
  auto list = std::make_shared<KLCandidateList>();
  for (const auto& t : texts) list->push_back(t);
  return list;
}

}  // namespace

const std::vector<std::string>& KL26KeyBoardView::mailDomains() {
  // Web mail first, then the mobile operators' mail, then the international hosts.
  static const std::vector<std::string> domains = {
      "qq.com", "163.com",  "126.com",   "sina.com",    "sohu.com",    "139.com",  "189.cn",
      "wo.cn",  "yeah.net", "gmail.com", "hotmail.com", "outlook.com", "yahoo.com"};
  // This is a function-local static, built on the first call; its order is the order the bar
  // shows.
  return domains;
}

void KL26KeyBoardView::showMode(const QwertyMode* was) {
  using platform::Image;
  // With no earlier mode, old equals now, so only `all` forces each key below to be set.
  const QwertyModeLooks now = looksOf(mode_);
  const QwertyModeLooks old = looksOf(was ? *was : mode_);
  const bool all = was == nullptr;
  // A change in either the selected flag or its image redraws the shift key. The image is set for
  // the selected state only.
  if (all || now.shiftSelected != old.shiftSelected ||
      now.shiftSelectedImage != old.shiftSelectedImage) {
    shiftEngBtn()->setSelected(now.shiftSelected);
    shiftEngBtn()->setImage(Image::named(now.shiftSelectedImage), platform::ControlStateSelected);
  }
  if (all || now.symbolsSelected != old.symbolsSelected)
    symbolBtn()->setSelected(now.symbolsSelected);
  if (all || now.numbersSelected != old.numbersSelected)
    numberBtn()->setSelected(now.numbersSelected);
  if (all || now.pointTitle != old.pointTitle) pointBtn()->setTitle(std::string(now.pointTitle));
  if (all || now.spaceTitle != old.spaceTitle) blankBtn()->setTitle(std::string(now.spaceTitle));
  if (all || now.languageImage != old.languageImage)
    chineseEngBtn()->setImage(Image::named(now.languageImage));
}

void KL26KeyBoardView::pressMode(QwertyModeKey key) {
  // The old mode is copied first so that showMode can compare against it after the move.
  const QwertyMode was = mode_;
  mode_ = nextMode(mode_, key);
  showMode(&was);
}

void KL26KeyBoardView::turnLanguage(QwertyLanguageKey key) {
  // The stored panel choice takes part in the move. A new choice is written only when the step
  // carries one.
  const QwertyModeStep step = nextMode(mode_, key, KLSettings::keyboardSwitch());
  mode_ = step.mode;
  if (step.store) storeSwitch(*step.store);
  // Called with no argument, showMode sets every key, because a relayout may have changed any of
  // them.
  showMode();
}

void KL26KeyBoardView::typeEnglishLetter(const std::string& letter) {
  playSound();
  std::string text = letter;
  // The case comes from the mode before this letter, so a one-shot shift still uppercases it;
  // pressMode then moves the mode on.
  const bool upper = looksOf(mode_).upperCase;
  // Each byte is converted on its own through unsigned char, so in the default C locale only ASCII
  // letters change case.
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  pressMode(QwertyModeKey::kLetter);
  commit(text);
  removeBubbleView();
}

// ---- The Chinese/English key ---------------------------------------------------------------

void KL26KeyBoardView::chineseEngBtnClicked(platform::Button& /*key*/) {
  playSound();
  auto* d = delegate();
  const QwertyModeStep step =
      nextMode(mode_, QwertyLanguageKey::kChineseEnglish, KLSettings::keyboardSwitch());
  // The language turns first; the open list closes after (below).
  const auto turn = [this, &step] {
    // Only language and shift move inside the branches. The list keeps its old value until after
    // them, so the code below still sees which list was open.
    mode_.language = step.mode.language;
    mode_.shift = step.mode.shift;
  };
  // Where the key leads shows in the choice it stores.
  if (step.store == KLKeyboardSwitch::kEnglishFromQwerty) {
    // Chinese to English.
    {
      // The composition ends here, committed before the controller's relayout (which would
      // drop it): no list of it may be chosen from in English.
      const bool composing = !composition_.empty();
      // Whether anything was composed is read before committing, because the commit empties the
      // composition. The letter search is reset only in that case.
      commitFirstCandidate(true);
      clearPinyinString();
      if (composing) search().resetLetterSearch();
    }
    turn();
    storeSwitch(*step.store);
    showMode();
    candidateHeight_ = barRowHeight(iPadMode());
    if (d) d->setKeyBoardLow();
    // Shift starts transparent and fades in over 0.25 s while comma fades out. At the end comma is
    // hidden with alpha back at 1, so a later unhide shows it at once, and shift is stacked above
    // it.
    shiftEngBtn()->setAlpha(0);
    platform::View::animate(
        0.25,
        [this] {
          shiftEngBtn()->setHidden(false);
          shiftEngBtn()->setAlpha(1);
          commaBtn()->setAlpha(0);
        },
        [this](bool) {
          commaBtn()->setHidden(true);
          commaBtn()->setAlpha(1);
          keyView_->sendSubviewToBack(commaBtn());
          keyView_->bringSubviewToFront(shiftEngBtn());
        });
  } else if (step.store == KLKeyboardSwitch::kNineKey) {
    // English entered from the nine-key panel, back to it: the controller puts it in this
    // panel's place.
    turn();
    showMode();
    if (d) d->twentySixSwitchEnglishToChineseAction();
    storeSwitch(*step.store);
    candidateHeight_ = barRowHeight(iPadMode());
    if (d) d->setKeyBoardLow();
  } else if (step.store == KLKeyboardSwitch::kQwertyChinese) {
    // English to Chinese.
    turn();
    storeSwitch(*step.store);
    candidateHeight_ = barRowHeight(iPadMode());
    if (d) d->setKeyBoardHigh();
    // This is the reverse fade: comma is unhidden at alpha 0 and fades in while shift fades out.
    // Shift ends hidden with alpha 1, so it shows at once when English unhides it.
    commaBtn()->setAlpha(0);
    commaBtn()->setHidden(false);
    platform::View::animate(
        0.25,
        [this] {
          showMode();
          shiftEngBtn()->setHidden(true);
          shiftEngBtn()->setAlpha(0);
          commaBtn()->setAlpha(1);
        },
        [this](bool) {
          shiftEngBtn()->setHidden(true);
          shiftEngBtn()->setAlpha(1);
          commaBtn()->setHidden(false);
          keyView_->sendSubviewToBack(shiftEngBtn());
          keyView_->bringSubviewToFront(commaBtn());
        });
  }
  // `open` keeps the list shown before the step. An open symbol list empties the bar; an open
  // number list also hides the numeric panel.
  const QwertyMode was = mode_;
  const QwertyList open = mode_.list;
  mode_.list = step.mode.list;
  showMode(&was);
  if (open == QwertyList::kSymbols) updateCandidates(nullptr);
  if (open == QwertyList::kNumbers) {
    // In Chinese on a phone, the controller gets back the high keyboard that opening the number
    // list had lowered.
    if (mode_.chinese() && !KLDeviceUtil::tabletIdiom() && d) d->setNumberKeyBoardHigh();
    updateCandidates(nullptr);
    if (const auto& numeric = numericViewIfCreated()) numeric->setHidden(true);
  }
  // The relayout follows the new language. reloadChineseEnglishState then moves the third row and
  // the "@" key to the new mode's places inside a 0.25 s animation.
  resetLayoutByLandscape(currentLandscape_);
  platform::View::animate(0.25, [this] { reloadChineseEnglishState(); });
}

void KL26KeyBoardView::initToEnglish() {
  // A composition is ended, not committed, before a relayout into English.
  if (!composition_.empty()) endComposition();
  // The shift key shows the state letters will be typed in (caps lock survives a relayout).
  turnLanguage(QwertyLanguageKey::kToEnglish);
  // Without animation, shift is shown above comma, and comma is hidden behind it.
  shiftEngBtn()->setHidden(false);
  commaBtn()->setHidden(true);
  keyView_->bringSubviewToFront(shiftEngBtn());
  keyView_->sendSubviewToBack(commaBtn());
  resetLayoutByLandscape(currentLandscape_);
}

void KL26KeyBoardView::initToChinese() {
  // This mirrors initToEnglish with comma shown and shift hidden; any composition is left as it
  // is.
  turnLanguage(QwertyLanguageKey::kToChinese);
  shiftEngBtn()->setHidden(true);
  commaBtn()->setHidden(false);
  keyView_->bringSubviewToFront(commaBtn());
  keyView_->sendSubviewToBack(shiftEngBtn());
  resetLayoutByLandscape(currentLandscape_);
}

void KL26KeyBoardView::switchToEng() {
  initToEnglish();
  // The low keyboard is requested after the relayout, while switchToChinese requests the high one
  // before it.
  if (auto* d = delegate()) d->setKeyBoardLow();
}

void KL26KeyBoardView::switchToChinese() {
  if (auto* d = delegate()) d->setKeyBoardHigh();
  initToChinese();
}

void KL26KeyBoardView::goToNineEnglishState() {
  // Only the mode and the stored choice change here; no layout runs.
  turnLanguage(QwertyLanguageKey::kToNineKeyEnglish);
}

void KL26KeyBoardView::reloadChineseEnglishState() {
  const double width = keyView_->bounds().width();
  // The container's width serves as both layout and panel width for the geometry, but the third
  // row's delete key is placed against the whole panel's width.
  const KeyGeometry g = keyGeometry(width, width, ceStatus(), isLandScape(), true);
  layoutRowThree(g, bounds().width());
  const bool at = looksOf(mode_).atKey;
  // The "@" key is shown and enabled only in modes whose looks include it.
  atBtn()->setHidden(!at);
  atBtn()->setEnabled(at);
}

// ---- Shift and comma -----------------------------------------------------------------------

void KL26KeyBoardView::shiftEngBtnClicked(platform::Button& /*key*/, const platform::Event* event) {
  // The second tap of a double tap is the caps lock's (multipleTap), not a toggle.
  if (tapCount(event) == 2) return;
  playSound();
  // In Chinese this key commits the first candidate and then a full-width comma, so the
  // composition is not lost.
  if (mode_.chinese()) {
    commitFirstCandidate();
    commit(std::string("，"));
    return;
  }
  pressMode(QwertyModeKey::kShift);
}

void KL26KeyBoardView::multipleTap(platform::Button& /*key*/, const platform::Event* event) {
  // A double tap gets here after its first tap has already moved shift through shiftEngBtnClicked;
  // kShiftDoubleTap moves on from that state.
  if (tapCount(event) == 2) pressMode(QwertyModeKey::kShiftDoubleTap);
}

void KL26KeyBoardView::shiftEngPanGestureRecognize(platform::GestureRecognizer& recognizer) {
  switch (recognizer.state()) {
    // The pan holds shift from its start. Every way the gesture can end releases it, so a
    // cancelled touch cannot leave shift held.
    case platform::GestureState::Began:
      pressMode(QwertyModeKey::kShiftHeld);
      break;
    case platform::GestureState::Ended:
    case platform::GestureState::Failed:
    case platform::GestureState::Cancelled:
      pressMode(QwertyModeKey::kShiftReleased);
      break;
    // Other states, such as Changed, leave the mode alone.
    default:
      break;
  }
}

// ---- Lists ---------------------------------------------------------------------------------

void KL26KeyBoardView::symbolBtnClicked() {
  playSound();
  // The mail-domain close key goes, because the symbols take the bar from its list.
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
  // This is read before pressMode toggles the list, so a second press closes the list and empties
  // the bar.
  const bool closing = mode_.list == QwertyList::kSymbols;
  pressMode(QwertyModeKey::kSymbols);
  if (closing) {
    updateCandidates(nullptr);
    return;
  }
  KLCandidateListRef list;
  if (mode_.chinese()) {
    // The user's symbol list is read from the store each time the list opens. When the store gives
    // none, an empty list is kept.
    setChineseSymbolArray(
        KLUserSymbolOperate::getChineseSymbolArray().value_or(std::vector<std::string>{}));
    list = stringList(chineseSymbolArray());
  } else {
    setEnglishSymbolArray(
        KLUserSymbolOperate::getEnglishSymbolArray().value_or(std::vector<std::string>{}));
    list = stringList(englishSymbolArray());
  }
  updateCandidates(list, KLCandidateListType::kSymbols);
  clearPinyinString();
}

void KL26KeyBoardView::numberBtnClicked() {
  playSound();
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
  auto* d = delegate();
  const bool tablet = KLDeviceUtil::tabletIdiom();
  const bool closing = mode_.list == QwertyList::kNumbers;
  pressMode(QwertyModeKey::kNumbers);
  if (closing) {
    // Closing: the controller gets the high keyboard back (Chinese, phone only), the bar empties
    // and the numeric panel is hidden.
    if (mode_.chinese() && !tablet && d) d->setNumberKeyBoardHigh();
    updateCandidates(nullptr);
    if (const auto& numeric = numericViewIfCreated()) numeric->setHidden(true);
    return;
  }
  updateCandidates(stringList(numberArray()), KLCandidateListType::kNumbers);
  clearPinyinString();
  const auto& numeric = numericView();
  numeric->setHidden(false);
  // The numeric panel is shown and put in front of the panel's other subviews. In Chinese on a
  // phone, the controller is asked for the low keyboard.
  bringSubviewToFront(numeric.get());
  if (mode_.chinese() && !tablet && d) d->setNumberKeyBoardLow();
  platform::Rect f = numeric->frame();
  // Made hidden in another orientation, it missed the relayouts: it takes the panel's width.
  f.size.width = bounds().width();
  // A tablet uses a fixed height (264 on an iPad, otherwise 297). A phone uses the low keyboard
  // height of its screen class and orientation.
  f.size.height = tablet ? (KLDeviceUtil::isiPad() ? 264 : 297) : lowKeyboardHeight(isLandScape());
  numeric->setFrame(f);
}

void KL26KeyBoardView::atBtnClicked() {
  playSound();
  // In Chinese, words shown on the bar are committed before the "@" so that they are not lost.
  if (mode_.chinese() && listShowsWords()) commitFirstCandidate();
  // Only the first press adds the close key, a square one bar row high at the bar's right end, and
  // the domain list. Every press types an "@".
  if (!atCloseBtn_) {
    const double bar = barRowHeight(iPadMode());
    atCloseBtn_ = platform::Button::create(platform::ButtonType::Custom,
                                           {bounds().width() - bar, 0, bar, bar});
    atCloseBtn_->setBackgroundImage(platform::Image::named("email_close_btn"));
    atCloseBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                           [this](platform::Control&, const platform::Event*) { atColse(); });
    addSubview(atCloseBtn_);
    updateCandidates(stringList(mailDomains()), KLCandidateListType::kMailDomains);
  }
  commit(std::string("@"));
}

void KL26KeyBoardView::atColse() {
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
  // The bar is emptied even when no close key was showing.
  updateCandidates(nullptr);
}

void KL26KeyBoardView::switchBtnClicked() {
  playSound();
  // The controller carries out the globe key's action.
  if (auto* d = delegate()) d->twentySixswitchBtnAction();
}

}  // namespace pavona
