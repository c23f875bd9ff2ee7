#include "keyboard/candidates/KLFirstCandidateButton.h"

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/Separator.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLNotificationNames.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSizeUtil.h"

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

double shortSeparatorTop() {
  using namespace KLCandidateMetrics;
  if (KLDeviceUtil::tabletIdiom()) return 12.5;
  if (isIphoneAppOnIpad()) return 7.5;
  if (KLDeviceUtil::screenHeight(667)) return 10;
  if (KLDeviceUtil::screenHeight(736)) return 11;
  return 7.5;
}

std::string trimmed(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

}  // namespace

KLFirstCandidateButton::KLFirstCandidateButton(Rect frame)
    : Button(platform::ButtonType::Custom, frame) {
  const double w = frame.size.width, h = frame.size.height;
  pinyinLabel_ = std::make_shared<KLPinyinLabel>(Rect{0, h / 8, w, h / 3});
  pinyinLabel_->setBackgroundColor(Color::clear());
  pinyinLabel_->setTextColor(KLPalette::kSecondaryText);
  pinyinLabel_->setTextAlignment(TextAlignment::Center);
  pinyinLabel_->setFont(light(13));
  pinyinLabel_->setAlpha(0);
  pinyinLabel_->setLineBreakMode(platform::LineBreakMode::TruncateHead);
  pinyinLabel_->setClipsToBounds(false);
  addSubview(pinyinLabel_);

  hanziLabel_ = std::make_shared<KLLabel>(Rect{0, h / 3, w, 2 * h / 3});
  hanziLabel_->setBackgroundColor(Color::clear());
  hanziLabel_->setTextAlignment(TextAlignment::Center);
  double hanziSize = 28;
  if (KLDeviceUtil::screenHeight(667)) hanziSize = 30;
  if (KLDeviceUtil::screenHeight(736)) hanziSize = 31;
  hanziLabel_->setFont(light(hanziSize));
  hanziLabel_->setAdjustsFontSizeToFitWidth(true);
  hanziLabel_->setAlpha(0);
  addSubview(hanziLabel_);
  bringSubviewToFront(pinyinLabel_.get());

  setFrame({frame.origin.x, frame.origin.y, KLSizeUtil::firstCandidateWidth(),
            KLSizeUtil::firstCandidateHeight(false)});

  auto& rm = *KLResourceManager::sharedManager();
  setBackgroundImage(rm.firstCandidateBack(), ControlStateNormal);
  setBackgroundImage(rm.firstCandidateBack(), ControlStateDisabled);
  setBackgroundImage(rm.firstCandidateBackHightlight(), ControlStateHighlighted);
  imageView().setContentMode(platform::ContentMode::ScaleToFill);
  titleLabel().removeFromSuperview();

  const Rect b = bounds();
  logoImageView_ = std::make_shared<platform::ImageView>(Rect{5, 5, b.width(), b.height()});
  logoImageView_->setContentMode(platform::ContentMode::Center);
  logoImageView_->setAlpha(0);
  addSubview(logoImageView_);

  logoSeperatorLine_ = std::make_shared<platform::Layer>();
  logoSeperatorLine_->backgroundColor = KLPalette::kHairline;
  logoSeperatorLine_->frame = shortSeparatorFrame();
  layer().addSublayer(logoSeperatorLine_);

  showingState_ = KLFirstCandidateState::kNineKeyCollapsed;

  const double p = KLCandidateMetrics::onePixel();
  orangeSeparatorLine_ = std::make_shared<platform::Layer>();
  orangeSeparatorLine_->backgroundColor = KLPalette::kBrand;
  orangeSeparatorLine_->frame = {0, pinyinLabel_->frame().maxY() - p, b.width(), p};
  orangeSeparatorLine_->hidden = true;
  layer().addSublayer(orangeSeparatorLine_);
  topSeparatorLine_ = std::make_shared<platform::Layer>();
  topSeparatorLine_->backgroundColor = KLPalette::kHairline;
  topSeparatorLine_->frame = {0, 0, b.width(), p};
  topSeparatorLine_->hidden = true;
  layer().addSublayer(topSeparatorLine_);

  setEnabled(false);
  orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kKLNotificationOrientationChanged,
      [this](const platform::Notification& n) { orientationChanged(n); });
}

KLFirstCandidateButton::~KLFirstCandidateButton() { orientationObserver_.reset(); }

Rect KLFirstCandidateButton::shortSeparatorFrame() const {
  const double p = KLCandidateMetrics::onePixel();
  return {bounds().width() - p, shortSeparatorTop(), p, 25};
}

void KLFirstCandidateButton::placeSmallLogo() {
  auto image = Image::named("Candidate_logo");
  logoImageView_->setImage(image);
  const platform::Size size = image ? image->size() : platform::Size{};
  logoImageView_->setFrame({bounds().width() - 5 - size.width, bounds().height() - 5 - size.height,
                            size.width, size.height});
}

