#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/expressions/KLEmojiHomeItemModel.h"
#include "keyboard/expressions/KLEmojiSubview.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/ScrollView.h"

namespace pavona {

/// Tab 1 of the expression host: the system emoji in five groups and a History, chosen in a
/// column of six icon buttons, shown in a scrolling grid. A tap inserts the emoji and puts it
/// at the front of the History (at most 30); the History is stored in "Emoji_New.plist" at
/// once (merged with what other keyboards stored meanwhile), and picks a save could not store
/// are tried again when the host closes by its back key and when the page goes; those a lock
/// another program holds still keeps out then go into a journal beside the list, which the
/// next save (of any program) takes in. Every group shows five empty cells at its
/// end so that the floating send and delete keys never hide an emoji; those never enter the
/// History. Main thread only.
class KLEmojiHomeView : public KLEmojiSubview,
                        public platform::CollectionViewDataSource,
                        public platform::CollectionViewDelegateFlowLayout {
 public:
  static constexpr int kHistoryLimit = 30;
  static constexpr int kFillerCount = 5;
  static constexpr double kNaviWidth = 37;
  static constexpr const char* kListFile = "Emoji_New.plist";
  static constexpr const char* kHistory = "History";

  /// The group of a navigation button's tag (1 to 6) and the stem of its images.
  struct Group {
    int tag;
    const char* stem;
    const char* name;
  };
  static const std::vector<Group>& groups();

  /// A page with its column and grid, showing "People".
  static std::shared_ptr<KLEmojiHomeView> create(platform::Rect frame);

 private:
  struct Passkey {};

 public:
  KLEmojiHomeView(Passkey, platform::Rect frame) : KLEmojiSubview(frame) {}
  /// Stores picks still unsaved; those another program's lock keeps out go into a journal.
  ~KLEmojiHomeView() override;

  void saveHistoryEmoji() override;
  /// Widens the grid's right inset to the keys' strip, so no emoji lies under them.
  void setFloatingKeysWidth(double width) override;
  void btnEmojiGroupClicked(platform::Button& button);

  // What the page shows and keeps.
  platform::ScrollView& leftNaviView() { return *leftNaviView_; }
  platform::CollectionView& collectionView() { return *collectionView_; }
  const std::string& currentGroupName() const { return currentGroupName_; }
  /// The items of a group as the grid shows them (fillers included); empty when unknown.
  std::vector<KLEmojiHomeItemModel> groupItems(const std::string& group) const;
  /// What the grid shows while History is selected.
  const std::vector<KLEmojiHomeItemModel>& historyArray() const { return historyArray_; }

  // Grid.
  int numberOfItems(platform::CollectionView& view, int section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            platform::IndexPath indexPath) override;
  void didSelectItem(platform::CollectionView& view, platform::IndexPath indexPath) override;

  void layoutSubviews() override;

 private:
  void setUp();
  void initEmojiDic();
  void initLeftNavigation();
  /// Centres the column's buttons in a page `height` high (in the column's content when the
  /// page is lower): made for one height, after a turn they sat where the other one put them.
  void placeLeftNavigation(double height);
  void initCollectionView();
  std::shared_ptr<platform::Button> getLeftNaviButton(int index, const std::string& stem,
                                                      double contentHeight);
  const std::vector<KLEmojiHomeItemModel>& shownItems() const;
  void moveToFrontOfHistory(const KLEmojiHomeItemModel& item);
  static std::filesystem::path lockName(const std::filesystem::path& file);
  static void frontOf(std::vector<KLEmojiHomeItemModel>& history, const KLEmojiHomeItemModel& item);

  std::shared_ptr<platform::ScrollView> leftNaviView_;
  double naviHeight_ = -1;  // the page height the column's buttons are placed for
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::string plistPath_;
  std::optional<platform::PlistValue::Dictionary> emojiPlist_;
  std::map<std::string, std::vector<KLEmojiHomeItemModel>, std::less<>> emojiDic_;
  std::vector<KLEmojiHomeItemModel> historyArray_;
  std::vector<KLEmojiHomeItemModel> unsavedPicks_;  // oldest first, until a save writes them
  bool heldElsewhere_ = false;  // the last save found the lock held by another program
  std::string currentGroupName_ = "People";
};

}  // namespace pavona
