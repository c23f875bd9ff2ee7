/*
 * Draws one text picture of the grid: a centred multi-line label, a lock cover over the whole cell
 * and a watermark image in the bottom-right corner, hidden until shown. The owner sets the font
 * size before the model, because setModel applies the stored size to the label. setFrame lays the
 * parts out at once, so a cell placed by its list is ready without waiting for a layout pass.
 */
#include "keyboard/expressions/KLEmojiImageCell.h"

#include "keyboard/expressions/KLEmojiItemText.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/ui/KLPalette.h"
namespace pavona {

using platform::Color;

KLEmojiImageCell::KLEmojiImageCell(platform::Rect frame) : CollectionViewCell(frame) {
  setBackgroundColor(KLPalette::kCellBackground);
  layer().cornerRadius = 4;
  setClipsToBounds(true);
  emojiLabel_ = std::make_shared<platform::Label>();
  emojiLabel_->setNumberOfLines(0);
  emojiLabel_->setTextAlignment(platform::TextAlignment::Center);
  emojiLabel_->setTextColor(KLPalette::kInk);
  contentView().addSubview(emojiLabel_);
  lockCover_ = std::make_shared<KLEmojiLockCover>();
  contentView().addSubview(lockCover_);
  watermark_ =
      std::make_shared<platform::ImageView>(platform::Image::named("emoji_word_watermark"));
  watermark_->setHidden(true);
  contentView().addSubview(watermark_);
}

// Cells are placed while their list lays out; their parts follow at once.
void KLEmojiImageCell::setFrame(const platform::Rect& frame) {
  CollectionViewCell::setFrame(frame);
  layoutSubviews();
}

void KLEmojiImageCell::layoutSubviews() {
  auto b = contentView().bounds();
  // The label keeps 5 points free on each side, the width the page's measuring label is given, and
  // never goes below zero.
  emojiLabel_->setFrame({5, 0, std::max(0.0, b.width() - 10), b.height()});
  lockCover_->setFrame(b);
  if (auto image = watermark_->image()) {
    // Bottom-right, 2 points in: a 20 by 10 image in a 100 by 80 cell lies at (78, 68).
    watermark_->setFrame({b.width() - image->size().width - 2,
                          b.height() - image->size().height - 2, image->size().width,
                          image->size().height});
  }
}

void KLEmojiImageCell::setModel(std::shared_ptr<KLEmojiItemModel> model) {
  if (model == model_) return;
  model_ = std::move(model);
  // Old text is cleared first, so a null model or one without content shows an empty cell.
  emojiLabel_->setAttributedText(std::nullopt);
  if (!model_) return;
  if (model_->content) {
    platform::AttributedString text(emojiItemText(model_->content));
    text.setParagraphStyle({3, 0, platform::TextAlignment::Center});
    emojiLabel_->setFont(platform::Font::systemFont(fontSize_));
    emojiLabel_->setAttributedText(std::move(text));
  }
  // With a null model the cover keeps whatever state it last had.
  lockCover_->setHidden(model_->isUnlocked());
}

}  // namespace pavona
