// The game's run: data folder, scenes, the window or headless loop, autoplay, record and replay.
#pragma once

#include "app/options.h"

#include <string>

namespace app {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitBadArguments = 2, kExitSceneLoad = 3 };

// Runs the game as the flags say; returns the process exit code.
int run(const Options& options);

// The data folder: --data-dir, else BASEBREAKER_DATA_DIR, else the per-user folder
// (~/.local/share/basebreaker on Linux).
std::string resolve_data_dir(const Options& options);
// The assets folder: BASEBREAKER_ASSETS, else an assets/ with a manifest beside the executable or its
// parents, else the build's.
std::string resolve_assets_dir(const std::string& argv0);

} // namespace app
