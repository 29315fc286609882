// The game's fading modes, shared by the dissolve driver and the cutscene director: the same members
// and values as the dissolve effect's own modes, and the names scene files store them by.
#pragma once

#include "platform/dissolve/dissolve_effect.h"

#include <cstdint>

namespace game {

enum class FOM : int32_t {
    none = 0,
    outInstantly = 1,
    outByTransparencyTintColor = 2,
    outByTransparencyColor = 3,
    outByCutoff = 4,
    inInstantly = 5,
    inByTransparencyTintColor = 6,
    inByTransparencyColor = 7,
    inByCutoff = 8,
    outInInstantly = 9,
    outInByTransparencyTintColor = 10,
    outInByTransparencyColor = 11,
    outInByCutoff = 12,
};

// The names scene files use, in value order.
inline constexpr const char* kFomNames[] = {
    "none",          "outInstantly",   "outByTransparencyTintColor",   "outByTransparencyColor",
    "outByCutoff",   "inInstantly",    "inByTransparencyTintColor",    "inByTransparencyColor",
    "inByCutoff",    "outInInstantly", "outInByTransparencyTintColor", "outInByTransparencyColor",
    "outInByCutoff",
};
inline constexpr int kFomCount = static_cast<int>(sizeof(kFomNames) / sizeof(kFomNames[0]));

// Modes are handed to the effect value for value, so the two enumerations must stay aligned.
static_assert(kFomCount == platform::kFadingModeCount);
static_assert(static_cast<int>(FOM::outInstantly) == static_cast<int>(platform::FadingMode::OutInstantly));
static_assert(static_cast<int>(FOM::inInstantly) == static_cast<int>(platform::FadingMode::InInstantly));
static_assert(static_cast<int>(FOM::inByCutoff) == static_cast<int>(platform::FadingMode::InByCutoff));
static_assert(static_cast<int>(FOM::outInByCutoff) == static_cast<int>(platform::FadingMode::OutInByCutoff));

// A fade-in mode: its targets start hidden.
inline bool is_in_mode(FOM m) {
    return m >= FOM::inInstantly && m <= FOM::inByCutoff;
}

// The effect's mode for `m`; false (and `out` untouched) when `m` is no mode.
inline bool to_effect_mode(FOM m, platform::FadingMode& out) {
    const int value = static_cast<int>(m);
    if (value < 0 || value >= kFomCount) {
        return false;
    }
    out = static_cast<platform::FadingMode>(value);
    return true;
}

} // namespace game
