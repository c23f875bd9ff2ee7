#pragma once
// One candidate in a strip, column or grid: the word centred in a KLLabel, a pressed look
// while touched, and a hairline border whose shape says where the cell sits.

#include <memory>
#include <optional>

#include "keyboard/candidates/KLLabel.h"
#include "keyboard/data/KLCandidateList.h"
#include "platform/CollectionView.h"
#include "platform/ImageView.h"
#include "platform/Layer.h"

namespace pavona {

class KLCandidateCollectionViewCell : public platform::CollectionViewCell {
 public:
  /// The reuse identifier the candidate views register the cell under.
  static constexpr const char* kIdentifier = "KLCandidateCollectionViewCell";

  explicit KLCandidateCollectionViewCell(platform::Rect frame = {});

  KLLabel& textLabel() { return *textLabel_; }
  const KLLabel& textLabel() const { return *textLabel_; }
  std::shared_ptr<KLLabel> textLabelPtr() const { return textLabel_; }
  platform::ImageView& highlightBackgroundView() { return *highlightBackgroundView_; }

  /// Shows a word's hanzi, a string, or a dictionary's "hanzi". The very word object (or an
  /// equal string) already shown changes nothing.
  void setWord(const KLCandidateItem& word);
  const std::optional<KLCandidateItem>& word() const { return word_; }

  // Border flags; the first set one of right, short, top, bottom decides the shape.
  bool showTopBounds() const { return showTopBounds_; }
  void setShowTopBounds(bool show);
  bool showBottomBounds() const { return showBottomBounds_; }
  void setShowBottomBounds(bool show);
  bool showShortSeparator() const { return showShortSeparator_; }
  void setShowShortSeparator(bool show);
  bool showRightSeparator() const { return showRightSeparator_; }
  void setShowRightSeparator(bool show);

  /// Places the border layer for the flags and the cell's size.
  void resetShowBoundsLayout();
  /// The border layer (its frame is what the flags decide; the cell clips it).
  const platform::Layer& borderLayer() const { return *borderLayer_; }

  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<KLLabel> textLabel_;
  std::shared_ptr<platform::ImageView> highlightBackgroundView_;
  std::shared_ptr<platform::Layer> borderLayer_;
  std::optional<KLCandidateItem> word_;
  bool showTopBounds_ = false;
  bool showBottomBounds_ = false;
  bool showShortSeparator_ = false;
  bool showRightSeparator_ = false;
};

}  // namespace pavona
