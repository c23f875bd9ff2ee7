#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/expressions/KLEmojiSubview.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "keyboard/expressions/KLWaterfallLayout.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/PlistValue.h"
#include "platform/ScrollView.h"

namespace pavona {

/// The text-picture page (tab 2 of the expression host): six groups chosen in a column at
/// the left, their pictures in a waterfall grid, each picture's font shrunk until its longest
/// line fits. A tap inserts an unlocked picture or asks to unlock a locked one; a long press
/// saves the pressed picture in the photo album. Main thread only, but for `updatePlist`.
class KLEmojiImageView : public KLEmojiSubview,
                         public KLWaterfallLayoutDelegate,
                         public platform::CollectionViewDataSource {
 public:
  static constexpr std::string_view kListFile = "EmojiImage_New.plist";
  static constexpr std::string_view kShareFileName = "EmojiImage.plist";
  static constexpr double kNavigationWidth = 37;

  /// A new page for a host of `frame`'s size, opened on "热门".
  static std::shared_ptr<KLEmojiImageView> create(platform::Rect frame);
  explicit KLEmojiImageView(platform::Rect frame);

  platform::ScrollView& leftNaviView() { return *leftNaviView_; }
  platform::CollectionView& collectionView() { return *collectionView_; }
  const std::optional<platform::PlistValue>& imageDic() const { return imageDic_; }
  const std::string& currentGroupName() const { return currentGroupName_; }
  platform::Label& fontSizeLabel() { return *fontSizeLabel_; }
  const std::vector<std::string>& cellFontArray() const { return cellFontArray_; }
  KLWaterfallLayout& waterfallLayout() { return *layout_; }

  /// Column count (at least one) and item width of the grid for a page `width` wide.
  static unsigned columnCountFor(double width);
  static double itemWidthFor(double width);
  /// The item width of this page's grid for a host `width` wide, beside the floating keys.
  double itemWidth(double width) const;

  void btnEmojiGroupClicked(platform::Button& button);
  /// Lays the grid out again for a host `width` wide and goes back to "热门".
  void setRealWidth(double width) override;
  /// Lays the grid out as if the page ended where the keys' strip begins.
  void setFloatingKeysWidth(double width) override;
  /// A turn: the grid is laid out again for the host's new width, unless the host's owner
  /// already passed it on.
  void traitCollectionDidChange() override;
  /// Picture saving on a long press of the grid.
  void handleLongPress(platform::GestureRecognizer& press);

  /// The item at `position` of the current group (null when there is none).
  platform::PlistValue itemAt(int position) const;
  /// The font size and cell height of a picture, as the grid sizes it.
  struct Measure {
    double fontSize;
    double height;
  };
  Measure measure(const std::optional<std::string>& content);

  // Waterfall layout delegate, data source and taps.
  double heightForItemAtIndexPath(platform::IndexPath path) override;
  int numberOfItems(platform::CollectionView& view, int section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            platform::IndexPath path) override;
  void didSelectItem(platform::CollectionView& view, platform::IndexPath path) override;

  /// The list update of "EmojiImage_New.plist" (background thread).
  static void updatePlist(const KLEmojiUpdateJob& job);

  void layoutSubviews() override;

 private:
  void initEmojiDic();
  void initFontSizeLabel();
  void initLeftNavigation();
  void initCollectionView();
  std::shared_ptr<platform::Button> getLeftNaviButton(int index, const std::string& title);
  std::shared_ptr<KLWaterfallLayout> makeLayout(double width);
  /// The width the column formula is given for a page `width` wide.
  double gridWidth(double width) const;
  const platform::PlistValue::Array* currentKeys() const;

  std::shared_ptr<platform::ScrollView> leftNaviView_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::shared_ptr<KLWaterfallLayout> layout_;
  std::optional<platform::PlistValue> imageDic_;
  std::string currentGroupName_;
  std::string plistPath_;
  std::shared_ptr<platform::Label> fontSizeLabel_;
  std::vector<std::string> cellFontArray_;
  // Where the group button `index` lies in the group column.
  platform::Rect naviButtonFrame(int index) const;
  double floatingKeysWidth_ = 0;
  double realWidth_ = 0;  // the host width the grid was last laid out for
  std::shared_ptr<platform::ImageView> naviBackground_;
  double contentHeight_ = 0;
};

}  // namespace pavona
