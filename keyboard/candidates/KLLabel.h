#pragma once
// The label of candidate hanzi: cells, the first-candidate button and the 26-key bar's big
// first candidate. It can mark contacts with a small head image behind the text.

#include <optional>
#include <string>

#include "keyboard/candidates/KLCandidateLayoutType.h"
#include "keyboard/candidates/KLFirstCandidateState.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "platform/AttributedString.h"
#include "platform/Image.h"
#include "platform/Label.h"

namespace pavona {

class KLLabel : public platform::Label {
 public:
  /// Truncates at the tail; the head image is the bundle image "adress_head", not shown.
  explicit KLLabel(platform::Rect frame = {});

  /// The composed hanzi with the already chosen part `fixedHanzi` in the bold system font
  /// sized by `state` (the first-candidate button's showing state: 60 on the tablet card,
  /// else 30).
  /// Nil fixed part: the full text without attributes (nil when both are nil). A fixed part
  /// that the full text does not contain is put in front of it; a nil full text counts as
  /// empty. The bold run always starts at the first character.
  std::optional<platform::AttributedString> setfixedHanzi(
      const std::optional<std::string>& fixedHanzi, const std::optional<std::string>& fullHanzi,
      KLFirstCandidateState state) const;

  platform::ImagePtr adressHeadImage() const { return adressHeadImage_; }
  void setAdressHeadImage(platform::ImagePtr image) { adressHeadImage_ = std::move(image); }
  bool isHeadShow() const { return isHeadShow_; }
  void setIsHeadShow(bool show) { isHeadShow_ = show; }
  /// Word data type of the candidate shown.
  KLWordDataType datatype() const { return datatype_; }
  void setDatatype(KLWordDataType datatype) { datatype_ = datatype; }
  /// Layout of the candidate view showing it (none: not in a candidate view).
  std::optional<KLCandidateLayoutType> candidateType() const { return candidateType_; }
  void setCandidateType(KLCandidateLayoutType type) { candidateType_ = type; }

  /// Where the text and the head image go in `rect` (the label's bounds) when the head
  /// shows; nullopt when it draws as a plain label.
  struct HeadLayout {
    platform::Rect textRect;
    platform::Point imageOrigin;
  };
  std::optional<HeadLayout> headLayout(const platform::Rect& rect) const;

  void draw(platform::Painter& painter) const override;

 private:
  platform::ImagePtr adressHeadImage_;
  bool isHeadShow_ = false;
  KLWordDataType datatype_ = KLWordDataType::kTyped;
  std::optional<KLCandidateLayoutType> candidateType_;
};

/// The attributed text both candidate labels build: `full` containing `fixed` (or `fixed`
/// put in front of it), the first UTF-16 length of `fixed` in `boldFont` and, when given,
/// `boldColor`.
std::optional<platform::AttributedString> candidateBoldText(
    const std::optional<std::string>& fixed, const std::optional<std::string>& full,
    const platform::Font& boldFont, std::optional<platform::Color> boldColor);

}  // namespace pavona
