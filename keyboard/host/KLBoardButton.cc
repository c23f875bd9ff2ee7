/*
 * Builds and styles the keys of the nine-key panel by kind. A factory creates a key, clears its
 * landscape flag, applies the kind through setType, and only then sets the title or images and the
 * touch-up action. setType gives kinds 1 to 5 fixed frames and candidate backgrounds. For kinds 6
 * to 11, applyFrame takes a width from KLSizeUtil and a height from one of two tables, chosen by
 * device and orientation, and applyLook sets colours, fonts and backgrounds. When the orientation
 * notification flips the landscape flag, the stored kind is applied again so the frame follows the
 * new flag.
 */
#include "keyboard/host/KLBoardButton.h"

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLNotificationNames.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "platform/Image.h"
#include "platform/Screen.h"

namespace pavona {
namespace {

using platform::Color;
using platform::ControlStateDisabled;
using platform::ControlStateHighlighted;
using platform::ControlStateNormal;
using platform::ControlStateSelected;
using platform::Font;
using platform::Screen;

// Every font this file sets itself is Helvetica Neue Light at the given size.
Font light(double size) { return Font::named("HelveticaNeue-Light", size); }

// Key heights of kinds 6 to 11: iPad mini, 667, 736, portrait (or landscape on a tablet),
// landscape on a phone.
struct Heights {
  // Fields are in the order applyFrame tests the device: iPad mini first, then the 667 and 736
  // screen heights, then portrait or tablet, and phone landscape last.
  double mini, h667, h736, portrait, phoneLandscape;
};
// Example: a kind 8 key on a phone with some other screen height, held in landscape, gets 34.
constexpr Heights kRowKey{47, 45, 47, 41, 34};   // kinds 6, 8, 10, 11
// Example: a kind 7 key on a 667-high phone that is not a phone app on an iPad gets 57.
constexpr Heights kTallKey{60, 57, 58, 51, 36};  // kinds 7, 9

}  // namespace

KLBoardButton::KLBoardButton() : platform::Button(platform::ButtonType::Custom) {
  // The callback captures this. The returned token is kept in orientationObserver_ for the key's
  // lifetime.
  orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kKLNotificationOrientationChanged,
      [this](const platform::Notification& n) { orientationChanged(n); });
  // If the resource manager has no big font, the button's default font stays.
  if (auto font = KLResourceManager::sharedManager()->bigFont()) titleLabel().setFont(*font);
}

std::shared_ptr<KLBoardButton> KLBoardButton::buttunWithCharacter(std::optional<std::string> title,
                                                                  int kind, platform::Owner target,
                                                                  Action action) {
  auto key = std::make_shared<KLBoardButton>();
  // With the flag false, the first frame on a phone of another height uses the portrait height
  // until an orientation notification arrives.
  key->setLandscape(false);
  key->setType(kind);
  // The title comes after setType, so the kind 10 font for "符" is applied only by a later setType,
  // such as setOriginX or an orientation change.
  key->setTitle(std::move(title), ControlStateNormal);
  // An empty action adds no target. The two-argument overload passes a null target and an empty
  // action, so it creates a key with no action.
  if (action) key->addTarget(target, platform::ControlEventTouchUpInside, std::move(action));
  return key;
}

std::shared_ptr<KLBoardButton> KLBoardButton::buttunWithCharacter(std::optional<std::string> title,
                                                                  int kind) {
  return buttunWithCharacter(std::move(title), kind, nullptr, {});
}

std::shared_ptr<KLBoardButton> KLBoardButton::buttunWithImageNamed(
    const std::optional<std::string>& image, const std::optional<std::string>& highlighted,
    int kind, platform::Owner target, Action action) {
  auto key = std::make_shared<KLBoardButton>();
  key->setLandscape(false);
  key->setType(kind);
  // Uses the optional-name overload below: a missing name leaves that state without an image.
  key->setImage(image, highlighted);
  if (action) key->addTarget(target, platform::ControlEventTouchUpInside, std::move(action));
  return key;
}

