#include "keyboard/expressions/KLEmojiStringCell.h"

#include "keyboard/expressions/KLEmojiItemText.h"
#include "keyboard/expressions/KLEmojiLockCover.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/ui/KLPalette.h"

namespace pavona {

using platform::Color;
using platform::Rect;

namespace {
constexpr unsigned kFlexible =
    platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;
}

KLEmojiStringCell::KLEmojiStringCell(Rect frame) : CollectionViewCell(frame) {
  setBackgroundColor(KLPalette::kCellBackground);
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
  coverView_ = std::make_shared<KLEmojiLockCover>(bounds());
  coverView_->setHidden(true);
  contentView().addSubview(coverView_);
}

// Cells are placed while their list lays out; their parts follow at once.
void KLEmojiStringCell::setFrame(const platform::Rect& frame) {
  CollectionViewCell::setFrame(frame);
  layoutSubviews();
}

void KLEmojiStringCell::layoutSubviews() {
  // The kit records constraints without solving them: place what they say.
  const Rect b = contentView().bounds();
  // A locked string keeps clear of the padlock in its corner (shrinking to fit), still
  // centred: a wide one would run under the badge.
  const double side =
      coverView_->isHidden() ? 0 : KLEmojiLockCover::kBadgeSize + 2 * KLEmojiLockCover::kBadgeInset;
  emojiLabel_->setFrame({side, 7, b.width() - 2 * side, 20});
  stringLabel_->setFrame({0, 32, b.width(), 10});
  coverView_->setFrame(b);
}

void KLEmojiStringCell::setModel(std::shared_ptr<KLEmojiItemModel> model) {
  if (model == model_) return;
  model_ = std::move(model);
  auto lines = emojiItemLines(model_ ? model_->content : std::nullopt);
  emojiLabel_->setText(lines.empty() ? "" : lines[0]);
  stringLabel_->setText(lines.size() < 2 ? "" : lines[1]);
  coverView_->setHidden(model_ && model_->isUnlocked());
  layoutSubviews();
}

}  // namespace pavona
