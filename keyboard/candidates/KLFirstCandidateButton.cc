/*
 * Shows the first candidate as a card made of a pinyin label over a hanzi label, a logo image view
 * and three separator layers: the short right-edge line, a top hairline and a brand-coloured
 * underline. setFullPinyin fills the labels, or falls back to the logo and disables the button.
 * setState applies one entry of a per-state look table to frames, fonts, colours and line
 * visibility, then places the logo and refreshes the pinyin line. setFrame keeps the layout in
 * step with resizes, and setLandscape, also run on each orientation notification, chooses
 * backgrounds from the state, orientation, screen height and the iPadLogo flag.
 */
#include "keyboard/candidates/KLFirstCandidateButton.h"

#include <cmath>
#include <iterator>
#include <optional>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/Separator.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLNotificationNames.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Utf.h"

namespace pavona {

using platform::Color;
using platform::ControlStateDisabled;
using platform::ControlStateHighlighted;
using platform::ControlStateNormal;
using platform::Font;
using platform::Image;
using platform::Rect;
using platform::TextAlignment;

namespace {

Font light(double size) { return Font::named("HelveticaNeue-Light", size); }

// The hanzi's size on the card, by the screen's height as it is now.
double hanziSize() {
  // Checked in order; any height other than 667 or 736 gives 28.
  if (KLDeviceUtil::screenHeight(667)) return 30;
  if (KLDeviceUtil::screenHeight(736)) return 31;
  return 28;
}

double shortSeparatorTop() {
  using namespace KLCandidateMetrics;
  // The tablet idiom is tested first, so a tablet whose height also matches still gets 12.5.
  if (KLDeviceUtil::tabletIdiom()) return 12.5;
  if (isIphoneAppOnIpad()) return 7.5;
  if (KLDeviceUtil::screenHeight(667)) return 10;
  if (KLDeviceUtil::screenHeight(736)) return 11;
  return 7.5;
}

std::string trimmed(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  size_t b = s.find_first_not_of(ws);
  // Empty or all-whitespace input gives the empty string.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  // For "  ni hao ", b = 2 and e = 7, so the 6 characters "ni hao" are kept.
  return s.substr(b, e - b + 1);
}

// What each showing state looks like. Frames are worked out from the button's size (w, h)
// once the state's width is set, and from the row height; absent values leave what is there.
struct FirstCandidateLook {
  // kKeep leaves the width as it is, kSizeTable takes the size table's first-candidate width, and
  // kGiven takes the width passed to setState.
  enum class Width { kKeep, kSizeTable, kGiven };
  Width width;
  // Absent leaves the enabled flag as it is.
  std::optional<bool> enabled;
  // Normal and disabled background, and the highlighted one; the tablet states set them.
  platform::ImagePtr (*background)();
  // setState reads this only when background is set, so both must be set together.
  platform::ImagePtr (*highlightedBackground)();
  // Receives the button's width and height after the state's width change, plus the row height.
  Rect (*pinyinFrame)(double w, double h, double row);
  Font pinyinFont;
  TextAlignment pinyinAlignment;
  Color pinyinColor;
  // Absent keeps the pinyin label's current background colour.
  std::optional<Color> pinyinBackground;
  Rect (*hanziFrame)(double w, double h);  // null: the hanzi line is hidden
  // Absent keeps the hanzi label's current font.
  std::optional<Font> hanziFont;
  bool underlined;     // the brand line under a one-row pinyin line, and a hairline on top
  bool logoSeparator;  // the short line at the right edge
};

KLResourceManager& resources() { return *KLResourceManager::sharedManager(); }

const FirstCandidateLook* lookFor(KLFirstCandidateState state) {
  using Width = FirstCandidateLook::Width;
  // Indexed by the state's integer value, so the entries must stay in the same order as the enum's
  // values.
  static const FirstCandidateLook kLooks[] = {
      // kNineKeyCollapsed: pinyin over hanzi at the size table's width.
      {Width::kSizeTable, std::nullopt, nullptr, nullptr,
       [](double w, double, double) {
         // A card 100 wide gives a pinyin line {10, 11, 80, 18} with the hanzi line starting just
         // below it at y 29.
         return Rect{10, 11, w - 20, 18};
       },
       light(15), TextAlignment::Center, KLPalette::kSecondaryText, Color::clear(),
       [](double w, double) {
         return Rect{10, 29, w - 20, 48};
       },
       std::nullopt, false, true},
      // kNineKeyExpanded: one underlined row of pinyin over the open grid.
      {Width::kGiven, std::nullopt, nullptr, nullptr,
       [](double w, double, double row) {
         // Full width and one row high, at the top.
         return Rect{0, 0, w, row};
       },
       light(20), TextAlignment::Left, KLPalette::kBrand, Color::whiteColor(), nullptr,
       std::nullopt, true, false},
      // kTabletExpanded: one row across the tablet strip, never tappable.
      {Width::kKeep, false, [] { return resources().candidateiPadSelectBackImage(); },
       [] { return resources().candidateiPadSelectBackImage(); },
       [](double w, double h, double) {
         // The pinyin line fills the whole button.
         return Rect{0, 0, w, h};
       },
       Font::systemFont(25), TextAlignment::Left, KLPalette::kBrand, std::nullopt, nullptr,
       std::nullopt, false, true},
      // kTabletCollapsed: the card, large hanzi under the pinyin.
      {Width::kKeep, true, [] { return resources().buttonWhiteBackground(); },
       [] { return resources().verticalCandidateBackImageHighlight(); },
       [](double w, double h, double) {
         // A card 120 high gives pinyin {10, 6, w - 20, 54} and hanzi from y 54 with height 46,
         // which ends 20 above the bottom.
         return Rect{10, 6, w - 20, h / 2 - 6};
       },
       light(25), TextAlignment::Center, KLPalette::kSecondaryText, std::nullopt,
       [](double w, double h) {
         // The lower half above the logo: a third of the card less 12 would cut the tops of
         // the 60-point characters and lay them over the pinyin.
         return Rect{10, h / 2 - 6, w - 20, h / 2 - 14};
       },
       Font::systemFont(60), false, false},
  };
  const auto index = static_cast<size_t>(state);
  // An index outside the table gives null; setState and traitCollectionDidChange both handle that
  // case.
  return index < std::size(kLooks) ? &kLooks[index] : nullptr;
}

}  // namespace

KLFirstCandidateButton::KLFirstCandidateButton(Rect frame)
    : Button(platform::ButtonType::Custom, frame) {
  // These label frames use the passed size only until the setFrame call below replaces them with
  // the collapsed card layout.
  const double w = frame.size.width, h = frame.size.height;
  pinyinLabel_ = std::make_shared<KLPinyinLabel>(Rect{0, h / 8, w, h / 3});
  pinyinLabel_->setBackgroundColor(Color::clear());
  pinyinLabel_->setTextColor(KLPalette::kSecondaryText);
  pinyinLabel_->setTextAlignment(TextAlignment::Center);
  pinyinLabel_->setFont(light(13));
  // Both labels stay invisible until setFullPinyin has content to show.
  pinyinLabel_->setAlpha(0);
  pinyinLabel_->setLineBreakMode(platform::LineBreakMode::TruncateHead);
  pinyinLabel_->setClipsToBounds(false);
  addSubview(pinyinLabel_);

  hanziLabel_ = std::make_shared<KLLabel>(Rect{0, h / 3, w, 2 * h / 3});
  hanziLabel_->setBackgroundColor(Color::clear());
  hanziLabel_->setTextAlignment(TextAlignment::Center);
  hanziLabel_->setFont(light(hanziSize()));
  hanziLabel_->setAdjustsFontSizeToFitWidth(true);
  hanziLabel_->setAlpha(0);
  addSubview(hanziLabel_);
  // Where the two frames overlap, the pinyin is drawn over the hanzi.
  bringSubviewToFront(pinyinLabel_.get());

  // At this point showingState_ is collapsed and logoImageView_ does not exist yet, so setFrame
  // only lays out the two labels.
  setFrame({frame.origin.x, frame.origin.y, KLSizeUtil::firstCandidateWidth(),
            KLSizeUtil::firstCandidateHeight(false)});

  auto& rm = *KLResourceManager::sharedManager();
  setBackgroundImage(rm.firstCandidateBack(), ControlStateNormal);
  setBackgroundImage(rm.firstCandidateBack(), ControlStateDisabled);
  setBackgroundImage(rm.firstCandidateBackHightlight(), ControlStateHighlighted);
  imageView().setContentMode(platform::ContentMode::ScaleToFill);
  // With the title label removed, text is drawn only by the two labels.
  titleLabel().removeFromSuperview();

  const Rect b = bounds();
  // A temporary frame; placeSmallLogo and centreLogo later resize and move it.
  logoImageView_ = std::make_shared<platform::ImageView>(Rect{5, 5, b.width(), b.height()});
  logoImageView_->setContentMode(platform::ContentMode::Center);
  logoImageView_->setAlpha(0);
  addSubview(logoImageView_);

  logoSeperatorLine_ = std::make_shared<platform::Layer>();
  logoSeperatorLine_->backgroundColor = KLPalette::kHairline;
  // Needs the size-table bounds, so it has to come after setFrame.
  logoSeperatorLine_->frame = shortSeparatorFrame();
  layer().addSublayer(logoSeperatorLine_);

  showingState_ = KLFirstCandidateState::kNineKeyCollapsed;

  const double p = KLCandidateMetrics::onePixel();
  orangeSeparatorLine_ = std::make_shared<platform::Layer>();
  orangeSeparatorLine_->backgroundColor = KLPalette::kBrand;
  // The underline covers the pinyin label's bottom pixel row and stays hidden until an underlined
  // state shows it.
  orangeSeparatorLine_->frame = {0, pinyinLabel_->frame().maxY() - p, b.width(), p};
  orangeSeparatorLine_->hidden = true;
  layer().addSublayer(orangeSeparatorLine_);
  topSeparatorLine_ = std::make_shared<platform::Layer>();
  topSeparatorLine_->backgroundColor = KLPalette::kHairline;
  topSeparatorLine_->frame = {0, 0, b.width(), p};
  topSeparatorLine_->hidden = true;
  layer().addSublayer(topSeparatorLine_);

  // Disabled until setFullPinyin receives something to show.
  setEnabled(false);
  // The callback captures this, and the destructor releases the token.
  orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kKLNotificationOrientationChanged,
      [this](const platform::Notification& n) { orientationChanged(n); });
}

