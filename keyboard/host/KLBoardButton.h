#pragma once

#include <memory>
#include <optional>
#include <string>

#include "keyboard/ui/KLNotificationNames.h"
#include "platform/Button.h"
#include "platform/NotificationCenter.h"

namespace pavona {

/// A key of the nine-key panel. Its kind (1 to 11), chosen at creation, decides its size,
/// backgrounds, title colours and font; the size follows the device, the screen height and
/// the key's own orientation flag, which the orientation notification keeps current. Kinds
/// 6 to 11 are the nine-key keys (6 space, 7 letters, 8 Chinese/English, 9 the option column,
/// 10 the symbol and globe keys, 11 send); kinds 1 to 5 are candidate-style looks. Any other
/// kind leaves the key unstyled. Main thread only.
class KLBoardButton : public platform::Button {
 public:
  using Action = platform::Control::Action;

  /// Registers for the orientation notification and takes the big key font. Use the
  /// factories: they apply the kind.
  KLBoardButton();

  /// A key of `kind` titled `title`, sending `action` on touch-up inside (owned by `target`).
  static std::shared_ptr<KLBoardButton> buttunWithCharacter(std::optional<std::string> title,
                                                            int kind, platform::Owner target,
                                                            Action action);
  static std::shared_ptr<KLBoardButton> buttunWithCharacter(std::optional<std::string> title,
                                                            int kind);
  /// A key showing the named images (normal; highlighted and selected) instead of a title.
  static std::shared_ptr<KLBoardButton> buttunWithImageNamed(
      const std::optional<std::string>& image, const std::optional<std::string>& highlighted,
      int kind, platform::Owner target, Action action);

  using platform::Button::setBackgroundImage;
  using platform::Button::setImage;

  int type() const { return type_; }
  /// Stores the kind and applies its size and look; re-applying the current kind recomputes
  /// them for the current device and orientation.
  void setType(int kind);
  bool isLandscape() const { return landscape_; }
  void setLandscape(bool landscape) { landscape_ = landscape; }

  /// Re-applies the kind, then moves the key to (x, y) with the size just computed.
  void setOriginX(double x, double y);

  /// Both made resizable with the normal image's centre-stretch insets; the second shows
  /// while highlighted or selected.
  void setBackgroundImage(const platform::ImagePtr& normal, const platform::ImagePtr& highlighted);
  void setBackgroundImageNamed(const std::string& normal, const std::string& highlighted);
  /// Named images for the normal state and for highlighted and selected (nil: no image).
  void setImage(const std::optional<std::string>& normal,
                const std::optional<std::string>& highlighted);

  /// Normal title colour dark grey (the font is left alone).
  void bigFont();
  /// The small key font, with white, light grey (disabled) and black (highlighted) titles.
  void smallFont();

  /// The orientation notification: re-applies the kind only when the flag changes.
  void orientationChanged(const platform::Notification& notification);

 private:
  void applyFrame(int kind);
  void applyLook(int kind);

  int type_ = 0;
  bool landscape_ = false;
  platform::ObserverToken orientationObserver_;
};

}  // namespace pavona