void KLBoardButton::setType(int kind) {
  type_ = kind;
  // Resets the normal title colour to ink on every application. Kind 11 later overrides it with
  // white through smallFont.
  bigFont();
  // Kinds outside 1 to 11, including the 0 that orientationChanged passes, stop here with the
  // frame, backgrounds and font untouched.
  if (kind < 1 || kind > 11) return;
  auto rm = KLResourceManager::sharedManager();
  if (kind <= 5) {
    applyFrame(kind);
    if (kind == 1) {
      // Only kind 1 gets rounded corners and a light grey shadow colour.
      layer().cornerRadius = 4;
      layer().shadowColor = Color::lightGray();
    }
    // This goes through the two-image overload, so both candidate backgrounds are stretched by the
    // normal image's centre.
    setBackgroundImage(rm->candidateBackImage(), rm->candidateBackImageHighlight());
    return;
  }
  // The send key rounds its corners and the symbol keys take their pressed colour before
  // the frame is set.
  if (kind == 11) layer().cornerRadius = 4;
  if (kind == 10) {
    setTitleColor(KLPalette::kBrand, ControlStateHighlighted);
    setTitleColor(KLPalette::kBrand, ControlStateSelected);
  }
  applyFrame(kind);
  applyLook(kind);
}

void KLBoardButton::applyFrame(int kind) {
  switch (kind) {
    case 1:
      // Kind 1 alone sits at a fixed offset. Kinds 2 to 5 sit at the origin until setOriginX moves
      // them.
      setFrame({3, 5, 112, 85});
      return;
    case 2:
    case 3:
      setFrame({0, 0, 40, 44});
      return;
    case 4:
      setFrame({0, 0, 32, 44});
      return;
    case 5:
      setFrame({0, 0, 40, 35});
      return;
    default:
      break;
  }
  double width = 0;
  switch (kind) {
    case 6:
      // The width scales with the reference width. Example: a reference width of 375 gives 375 ×
      // 66 / 320 = 77.34375.
      width = KLSizeUtil::referenceWidth() * 66 / 320;
      break;
    case 7:
    case 8:
      width = KLSizeUtil::nineKeyWidth();
      break;
    case 9:
    case 11:
      width = KLSizeUtil::nineKeyOptionWidth();
      break;
    // setType calls this only with kinds 6 to 11, so only kind 10 reaches this branch.
    default:  // 10
      width = KLSizeUtil::ninekeyWidthSmall();
      break;
  }
  const Heights& table = (kind == 7 || kind == 9) ? kTallKey : kRowKey;
  double height;
  const bool appOnIpad = KLSizeUtil::isIphoneAppOnIpad();
  // An iPad mini takes the mini height even when running a phone app. A phone app on an iPad skips
  // the 667 and 736 checks and falls to the portrait height.
  if (KLDeviceUtil::isiPadMini()) {
    height = table.mini;
  } else if (!appOnIpad && KLDeviceUtil::screenHeight(667)) {
    height = table.h667;
  } else if (!appOnIpad && KLDeviceUtil::screenHeight(736)) {
    height = table.h736;
  } else if (!landscape_ || KLDeviceUtil::tabletIdiom()) {
    height = table.portrait;
  } else {
    height = table.phoneLandscape;
  }
  // The origin returns to (0, 0) on every application. setOriginX restores the position
  // afterwards.
  setFrame({0, 0, width, height});
}

void KLBoardButton::applyLook(int kind) {
  auto rm = KLResourceManager::sharedManager();
  const bool appOnIpad = KLSizeUtil::isIphoneAppOnIpad();
  switch (kind) {
    case 6:
      setTitleColor(KLPalette::kInk, ControlStateNormal);
      setBackgroundImage(rm->buttonWhiteBackground(), rm->buttonGrayBackground());
      // Kind 6 keeps the constructor's big font except on a 736-high screen.
      if (KLDeviceUtil::screenHeight(736)) titleLabel().setFont(light(19));
      break;
    case 7: {
      setTitleColor(KLPalette::kInk, ControlStateNormal);
      setBackgroundImage(rm->buttonWhiteBackground(), rm->buttonGrayBackground());
      double size = 17;
      // Sizes: 17 by default, 19 on a 667-high screen, 21 on a 736-high screen. A phone app on an
      // iPad stays at 17.
      if (!appOnIpad && KLDeviceUtil::screenHeight(667)) size = 19;
      if (!appOnIpad && KLDeviceUtil::screenHeight(736)) size = 21;
      titleLabel().setFont(light(size));
      break;
    }
    case 8:
      // Kind 8 swaps the backgrounds of kinds 6 and 7: grey at rest, white when pressed. It keeps
      // the constructor's font.
      setBackgroundImage(rm->buttonGrayBackground(), rm->buttonWhiteBackground());
      break;
    case 9: {
      setTitleColor(KLPalette::kBrand, ControlStateHighlighted);
      setTitleColor(KLPalette::kBrand, ControlStateSelected);
      setBackgroundImage(rm->buttonGrayBackground(), rm->buttonWhiteBackground());
      const bool big =
          !appOnIpad && (KLDeviceUtil::screenHeight(667) || KLDeviceUtil::screenHeight(736));
      titleLabel().setFont(light(big ? 19 : 17));
      // A left inset of 2 shifts the title right.
      setTitleEdgeInsets({0, 2, 0, 0});
      break;
    }
    case 10:
      setBackgroundImage(rm->buttonGrayBackground(), rm->buttonWhiteBackground());
      // Reads the title already set: the factories set it after the first application.
      if (title(ControlStateNormal) == std::optional<std::string>("符")) {
        titleLabel().setFont(light(KLDeviceUtil::screenHeight(736) ? 19 : 17));
      }
      break;
    case 11:
      // Sets white as the normal title colour, replacing the ink that bigFont set in setType.
      smallFont();
      setBackgroundImage(rm->sendImageBack(), rm->buttonWhiteBackground());
      if (KLDeviceUtil::screenHeight(736)) titleLabel().setFont(light(19));
      // A top inset of 2 shifts the title down.
      setTitleEdgeInsets({2, 0, 0, 0});
      break;
    default:
      break;
  }
}

