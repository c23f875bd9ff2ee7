/*
 * Implements the long-press save. showMessage adds a toast to the page and removes it after the
 * message duration. handleLongPress checks full access on each gesture state it receives. When the
 * press ends, it finds the visible cell under the finger and lets the caller change the cell
 * around the snapshot. It then reports the outcome with a toast.
 */
#include "keyboard/expressions/KLEmojiPictureSaving.h"

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLEmojiSubview.h"
#include "keyboard/expressions/KLMessageView.h"
#include "platform/Log.h"
#include "platform/PhotoAlbum.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/SystemSound.h"

namespace pavona {

using platform::GestureState;

void KLEmojiPictureSaving::showMessage(KLEmojiSubview& page, const std::string& text) {
  auto toast = KLMessageView::messageView();
  toast->showMessage(text, page.bounds());
  page.addSubview(toast);
  platform::RunLoop::main()->postAfter(
      KLMessageView::kDuration, [toast] { toast->removeFromSuperview(); }, &page);
}

void KLEmojiPictureSaving::handleLongPress(KLEmojiSubview& page, platform::CollectionView& grid,
                                           const platform::GestureRecognizer& press,
                                           const CellStep& prepare, const CellStep& restore) {
  bool granted = KLResourceManager::isOpenAccessGranted();
  if (press.state() == GestureState::Began) {
    if (!granted) {
      showMessage(page, "无法保存图片，请开启完全访问");
    } else {
      platform::SystemSound::vibrate();
    }
    return;
  }
  // Changed and cancelled states do nothing, and neither does an ended press without full access:
  // the refusal toast was already shown when the press began.
  if (press.state() != GestureState::Ended || !granted) return;
  platform::Point point = press.locationInView(&grid);
  std::shared_ptr<platform::CollectionViewCell> cell;
  for (const auto& visible : grid.visibleCells()) {
    // The scan never breaks, so if cell frames overlap, the last visible cell containing the point
    // is the one saved.
    if (visible->frame().contains(point)) cell = visible;
  }
  if (!cell) {
    platform::Log::info("expressions", "couldn't find index path");
    return;
  }
  prepare(*cell);
  auto picture = platform::Renderer::snapshot(*cell, 0);
  if (picture) platform::PhotoAlbum::saveImage(picture);
  // restore runs whether or not the snapshot succeeded, so the cell goes back to its shown state
  // even when nothing is saved.
  restore(*cell);
  showMessage(page, picture ? "保存图片成功" : "保存图片失败");
}

}  // namespace pavona
