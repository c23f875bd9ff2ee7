#pragma once
// Product texts that are ours to choose: the greeting of the promotion card and the share
// page and the maker's web address they carry. Kept in one place.

namespace pavona::KLProductInfo {

/// The maker's web address.
inline constexpr const char* kWebAddress = "https://pavona.example";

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
