// Input log text format: a header line, then "f <dt> | keys | pointers | mouse | stick" per frame.
#include "app/input_log.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace app {
namespace {

constexpr const char* kMagic = "basebreaker-input 1";

// Key names may hold spaces ("left shift"); they are written with spaces as '_' and never contain '_'.
std::string encode_key(const std::string& k) {
    std::string s = k;
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}
std::string decode_key(const std::string& k) {
    std::string s = k;
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// %.9g keeps every float bit so the replay steps exactly the recorded times.
std::string f2s(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

bool InputRecorder::open(const std::string& path, const ReplayHeader& header, std::string* error) {
    out_.open(path, std::ios::trunc);
    if (!out_) {
        if (error) {
            *error = "record: cannot write " + path;
        }
        return false;
    }
    out_ << kMagic << " seed=" << header.seed << " scene=" << (header.scene.empty() ? "-" : header.scene)
         << " autoplay=" << (header.autoplay.empty() ? "-" : header.autoplay)
         << " ads=" << (header.ads_play_through ? "through" : "manual");
    if (header.screen_width > 0 && header.screen_height > 0) {
        out_ << " screen=" << header.screen_width << "x" << header.screen_height;
    }
    out_ << "\n";
    return true;
}

void InputRecorder::write(const InputFrame& f) {
    out_ << "f " << f2s(f.dt) << " |";
    for (size_t i = 0; i < f.keys.size(); ++i) {
        out_ << (i ? "," : " ") << encode_key(f.keys[i]);
    }
    out_ << " |";
    for (size_t i = 0; i < f.pointers.size(); ++i) {
        const auto& p = f.pointers[i];
        out_ << (i ? ";" : " ") << p.id << "," << f2s(p.position.x) << "," << f2s(p.position.y) << ","
             << (p.down ? 1 : 0);
    }
    out_ << " | " << f2s(f.mouse_delta.x) << "," << f2s(f.mouse_delta.y) << "," << f2s(f.mouse_position.x)
         << "," << f2s(f.mouse_position.y) << " | " << f2s(f.stick.x) << "," << f2s(f.stick.y) << "\n";
}

bool InputReplay::load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    auto fail = [&](int line, const std::string& what) {
        if (error) {
            *error = "replay: " + path + ":" + std::to_string(line) + ": " + what;
        }
        return false;
    };
    if (!in) {
        return fail(0, "cannot be read");
    }
    std::string line;
    if (!std::getline(in, line) || line.rfind(kMagic, 0) != 0) {
        return fail(1, "not an input log (first line must start with '" + std::string(kMagic) + "')");
    }
    std::istringstream hs(line.substr(std::string(kMagic).size()));
    std::string tok;
    while (hs >> tok) {
        size_t eq = tok.find('=');
        if (eq == std::string::npos) {
            return fail(1, "bad header entry '" + tok + "'");
        }
        std::string k = tok.substr(0, eq);
        std::string v = tok.substr(eq + 1);
        if (v == "-") {
            v.clear();
        }
        if (k == "seed") {
            try {
                header_.seed = std::stoull(v);
            } catch (...) {
                return fail(1, "bad seed '" + v + "'");
            }
        } else if (k == "scene") {
            header_.scene = v;
        } else if (k == "autoplay") {
            header_.autoplay = v;
        } else if (k == "ads") {
            header_.ads_play_through = v == "through";
        } else if (k == "screen") {
            const size_t x = v.find('x');
            int w = 0;
            int h = 0;
            try {
                w = x == std::string::npos ? 0 : std::stoi(v.substr(0, x));
                h = x == std::string::npos ? 0 : std::stoi(v.substr(x + 1));
            } catch (...) {
                w = h = 0;
            }
            if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                return fail(1, "bad screen size '" + v + "' (WIDTHxHEIGHT)");
            }
            header_.screen_width = w;
            header_.screen_height = h;
        }
    }
    int n = 1;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) {
            continue;
        }
        auto parts = split(line, '|');
        if (parts.size() != 5 || parts[0].rfind("f ", 0) != 0) {
            return fail(n, "expected 'f <dt> | keys | pointers | mouse | stick'");
        }
        InputFrame f;
        try {
            f.dt = std::stof(parts[0].substr(2));
            for (const auto& k : split(trim(parts[1]), ',')) {
                if (!k.empty()) {
                    f.keys.push_back(decode_key(k));
                }
            }
            for (const auto& p : split(trim(parts[2]), ';')) {
                if (p.empty()) {
                    continue;
                }
                auto v = split(p, ',');
                if (v.size() != 4) {
                    return fail(n, "bad pointer '" + p + "'");
                }
                f.pointers.push_back({std::stoi(v[0]), {std::stof(v[1]), std::stof(v[2])}, v[3] == "1"});
            }
            auto m = split(trim(parts[3]), ',');
            auto s = split(trim(parts[4]), ',');
            if (m.size() != 4 || s.size() != 2) {
                return fail(n, "bad mouse or stick values");
            }
            f.mouse_delta = {std::stof(m[0]), std::stof(m[1])};
            f.mouse_position = {std::stof(m[2]), std::stof(m[3])};
            f.stick = {std::stof(s[0]), std::stof(s[1])};
        } catch (...) {
            return fail(n, "bad number");
        }
        if (!(f.dt >= 0.0f && f.dt < 10.0f)) {
            return fail(n, "frame time out of range");
        }
        frames_.push_back(std::move(f));
    }
    return true;
}

InputFrame capture_input(const engine::Input& input, float dt) {
    InputFrame f;
    f.dt = dt;
    f.keys = input.held_keys();
    // Changes first: replayed in order they make the same presses, a click inside one frame included.
    f.pointers = input.pointer_changes();
    f.pointers.insert(f.pointers.end(), input.pointers().begin(), input.pointers().end());
    f.mouse_delta = {input.axis("Mouse X"), input.axis("Mouse Y")};
    f.mouse_position = input.mouse_position();
    f.stick = input.stick();
    return f;
}

void apply_input(engine::Input& input, const InputFrame& f, std::vector<std::string>& held) {
    for (const auto& k : held) {
        if (std::find(f.keys.begin(), f.keys.end(), k) == f.keys.end()) {
            input.set_key(k, false);
        }
    }
    for (const auto& k : f.keys) {
        input.set_key(k, true);
    }
    held = f.keys;
    std::vector<int> gone;
    for (const auto& p : input.pointers()) {
        const bool kept =
            std::any_of(f.pointers.begin(), f.pointers.end(), [&](const auto& q) { return q.id == p.id; });
        if (!kept) {
            gone.push_back(p.id);
        }
    }
    for (int id : gone) {
        input.remove_pointer(id);
    }
    for (const auto& p : f.pointers) {
        input.set_pointer(p.id, p.position, p.down);
    }
    input.add_mouse_motion(f.mouse_delta.x, f.mouse_delta.y);
    input.set_mouse_position(f.mouse_position);
    input.set_stick(f.stick);
}

} // namespace app
