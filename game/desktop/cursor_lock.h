// The cursor lock mode names the desktop controllers' editor field is stored by.
#pragma once

#include "engine/core/input.h"

namespace game {

inline constexpr const char* kCursorLockNames[] = {"None", "Locked", "Confined"};
inline constexpr int kCursorLockCount = 3;

} // namespace game
