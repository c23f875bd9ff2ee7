#pragma once
// Product data of the containing application: the maker's addresses and the store entry.
// Service keys are build settings (see CMakeLists.txt) and live only in AppDelegate.cc.

namespace pavona::AppInfo {

/// The maker's web site: shown on the about page, carried by shares, Sina Weibo's redirect.
inline constexpr const char* kWebAddress = "https://pavona.example";
inline constexpr const char* kWebDomain = "pavona.example";
/// The product's entry in the app store (its review page).
inline constexpr const char* kStoreHost = "itunes.apple.com";
inline constexpr const char* kStoreId = "1000000000";
/// The scheme with which the keyboard opens the application.
inline constexpr const char* kKeyboardURL = "pavonakeyboard://home";

/// The application's own settings keys.
inline constexpr const char* kShowedState = "showed_state";
inline constexpr const char* kInstalledTime = "installedTime";
inline constexpr const char* kPromptPrice = "ispromptprice";
/// App-group keys the application shares with the keyboard.
inline constexpr const char* kIsFirstLaunched = "IsFirstLaunched";
inline constexpr const char* kUserExperience = "user_experience";
inline constexpr const char* kButtonSound = "button_sound";
inline constexpr const char* kGetUserPhone = "getuserphone";
inline constexpr const char* kSharedTag = "shared_tag";
inline constexpr const char* kSharedFilename = "shared_filename";

/// Posted to ask the application delegate for the rating prompt.
inline constexpr const char* kPriceAlertNotification = "priceAlart";

}  // namespace pavona::AppInfo
