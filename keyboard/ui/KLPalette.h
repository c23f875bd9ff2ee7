#pragma once
// The keyboard's and the app's colours, named by what they paint. Every view takes its
// colours from here so that a change of looks is one edit.

#include "platform/Color.h"

namespace pavona::KLPalette {

namespace detail {
constexpr platform::Color rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }
}  // namespace detail

/// The product's colour: highlighted titles, the chosen word, the red line, selected cards.
/// Its salmon hue deepened until text in it reads at 4.5 : 1 on white and on the app's bars,
/// and white text on it the same.
inline constexpr platform::Color kBrand = detail::rgb(182, 83, 76);

/// Key titles and body text.
inline constexpr platform::Color kInk = detail::rgb(51, 51, 51);
/// Secondary text: hints, back titles at rest, the first candidate's spelling.
inline constexpr platform::Color kSecondaryText = detail::rgb(102, 102, 102);
/// Captions and the pinyin under a composition: the lightest grey that reads at 4.5 : 1 on
/// white.
inline constexpr platform::Color kCaption = detail::rgb(118, 118, 118);
/// The "more" title on the quick settings panel (4.5 : 1 on the panel).
inline constexpr platform::Color kMutedTitle = detail::rgb(109, 112, 121);

/// Behind the key panels, the tablet strip and the loading cover; also the candidate borders.
inline constexpr platform::Color kPanelBackground = detail::rgb(227, 229, 232);
/// A key at rest where keys are drawn flat.
inline constexpr platform::Color kKeyFace = detail::rgb(231, 232, 234);
/// Hairlines between candidates and keys.
inline constexpr platform::Color kHairline = detail::rgb(183, 189, 191);
/// The line under the first candidate's row.
inline constexpr platform::Color kSeparator = detail::rgb(183, 183, 183);
/// Rules between quick settings cards.
inline constexpr platform::Color kRule = detail::rgb(207, 209, 212);
/// The border of an in-keyboard page's title bar.
inline constexpr platform::Color kTitleBarBorder = detail::rgb(215, 215, 215);

/// The quick settings panel.
inline constexpr platform::Color kSettingsBackground = detail::rgb(244, 245, 246);
/// The cover behind a pop-up of options.
inline constexpr platform::Color kPopUpBackground = detail::rgb(245, 246, 247);
/// Expression cells.
inline constexpr platform::Color kCellBackground = detail::rgb(246, 247, 248);
/// The promotion card.
inline constexpr platform::Color kPromotionBackground = detail::rgb(250, 247, 244);
/// The share page.
inline constexpr platform::Color kShareBackground = detail::rgb(242, 242, 242);
/// The app's grouped tables.
inline constexpr platform::Color kGroupedTableBackground = detail::rgb(239, 239, 244);

/// The share targets' own colours, behind their white titles on the share page: deep enough
/// that the titles read (4.5 : 1 and more).
inline constexpr platform::Color kShareWeibo = detail::rgb(230, 22, 45);
inline constexpr platform::Color kShareWeChat = detail::rgb(26, 133, 24);
inline constexpr platform::Color kShareMoments = detail::rgb(36, 128, 84);
inline constexpr platform::Color kShareQzone = detail::rgb(168, 98, 0);

}  // namespace pavona::KLPalette
