// Preference keys the game keeps beside its master table: settings and records of this game's own
// features. Same store, same rules; the master table's keys stay in pref_keys.h.
#pragma once

#include "game/profile/pref_keys.h"

namespace game::pref {

// 1 (the default): layout editor handles snap to a grid and to the other controls while dragged.
inline constexpr IntKey ControlLayoutSnap{"ControlLayoutSnap", 1};

// Fastest completion of the level in game seconds; absent (read as 0) until the level is first completed.
struct FloatKey {
    std::string_view name;
    float read_default = 0.0f;
};
inline constexpr FloatKey BestTime{"BestTime", 0.0f};

inline float read_float(const engine::PreferenceStore& store, const FloatKey& key) {
    return store.get_float(key.name, key.read_default);
}
inline void write_float(engine::PreferenceStore& store, const FloatKey& key, float value) {
    store.set_float(std::string(key.name), value);
}

} // namespace game::pref
