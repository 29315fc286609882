// Every preference key the game keeps, with its type and read default: the one place keys are spelled.
#pragma once

#include "engine/core/prefs.h"

#include <cstdint>
#include <string>
#include <string_view>

// The constants below carry the keys' own spelling, so searching for a key finds its entry here.
namespace game::pref {

// An integer entry and the value a read yields when it is absent.
struct IntKey {
    std::string_view name;
    int32_t read_default = 0;
};

// A family of entries keyed by a number n, joined with no separator and no leading zeros:
// prefix "Level" gives Level2, suffix "positionX" gives 0positionX.
struct NumberedIntKey {
    std::string_view prefix;
    std::string_view suffix;
    int32_t read_default = 0;
    std::string name(int n) const { return std::string(prefix) + std::to_string(n) + std::string(suffix); }
};

struct NumberedFloatKey {
    std::string_view prefix;
    std::string_view suffix;
    float read_default = 0.0f;
    std::string name(int n) const { return std::string(prefix) + std::to_string(n) + std::string(suffix); }
};

// [SECTION] Settings
// On/off settings are stored inverted: 0 means on, 1 means off.
inline constexpr IntKey Music{"Music", 0};
// 1 when music is on, 0 when off; read straight as the volume of effect sounds.
inline constexpr IntKey MusicVolume{"MusicVolume", 0};
inline constexpr IntKey Sounds{"Sounds", 0};
// Tier 1, 2 or 3 once the menu has run; 0 only when absent.
inline constexpr IntKey Quality{"Quality", 0};
// Spawn point 0..2 of the last session; saved at once when written.
inline constexpr IntKey SpawnPos{"SpawnPos", 0};

// [SECTION] Consent
// Presence is tested first: absent means the player was never asked.
inline constexpr IntKey isConsentYes{"isConsentYes", 0};

// [SECTION] Control layout
// One record per on-screen control n.
inline constexpr IntKey IsPositionChanged{"IsPositionChanged", 0};
inline constexpr NumberedFloatKey positionX{"", "positionX", 0.0f};
inline constexpr NumberedFloatKey positionY{"", "positionY", 0.0f};
inline constexpr NumberedFloatKey scaleX{"", "scaleX", 0.0f};
inline constexpr NumberedFloatKey scaleY{"", "scaleY", 0.0f};
inline constexpr NumberedFloatKey scaleZ{"", "scaleZ", 0.0f};
inline constexpr NumberedFloatKey Transparency{"", "Transparency", 0.0f};

// [SECTION] Profile
inline constexpr IntKey Coins{"Coins", 100};
// Non-zero means on.
inline constexpr IntKey Sound{"Sound", 1};
// Non-zero: level n is unlocked.
inline constexpr NumberedIntKey Level{"Level", "", 0};
// Stars earned on level n, 0 to 3.
inline constexpr NumberedIntKey star{"star", "", 0};
// A plain read defaults to 10; adding to it starts from 0.
inline constexpr IntKey playerXP{"playerXP", 10};
inline constexpr int32_t playerXP_add_default = 0;

// [SECTION] Window
// The desktop window's last size and fullscreen choice, and whether leaving the window pauses the level
// (1, the desktop convention, unless the player turns it off).
inline constexpr IntKey WindowWidth{"WindowWidth", 1280};
inline constexpr IntKey WindowHeight{"WindowHeight", 720};
inline constexpr IntKey Fullscreen{"Fullscreen", 0};
inline constexpr IntKey PauseOnFocusLoss{"PauseOnFocusLoss", 1};

inline int32_t read_int(const engine::PreferenceStore& store, const IntKey& key) {
    return store.get_int(key.name, key.read_default);
}
inline int32_t read_int(const engine::PreferenceStore& store, const NumberedIntKey& key, int n) {
    return store.get_int(key.name(n), key.read_default);
}
inline float read_float(const engine::PreferenceStore& store, const NumberedFloatKey& key, int n) {
    return store.get_float(key.name(n), key.read_default);
}
inline void write_int(engine::PreferenceStore& store, const IntKey& key, int32_t value) {
    store.set_int(std::string(key.name), value);
}
inline void write_int(engine::PreferenceStore& store, const NumberedIntKey& key, int n, int32_t value) {
    store.set_int(key.name(n), value);
}
inline void write_float(engine::PreferenceStore& store, const NumberedFloatKey& key, int n, float value) {
    store.set_float(key.name(n), value);
}
inline bool has(const engine::PreferenceStore& store, const IntKey& key) {
    return store.has_key(key.name);
}

} // namespace game::pref
