/*
 * Names a keyboard key drawn as a picture. The view's own class settles backspace and expand.
 * Otherwise its holders are walked upward until a 26-key panel, a keypad panel, a candidate bar or
 * a candidate strip claims it.
 */
#include "tools/pavona/sim/PictureKeys.h"

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLNineKeyBoardView.h"

namespace pavona::sim {

using namespace pavona::platform;

namespace {

// Matches the key by pointer against the bar's four picture buttons, so both bar types work
// through the same accessors.
template <typename Bar>
std::string barKeyName(const Bar& bar, const View* key) {
  if (key == bar.btnEmoji()) return "emoji";
  if (key == bar.settingBtn()) return "settings";
  if (key == bar.keyboardBtn()) return "hide";
  if (key == bar.promotionBtn()) return "promotion";
  return {};
}

}  // namespace

std::string pictureKeyName(View& view) {
  if (dynamic_cast<KLDeleteBtn*>(&view) != nullptr) return "backspace";
  if (dynamic_cast<KLExpandButton*>(&view) != nullptr) return "expand";
  // The panel or bar that holds it says which of its keys it is.
  for (View* holder = view.superview(); holder != nullptr; holder = holder->superview()) {
    if (auto* qwerty = dynamic_cast<KL26KeyBoardView*>(holder)) {
      if (&view == qwerty->switchBtn()) return "globe";
      if (&view == qwerty->shiftEngBtn()) return "shift";
      if (&view == qwerty->chineseEngBtn()) return "中/英";
      // The nearest panel decides: a view inside it that is none of these keys gets no name, and
      // outer holders are not asked.
      return {};
    }
    if (dynamic_cast<KLNineKeyBoardView*>(holder) != nullptr) {
      // Keypad keys are told apart by tag, not by pointer.
      if (view.tag() == KLNineKeyBoardView::kGlobeTag) return "globe";
      if (view.tag() == KLNineKeyBoardView::kChineseEnglishTag) return "中/英";
      return {};
    }
    if (auto* bar = dynamic_cast<KLCandidateView*>(holder)) return barKeyName(*bar, &view);
    if (auto* strip = dynamic_cast<KLCandidateCollectionView*>(holder))
      return barKeyName(*strip, &view);
  }
  return {};
}

}  // namespace pavona::sim