// Releases the observer token at the start of destruction, before any member is destroyed.
KLFirstCandidateButton::~KLFirstCandidateButton() { orientationObserver_.reset(); }

Rect KLFirstCandidateButton::shortSeparatorFrame() const {
  const double p = KLCandidateMetrics::onePixel();
  // One pixel wide and 25 high at the right edge, with its top from shortSeparatorTop.
  return {bounds().width() - p, shortSeparatorTop(), p, 25};
}

void KLFirstCandidateButton::placeSmallLogo() {
  auto image = Image::named("Candidate_logo");
  logoImageView_->setImage(image);
  // A missing image gives a zero size, which leaves an empty view at the corner.
  const platform::Size size = image ? image->size() : platform::Size{};
  // Placed 5 in from the lower right corner: bounds 100×80 and an image 20×10 give {75, 65, 20,
  // 10}.
  logoImageView_->setFrame({bounds().width() - 5 - size.width, bounds().height() - 5 - size.height,
                            size.width, size.height});
}

void KLFirstCandidateButton::centreLogo() { logoImageView_->setCenter(bounds().center()); }

void KLFirstCandidateButton::keepLogoPlace(const Rect& old) {
  // A turn resizes the card: the logo stays centred or in the lower right corner, and the
  // line at the right edge stays at the edge.
  const Rect logo = logoImageView_->frame();
  const Rect b = bounds();
  // A logo centre within half a point of the old centre counts as centred.
  if (std::abs(logo.center().x - old.center().x) < 0.5 &&
      std::abs(logo.center().y - old.center().y) < 0.5) {
    centreLogo();
  } else if (std::abs(logo.maxX() - (old.width() - 5)) < 0.5 &&
             std::abs(logo.maxY() - (old.height() - 5)) < 0.5) {
    logoImageView_->setFrame({b.width() - 5 - logo.width(), b.height() - 5 - logo.height(),
                              logo.width(), logo.height()});
  }
  // The right-edge line follows the new width in either case.
  if (logoSeperatorLine_)
    logoSeperatorLine_->frame.origin.x = b.width() - KLCandidateMetrics::onePixel();
}

