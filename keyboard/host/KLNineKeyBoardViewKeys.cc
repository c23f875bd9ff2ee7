// The nine-key panel's keys as data (the rows it is built from, how each kind looks here and
// the one dispatch from a key's touches to what the panel does), its lists outside composing
// (numbers, emoticons, symbols with their pairs), the keys that are not letters (options,
// send, globe, 中/英), the long press on a letter key and the delete-gesture hint.
#include <algorithm>

#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLLongPressViewForNine.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"

namespace pavona {

using namespace ninekey;

namespace {

// The board key kind of a row: its size and look on this panel.
int boardKind(const KLKeyRow& row) {
  switch (row.kind) {
    case KLKeyKind::kLetter:
      return 7;
    case KLKeyKind::kSpace:
      return 6;
    case KLKeyKind::kList:
      return 9;
    case KLKeyKind::kReturn:
      return 11;
    case KLKeyKind::kFunction:
      // 中/英 is as wide as a letter key; the symbol and globe keys are narrow.
      return row.action == KLKeyAction::kChineseEnglish ? 8 : 10;
    case KLKeyKind::kPunctuation:
    case KLKeyKind::kDelete:
      break;
  }
  return 0;
}

}  // namespace

// ---- Keys ------------------------------------------------------------------------------------

std::vector<KLKeyRow> KLNineKeyBoardView::keyRows(const std::vector<std::string>& letters) {
  std::vector<KLKeyRow> rows;
  // The keypad: key 1 enters "@", keys 2 to 9 type their digits; a hold offers the letters.
  for (int digit = 1; digit <= 9; ++digit) {
    rows.emplace_back(digit == 1 ? KLKeyAction::kAt : KLKeyAction::kDigit, letters.at(digit - 1),
                      KLKeyKind::kLetter, kFirstLetterTag + digit - 1);
    rows.back().digit = digit;
    rows.back().hold = KLKeyHold::kPopUp;
  }
  rows.emplace_back(KLKeyAction::kSpace, "空格", KLKeyKind::kSpace, kSpaceTag);
  rows.emplace_back(KLKeyAction::kDelete, std::nullopt, KLKeyKind::kDelete, kDeleteTag);
  rows.emplace_back(KLKeyAction::kEmoticons, "^_^", KLKeyKind::kList, kEmotionTag);
  rows.emplace_back(KLKeyAction::kNumbers, "123", KLKeyKind::kList, kNumberTag);
  rows.emplace_back(KLKeyAction::kReturn, "发送", KLKeyKind::kReturn, kSendTag);
  rows.emplace_back(KLKeyAction::kSymbols, "符", KLKeyKind::kFunction, kSymbolTag);
  KLKeyRow& globe =
      rows.emplace_back(KLKeyAction::kGlobe, std::nullopt, KLKeyKind::kFunction, kGlobeTag);
  globe.image = "earth_swicth";
  globe.highlightedImage = globe.selectedImage = "earth_swicth_highlighted";
  rows.emplace_back(KLKeyAction::kChineseEnglish, std::nullopt, KLKeyKind::kFunction,
                    kChineseEnglishTag)
      .image = "chinese_btn";
  return rows;
}

std::shared_ptr<platform::Button> KLNineKeyBoardView::makeKey(const KLKeyRow& row) {
  if (row.kind == KLKeyKind::kDelete) return KLKeyboardBaseView::makeKey(row);
  return KLBoardButton::buttunWithCharacter(row.title, boardKind(row));
}

void KLNineKeyBoardView::keyEvent(const KLKeyRow& row, KLKeyEvent event, platform::Button& key,
                                  const platform::Event* /*e*/) {
  if (event != KLKeyEvent::kTapped) return;
  switch (row.action) {
    case KLKeyAction::kAt:
    case KLKeyAction::kDigit:
    case KLKeyAction::kSpace:
      characterButtonTapped(key);
      break;
    case KLKeyAction::kEmoticons:
    case KLKeyAction::kNumbers:
    case KLKeyAction::kSymbols:
    case KLKeyAction::kReturn:
      optionButtonTapped(key);
      break;
    case KLKeyAction::kGlobe:
      globalButtonTapped();
      break;
    case KLKeyAction::kChineseEnglish:
      ceSwitchButtonTapped();
      break;
    default:
      break;
  }
}

// ---- Lists -----------------------------------------------------------------------------------

void KLNineKeyBoardView::rebuildSymbolLists() {
  chineseSymbolList_ = stringList(chineseSymbolArray());
  englishSymbolList_ = stringList(englishSymbolArray());
}

void KLNineKeyBoardView::initSymbolArray() {
  KLKeyboardBaseView::initSymbolArray();
  rebuildSymbolLists();
  // The column takes the list on the next turn of the main loop, once everything is built.
  platform::RunLoop::main()->post(
      [this] {
        verticalCandidateView_->setCandidates(chineseSymbolList_);
        verticalCandidateView_->reloadData();
        refreshSelectView();
      },
      this);
}

void KLNineKeyBoardView::commitChineseSymbol(const std::string& tapped) {
  const std::string symbol = trimmed(tapped);
  commit(symbol);
  KLUserSymbolOperate::insertChineseSymbolWithFeq(symbol, 1);
  const std::string pair = KLUserSymbolOperate::getPairSymbolBySymbol(symbol);
  if (pair.empty()) return;
  if (!isSymbolPair_) {
    // The closing partner moves to the front until it is tapped.
    isSymbolPair_ = true;
    auto& list = *chineseSymbolList_;
    std::erase_if(list, [&](const KLCandidateItem& item) {
      const auto* s = std::get_if<std::string>(&item);
      return s && *s == pair;
    });
    list.insert(list.begin(), KLCandidateItem(pair));
    auto strings = chineseSymbolArray();
    std::erase(strings, pair);
    strings.insert(strings.begin(), pair);
    setChineseSymbolArray(std::move(strings));
    symbolStr_ = pair;
    return;
  }
  if (symbol == symbolStr_) {
    setChineseSymbolArray(
        KLUserSymbolOperate::getChineseSymbolArray().value_or(std::vector<std::string>{}));
    chineseSymbolList_ = stringList(chineseSymbolArray());
    isSymbolPair_ = false;
    symbolStr_.clear();
    updateLeftCandidateBar(chineseSymbolList_);
    verticalCandidateView_->reloadData();
  }
}

void KLNineKeyBoardView::optionButtonTapped(platform::Button& key) {
  playSound();
  const KLKeyRow* row = keyRow(key);
  switch (row ? row->action : KLKeyAction::kNone) {
    case KLKeyAction::kEmoticons:
      handle(NineKeyEvent::kEmoticonKey);
      break;
    case KLKeyAction::kNumbers:
      handle(NineKeyEvent::kNumberKey);
      break;
    case KLKeyAction::kSymbols:
      handle(NineKeyEvent::kSymbolKey);
      break;
    case KLKeyAction::kReturn:
      showStep(composition_.send());
      break;
    default:
      break;
  }
  composition_.dropDigits();
}

void KLNineKeyBoardView::globalButtonTapped() {
  playSound();
  if (auto* d = delegate()) d->twentySixswitchBtnAction();
}

void KLNineKeyBoardView::ceSwitchButtonTapped() {
  playSound();
  // What is composed goes in before the layout changes: a panel switch ends the composition.
  if (status_ == NineKeyStatus::kComposing) {
    const auto step = composition_.leaveChinese(compositionListShown());
    if (step.popUp) candidateCollectioView_->reloadData();
    showStep(step);
  }
  if (KLDeviceUtil::tabletIdiom()) delAllAction();
  if (auto* d = delegate()) d->nineSwitchToEnglish();
}

KLKeyboardBaseView::LongPressRole KLNineKeyBoardView::longPressRole(
    const platform::Button& key) const {
  // Key 1 has no letters to offer; while digits are typed a press is only a press.
  const KLKeyRow* row = keyRow(key);
  if (!composition_.pinyin().empty() || !row || row->action != KLKeyAction::kDigit)
    return LongPressRole::kNone;
  return LongPressRole::kPopUp;
}

std::shared_ptr<KLLongPressView> KLNineKeyBoardView::newLongPressView() {
  return std::make_shared<KLLongPressViewForNine>(bounds());
}

std::shared_ptr<KLLongPressViewForNine> KLNineKeyBoardView::longPressView() const {
  return std::dynamic_pointer_cast<KLLongPressViewForNine>(longPressPopUp());
}

void KLNineKeyBoardView::threeTapAction() {
  KLKeyboardBaseView::threeTapAction();
  // The same hint as the base's, drawn for this panel's delete key at the top right.
  if (const auto& hint = delImageView()) {
    auto image = platform::Image::named("keyboard_del_9key");
    if (image) image = image->resizableWithCapInsets({120, 0, 0, 220});
    hint->setImage(image);
  }
}

}  // namespace pavona
