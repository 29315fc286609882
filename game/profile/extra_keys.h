// Preference keys the game keeps beside its master table: settings and records of this game's own
// features. Same store, same rules; the master table's keys stay in pref_keys.h.
#pragma once

#include "game/profile/pref_keys.h"

namespace game::pref {

// 1 (the default): layout editor handles snap to a grid and to the other controls while dragged.
inline constexpr IntKey ControlLayoutSnap{"ControlLayoutSnap", 1};

} // namespace game::pref