bool KLFirstCandidateButton::bothLabelsHaveText() const {
  // placeLogoForState uses this to choose between the small and the big logo.
  return !pinyinLabel_->text().empty() && !hanziLabel_->text().empty();
}

std::string KLFirstCandidateButton::pinyinPrefix(const std::string& derived, long length) {
  // Character by character from the empty prefix up; the first whose letters (apostrophes
  // not counted) number exactly `length` is shown.
  size_t end = 0;
  // Prefixes grow from empty; length 0 returns "" at once, and "nihao" with length 3 tries "",
  // "n", "ni", then returns "nih".
  while (true) {
    const std::string prefix = derived.substr(0, end);
    if (static_cast<long>(Separator::lengthWithOutComma(prefix)) == length) return prefix;
    // The loop ends only after the whole string has been tested, so a negative or too-large length
    // returns derived unchanged.
    if (end >= derived.size()) break;
    // Steps end forward by one whole UTF-8 character, so no prefix ever splits a multibyte
    // sequence.
    platform::Utf::next(derived, end);
  }
  return derived;
}

std::optional<std::string> KLFirstCandidateButton::setFullPinyin(
    std::optional<std::string> fullPinyin, const std::optional<std::string>& fullChineseChar,
    long fullPinyinLength, const std::optional<std::string>& fixedPinyin,
    const std::optional<std::string>& fixedHanzi) {
  // Absent and empty strings count alike here.
  const bool hasPinyin = fullPinyin && !fullPinyin->empty();
  const bool hasHanzi = fullChineseChar && !fullChineseChar->empty();
  if (hasPinyin || hasHanzi) {
    setEnabled(true);
    // Runs only when fullPinyin is absent; an empty pinyin that was passed in is kept as it is.
    if (hasHanzi && !fullPinyin) {
      std::string derived = KLResourceManager::sharedManager()->pinyinOfHanzi(*fullChineseChar);
      // A trailing apostrophe is dropped unless it is the only character: "ni'hao'" becomes
      // "ni'hao".
      if (derived.size() >= 2 && derived.back() == '\'') derived.pop_back();
      fullPinyin = pinyinPrefix(derived, fullPinyinLength);
    }
    // Both labels style their fixed parts by showingState_, so when the state and the content
    // change together, setState should run first.
    pinyinLabel_->setAttributedText(
        pinyinLabel_->setfixedPinyinString(fixedPinyin, fullPinyin, showingState_));
    hanziLabel_->setAttributedText(
        hanziLabel_->setfixedHanzi(fixedHanzi, fullChineseChar, showingState_));
    updatePinyinLabel(fixedPinyin);
    placeSmallLogo();
    const double p = KLCandidateMetrics::onePixel();
    // With content, the right-edge line runs a full row from the top instead of the short line
    // used in the logo case.
    logoSeperatorLine_->frame = {bounds().width() - p, 0, p, KLCandidateMetrics::rowHeight()};
    pinyinLabel_->setAlpha(1);
    hanziLabel_->setAlpha(1);
    // The tablet expanded strip stays untappable even when it has content.
    if (showingState_ == KLFirstCandidateState::kTabletExpanded) setEnabled(false);
    logoSeperatorLine_->hidden = showingState_ == KLFirstCandidateState::kTabletCollapsed;
    return fullPinyin;
  }
  // Nothing to show: clear both labels and fall back to the logo.
  pinyinLabel_->setAttributedText(std::nullopt);
  hanziLabel_->setAttributedText(std::nullopt);
  // kTabletExpanded keeps its current logo image and place.
  if (showingState_ == KLFirstCandidateState::kTabletCollapsed) {
    logoImageView_->setImage(Image::named("ipad_firstcandidate_logo"));
    centreLogo();
  } else if (showingState_ == KLFirstCandidateState::kNineKeyCollapsed ||
             showingState_ == KLFirstCandidateState::kNineKeyExpanded) {
    logoImageView_->setImage(Image::named("big_logo"));
    centreLogo();
  }
  // Back to the short right-edge line.
  logoSeperatorLine_->frame = shortSeparatorFrame();
  pinyinLabel_->setAlpha(0);
  hanziLabel_->setAlpha(0);
  logoImageView_->setAlpha(1);
  setEnabled(false);
  logoSeperatorLine_->hidden = showingState_ == KLFirstCandidateState::kTabletCollapsed;
  return fullPinyin;
}

