#pragma once

#include <functional>

#include "platform/CollectionView.h"
#include "platform/GestureRecognizer.h"

namespace pavona {

class KLEmojiSubview;

/// The long-press picture saving of the text-picture and emoji-string pages: without full
/// access the press shows "无法保存图片，请开启完全访问"; with it the device vibrates when the
/// press begins and, when it ends on an item, the item's cell is prepared, painted at screen
/// scale, restored and handed to the photo album, and only then "保存图片成功" shows. A press
/// that ends beside every item logs "couldn't find index path" and saves nothing.
class KLEmojiPictureSaving {
 public:
  using CellStep = std::function<void(platform::CollectionViewCell&)>;
  static void handleLongPress(KLEmojiSubview& page, platform::CollectionView& grid,
                              const platform::GestureRecognizer& press, const CellStep& prepare,
                              const CellStep& restore);
  /// Adds a toast with `text` to the page and removes it 1.5 s later.
  static void showMessage(KLEmojiSubview& page, const std::string& text);
};

}  // namespace pavona
