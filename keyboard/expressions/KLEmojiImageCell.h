#pragma once

#include <memory>

#include "keyboard/expressions/KLEmojiLockCover.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "platform/CollectionView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace pavona {

/// A text picture in the waterfall grid: its lines centred in the picture's font, a lock
/// cover over a locked item and a watermark shown only while the cell is saved as a picture.
class KLEmojiImageCell : public platform::CollectionViewCell {
 public:
  explicit KLEmojiImageCell(platform::Rect frame = {});

  platform::Label& emojiLabel() { return *emojiLabel_; }
  KLEmojiLockCover& lockCover() { return *lockCover_; }
  platform::ImageView& watermark() { return *watermark_; }
  const std::shared_ptr<KLEmojiItemModel>& model() const { return model_; }
  void setModel(std::shared_ptr<KLEmojiItemModel> model);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size) { fontSize_ = size; }
  void showWatermark() { watermark_->setHidden(false); }
  void hideWaterMark() { watermark_->setHidden(true); }

  void setFrame(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::Label> emojiLabel_;
  std::shared_ptr<KLEmojiLockCover> lockCover_;
  std::shared_ptr<platform::ImageView> watermark_;
  std::shared_ptr<KLEmojiItemModel> model_;
  double fontSize_ = 0;
};

}  // namespace pavona
