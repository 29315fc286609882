// Record and replay of a run: the seed, then every frame's time step and input state, one line a frame.
#pragma once

#include "engine/core/input.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace app {

struct ReplayHeader {
    uint64_t seed = 0;
    std::string scene;
    std::string autoplay; // "", "complete" or "die": what drove the recorded run
    bool ads_play_through = false;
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
};

class InputRecorder {
public:
    bool open(const std::string& path, const ReplayHeader& header, std::string* error);
    void write(const InputFrame& frame);
    bool ok() const { return static_cast<bool>(out_); }

private:
    std::ofstream out_;
};

class InputReplay {
public:
    // Reads the whole log; false with `error` naming the file and line on any fault.
    bool load(const std::string& path, std::string* error);
    const ReplayHeader& header() const { return header_; }
    size_t frame_count() const { return frames_.size(); }
    const InputFrame* frame(size_t i) const { return i < frames_.size() ? &frames_[i] : nullptr; }

private:
    ReplayHeader header_;
    std::vector<InputFrame> frames_;
};

// Snapshot of the engine's input after this frame's sources ran.
InputFrame capture_input(const engine::Input& input, float dt);
// Makes the input match a recorded frame (keys pressed and released as the difference demands).
void apply_input(engine::Input& input, const InputFrame& frame, std::vector<std::string>& held_keys);

} // namespace app
