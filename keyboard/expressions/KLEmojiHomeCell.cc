/*
 * Builds the two centred labels once per cell and refills them on each setModel, which the emoji
 * grid calls every time it hands out a cell.
 */
#include "keyboard/expressions/KLEmojiHomeCell.h"

#include "keyboard/ui/KLPalette.h"

namespace pavona {

using namespace pavona::platform;

namespace {

std::shared_ptr<Label> makeLabel(Rect frame, double fontSize) {
  auto label = std::make_shared<Label>(frame);
  // Flexible width and height let the label follow the cell when it is resized.
  label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  label->setFont(Font::systemFont(fontSize));
  return label;
}

}  // namespace

KLEmojiHomeCell::KLEmojiHomeCell(Rect frame) : CollectionViewCell(frame) {
  emojiLabel_ = makeLabel({0, 4, frame.width(), 27}, 27);
  titleLabel_ = makeLabel({0, 36, frame.width(), 10}, 10);
  titleLabel_->setTextColor(KLPalette::kSecondaryText);
  contentView().addSubview(emojiLabel_);
  contentView().addSubview(titleLabel_);
}

void KLEmojiHomeCell::setModel(std::optional<KLEmojiHomeItemModel> model) {
  // This runs before the equality test, so none or a filler always blanks both labels, even on a
  // reused cell.
  if (!model || model->isFiller()) {
    model_.reset();
    emojiLabel_->setText("");
    titleLabel_->setText("");
    return;
  }
  // An equal model leaves the labels as they are.
  if (model_ == model) return;
  model_ = std::move(model);
  emojiLabel_->setText(model_->icon);
  titleLabel_->setText(model_->title);
}

}  // namespace pavona
