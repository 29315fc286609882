// Reading, writing and applying the player's options.
#include "game/menu/player_settings.h"

#include "engine/audio/audio_system.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace game::settings {

// Stored preferences become a PlayerSettings whose numbers are brought into range, and that struct
// is what gets written back or handed to the audio, UI and display. At start load_and_apply runs
// the chain in order: bindings, read, the fullscreen override, then apply. apply leaves the store
// alone and does not use the two camera fields.
PlayerSettings read(const engine::PreferenceStore& prefs) {
    PlayerSettings s;
    s.music_volume = std::clamp(prefs.get_int(kVolumeMusic, 100), 0, 100);
    s.effects_volume = std::clamp(prefs.get_int(kVolumeEffects, 100), 0, 100);
    // Fullscreen needs exactly 1, while for vsync and the inverted camera any number but 0 counts
    // as on.
    s.fullscreen = prefs.get_int(kFullscreen, 0) == 1;
    s.vsync = prefs.get_int(kVSync, 1) != 0;
    const int cap = prefs.get_int(kFrameCap, 60);
    s.frame_cap =
        std::find(std::begin(kFrameCaps), std::end(kFrameCaps), cap) != std::end(kFrameCaps) ? cap : 60;
    s.ui_scale = std::clamp(prefs.get_int(kUiScale, 100), 75, 150);
    const float k = prefs.get_float(kCameraSensitivity, 1.0f);
    // The finite test comes first because std::clamp hands a NaN straight back: its comparisons
    // with both limits are false.
    s.camera_sensitivity = std::isfinite(k) ? std::clamp(k, kMinSensitivity, kMaxSensitivity) : 1.0f;
    s.camera_invert_y = prefs.get_int(kCameraInvertY, 0) != 0;
    return s;
}

// Fills the store only, with no range check and no save; SettingsPages::Close does the saving for
// the options.
void write(engine::PreferenceStore& prefs, const PlayerSettings& s) {
    prefs.set_int(kVolumeMusic, s.music_volume);
    prefs.set_int(kVolumeEffects, s.effects_volume);
    prefs.set_int(kFullscreen, s.fullscreen ? 1 : 0);
    prefs.set_int(kVSync, s.vsync ? 1 : 0);
    prefs.set_int(kFrameCap, s.frame_cap);
    prefs.set_int(kUiScale, s.ui_scale);
    prefs.set_float(kCameraSensitivity, s.camera_sensitivity);
    prefs.set_int(kCameraInvertY, s.camera_invert_y ? 1 : 0);
}

void apply(engine::Engine& engine, const PlayerSettings& s) {
    auto& audio = engine.system<engine::audio::AudioSystem>();
    audio.set_bus_volume(engine::audio::Bus::Music, static_cast<float>(s.music_volume) / 100.0f);
    audio.set_bus_volume(engine::audio::Bus::Effects, static_cast<float>(s.effects_volume) / 100.0f);
    engine.system<engine::UiSystem>().set_ui_scale(static_cast<float>(s.ui_scale) / 100.0f);
    engine::DisplayOptions d;
    d.fullscreen = s.fullscreen;
    d.vsync = s.vsync;
    d.frame_cap = s.frame_cap;
    engine.app().apply_display(d);
}

void load_and_apply(engine::Engine& engine) {
    engine.input().bindings().load(engine.prefs());
    PlayerSettings s = read(engine.prefs());
    // The window opened as the flags and the stored key said; a start-up never flips it.
    s.fullscreen = engine.app().display().fullscreen;
    apply(engine, s);
}

} // namespace game::settings
