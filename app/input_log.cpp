// Input log text format: a header line, then "f <dt> | keys | pointers | mouse | stick" per frame, and
// "| unfocused" after it in a frame the window had no focus. Version 2 added that and the pointers' "c" (let
// go without a click, as losing the focus does); version 1 logs read as before.
#include "app/input_log.h"

#include "engine/core/engine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

namespace app {
namespace {

constexpr std::string_view kMagic = "basebreaker-input ";
constexpr std::string_view kVersion = "2";
constexpr std::string_view kUnfocused = "unfocused";
// Far more than a keyboard, a mouse and a gamepad can hold, or fingers a screen reports; a file past these
// was not recorded by the game.
constexpr size_t kMaxKeysPerFrame = 128;
constexpr size_t kMaxPointersPerFrame = 32;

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

// A whole decimal number and nothing else, as the flags take it.
bool parse_whole(const std::string& s, int64_t& out) {
    if (s.empty()) {
        return false;
    }
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// A finite number and nothing else: "nan" and "inf" would stick in the game's input for good.
bool parse_number(const std::string& s, float& out) {
    if (s.empty()) {
        return false;
    }
    float v = 0.0f;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

InputRecorder::~InputRecorder() {
    if (file_) {
        std::fclose(file_);
    }
}

void InputRecorder::fail(const char* what) {
    if (error_.empty()) {
        error_ = "record: cannot write " + path_ + " (" + what + "); the recording is incomplete";
    }
}

bool InputRecorder::open(const std::string& path, const ReplayHeader& header, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "record: cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    std::ostringstream out;
    out << kMagic << kVersion << " seed=" << header.seed
        << " scene=" << (header.scene.empty() ? "-" : header.scene)
        << " autoplay=" << (header.autoplay.empty() ? "-" : header.autoplay)
        << " ads=" << (header.ads_play_through ? "through" : "manual");
    if (!header.bindings.empty()) {
        out << " bindings=";
        for (size_t i = 0; i < header.bindings.size(); ++i) {
            out << (i ? "," : "") << header.bindings[i];
        }
    }
    if (header.screen_width > 0 && header.screen_height > 0) {
        out << " screen=" << header.screen_width << "x" << header.screen_height;
    }
    out << "\n";
    const std::string text = out.str();
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        error = "record: cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool InputRecorder::write(const InputFrame& f) {
    if (!ok()) {
        return false;
    }
    std::ostringstream out;
    out << "f " << f2s(f.dt) << " |";
    for (size_t i = 0; i < f.keys.size(); ++i) {
        out << (i ? "," : " ") << encode_key(f.keys[i]);
    }
    out << " |";
    for (size_t i = 0; i < f.pointers.size(); ++i) {
        const auto& p = f.pointers[i];
        out << (i ? ";" : " ") << p.id << "," << f2s(p.position.x) << "," << f2s(p.position.y) << ","
            << (p.down        ? "1"
                : p.cancelled ? "c"
                              : "0");
    }
    out << " | " << f2s(f.mouse_delta.x) << "," << f2s(f.mouse_delta.y) << "," << f2s(f.mouse_position.x)
        << "," << f2s(f.mouse_position.y) << " | " << f2s(f.stick.x) << "," << f2s(f.stick.y);
    // The right stick only while it is off centre, so logs without it read as before.
    if (f.look_stick != engine::Vec2(0.0f)) {
        out << "," << f2s(f.look_stick.x) << "," << f2s(f.look_stick.y);
    }
    if (!f.focused) {
        out << " | " << kUnfocused;
    }
    out << "\n";
    const std::string text = out.str();
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    return true;
}

bool InputRecorder::finish() {
    if (!file_) {
        return error_.empty();
    }
    const bool synced = ::fsync(::fileno(file_)) == 0 || errno == EINVAL || errno == EROFS;
    const int sync_errno = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        fail(std::strerror(errno));
    } else if (!synced) {
        fail(std::strerror(sync_errno));
    }
    return error_.empty();
}

bool InputReplay::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    auto fail = [&](int line, const std::string& what) {
        error = "replay: " + path + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    if (!in) {
        return fail(0, "cannot be read");
    }
    std::string line;
    const bool input_log = std::getline(in, line) && line.rfind(kMagic, 0) == 0;
    std::istringstream hs(input_log ? line.substr(kMagic.size()) : std::string());
    std::string version;
    hs >> version;
    if (!input_log || (version != "1" && version != kVersion)) {
        return fail(1, "not an input log this game reads (first line must start with '" +
                           std::string(kMagic) + "1' or '" + std::string(kMagic) + std::string(kVersion) +
                           "')");
    }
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
        // The same rules as the flags that set these in a recorded run.
        if (k == "seed") {
            int64_t seed = 0;
            if (!parse_whole(v, seed) || seed < 0) {
                return fail(1, "seed needs a non-negative whole number, got '" + v + "'");
            }
            header_.seed = static_cast<uint64_t>(seed);
        } else if (k == "scene") {
            header_.scene = v;
        } else if (k == "autoplay") {
            if (!v.empty() && v != "complete" && v != "die") {
                return fail(1, "autoplay must be '-', 'complete' or 'die', got '" + v + "'");
            }
            header_.autoplay = v;
        } else if (k == "ads") {
            if (v != "through" && v != "manual") {
                return fail(1, "ads must be 'through' or 'manual', got '" + v + "'");
            }
            header_.ads_play_through = v == "through";
        } else if (k == "bindings") {
            for (const std::string& c : split(v, ',')) {
                try {
                    header_.bindings.push_back(static_cast<int32_t>(std::stol(c)));
                } catch (...) {
                    return fail(1, "bad binding '" + c + "'");
                }
            }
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
        if ((parts.size() != 5 && parts.size() != 6) || parts[0].rfind("f ", 0) != 0) {
            return fail(n, "expected 'f <dt> | keys | pointers | mouse | stick'");
        }
        InputFrame f;
        if (parts.size() == 6) {
            if (trim(parts[5]) != kUnfocused) {
                return fail(n, "expected '" + std::string(kUnfocused) + "' after the stick, got '" +
                                   trim(parts[5]) + "'");
            }
            f.focused = false;
        }
        if (!parse_number(trim(parts[0].substr(2)), f.dt)) {
            return fail(n, "bad frame time '" + trim(parts[0].substr(2)) + "'");
        }
        const auto keys = split(trim(parts[1]), ',');
        if (keys.size() > kMaxKeysPerFrame) {
            return fail(n, std::to_string(keys.size()) + " keys held in one frame (at most " +
                               std::to_string(kMaxKeysPerFrame) + ")");
        }
        for (const auto& k : keys) {
            if (!k.empty()) {
                f.keys.push_back(decode_key(k));
            }
        }
        const auto pointers = split(trim(parts[2]), ';');
        if (pointers.size() > kMaxPointersPerFrame) {
            return fail(n, std::to_string(pointers.size()) + " pointers in one frame (at most " +
                               std::to_string(kMaxPointersPerFrame) + ")");
        }
        for (const auto& p : pointers) {
            if (p.empty()) {
                continue;
            }
            auto v = split(p, ',');
            int64_t id = 0;
            engine::Input::Pointer pointer;
            const std::string state = v.size() == 4 ? trim(v[3]) : std::string();
            if (v.size() != 4 || !parse_whole(trim(v[0]), id) || id < INT32_MIN || id > INT32_MAX ||
                !parse_number(trim(v[1]), pointer.position.x) ||
                !parse_number(trim(v[2]), pointer.position.y) ||
                (state != "0" && state != "1" && state != "c")) {
                return fail(n, "bad pointer '" + p + "' (expected id,x,y,0, 1 or c with finite numbers)");
            }
            pointer.id = static_cast<int>(id);
            pointer.down = state == "1";
            pointer.cancelled = state == "c";
            // A pointer may appear more than once: each is one of its changes in the frame, in order.
            f.pointers.push_back(pointer);
        }
        auto m = split(trim(parts[3]), ',');
        auto st = split(trim(parts[4]), ',');
        if (m.size() != 4 || (st.size() != 2 && st.size() != 4) ||
            !parse_number(trim(m[0]), f.mouse_delta.x) || !parse_number(trim(m[1]), f.mouse_delta.y) ||
            !parse_number(trim(m[2]), f.mouse_position.x) || !parse_number(trim(m[3]), f.mouse_position.y) ||
            !parse_number(trim(st[0]), f.stick.x) || !parse_number(trim(st[1]), f.stick.y)) {
            return fail(n, "bad mouse or stick values (expected four and two finite numbers)");
        }
        if (st.size() == 4 &&
            (!parse_number(trim(st[2]), f.look_stick.x) || !parse_number(trim(st[3]), f.look_stick.y))) {
            return fail(n, "bad right stick values (expected two finite numbers)");
        }
        if (!(f.dt >= 0.0f && f.dt < 10.0f)) {
            return fail(n, "frame time out of range");
        }
        frames_.push_back(std::move(f));
    }
    return true;
}

InputFrame capture_input(const engine::Input& input, float dt, bool focused) {
    InputFrame f;
    f.dt = dt;
    f.focused = focused;
    f.keys = input.held_keys();
    // Changes first: replayed in order they make the same presses, a click inside one frame included.
    f.pointers = input.pointer_changes();
    f.pointers.insert(f.pointers.end(), input.pointers().begin(), input.pointers().end());
    f.mouse_delta = {input.axis("Mouse X"), input.axis("Mouse Y")};
    f.mouse_position = input.mouse_position();
    f.stick = input.stick();
    f.look_stick = input.look_stick();
    return f;
}

void apply_input(engine::Input& input, const InputFrame& f, std::vector<std::string>& held) {
    // Hash lookups keep a frame linear in what it holds.
    const std::unordered_set<std::string> now(f.keys.begin(), f.keys.end());
    for (const auto& k : held) {
        if (!now.count(k)) {
            input.set_key(k, false);
        }
    }
    for (const auto& k : f.keys) {
        input.set_key(k, true);
    }
    held = f.keys;
    // Pointers the frame does not name are gone; the ones it names take each recorded change in order,
    // so a press and a release inside one frame both reach the UI.
    std::unordered_set<int> named;
    named.reserve(f.pointers.size());
    for (const auto& p : f.pointers) {
        named.insert(p.id);
    }
    std::vector<int> gone;
    for (const auto& p : input.pointers()) {
        if (named.count(p.id) == 0) {
            gone.push_back(p.id);
        }
    }
    for (int id : gone) {
        input.remove_pointer(id);
    }
    for (const auto& p : f.pointers) {
        input.set_pointer(p.id, p.position, p.down, p.cancelled);
    }
    input.add_mouse_motion(f.mouse_delta.x, f.mouse_delta.y);
    input.set_mouse_position(f.mouse_position);
    input.set_stick(f.stick);
    input.set_look_stick(f.look_stick);
}

void apply_frame(engine::Engine& engine, const InputFrame& frame, std::vector<std::string>& held_keys) {
    // First, as in the recorded frame: the window's events (a focus loss lets go of everything and may
    // pause the level), then the input the frame held.
    engine.set_focus(frame.focused);
    apply_input(engine.input(), frame, held_keys);
}

} // namespace app
