#pragma once
// Settings keys of the containing application. The keys it shares with the keyboard, and
// product data (addresses, store entry, URL scheme), are the keyboard's (keyboard/ui/KLSettings.h,
// keyboard/ui/KLProductInfo.h); service keys are build settings (see CMakeLists.txt) and live
// only in AppDelegate.cc.
#include "keyboard/ui/KLProductInfo.h"
#include "keyboard/ui/KLSettings.h"

namespace pavona::AppInfo {

using KLProductInfo::kKeyboardURL;
using KLProductInfo::kStoreHost;
using KLProductInfo::kStoreId;
using KLProductInfo::kWebAddress;
using KLProductInfo::kWebDomain;

/// The application's own settings keys.
inline constexpr const char* kInstalledTime = "installedTime";
inline constexpr const char* kPromptPrice = "ispromptprice";
/// Keys the application shares with the keyboard.
inline constexpr const char* kShowedState = KLSettings::kShowedState;
inline constexpr const char* kIsFirstLaunched = KLSettings::kIsFirstLaunched;
inline constexpr const char* kUserExperience = KLSettings::kUserExperience;
inline constexpr const char* kButtonSound = KLSettings::kButtonSound;
inline constexpr const char* kGetUserPhone = KLSettings::kGetUserPhone;
inline constexpr const char* kSharedTag = KLSettings::kSharedTag;
inline constexpr const char* kSharedFilename = KLSettings::kSharedFilename;

/// Posted to ask the application delegate for the rating prompt.
inline constexpr const char* kPriceAlertNotification = "priceAlart";

}  // namespace pavona::AppInfo