void KLFirstCandidateButton::setState(KLFirstCandidateState state, double width) {
  // Stored first, so the setFrame below already lays out for the new state.
  showingState_ = state;
  const FirstCandidateLook* look = lookFor(state);
  // A state with no look entry only refreshes the pinyin line.
  if (look == nullptr) {
    updatePinyinLabel(std::nullopt);
    return;
  }
  if (look->width != FirstCandidateLook::Width::kKeep) {
    Rect f = frame();
    f.size.width = look->width == FirstCandidateLook::Width::kSizeTable
                       ? KLSizeUtil::firstCandidateWidth()
                       : width;
    // For kNineKeyExpanded, this call already lays out the one-row pinyin line and both lines; the
    // look's frames below then set them again.
    setFrame(f);
  }
  if (look->enabled) setEnabled(*look->enabled);
  // Only the tablet states carry backgrounds; the nine-key states keep whatever setLandscape
  // chose.
  if (look->background) {
    setBackgroundImage(look->background(), ControlStateNormal);
    setBackgroundImage(look->highlightedBackground(), ControlStateHighlighted);
    setBackgroundImage(look->background(), ControlStateDisabled);
    setBackgroundColor(Color::clear());
  }

  // Read after the width change, so the look's frame functions see the new size.
  const double w = bounds().width(), h = bounds().height();
  const double p = KLCandidateMetrics::onePixel();
  pinyinLabel_->setFrame(look->pinyinFrame(w, h, KLCandidateMetrics::rowHeight()));
  pinyinLabel_->setFont(look->pinyinFont);
  pinyinLabel_->setTextAlignment(look->pinyinAlignment);
  pinyinLabel_->setTextColor(look->pinyinColor);
  if (look->pinyinBackground) pinyinLabel_->setBackgroundColor(*look->pinyinBackground);
  hanziLabel_->setHidden(look->hanziFrame == nullptr);
  if (look->hanziFrame) hanziLabel_->setFrame(look->hanziFrame(w, h));
  if (look->hanziFont) hanziLabel_->setFont(*look->hanziFont);
  if (look->underlined) {
    // Keeps the underline's current thickness, which the constructor set to one pixel.
    const double lineHeight = orangeSeparatorLine_->frame.height();
    orangeSeparatorLine_->frame = {0, pinyinLabel_->frame().maxY() - lineHeight, w, lineHeight};
    topSeparatorLine_->frame = {0, 0, w, p};
  }
  orangeSeparatorLine_->hidden = !look->underlined;
  topSeparatorLine_->hidden = !look->underlined;
  logoSeperatorLine_->hidden = !look->logoSeparator;
  // The logo and the pinyin line are handled last, once the state's frames and fonts are in place.
  placeLogoForState();
  updatePinyinLabel(std::nullopt);
}

