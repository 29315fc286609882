// Bakes the game's synthesised clips into files, so the game reads them at start-up instead of
// computing them. Run by the build:
//   clip_bake FOLDER RATE...
// writes FOLDER/<name>.<rate>.clip for every game clip at every rate, and removes clip files that no
// game clip makes any more.
#include "engine/audio/clip.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Through a scratch file and a rename, so an interrupted build never leaves half a clip behind.
bool write_file(const fs::path& path, const std::string& bytes) {
    const fs::path scratch = path.string() + ".new";
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(scratch, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: clip_bake FOLDER RATE...\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<int> rates;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long rate = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || rate < 1000 || rate > 384000) {
            std::fprintf(stderr, "clip_bake: %s is no sample rate (1000 to 384000)\n", argv[i]);
            return 2;
        }
        rates.push_back(static_cast<int>(rate));
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "clip_bake: cannot create %s: %s\n", folder.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::set<std::string> written;
    for (int rate : rates) {
        for (const std::string& name : engine::audio::synthesised_clip_names()) {
            engine::audio::AudioClip clip;
            engine::audio::synthesise_game_clip(name, rate, clip);
            const std::string path = engine::audio::baked_clip_path(folder.string(), name, rate);
            if (!write_file(path, engine::audio::encode_baked_clip(clip))) {
                std::fprintf(stderr, "clip_bake: cannot write %s\n", path.c_str());
                return 1;
            }
            written.insert(fs::path(path).filename().string());
        }
    }
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".clip" && !written.count(entry.path().filename().string())) {
            fs::remove(entry.path(), ec);
        }
    }
    return 0;
}
