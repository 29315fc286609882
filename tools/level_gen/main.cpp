// level_gen: writes a scene file from a level description.
#include "tools/level_gen/level_gen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Goes to standard error even for --help, because standard output is where the scene text goes
// when no --out is given.
void usage() {
    std::cerr << "usage: level_gen DESCRIPTION [--scale K] [--assets DIR] [--out FILE]\n"
                 "  writes the scene described by DESCRIPTION (assets/level/Gameplay.level.json)\n"
                 "  --scale K    K times the structures on a map K times the area (1 to 100)\n"
                 "  --assets DIR the folder holding templates/ (default: the description's folder/..)\n"
                 "  --out FILE   where to write (default: standard output)\n";
}

// strtol stops at the first character it cannot read, so the test on end turns away "3x", while a
// number too large for a long comes back clamped and fails the range test. On failure out keeps
// its old value.
bool parse_scale(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 1 || v > 100) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    level_gen::Options options;
    std::string out_path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        // An option given as the last argument has no value, so it falls through to the error
        // branch below.
        if (arg == "--scale" && has_value) {
            if (!parse_scale(argv[++i], options.scale)) {
                std::cerr << "level_gen: --scale wants a whole number from 1 to 100, not '" << argv[i]
                          << "'\n";
                return 2;
            }
        } else if (arg == "--assets" && has_value) {
            options.asset_root = argv[++i];
        } else if (arg == "--out" && has_value) {
            out_path = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && options.description.empty()) {
            // Taken once: a second plain argument finds the description filled and is refused as
            // unknown.
            options.description = arg;
        } else {
            std::cerr << "level_gen: unknown or incomplete argument '" << arg << "'\n";
            usage();
            return 2;
        }
    }
    // Exit status 2 means a bad command line; 1 means the scene could not be generated or written.
    if (options.description.empty()) {
        usage();
        return 2;
    }
    std::string text;
    std::string error;
    if (!level_gen::generate(options, text, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (out_path.empty()) {
        std::cout << text;
        return 0;
    }
    // Written next to the target and renamed over it, so a failed run never leaves half a scene.
    const std::string tmp = out_path + ".tmp";
    {
        // Binary mode keeps the line ends the same on every platform.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // The flush brings buffered write errors out here, before the target is touched. The
        // enclosing block then closes the file, which Windows needs before a rename.
        if (!out.flush()) {
            std::cerr << "level_gen: cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
        std::cerr << "level_gen: cannot replace " << out_path << "\n";
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
