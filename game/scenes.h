// The scenes the game loads by name, and the time scales it runs them at.
#pragma once

namespace game {

// Scene names, as the files under assets/scenes are called.
inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kGameplayScene = "Gameplay";

// Normal play runs at 1; a panel that stops the level (pause, fail, complete, objective, a shown ad)
// sets this, slow enough to read as stopped while timers that read real time keep going.
inline constexpr float kFrozenTimeScale = 0.001f;
// Any scale below this counts as frozen: the level is behind a panel.
inline constexpr float kFrozenBelow = 0.5f;

} // namespace game