void KLFirstCandidateButton::centreLogo() { logoImageView_->setCenter(bounds().center()); }

bool KLFirstCandidateButton::bothLabelsHaveText() const {
  return !pinyinLabel_->text().empty() && !hanziLabel_->text().empty();
}

std::string KLFirstCandidateButton::pinyinPrefix(const std::string& derived, long length) {
  // Character by character from the empty prefix up; the first whose letters (apostrophes
  // not counted) number exactly `length` is shown.
  size_t end = 0;
  while (true) {
    const std::string prefix = derived.substr(0, end);
    if (static_cast<long>(Separator::lengthWithOutComma(prefix)) == length) return prefix;
    if (end >= derived.size()) break;
    ++end;
    while (end < derived.size() && (static_cast<unsigned char>(derived[end]) & 0xC0) == 0x80) ++end;
  }
  return derived;
}

std::optional<std::string> KLFirstCandidateButton::setFullPinyin(
    std::optional<std::string> fullPinyin, const std::optional<std::string>& fullChineseChar,
    long fullPinyinLength, const std::optional<std::string>& fixedPinyin,
    const std::optional<std::string>& fixedHanzi) {
  const bool hasPinyin = fullPinyin && !fullPinyin->empty();
  const bool hasHanzi = fullChineseChar && !fullChineseChar->empty();
  if (hasPinyin || hasHanzi) {
    setEnabled(true);
    if (hasHanzi && !fullPinyin) {
      std::string derived = KLResourceManager::sharedManager()->pinyinOfHanzi(*fullChineseChar);
      if (derived.size() >= 2 && derived.back() == '\'') derived.pop_back();
      fullPinyin = pinyinPrefix(derived, fullPinyinLength);
    }
    pinyinLabel_->setAttributedText(
        pinyinLabel_->setfixedPinyinString(fixedPinyin, fullPinyin, showingState_));
    hanziLabel_->setAttributedText(
        hanziLabel_->setfixedHanzi(fixedHanzi, fullChineseChar, showingState_));
    updatePinyinLabel(fixedPinyin);
    placeSmallLogo();
    const double p = KLCandidateMetrics::onePixel();
    logoSeperatorLine_->frame = {bounds().width() - p, 0, p, KLCandidateMetrics::rowHeight()};
    pinyinLabel_->setAlpha(1);
    hanziLabel_->setAlpha(1);
    if (showingState_ == KLFirstCandidateState::kTabletExpanded) setEnabled(false);
    logoSeperatorLine_->hidden = showingState_ == KLFirstCandidateState::kTabletCollapsed;
    return fullPinyin;
  }
  pinyinLabel_->setAttributedText(std::nullopt);
  hanziLabel_->setAttributedText(std::nullopt);
  if (showingState_ == KLFirstCandidateState::kTabletCollapsed) {
    logoImageView_->setImage(Image::named("ipad_firstcandidate_logo"));
    centreLogo();
  } else if (showingState_ == KLFirstCandidateState::kNineKeyCollapsed ||
             showingState_ == KLFirstCandidateState::kNineKeyExpanded) {
    logoImageView_->setImage(Image::named("big_logo"));
    centreLogo();
  }
  logoSeperatorLine_->frame = shortSeparatorFrame();
  pinyinLabel_->setAlpha(0);
  hanziLabel_->setAlpha(0);
  logoImageView_->setAlpha(1);
  setEnabled(false);
  logoSeperatorLine_->hidden = showingState_ == KLFirstCandidateState::kTabletCollapsed;
  return fullPinyin;
}

