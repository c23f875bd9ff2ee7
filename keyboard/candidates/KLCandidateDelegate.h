#pragma once
// What the 26-key candidate bar tells its panel. Every operation defaults to doing nothing.

#include <memory>

#include "keyboard/candidates/KLCandidateListType.h"
#include "keyboard/data/KLCandidateList.h"
#include "platform/Tracked.h"

namespace pavona::platform {
class Button;
class GestureRecognizer;
}  // namespace pavona::platform

namespace pavona {

class KLNineKeyWord;

class KLCandidateDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLCandidateDelegate() = default;

  /// A candidate was chosen: `chosen` is the word's hanzi (as a string) for candidate words,
  /// else the list element itself; `index` the engine position or list index; `type` the
  /// bar's list type.
  virtual void selectWordClicked(const KLCandidateItem& /*chosen*/, int /*index*/,
                                 KLCandidateListType /*type*/) {}
  /// A time (4), date (5) or contact (1) candidate was chosen: open its pop-up.
  virtual void showTimeView(const std::shared_ptr<KLNineKeyWord>& /*word*/) {}
  /// After every tap on the expand button: true when the grid is now open.
  virtual void pushCandidateView(bool /*expanded*/) {}
  /// The grid closed over a list that is not pinyin candidates.
  virtual void expadRebackToNormal() {}
  virtual void settingBtnClicked(platform::Button& /*button*/) {}
  virtual void settingButtonLongPress(platform::GestureRecognizer& /*recognizer*/) {}
  /// The hide-keyboard button.
  virtual void pushKeyBoard() {}
  virtual void showEmojiView() {}
  virtual void promotionView() {}
  virtual void shareBtnClicked() {}
  /// Asks for the candidates from `count` on (paging; nothing in the keyboard starts it).
  virtual void ScrollDargWwithCount(int /*count*/) {}

 protected:
  KLCandidateDelegate() = default;
  KLCandidateDelegate(const KLCandidateDelegate&) = default;
  KLCandidateDelegate& operator=(const KLCandidateDelegate&) = default;
};

}  // namespace pavona
