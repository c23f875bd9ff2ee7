#pragma once

#include <memory>
#include <optional>

#include "keyboard/expressions/KLEmojiHomeItemModel.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"

namespace pavona {

/// A cell of the system emoji grid: the emoji above, its caption below.
class KLEmojiHomeCell : public platform::CollectionViewCell {
 public:
  explicit KLEmojiHomeCell(platform::Rect frame = {0, 0, 40, 50});

  /// Shows the item; none, or a filler, empties both labels.
  void setModel(std::optional<KLEmojiHomeItemModel> model);
  const std::optional<KLEmojiHomeItemModel>& model() const { return model_; }

  platform::Label& emojiLabel() { return *emojiLabel_; }
  platform::Label& titleLabel() { return *titleLabel_; }

 private:
  std::optional<KLEmojiHomeItemModel> model_;
  std::shared_ptr<platform::Label> emojiLabel_;
  std::shared_ptr<platform::Label> titleLabel_;
};

}  // namespace pavona
