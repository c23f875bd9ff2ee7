#pragma once
// The look the time and contact pop-ups share: a cover that lets the panel show faintly
// through, option buttons stacked from y = 55, and a close button at the top right.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Button.h"
#include "platform/View.h"

namespace pavona::KLPopUpOptions {

/// The cover beneath everything, the size of `popUp`'s bounds; `popUp` itself turns clear.
void addCover(platform::View& popUp);
/// Option `index` of `count` (y = 55 + 40 x index, x = 25, width W - 50, height 40) with the
/// named background and the title; `action` runs on touch-up inside. In a pop-up too low for
/// `count` such rows (a phone turned) the rows are lower, so that the last is whole; in one
/// wider than the largest phone upright they keep that phone's width, centred.
std::shared_ptr<platform::Button> addOption(platform::View& popUp, int index, int count,
                                            const std::string& image,
                                            const std::optional<std::string>& title,
                                            std::function<void(platform::Button&)> action);
/// The "time_*" image of option `index` of `count`: up, mid..., down.
std::string optionImage(int index, int count);
/// The close button at (W - 37, 20), 25 points square, with a wider touch area.
std::shared_ptr<platform::Button> addCloseButton(platform::View& popUp,
                                                 std::function<void()> action);

}  // namespace pavona::KLPopUpOptions
