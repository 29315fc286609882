// The player's options beyond the menu's toggles: volumes, display, UI scale, camera, and the controls;
// their keys in the preference store (outside the game's master table, like the window keys), and
// applying them to the engine.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/prefs.h"

namespace game::settings {

// Percent, 0..100, default 100. The menu's music and sound switches still mute on their own.
inline constexpr const char* kVolumeMusic = "VolumeMusic";
inline constexpr const char* kVolumeEffects = "VolumeEffects";
// The window's key: 1 fullscreen.
inline constexpr const char* kFullscreen = "Fullscreen";
// 1 on (default), 0 off.
inline constexpr const char* kVSync = "VSync";
// Frames per second while vsync is off: 30, 60 (default), 120, or 0 for unlimited.
inline constexpr const char* kFrameCap = "FrameCap";
// Percent, 75..150, default 100.
inline constexpr const char* kUiScale = "UiScale";
// Float, default 1: the camera orbit's speed factor. Int 0/1: pulling back looks down.
inline constexpr const char* kCameraSensitivity = "CameraSensitivity";
inline constexpr const char* kCameraInvertY = "CameraInvertY";

inline constexpr int kFrameCaps[] = {30, 60, 120, 0};
inline constexpr int kUiScales[] = {75, 90, 100, 110, 125, 150};
inline constexpr float kMinSensitivity = 0.25f;
inline constexpr float kMaxSensitivity = 3.0f;

struct PlayerSettings {
    int music_volume = 100;
    int effects_volume = 100;
    bool fullscreen = false;
    bool vsync = true;
    int frame_cap = 60;
    int ui_scale = 100;
    float camera_sensitivity = 1.0f;
    bool camera_invert_y = false;
};

// Values out of range are brought back into it (a frame cap that is not offered becomes 60).
PlayerSettings read(const engine::PreferenceStore& prefs);
void write(engine::PreferenceStore& prefs, const PlayerSettings& s);
// Volumes to the audio system, the UI scale to the UI, fullscreen, vsync and the frame cap to the host.
void apply(engine::Engine& engine, const PlayerSettings& s);
// At start: the stored bindings and settings, applied.
void load_and_apply(engine::Engine& engine);

} // namespace game::settings
