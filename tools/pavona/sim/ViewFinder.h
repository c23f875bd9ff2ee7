#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/View.h"

namespace pavona::sim {

/// Finds views as a person looking at the screen would: by what they show. Main thread only.

/// Visible and touchable: no hidden or transparent ancestor, interaction on, not empty.
bool isShown(const platform::View& view);
/// Depth first, front-most (last added) first, as a finger would meet them.
platform::View* findFirst(platform::View& root, const std::function<bool(platform::View&)>& match);
/// The button's title or the label's text is `text` (letters in either case), or one line of
/// a label of several lines is (a picture is found by its caption).
bool showsText(platform::View& view, std::string_view text);
/// A finger coming down on `root` at the centre of `view` lands on it or inside it: the view
/// is shown, nothing in front of it covers that point, and it takes touches.
bool isReachable(platform::View& root, platform::View& view);
/// The front-most shown control or list cell showing `text`, itself or by a visible label
/// inside it, among those `accept` takes (all when empty); null when none does.
platform::View* findShowing(platform::View& root, std::string_view text,
                            const std::function<bool(platform::View&)>& accept = {});

/// Scrolls every scroll view around `view` so that it shows, as a person would swipe to it.
void scrollIntoView(platform::View& view);

}  // namespace pavona::sim
