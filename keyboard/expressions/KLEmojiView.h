#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keyboard/expressions/KLDeleteButton.h"
#include "keyboard/expressions/KLEmojiSubview.h"
#include "keyboard/expressions/KLEmojiViewDelegate.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/LayoutConstraint.h"
#include "platform/View.h"
#include "platform/WorkGroup.h"

namespace pavona {

/// The expression panel host: covers the key panel while the user picks system emoji, text
/// pictures, emoji strings or emoji words. A menu bar holds the back key and four tabs; the
/// page of a tab is made on the tab's first use (by class name, KLEmojiPageRegistry) and kept
/// for the host's life; send and delete keys float over the pages of tabs 1 to 3; a hint
/// asks for full access while the keyboard lacks it. Texts, deletions and unlock requests of
/// the pages pass through the host to its delegate (the key panel).
///
/// The key panel makes a new host with emojiView() at every press of its emoji button,
/// places it with setFrame(frame, isIphoneLandScape) and sets itself as delegate.
/// Main thread only.
class KLEmojiView : public platform::View,
                    public KLEmojiViewDelegate,
                    public KLDeleteButtonDelegate {
 public:
  /// Tags of the tab buttons.
  enum Tab { kTabEmoji = 1, kTabEmojiImage = 2, kTabEmojiString = 3, kTabEmojiWord = 4 };
  /// Class names of the pages, by tab (index tag - 1).
  static constexpr std::array<std::string_view, 4> kPageClassNames = {
      "KLEmojiHomeView", "KLEmojiImageView", "KLEmojiStringView", "KLEmojiWordView"};
  /// The list files, seeded from bundle resources of the same name (".plist" added).
  static constexpr std::array<std::string_view, 4> kListResources = {
      "Emoji_New", "EmojiImage_New", "EmojiString_New", "EmojiWord_New"};
  /// Height of the menu bar.
  static constexpr double kMenuBarHeight = 40;
  /// The send and delete keys: 52 x 38, 6 points from the right edge and from each other.
  static constexpr double kKeyWidth = 52;
  static constexpr double kKeyHeight = 38;
  static constexpr double kKeyMargin = 6;
  /// The strip at the pages' right edge that the keys float over, with a margin on each side.
  static constexpr double kFloatingKeysWidth = kKeyWidth + 2 * kKeyMargin;
  /// Days a closed full-access hint stays away.
  static constexpr int kAlertQuietDays = 7;

  /// A new host, built with all its parts and woken (emoji page not made yet).
  static std::shared_ptr<KLEmojiView> emojiView();

  // ---- Placing -------------------------------------------------------------------------
  using View::setFrame;
  /// Sets the frame, remembers whether this is a phone in landscape and opens tab 1.
  void setFrame(const platform::Rect& frame, bool isIphoneLandScape);
  /// Sets the height only (origin and width stay; `width` is not used); passes the host's
  /// width on to the text-picture page when it exists.
  void setWidth(double width, double height);
  /// Passes the orientation on to the emoji-word page when it exists.
  void setIsLandScape(bool landscape);
  bool isIphoneLandScape() const { return isIphoneLandScape_; }
  /// A turn: the host remembers whether the phone lies sideways now (pages made later take
  /// it) and passes it to its pages; whoever holds the host gives it its new size.
  void traitCollectionDidChange() override;

  KLEmojiViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLEmojiViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // ---- From the pages and the delete key -----------------------------------------------
  void insertEmoji(const std::string& text) override;
  void goApptoShareWithDic(const platform::PlistValue& item,
                           const std::optional<std::string>& fileName) override;
  void deleteButtonClicked() override;

  // ---- Actions -------------------------------------------------------------------------
  void btnMenuClicked(platform::Button& tab);
  void btnBackClicked();
  void btnSendClicked();
  void btnDeleteClicked();
  void btnCloseClicked();
  void btnGoSettingsClicked() {}

  // ---- List files ----------------------------------------------------------------------
  /// Copies every list file that `documents` lacks, or holds damaged (kept aside as
  /// "<name>.corrupt", as is a folder, a link or a special file in its place), from the
  /// bundle. A list that may not be read is left as it is.
  static void copyPlistToDocuments(const std::filesystem::path& documents);
  /// Call on the main thread. On the global background queue: seeds the list files and,
  /// with full access, starts the server updates of the text-picture, emoji-string and
  /// emoji-word pages, for the home in use now and on behalf of `owner` (the keyboard's
  /// controller): the work stops, or is dropped, once the owner has gone or the home was
  /// replaced. A list whose update is still on is not updated again (KLEmojiUpdateJob). The
  /// tasks and exchanges belong to `work` (the owner's work group, stopped when it goes).
  static void updateEmojiPlist(platform::Owner owner, const platform::WorkGroup& work);

  // ---- Parts ---------------------------------------------------------------------------
 private:
  static bool listUsable(const std::filesystem::path& target);

 public:
  platform::View& menuBar() { return *menuBar_; }
  platform::ImageView& menuBarBg() { return *menuBarBg_; }
  platform::Button& btnBack() { return *btnBack_; }
  platform::Button& btnEmoji() { return *tabs_[0]; }
  platform::Button& btnEmojiImage() { return *tabs_[1]; }
  platform::Button& btnEmojiString() { return *tabs_[2]; }
  platform::Button& btnEmojiWord() { return *tabs_[3]; }
  platform::View& alertView() { return *alertView_; }
  platform::ImageView& alertViewBg() { return *alertViewBg_; }
  platform::Label& alertLabel() { return *alertLabel_; }
  platform::Button& alertCloseButton() { return *alertClose_; }
  platform::Button& alertSettingsButton() { return *alertSettings_; }
  platform::Button& btnSend() { return *btnSend_; }
  platform::View& deleteView() { return *deleteView_; }
  KLDeleteButton& deleteButton() { return *deleteButton_; }
  /// The pages made so far (null until their tab was first selected).
  const std::shared_ptr<KLEmojiSubview>& emojiHomeView() const { return pages_[0]; }
  const std::shared_ptr<KLEmojiSubview>& emojiImageView() const { return pages_[1]; }
  const std::shared_ptr<KLEmojiSubview>& emojiStringView() const { return pages_[2]; }
  const std::shared_ptr<KLEmojiSubview>& emojiWordView() const { return pages_[3]; }

  void layoutSubviews() override;

  explicit KLEmojiView(platform::Rect frame);

 private:
  // The interface: builds the parts and wires the actions (KLEmojiViewParts.cc).
  void buildParts();
  void awakeFromNib();
  void resetMenuButtons();
  void resetAlertview();
  void showEmojiSubview(int tag);
  void setConstraint(const std::shared_ptr<KLEmojiSubview>& page, int index);

  std::shared_ptr<platform::View> menuBar_;
  std::shared_ptr<platform::ImageView> menuBarBg_;
  std::shared_ptr<platform::Button> btnBack_;
  std::array<std::shared_ptr<platform::Button>, 4> tabs_;
  std::shared_ptr<platform::View> alertView_;
  std::shared_ptr<platform::ImageView> alertViewBg_;
  std::shared_ptr<platform::Label> alertLabel_;
  std::shared_ptr<platform::Button> alertClose_;
  std::shared_ptr<platform::Button> alertSettings_;
  std::shared_ptr<platform::Button> btnSend_;
  std::shared_ptr<platform::View> deleteView_;
  std::shared_ptr<KLDeleteButton> deleteButton_;
  std::array<std::shared_ptr<KLEmojiSubview>, 4> pages_;
  // Each page's top below the menu bar; lower by the full-access hint while it shows.
  std::array<std::shared_ptr<platform::LayoutConstraint>, 4> pageTops_;
  platform::TrackedRef<KLEmojiViewDelegate> delegate_;
  bool isIphoneLandScape_ = false;
};

}  // namespace pavona