void KLFirstCandidateButton::placeLogoForState() {
  // The logo depends on what is shown as well as on the state.
  switch (showingState_) {
    case KLFirstCandidateState::kNineKeyCollapsed:
      logoImageView_->setHidden(false);
      // The small logo when both labels have text, the big one when either is empty.
      logoImageView_->setImage(Image::named(bothLabelsHaveText() ? "Candidate_logo" : "big_logo"));
      break;
    case KLFirstCandidateState::kNineKeyExpanded:
      logoImageView_->setHidden(true);
      break;
    case KLFirstCandidateState::kTabletExpanded:
      logoImageView_->setHidden(false);
      // With content the small logo moves to the lower right corner; otherwise the logo keeps its
      // image and frame.
      if (bothLabelsHaveText()) placeSmallLogo();
      break;
    case KLFirstCandidateState::kTabletCollapsed:
      // With content only the image changes, and the logo's frame stays where it is.
      if (bothLabelsHaveText()) {
        logoImageView_->setImage(Image::named("Candidate_logo"));
      } else {
        centreLogo();
        logoImageView_->setImage(Image::named("ipad_firstcandidate_logo"));
        logoImageView_->setAlpha(1);
      }
      break;
  }
}

void KLFirstCandidateButton::setIPadLogo(bool on) {
  iPadLogo_ = on;
  // Runs the background choice again with the stored orientation.
  setLandscape(landscape_);
}

