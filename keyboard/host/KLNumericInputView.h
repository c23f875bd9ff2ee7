#pragma once

#include <memory>
#include <string>
#include <vector>

#include "keyboard/host/KLDeleteBtn.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Layer.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

/// What the numeric panel reports. Every key press goes out at once; the owner decides what
/// it means.
class KLNumericInputViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLNumericInputViewDelegate() = default;
  /// The send key.
  virtual void numericInputSend() = 0;
  /// The delete key: a touch and every repeat while held.
  virtual void numericInputBackspace() = 0;
  /// The back key "返回".
  virtual void numericInputGoBack() = 0;
  /// A symbol, a digit or the decimal point.
  virtual void numericInputInputString(const std::string& text) = 0;
  /// The dismiss key.
  virtual void numericInputDismissKeyboard() = 0;
  /// The first triple tap on the delete key.
  virtual void threeTapAction() = 0;
};

/// The numeric panel a key panel lays over itself: a row of six arithmetic symbols and a
/// dismiss key, a three-by-four pad (digits, "返回" and "."), and a column with the delete
/// key and the send key. Keys are found by tag: symbols 1001-1006, dismiss 1007, digit d at
/// 1051 + d, back 1061, "." 1062, delete 1063, send 1064. It fits itself to its superview
/// whenever it is shown or hidden and lays its keys out whenever its frame changes.
/// Main thread only.
class KLNumericInputView : public platform::View, public KLDeleteBtnDelegate {
 public:
  explicit KLNumericInputView(platform::Rect frame = {});

  KLNumericInputViewDelegate* delegate() const { return delegate_.get(); }
  /// Non-owning.
  void setDelegate(platform::TrackedRef<KLNumericInputViewDelegate> delegate) {
    delegate_ = delegate;
  }

  /// The send key (owned by the panel).
  platform::Button* sendButton() const { return sendButton_; }
  const std::vector<std::shared_ptr<platform::Layer>>& separatorArray() const {
    return separatorArray_;
  }

  /// A symbol-row key: tag 1001 + index, in row position `index` (0..6).
  std::shared_ptr<platform::Button> getSymbolButton(int index, const std::string& title);
  /// A pad key: tag 1051 + index (0-9 the digits, 10 "返回", 11 ".").
  std::shared_ptr<platform::Button> getNumberButton(int index, const std::string& title);
  /// The pad background for a key title, pressed or not; null for any other title.
  static platform::ImagePtr backgroundImageWithNumber(const std::string& title, bool pressed);

  void setFrame(const platform::Rect& frame) override;
  /// Sets the flag, then refits to the superview's bounds (when there is one).
  void setHidden(bool hidden) override;
  /// Lays every key out for the current frame and device.
  void reloadFrame();
  /// The send key's title (the return-key title of the host field).
  void setOkButtonTitle(const std::string& title);

  // Key actions.
  void symbolTapped(platform::Button& button);
  void numberTapped(platform::Button& button);
  void sendTapped();
  void backspaceTapped();
  void numericInputDismissKeyboard();

  // The delete key.
  void delAction() override;
  void delAllAction() override;
  void threeTapAction() override;

 private:
  void initTopRow();
  void initNumberButtons();
  void initDelAndOkButton();
  double symbolRowHeight() const;
  void applyTabletCorner();

  platform::TrackedRef<KLNumericInputViewDelegate> delegate_;
  platform::Button* sendButton_ = nullptr;
  std::shared_ptr<KLDeleteBtn> deleteButton_;
  std::vector<std::shared_ptr<platform::Layer>> separatorArray_;
};

}  // namespace pavona