void KLBoardButton::setOriginX(double x, double y) {
  // The kind must be re-applied first, because setType resets the origin. The frame is read
  // afterwards so the new size is kept at (x, y).
  setType(type_);
  platform::Rect f = frame();
  setFrame({x, y, f.width(), f.height()});
}

void KLBoardButton::setBackgroundImage(const platform::ImagePtr& normal,
                                       const platform::ImagePtr& highlighted) {
  // Both stretch by the normal image's middle, so the two states keep the same edges.
  platform::ImagePtr n = normal, h = highlighted;
  // Example: a 10 × 20 normal image gets insets of 9 at the top and bottom and 4 at the left and
  // right, leaving a 2 × 2 centre to stretch. With no normal image, both images are set as given.
  if (normal) {
    platform::Size s = normal->size();
    platform::EdgeInsets insets{s.height / 2 - 1, s.width / 2 - 1, s.height / 2 - 1,
                                s.width / 2 - 1};
    n = normal->resizableWithCapInsets(insets);
    // The highlighted image uses the normal image's insets, not insets derived from its own size.
    if (highlighted) h = highlighted->resizableWithCapInsets(insets);
  }
  setBackgroundImage(n, ControlStateNormal);
  // The same highlighted image also serves the selected state, so a selected key looks pressed.
  setBackgroundImage(h, ControlStateHighlighted);
  setBackgroundImage(h, ControlStateSelected);
}

void KLBoardButton::setBackgroundImageNamed(const std::string& normal,
                                            const std::string& highlighted) {
  setBackgroundImage(platform::Image::named(normal), platform::Image::named(highlighted));
}

void KLBoardButton::setImage(const std::optional<std::string>& normal,
                             const std::optional<std::string>& highlighted) {
  auto load = [](const std::optional<std::string>& name) {
    // A missing name gives a null image, which clears that state's image.
    return name ? platform::Image::named(*name) : nullptr;
  };
  setImage(load(normal), ControlStateNormal);
  auto h = load(highlighted);
  setImage(h, ControlStateHighlighted);
  setImage(h, ControlStateSelected);
}

void KLBoardButton::bigFont() { setTitleColor(KLPalette::kInk, ControlStateNormal); }

void KLBoardButton::smallFont() {
  // If the resource manager has no small font, the current font stays; the colours are set
  // regardless.
  if (auto font = KLResourceManager::sharedManager()->smallFont()) titleLabel().setFont(*font);
  setTitleColor(Color::whiteColor(), ControlStateNormal);
  setTitleColor(KLPalette::kKeyFace, ControlStateDisabled);
  setTitleColor(Color::black(), ControlStateHighlighted);
}

void KLBoardButton::orientationChanged(const platform::Notification& notification) {
  const auto carried = landscapeFromNotificationObject(notification.object);
  if (!carried) return;  // not an orientation: nothing to follow
  const bool landscape = *carried;
  // A repeated notification for the current orientation leaves the key as it is.
  if (landscape == landscape_) return;
  landscape_ = landscape;
  const int kind = type_;
  // setType(0) only stores 0 and resets the normal title colour. The second call rebuilds the
  // frame and look using the new flag.
  setType(0);
  setType(kind);
}

}  // namespace pavona