void KLFirstCandidateButton::setLandscape(bool landscape) {
  landscape_ = landscape;
  auto& rm = *KLResourceManager::sharedManager();
  const bool appOnIpad = KLCandidateMetrics::isIphoneAppOnIpad();
  auto normalAndDisabled = [this](platform::ImagePtr image) {
    setBackgroundImage(image, ControlStateNormal);
    setBackgroundImage(image, ControlStateDisabled);
  };
  // Checked in order: the tablet states first, then landscape, then screen height (skipped when
  // isIphoneAppOnIpad holds), then the iPadLogo flag.
  if (showingState_ == KLFirstCandidateState::kTabletExpanded) {
    // The expanded tablet strip shows no normal or highlighted background; its disabled image is
    // left as it is.
    setBackgroundImage(nullptr, ControlStateNormal);
    setBackgroundImage(nullptr, ControlStateHighlighted);
  } else if (showingState_ == KLFirstCandidateState::kTabletCollapsed) {
    normalAndDisabled(rm.buttonWhiteBackground());
    setBackgroundImage(rm.verticalCandidateBackImageHighlight(), ControlStateHighlighted);
  } else if (landscape) {
    normalAndDisabled(rm.firstLandCandidateBack());
  } else if (KLDeviceUtil::screenHeight(667) && !appOnIpad) {
    normalAndDisabled(rm.firstSixCandidateBack());
  } else if (KLDeviceUtil::screenHeight(736) && !appOnIpad) {
    normalAndDisabled(rm.firstSixPlusCandidateBack());
  } else if (iPadLogo_) {
    normalAndDisabled(rm.iPadLogoCandidateBack());
    setBackgroundImage(rm.iPadLogoCandidateBackHighlighted(), ControlStateHighlighted);
  } else {
    normalAndDisabled(rm.firstCandidateBack());
  }
}