void KLFirstCandidateButton::setState(int state, double width) {
  showingState_ = state;
  auto& rm = *KLResourceManager::sharedManager();
  const double p = KLCandidateMetrics::onePixel();
  const double row = KLCandidateMetrics::rowHeight();
  switch (state) {
    case KLFirstCandidateState::kNineKeyCollapsed: {
      Rect f = frame();
      f.size.width = KLSizeUtil::firstCandidateWidth();
      setFrame(f);
      const double w = bounds().width();
      pinyinLabel_->setFrame({10, 11, w - 20, 18});
      pinyinLabel_->setFont(light(15));
      pinyinLabel_->setTextAlignment(TextAlignment::Center);
      pinyinLabel_->setTextColor(KLPalette::kSecondaryText);
      pinyinLabel_->setBackgroundColor(Color::clear());
      hanziLabel_->setHidden(false);
      hanziLabel_->setFrame({10, 29, w - 20, 48});
      orangeSeparatorLine_->hidden = true;
      topSeparatorLine_->hidden = true;
      logoSeperatorLine_->hidden = false;
      logoImageView_->setHidden(false);
      logoImageView_->setImage(Image::named(bothLabelsHaveText() ? "Candidate_logo" : "big_logo"));
      break;
    }
    case KLFirstCandidateState::kNineKeyExpanded: {
      Rect f = frame();
      f.size.width = width;
      setFrame(f);
      const double w = bounds().width();
      pinyinLabel_->setFrame({0, 0, w, row});
      pinyinLabel_->setFont(light(20));
      pinyinLabel_->setTextAlignment(TextAlignment::Left);
      pinyinLabel_->setTextColor(KLPalette::kBrand);
      pinyinLabel_->setBackgroundColor(Color::whiteColor());
      hanziLabel_->setHidden(true);
      const double lineHeight = orangeSeparatorLine_->frame.height();
      orangeSeparatorLine_->frame = {0, pinyinLabel_->frame().maxY() - lineHeight, w, lineHeight};
      orangeSeparatorLine_->hidden = false;
      topSeparatorLine_->frame = {0, 0, w, p};
      topSeparatorLine_->hidden = false;
      logoSeperatorLine_->hidden = true;
      logoImageView_->setHidden(true);
      break;
    }
    case KLFirstCandidateState::kTabletExpanded: {
      setEnabled(false);
      for (unsigned s : {ControlStateNormal, ControlStateHighlighted, ControlStateDisabled})
        setBackgroundImage(rm.candidateiPadSelectBackImage(), s);
      setBackgroundColor(Color::clear());
      const Rect b = bounds();
      pinyinLabel_->setFrame({0, 0, b.width(), b.height()});
      pinyinLabel_->setFont(Font::systemFont(25));
      pinyinLabel_->setTextAlignment(TextAlignment::Left);
      pinyinLabel_->setTextColor(KLPalette::kBrand);
      hanziLabel_->setHidden(true);
      orangeSeparatorLine_->hidden = true;
      topSeparatorLine_->hidden = true;
      logoSeperatorLine_->hidden = false;
      logoImageView_->setHidden(false);
      if (bothLabelsHaveText()) placeSmallLogo();
      break;
    }
    case KLFirstCandidateState::kTabletCollapsed: {
      setEnabled(true);
      setBackgroundImage(rm.buttonWhiteBackground(), ControlStateNormal);
      setBackgroundImage(rm.buttonWhiteBackground(), ControlStateDisabled);
      setBackgroundImage(rm.verticalCandidateBackImageHighlight(), ControlStateHighlighted);
      setBackgroundColor(Color::clear());
      const Rect b = bounds();
      const double w = b.width(), h = b.height();
      pinyinLabel_->setFrame({10, 6, w - 20, h / 2 - 6});
      pinyinLabel_->setFont(light(25));
      pinyinLabel_->setTextAlignment(TextAlignment::Center);
      pinyinLabel_->setTextColor(KLPalette::kSecondaryText);
      hanziLabel_->setHidden(false);
      hanziLabel_->setFrame({10, h / 2 - 20, w - 20, h / 3 - 12});
      hanziLabel_->setFont(Font::systemFont(60));
      orangeSeparatorLine_->hidden = true;
      topSeparatorLine_->hidden = true;
      logoSeperatorLine_->hidden = true;
      if (bothLabelsHaveText()) {
        logoImageView_->setImage(Image::named("Candidate_logo"));
      } else {
        centreLogo();
        logoImageView_->setImage(Image::named("ipad_firstcandidate_logo"));
        logoImageView_->setAlpha(1);
      }
      break;
    }
    default:
      break;
  }
  updatePinyinLabel(std::nullopt);
}

void KLFirstCandidateButton::setIPadLogo(bool on) {
  iPadLogo_ = on;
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
  if (showingState_ == KLFirstCandidateState::kTabletExpanded) {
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
  setLandscape(landscapeFromNotificationObject(notification.object).value_or(false));
}

bool KLFirstCandidateButton::isPureEnglish(std::string_view text) {
  bool allLower = true, allUpper = true;
  for (char c : text) {
    allLower = allLower && c >= 'a' && c <= 'z';
    allUpper = allUpper && c >= 'A' && c <= 'Z';
  }
  return allLower || allUpper;
}

void KLFirstCandidateButton::updatePinyinLabel(const std::optional<std::string>& fixedPinyin) {
  const bool hasString =
      pinyinLabel_->attributedText().has_value() || !pinyinLabel_->text().empty();
  const std::string plain = trimmed(pinyinLabel_->text());
  if (pinyinLabel_->textAlignment() != TextAlignment::Left) {
    pinyinLabel_->setAttributedText(pinyinLabel_->setfixedPinyinString(
        fixedPinyin, hasString ? std::optional<std::string>(plain) : std::nullopt, showingState_));
  } else if (!pinyinLabel_->text().empty()) {
    pinyinLabel_->setText("  " + plain);
  } else if (isPureEnglish(hanziLabel_->text())) {
    pinyinLabel_->setText("  " + hanziLabel_->text());
  }
}

void KLFirstCandidateButton::setFrame(const Rect& frame) {
  Button::setFrame(frame);
  if (!pinyinLabel_ || !hanziLabel_) return;
  const double w = bounds().width();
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
  if (hanziLabel_) hanziLabel_->setTextColor(highlighted ? Color::whiteColor() : Color::black());
}

}  // namespace pavona
