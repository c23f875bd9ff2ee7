#pragma once

#include <memory>

#include "platform/ImageView.h"
#include "platform/View.h"

namespace pavona {

/// What lies over a locked text picture or emoji string: a light veil that keeps the item and
/// its caption readable, and a small padlock badge in the top right corner. It fills its cell
/// and follows the cell's size.
class KLEmojiLockCover : public platform::View {
 public:
  static constexpr double kBadgeSize = 16;
  static constexpr double kBadgeInset = 2;

  explicit KLEmojiLockCover(platform::Rect frame = {});

  platform::ImageView& veil() { return *veil_; }
  platform::ImageView& badge() { return *badge_; }

  void setFrame(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ImageView> veil_;
  std::shared_ptr<platform::ImageView> badge_;
};

}  // namespace pavona
