#pragma once
// The large button at the head of the nine-key panel's candidate bar and of the tablet
// selection strip: the pinyin typed so far (the fixed part bold) above the first
// candidate's hanzi (the chosen part bold). With nothing to show it shows a logo and is
// disabled. The owner adds its own touch-up-inside target. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "keyboard/candidates/KLFirstCandidateState.h"
#include "keyboard/candidates/KLLabel.h"
#include "keyboard/candidates/KLPinyinLabel.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Layer.h"
#include "platform/NotificationCenter.h"

namespace pavona {

class KLFirstCandidateButton : public platform::Button {
 public:
  /// Keeps the frame's origin; the size comes from the size table (first-candidate width
  /// and portrait height). Starts disabled, labels transparent, collapsed on the nine-key panel.
  explicit KLFirstCandidateButton(platform::Rect frame = {});
  static std::shared_ptr<KLFirstCandidateButton> create(platform::Rect frame = {}) {
    return std::make_shared<KLFirstCandidateButton>(frame);
  }
  ~KLFirstCandidateButton() override;

  /// Shows a composition, or the logo when both full strings are empty or absent. A hanzi
  /// without pinyin gets its pinyin from the resource manager, cut to the shortest prefix
  /// with `fullPinyinLength` letters (0 gives "", no such prefix the whole). Returns the
  /// full pinyin shown.
  std::optional<std::string> setFullPinyin(std::optional<std::string> fullPinyin,
                                           const std::optional<std::string>& fullChineseChar,
                                           long fullPinyinLength,
                                           const std::optional<std::string>& fixedPinyin,
                                           const std::optional<std::string>& fixedHanzi);
  /// Switches the look; `width` is used by kNineKeyExpanded only.
  void setState(KLFirstCandidateState state, double width);
  KLFirstCandidateState showingState() const { return showingState_; }

  bool iPadLogo() const { return iPadLogo_; }
  /// Stores the flag and chooses the backgrounds again.
  void setIPadLogo(bool on);
  bool isLandscape() const { return landscape_; }
  /// Stores the flag and chooses the backgrounds.
  void setLandscape(bool landscape);
  void orientationChanged(const platform::Notification& notification);
  /// A turn: the hanzi take the size the screen's new height gives them.
  void traitCollectionDidChange() override;

  /// Refreshes the pinyin line after a content or state change.
  void updatePinyinLabel(const std::optional<std::string>& fixedPinyin);
  /// Only lower-case ASCII letters, or only upper-case ones (the empty text too).
  static bool isPureEnglish(std::string_view text);
  /// The pinyin shown for `derived` with `length` letters: the shortest prefix whose letter
  /// count (apostrophes not counted) equals `length`, else the whole string.
  static std::string pinyinPrefix(const std::string& derived, long length);

  KLPinyinLabel& pinyinLabel() { return *pinyinLabel_; }
  KLLabel& hanziLabel() { return *hanziLabel_; }
  platform::ImageView& logoImageView() { return *logoImageView_; }
  const platform::Layer& logoSeperatorLine() const { return *logoSeperatorLine_; }
  const platform::Layer& topSeparatorLine() const { return *topSeparatorLine_; }
  const platform::Layer& orangeSeparatorLine() const { return *orangeSeparatorLine_; }

  void setFrame(const platform::Rect& frame) override;
  void setHighlighted(bool highlighted) override;

 private:
  platform::Rect shortSeparatorFrame() const;
  void placeSmallLogo();
  void centreLogo();
  /// After a resize from `old` bounds: the logo and the edge line keep their places.
  void keepLogoPlace(const platform::Rect& old);
  void placeLogoForState();
  bool bothLabelsHaveText() const;

  std::shared_ptr<KLPinyinLabel> pinyinLabel_;
  std::shared_ptr<KLLabel> hanziLabel_;
  std::shared_ptr<platform::ImageView> logoImageView_;
  std::shared_ptr<platform::Layer> logoSeperatorLine_;
  std::shared_ptr<platform::Layer> topSeparatorLine_;
  std::shared_ptr<platform::Layer> orangeSeparatorLine_;
  KLFirstCandidateState showingState_ = KLFirstCandidateState::kNineKeyCollapsed;
  bool iPadLogo_ = false;
  bool landscape_ = false;
  platform::ObserverToken orientationObserver_;
};

}  // namespace pavona
