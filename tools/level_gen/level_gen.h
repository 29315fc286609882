// The level generator: writes the "Gameplay" scene file from a short description of the map, the three
// bases and the cutscenes, merged with hand-authored fragments (creature, camera, session, interface).
#pragma once

#include <string>

namespace level_gen {

struct Options {
    // The description file (assets/level/Gameplay.level.json); fragments are read next to it.
    std::string description;
    // The folder holding templates/ ("<description's folder>/.." when empty).
    std::string asset_root;
    // K times the structures on a map K times the area, for benchmarks.
    int scale = 1;
};

// The scene file's text. False with `error` naming the file, and the field or object, that is wrong.
bool generate(const Options& options, std::string& scene_text, std::string& error);

} // namespace level_gen
