#pragma once
// What a candidate strip, column or grid tells its owner. Every operation is optional: the
// defaults do nothing, so an owner overrides only what it answers.

#include <any>

#include "keyboard/candidates/KLCandidateListType.h"
#include "platform/Tracked.h"

namespace pavona::platform {
class Button;
class GestureRecognizer;
}  // namespace pavona::platform

namespace pavona {

class KLCandidateCollectionView;

class KLCandidateCollectionViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLCandidateCollectionViewDelegate() = default;

  /// An item was tapped. `index` counts in the view's `candidates()`: when the strip leaves
  /// the first candidate out, the first visible item reports 1.
  virtual void candidateView(KLCandidateCollectionView& /*view*/, int /*index*/) {}
  /// The strip's settings button was tapped.
  virtual void settingBtnClicked(platform::Button& /*button*/) {}
  /// A long press on the strip's settings button changed state; the owner decides by the
  /// recogniser's state.
  virtual void settingButtonLongPress(platform::GestureRecognizer& /*recognizer*/) {}
  /// The hide-keyboard button was tapped while the list was empty.
  virtual void dismissKeyboard() {}
  /// The emoji button was tapped.
  virtual void showEmojiView() {}
  /// The promotion button was tapped.
  virtual void promotionView() {}
  /// The QWERTY candidate bar's expand key: true when its grid is now open.
  virtual void pushCandidateView(bool /*expanded*/) {}
  /// The QWERTY candidate bar's first-candidate key: the word's hanzi (as a
  /// KLCandidateItem) or the list element, its engine position or 0, and the list type.
  virtual void selectWordClicked(const std::any& /*word*/, int /*index*/,
                                 KLCandidateListType /*type*/) {}

 protected:
  KLCandidateCollectionViewDelegate() = default;
  KLCandidateCollectionViewDelegate(const KLCandidateCollectionViewDelegate&) = default;
  KLCandidateCollectionViewDelegate& operator=(const KLCandidateCollectionViewDelegate&) = default;
};

}  // namespace pavona
