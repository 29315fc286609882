// Reading the game's assets: the one way scenes, templates, meshes, sounds and the font are read, so the
// same code reads a folder on a desktop and the packed assets of an Android package.
#pragma once

#include <string>
#include <vector>

namespace engine {

// The file the build writes into the asset folder, listing every asset in it (folders cannot be listed
// inside a phone's package).
inline constexpr const char* kAssetManifest = "manifest.txt";

// `root` and `relative` ("scenes/Gameplay.json") joined with one '/'; an empty root leaves the path
// relative, which on Android names a file inside the package.
std::string asset_path(const std::string& root, const std::string& relative);

// Reads the whole asset at `path` (see asset_path) into `bytes`. False with `error` naming the path when
// it cannot be opened or read.
bool read_asset(const std::string& path, std::string& bytes, std::string& error);

// Whether the asset opens: a phone's package cannot be asked whether a file exists.
bool asset_exists(const std::string& path);

// The assets the build listed in <root>/manifest.txt, in its order: paths relative to `root` with '/'
// between folders. Blank lines and lines starting with '#' are skipped. False with `error` set when the
// manifest cannot be read or names a path that could leave the asset folder.
bool read_asset_manifest(const std::string& root, std::vector<std::string>& paths, std::string& error);

} // namespace engine
