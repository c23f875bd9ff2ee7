#pragma once

namespace pavona::KLKeyClick {

/// The key click of every panel and of the delete key: system sound 1104, only when the
/// app-group setting "button_sound" is 1 and the keyboard has full access. The store is
/// read afresh on each click, so a change in the containing application applies at once.
void playSound();

}  // namespace pavona::KLKeyClick
