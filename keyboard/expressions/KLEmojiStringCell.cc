#include "keyboard/expressions/KLEmojiStringCell.h"

#include "keyboard/expressions/KLEmojiItemText.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/ui/UIView+Additions.h"

namespace pavona {

using platform::Color;
using platform::Rect;

namespace {
constexpr unsigned kFlexible =
    platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;
}

KLEmojiStringCell::KLEmojiStringCell(Rect frame) : CollectionViewCell(frame) {
  setBackgroundColor(Color{0.965, 0.969, 0.973, 1});
  layer().cornerRadius = 4;
  setClipsToBounds(true);
  const double w = frame.width();
  emojiLabel_ = std::make_shared<platform::Label>(Rect{0, 7, w, 20});
  emojiLabel_->setAutoresizingMask(kFlexible);
  emojiLabel_->setBackgroundColor(Color::clear());
  emojiLabel_->setTextAlignment(platform::TextAlignment::Center);
  emojiLabel_->setFont(platform::Font::systemFont(20));
  emojiLabel_->setAdjustsFontSizeToFitWidth(true);
  contentView().addSubview(emojiLabel_);
  stringLabel_ = std::make_shared<platform::Label>(Rect{0, 32, w, 10});
  stringLabel_->setAutoresizingMask(kFlexible);
  stringLabel_->setBackgroundColor(Color::clear());
  stringLabel_->setTextAlignment(platform::TextAlignment::Center);
  stringLabel_->setFont(platform::Font::systemFont(10));
  contentView().addSubview(stringLabel_);
  initCover();
}

void KLEmojiStringCell::initCover() {
  coverView_ = std::make_shared<platform::View>(bounds());
  coverView_->setAutoresizingMask(kFlexible);
  coverView_->setHidden(true);
  contentView().addSubview(coverView_);
  coverShade_ = std::make_shared<platform::ImageView>(coverView_->bounds());
  coverShade_->setAutoresizingMask(kFlexible);
  coverShade_->setBackgroundColor(Color::black().withAlpha(0.4));
  coverView_->addSubview(coverShade_);
  coverText_ = std::make_shared<platform::ImageView>(platform::Image::named("emoji_unlock_text"));
  coverView_->addSubview(coverText_);
  UIViewAdditions::setWidthConstraint(*coverView_, 86, coverText_);
  UIViewAdditions::setHeightConstraint(*coverView_, 21, coverText_);
  UIViewAdditions::setCenterX(*coverView_, coverText_);
  UIViewAdditions::setCenterY(*coverView_, coverText_);
}

// Cells are placed while their list lays out; their parts follow at once.
void KLEmojiStringCell::setFrame(const platform::Rect& frame) {
  CollectionViewCell::setFrame(frame);
  layoutSubviews();
}

void KLEmojiStringCell::layoutSubviews() {
  // The kit records constraints without solving them: place what they say.
  const Rect b = contentView().bounds();
  emojiLabel_->setFrame({0, 7, b.width(), 20});
  stringLabel_->setFrame({0, 32, b.width(), 10});
  coverView_->setFrame(b);
  coverShade_->setFrame(b);
  coverText_->setFrame({(b.width() - 86) / 2, (b.height() - 21) / 2, 86, 21});
}

void KLEmojiStringCell::setModel(std::shared_ptr<KLEmojiItemModel> model) {
  if (model == model_) return;
  model_ = std::move(model);
  auto lines = emojiItemLines(model_ ? model_->content : std::nullopt);
  emojiLabel_->setText(lines.empty() ? "" : lines[0]);
  stringLabel_->setText(lines.size() < 2 ? "" : lines[1]);
  coverView_->setHidden(model_ && model_->isUnlocked());
}

}  // namespace pavona
