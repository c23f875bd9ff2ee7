/*
 * Declares the emoji-string tile. setModel fills both labels from the item's content and shows the
 * lock cover unless the item is unlocked. setFrame lays out again at once, so the emoji label
 * narrows around the badge of a locked item.
 */
#pragma once

#include <memory>

#include "keyboard/expressions/KLEmojiLockCover.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "platform/CollectionView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

namespace pavona {

/// A rounded tile: the emoji string, its caption under it, and a cover over a locked item.
class KLEmojiStringCell : public platform::CollectionViewCell {
 public:
  explicit KLEmojiStringCell(platform::Rect frame = {});

  const std::shared_ptr<KLEmojiItemModel>& model() const { return model_; }
  void setModel(std::shared_ptr<KLEmojiItemModel> model);
  platform::Label& emojiLabel() { return *emojiLabel_; }
  platform::Label& stringLabel() { return *stringLabel_; }
  KLEmojiLockCover& coverView() { return *coverView_; }
  // showTitle and hideTitle only toggle the caption's visibility; the page's long-press save hides
  // it for the snapshot and shows it again afterwards.
  void showTitle() { stringLabel_->setHidden(false); }
  void hideTitle() { stringLabel_->setHidden(true); }

  void setFrame(const platform::Rect& frame) override;
  void layoutSubviews() override;

 private:
  void initCover();
  std::shared_ptr<KLEmojiItemModel> model_;
  std::shared_ptr<platform::Label> emojiLabel_;
  std::shared_ptr<platform::Label> stringLabel_;
  std::shared_ptr<KLEmojiLockCover> coverView_;
};

}  // namespace pavona
