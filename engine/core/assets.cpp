// Assets through SDL's file streams, which read Android package assets; headless-only builds, which have
// no SDL, read plain files behind the same functions.
#include "engine/core/assets.h"

#if BB_HEADLESS_ONLY
#include <fstream>
#include <sstream>
#else
#include <SDL_rwops.h>
#endif

namespace engine {

// Looks only at the end of root: "assets" and "assets/" both give "assets/scenes/Gameplay.json".
std::string asset_path(const std::string& root, const std::string& relative) {
    if (root.empty()) {
        return relative;
    }
    if (root.back() == '/') {
        return root + relative;
    }
    return root + "/" + relative;
}

// Empties bytes first, so a failed read leaves nothing from an earlier one. error is written only
// on failure and otherwise keeps what it held.
bool read_asset(const std::string& path, std::string& bytes, std::string& error) {
    bytes.clear();
#if BB_HEADLESS_ONLY
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    // Tests the input stream and not buf: an empty file inserts no characters, which sets the fail
    // bit on buf, yet it is a valid asset of zero bytes.
    if (in.bad()) {
        error = path + ": cannot read";
        return false;
    }
    bytes = buf.str();
    return true;
#else
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        error = path + ": cannot open";
        return false;
    }
    // The size is known for files and package assets alike; read in chunks anyway, so a stream that
    // cannot tell still reads whole.
    const Sint64 size = SDL_RWsize(rw);
    // A size of zero or below means empty or unknown, so nothing is reserved and the length check
    // below is skipped.
    if (size > 0) {
        bytes.reserve(static_cast<size_t>(size));
    }
    char chunk[16384];
    for (;;) {
        const size_t n = SDL_RWread(rw, chunk, 1, sizeof(chunk));
        // Zero is returned at the end and on an error alike, so the loop cannot tell them apart;
        // comparing the total with the known size does.
        if (n == 0) {
            break;
        }
        bytes.append(chunk, n);
    }
    const bool short_read = size > 0 && static_cast<Sint64>(bytes.size()) != size;
    // Closed before the result is judged, so both returns below release the stream.
    SDL_RWclose(rw);
    if (short_read) {
        error = path + ": cannot read (" + std::to_string(bytes.size()) + " of " + std::to_string(size) +
                " bytes)";
        bytes.clear();
        return false;
    }
    return true;
#endif
}

bool asset_exists(const std::string& path) {
#if BB_HEADLESS_ONLY
    return static_cast<bool>(std::ifstream(path, std::ios::binary));
#else
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        return false;
    }
    SDL_RWclose(rw);
    return true;
#endif
}

namespace {

// A listed path stays inside the asset folder: relative, no "." or ".." parts, no backslashes.
bool safe_relative(const std::string& p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    // Runs while start equals the size too, so a trailing slash counts as an empty last part:
    // "meshes/" is refused and "meshes" passes.
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) {
            end = p.size();
        }
        const std::string part = p.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

bool read_asset_manifest(const std::string& root, std::vector<std::string>& paths, std::string& error) {
    paths.clear();
    const std::string path = asset_path(root, kAssetManifest);
    std::string text;
    std::string why;
    if (!read_asset(path, text, why)) {
        error = "assets: no manifest (" + why + "; the build writes it)";
        return false;
    }
    size_t start = 0;
    int line_no = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and comments are skipped, so the number in the error matches
        // the file.
        ++line_no;
        // Drops the carriage return of a manifest with Windows line ends, which would otherwise
        // become part of the path.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!safe_relative(line)) {
            error = "assets: " + path + ": line " + std::to_string(line_no) + ": '" + line +
                    "' is not a path inside the asset folder";
            // One bad line refuses the whole manifest, so a caller does not get half a list.
            paths.clear();
            return false;
        }
        paths.push_back(std::move(line));
    }
    return true;
}

} // namespace engine
