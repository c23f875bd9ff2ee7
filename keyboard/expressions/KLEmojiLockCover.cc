/*
 * Covers a locked cell with a translucent white veil filling its bounds and a padlock badge in the
 * top right corner. The constructor makes both parts before the first layout; setFrame lays them
 * out again at once.
 */
#include "keyboard/expressions/KLEmojiLockCover.h"

#include "platform/Image.h"

namespace pavona {

using platform::Color;
using platform::Rect;

KLEmojiLockCover::KLEmojiLockCover(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  veil_ = std::make_shared<platform::ImageView>();
  veil_->setBackgroundColor(Color::whiteColor().withAlpha(0.45));
  addSubview(veil_);
  badge_ = std::make_shared<platform::ImageView>(platform::Image::named("emoji_lock_badge"));
  addSubview(badge_);
  layoutSubviews();
}

// Cells place their parts while their list lays out; the cover follows at once.
void KLEmojiLockCover::setFrame(const Rect& frame) {
  View::setFrame(frame);
  // badge_ is null until the constructor has made both parts, and layoutSubviews dereferences
  // them.
  if (badge_) layoutSubviews();
}

void KLEmojiLockCover::layoutSubviews() {
  const Rect b = bounds();
  veil_->setFrame(b);
  // Example: bounds 80 wide put the badge at x 80 - 16 - 2 = 62, y 2, 16 by 16.
  badge_->setFrame({b.width() - kBadgeSize - kBadgeInset, kBadgeInset, kBadgeSize, kBadgeSize});
}

}  // namespace pavona
