#pragma once
// Settings keys of the containing application. Product data (addresses, store entry, URL
// scheme) is shared with the keyboard in keyboard/ui/KLProductInfo.h; service keys are build
// settings (see CMakeLists.txt) and live only in AppDelegate.cc.
#include "keyboard/ui/KLProductInfo.h"

namespace pavona::AppInfo {

using KLProductInfo::kKeyboardURL;
using KLProductInfo::kStoreHost;
using KLProductInfo::kStoreId;
using KLProductInfo::kWebAddress;
using KLProductInfo::kWebDomain;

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