void KLFirstCandidateButton::orientationChanged(const platform::Notification& notification) {
  // An object that landscapeFromNotificationObject can't read counts as portrait.
  setLandscape(landscapeFromNotificationObject(notification.object).value_or(false));
}

void KLFirstCandidateButton::traitCollectionDidChange() {
  const FirstCandidateLook* look = lookFor(showingState_);
  // A state whose look sets a hanzi font, which only the tablet collapsed card does, keeps that
  // font; every other state takes the size that matches the screen height.
  hanziLabel_->setFont(look != nullptr && look->hanziFont ? *look->hanziFont : light(hanziSize()));
}

bool KLFirstCandidateButton::isPureEnglish(std::string_view text) {
  bool allLower = true, allUpper = true;
  // Each flag turns false at the first byte outside its range: "Ab" gives false, a non-ASCII byte
  // gives false, and empty text gives true.
  for (char c : text) {
    allLower = allLower && c >= 'a' && c <= 'z';
    allUpper = allUpper && c >= 'A' && c <= 'Z';
  }
  return allLower || allUpper;
}

void KLFirstCandidateButton::updatePinyinLabel(const std::optional<std::string>& fixedPinyin) {
  // Computed before any change, so it reflects what the label held on entry.
  const bool hasString =
      pinyinLabel_->attributedText().has_value() || !pinyinLabel_->text().empty();
  const std::string plain = trimmed(pinyinLabel_->text());
  // Centred looks style the trimmed text again with the fixed part; left-aligned looks get plain
  // text indented by two spaces.
  if (pinyinLabel_->textAlignment() != TextAlignment::Left) {
    pinyinLabel_->setAttributedText(pinyinLabel_->setfixedPinyinString(
        fixedPinyin, hasString ? std::optional<std::string>(plain) : std::nullopt, showingState_));
  } else if (!pinyinLabel_->text().empty()) {
    // The text is trimmed first, so repeated calls keep exactly two leading spaces.
    pinyinLabel_->setText("  " + plain);
  } else if (isPureEnglish(hanziLabel_->text())) {
    pinyinLabel_->setText("  " + hanziLabel_->text());
  }
}

void KLFirstCandidateButton::setFrame(const Rect& frame) {
  // The old bounds are taken before the base call so that keepLogoPlace can compare them with the
  // new ones.
  const Rect old = bounds();
  Button::setFrame(frame);
  // A call made before the labels exist stops here, after the base resize.
  if (!pinyinLabel_ || !hanziLabel_) return;
  const double w = bounds().width();
  if (logoImageView_ && (old.width() != w || old.height() != bounds().height())) keepLogoPlace(old);
  // Only the nine-key expanded layout follows the width; every other state gets the fixed
  // collapsed card frames, whatever frames setState gave it.
  if (showingState_ == KLFirstCandidateState::kNineKeyExpanded) {
    pinyinLabel_->setFrame({0, 0, w, KLCandidateMetrics::rowHeight()});
    if (orangeSeparatorLine_) {
      const double lineHeight = orangeSeparatorLine_->frame.height();
      orangeSeparatorLine_->frame = {0, pinyinLabel_->frame().maxY() - lineHeight, w, lineHeight};
    }
    if (topSeparatorLine_) topSeparatorLine_->frame = {0, 0, w, KLCandidateMetrics::onePixel()};
  } else {
    pinyinLabel_->setFrame({10, 11, w - 20, 18});
    hanziLabel_->setFrame({10, 29, w - 20, 48});
  }
}

void KLFirstCandidateButton::setHighlighted(bool highlighted) {
  Button::setHighlighted(highlighted);
  // The hanzi turn white while pressed and black otherwise; the guard covers calls made before the
  // label exists.
  if (hanziLabel_) hanziLabel_->setTextColor(highlighted ? Color::whiteColor() : Color::black());
}

}  // namespace pavona
