#pragma once
// Typing at random as a careless person would: taps, double taps, holds, swipes and a finger
// left down, on whatever a finger could touch on the real keyboard (visible, front-most,
// taking touches), with turns of the device and the host hiding and showing the keyboard.
// After every step it checks that nothing typed was lost:
//   - the host text changes only by what the step inserts, or deletes with a delete key;
//   - an open composition never disappears unless its letters (or what they became) reach
//     the host, the step deleted them, switched the panel, or tapped the symbol or number key;
//   - no candidate list is shown for a composition that is not there.
// Every step is a `pavona sim` script step, so a failure comes with the line that repeats it.

#include <cstdint>
#include <optional>
#include <string>

namespace pavona::sim {

/// Types `steps` steps on the keyboard, device and panel that `seed` picks. The first broken
/// rule, with the seed and the `pavona sim` command that repeats the run up to that step;
/// nothing when all went well. A crash prints the same command before the program ends.
std::optional<std::string> typeAtRandom(std::uint64_t seed, int steps);

}  // namespace pavona::sim
