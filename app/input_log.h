// Record and replay of a run: the seed, then every frame's time step and input state, one line a frame.
#pragma once

#include "engine/core/input.h"

namespace engine {
class Engine;
}

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace app {

struct ReplayHeader {
    uint64_t seed = 0;
    std::string scene;
    std::string autoplay; // "", "complete" or "die": what drove the recorded run
    bool ads_play_through = false;
    // The player's bindings as input codes (engine::Bindings::codes()); empty in older logs.
    std::vector<int32_t> bindings;
    // The screen the run was played on (pixels); 0 in logs written before it was kept. Pointer
    // positions are screen pixels, so they only mean the same on a screen of this size.
    int screen_width = 0;
    int screen_height = 0;
};

// One frame of input, as the game saw it after every source had written it.
struct InputFrame {
    float dt = 0.0f;
    std::vector<std::string> keys;
    // The frame's presses and releases in order, then where each pointer ended up.
    std::vector<engine::Input::Pointer> pointers;
    engine::Vec2 mouse_delta{0.0f};
    engine::Vec2 mouse_position{0.0f};
    engine::Vec2 stick{0.0f};
    // Written only when off centre, so logs without a pad read as before.
    engine::Vec2 look_stick{0.0f};
    // The window had the focus in this frame (a replay loses and regains it where the run did).
    bool focused = true;
};

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool open(const std::string& path, const ReplayHeader& header, std::string& error);
    // Appends a frame and hands it to the system, so a full disk shows at the frame it fills up. False
    // once anything failed; later frames are then dropped and error() says why.
    bool write(const InputFrame& frame);
    // Closes the file; false when the recording is incomplete.
    bool finish();
    bool ok() const { return file_ != nullptr && error_.empty(); }
    const std::string& error() const { return error_; }

private:
    void fail(const char* what);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
};

class InputReplay {
public:
    // Reads the whole log; false with `error` naming the file and line on any fault.
    bool load(const std::string& path, std::string& error);
    const ReplayHeader& header() const { return header_; }
    size_t frame_count() const { return frames_.size(); }
    const InputFrame* frame(size_t i) const { return i < frames_.size() ? &frames_[i] : nullptr; }

private:
    ReplayHeader header_;
    std::vector<InputFrame> frames_;
};

// Snapshot of the engine's input after this frame's sources ran.
InputFrame capture_input(const engine::Input& input, float dt, bool focused);
// Makes the input match a recorded frame (keys pressed and released as the difference demands).
void apply_input(engine::Input& input, const InputFrame& frame, std::vector<std::string>& held_keys);
// A recorded frame as the run had it: the focus it had, then its input.
void apply_frame(engine::Engine& engine, const InputFrame& frame, std::vector<std::string>& held_keys);

} // namespace app
