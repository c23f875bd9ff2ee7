#pragma once
// Product data that is ours to choose, kept in one place for the keyboard and the containing
// application: the maker's addresses, the store entry, the application's URL scheme and the
// greeting of the promotion card and the share page.

namespace pavona::KLProductInfo {

/// The maker's web site: shown on the about page, carried by shares, Sina Weibo's redirect.
inline constexpr const char* kWebAddress = "https://pavona.example";
/// The site as both about pages write it, one way.
inline constexpr const char* kWebDomain = "pavona.example";
/// The product's entry in the app store (its review page).
inline constexpr const char* kStoreHost = "itunes.apple.com";
inline constexpr const char* kStoreId = "1000000000";
/// The scheme with which the keyboard opens the application.
inline constexpr const char* kKeyboardURL = "pavonakeyboard://home";

/// The promotion card's greeting: eight lines of emoji art around the product's Chinese
/// name, then the web address.
inline constexpr const char* kPromotionGreeting =
    "🌿✨🌿✨🌿✨🌿✨🌿\n"
    "✨　　　　　　　　　✨\n"
    "🌿　　青岚输入法　　🌿\n"
    "✨　　　　　　　　　✨\n"
    "🌿　打字轻快又顺手　🌿\n"
    "✨　表情字画随心发　✨\n"
    "🌿　　　　　　　　　🌿\n"
    "✨🌿✨🌿✨🌿✨🌿✨\n"
    "https://pavona.example";

}  // namespace pavona::KLProductInfo
