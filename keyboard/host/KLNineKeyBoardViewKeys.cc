// The nine-key panel's lists outside composing (numbers, emoticons, symbols with their
// pairs) and the keys that are not letters: options, send, globe, 中/英, the long press on
// a letter key and the delete-gesture hint.
#include <algorithm>

#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KLLongPressViewForNine.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/Image.h"
#include "platform/RunLoop.h"

namespace pavona {

using namespace ninekey;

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
  switch (key.tag()) {
    case kEmotionTag:
      handle(NineKeyEvent::kEmoticonKey);
      break;
    case kNumberTag:
      handle(NineKeyEvent::kNumberKey);
      break;
    case kSymbolTag:
      handle(NineKeyEvent::kSymbolKey);
      break;
    case kSendTag:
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
  if (KLDeviceUtil::tabletIdiom()) delAllAction();
  if (auto* d = delegate()) d->nineSwitchToEnglish();
}

KLKeyboardBaseView::LongPressRole KLNineKeyBoardView::longPressRole(
    const platform::Button& key) const {
  // Key 1 has no letters to offer; while digits are typed a press is only a press.
  if (!composition_.pinyin().empty() || key.tag() == kFirstLetterTag) return LongPressRole::kNone;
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
