#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiSubview.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "keyboard/expressions/KLEmojiWordModel.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/LayoutConstraint.h"
#include "platform/PlistValue.h"

namespace pavona {

/// The emoji-word page (tab 4 of the expression host): one of the last typed characters
/// drawn as 12 x 12 emoji, a foreground emoji where its dot-matrix glyph has a dot and a
/// background emoji elsewhere; a save key puts the drawing in the photo album. The emoji
/// choices come from "EmojiWord_New.plist"; locked ones lie under a lock that asks the host
/// to open the containing application. Main thread only, but for `updatePlist`.
class KLEmojiWordView : public KLEmojiSubview {
 public:
  static constexpr int kWordButtons = 5;
  static constexpr int kEmojiButtons = 6;
  static constexpr int kFirstLockTag = 1000;  // 1000-1005 foreground, 1006-1011 background
  static constexpr std::string_view kListFile = "EmojiWord_New.plist";
  static constexpr std::string_view kShareFileName = "EmojiWord.plist";
  static constexpr std::string_view kPath = "/v1/emoji/zi.do";

  /// A new page, built and woken (lists and recent characters read, first word drawn).
  static std::shared_ptr<KLEmojiWordView> instanceWordView();
  explicit KLEmojiWordView(platform::Rect frame = {});

  // Outlets, grouped by role; position k counts from 0.
  platform::Label& wordLabel() { return *wordLabel_; }
  platform::View& wordLabelBackView() { return *wordLabelBackView_; }
  platform::ImageView& waterBackImageView() { return *waterBackImageView_; }
  platform::Button& generalBtn() { return *generalBtn_; }
  platform::Button& wordButton(int k) { return *wordButtons_.at(k); }
  platform::Button& foregroundButton(int k) { return *foregroundButtons_.at(k); }
  platform::Button& backgroundButton(int k) { return *backgroundButtons_.at(k); }
  /// Lock view of foreground (k 0-5) or background (k 6-11) button; null once removed.
  platform::ImageView* lockView(int k) const;
  /// An outlet by its interface name ("firstBtn", "sixBottomLockImageView", ...); null for
  /// an unknown name or a removed lock view.
  platform::View* outlet(std::string_view name) const;
  /// A layout constraint outlet by its interface name ("firstRowSpace", ...); null if unknown.
  platform::LayoutConstraint* constraint(std::string_view name) const;

  // State.
  const std::optional<std::string>& currentWork() const { return currentWork_; }
  const std::string& currentWordBackString() const { return currentWordBackString_; }
  const std::string& currentBackgroundString() const { return currentBackgroundString_; }
  const std::optional<platform::PlistValue>& emojiWordDic() const { return emojiWordDic_; }
  const std::vector<KLEmojiWordModel>& backPictureArray() const { return backPictureArray_; }
  const std::vector<KLEmojiWordModel>& bottomPictureArray() const { return bottomPictureArray_; }
  /// Always false: the orientation is applied, not kept.
  bool landscape() const { return false; }

  /// Orientation layout: the drawing's font, row spacing and margins.
  void setLandscape(bool landscape) override;

  // Actions (what the buttons and lock taps send).
  void wordBtnAction(int k);
  void foregroundAction(int position);
  void backgroundAction(int position);
  void shareGestureAction(int tag);
  /// Draws the first character of `text` from the bundle's dot-matrix font.
  void findHanzi(const std::string& text);
  void generatePicture();
  void dismissAlertView(platform::View& view);
  KLEmojiWordView& changeview() { return *this; }

  /// The server update of the list file in the job's home: asks for the current choices
  /// and, on the main thread, replaces the local items position by position.
  static void updatePlist(const KLEmojiUpdateJob& job);
  /// The list file after a reply; none when the file must stay as it is: no list, no payload
  /// object, or nothing that changes it. Items that do not decode, or hold a character a
  /// property list cannot, keep the local item; nulls are dropped. Items past the places of
  /// the list are not looked at. What was not stored is said in one warning line with counts,
  /// unless `say` is false (the same reply laid again over a list replaced meanwhile).
  static std::optional<platform::PlistValue> mergeReply(const platform::PlistValue& list,
                                                        const KLEmojiModel& reply, bool say = true);
  /// The same from the reply's JSON text (none when it is not a JSON object).
  static std::optional<platform::PlistValue> mergeReply(const platform::PlistValue& list,
                                                        std::string_view replyText);

  void layoutSubviews() override;

 private:
  void buildParts();
  void awakeFromNib();
  void setUpDate();
  void initButtons();
  void initButtonsTitle();
  void initBackPictureButtons();
  void initLockImageView();
  void changeRightbackPicture(bool landscape);
  void changeLabelSpace(bool landscape);
  void showMessage(const std::string& text);
  void setLock(int k, const std::vector<KLEmojiWordModel>& models, int position);

  std::shared_ptr<platform::Label> wordLabel_;
  std::shared_ptr<platform::View> wordLabelBackView_;
  std::shared_ptr<platform::ImageView> waterBackImageView_;
  std::shared_ptr<platform::Button> generalBtn_;
  std::array<std::shared_ptr<platform::Button>, kWordButtons> wordButtons_;
  std::array<std::shared_ptr<platform::Button>, kEmojiButtons> foregroundButtons_;
  std::array<std::shared_ptr<platform::Button>, kEmojiButtons> backgroundButtons_;
  std::array<std::shared_ptr<platform::ImageView>, 2 * kEmojiButtons> lockViews_;
  std::array<std::shared_ptr<platform::Label>, 2> captions_;
  std::map<std::string, platform::LayoutConstraintPtr, std::less<>> constraints_;

  std::optional<std::string> currentWork_;
  std::string currentWordBackString_;
  std::string currentBackgroundString_;
  std::optional<platform::PlistValue> emojiWordDic_;
  std::vector<KLEmojiWordModel> backPictureSortBeforeArray_;
  std::vector<KLEmojiWordModel> bottomPictureSortBeforeArray_;
  std::vector<KLEmojiWordModel> backPictureArray_;
  std::vector<KLEmojiWordModel> bottomPictureArray_;
};

}  // namespace pavona
