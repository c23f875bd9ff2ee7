#pragma once

#include <memory>
#include <optional>

#include "keyboard/expressions/KLEmojiStringLayout.h"
#include "keyboard/expressions/KLEmojiSubview.h"
#include "keyboard/expressions/KLEmojiUpdateJob.h"
#include "platform/CollectionView.h"
#include "platform/PlistValue.h"

namespace pavona {

/// The emoji-string page (tab 3 of the expression host): emoji strings with captions as
/// rounded tiles in justified rows. A tap inserts an unlocked string or asks to unlock a
/// locked one; a long press saves the tile without its caption. Main thread only, but for
/// `updatePlist`.
class KLEmojiStringView : public KLEmojiSubview,
                          public platform::CollectionViewDelegateFlowLayout,
                          public platform::CollectionViewDataSource {
 public:
  static constexpr std::string_view kListFile = "EmojiString_New.plist";
  static constexpr std::string_view kShareFileName = "EmojiString.plist";

  static std::shared_ptr<KLEmojiStringView> create(platform::Rect frame);
  explicit KLEmojiStringView(platform::Rect frame);

  platform::CollectionView& collectionView() { return *collectionView_; }
  const std::optional<platform::PlistValue>& emojiDic() const { return emojiDic_; }
  /// The item at `position` (null when there is none).
  platform::PlistValue itemAt(int position) const;
  void handleLongPress(platform::GestureRecognizer& press);

  std::optional<platform::Size> sizeForItem(platform::CollectionView&,
                                            platform::CollectionViewLayout&,
                                            platform::IndexPath path) override;
  int numberOfItems(platform::CollectionView& view, int section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            platform::IndexPath path) override;
  void didSelectItem(platform::CollectionView& view, platform::IndexPath path) override;

  /// The list update of "EmojiString_New.plist" (background thread).
  static void updatePlist(const KLEmojiUpdateJob& job);

  /// Keeps every row of tiles left of the keys' strip.
  void setFloatingKeysWidth(double width) override;

  void layoutSubviews() override;

 private:
  void initEmojiArray();
  void initCollectionView();

  std::shared_ptr<platform::CollectionView> collectionView_;
  std::optional<platform::PlistValue> emojiDic_;
};

}  // namespace pavona
