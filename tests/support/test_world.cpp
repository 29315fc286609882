// TestWorld implementation.
#include "test_world.h"

#include "engine/core/component.h"

#include <algorithm>

namespace testing_support {

// Builds an engine for one test, registers the layer's component classes and attaches a log sink
// that copies each line into `lines_`, and error lines into `errors_` as well. Stepping runs the
// engine by the fixed `dt_`, and the log queries search what the sink has gathered since the last
// clear_log.
TestWorld::TestWorld(float fps) : engine_(std::make_unique<engine::Engine>()), dt_(1.0f / fps) {
    register_layer_components(engine::ComponentRegistry::get());
    sink_ = engine::attach_log_sink([this](engine::LogLevel level, std::string_view line) {
        lines_.emplace_back(line);
        if (level == engine::LogLevel::Error) {
            errors_.emplace_back(line);
        }
    });
}

TestWorld::~TestWorld() {
    // The engine goes first, so lines it logs while closing down still reach the sink, whose
    // callback holds `this`.
    engine_.reset();
    engine::detach_log_sink(sink_);
}

void TestWorld::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine_->step(dt_);
    }
}

int TestWorld::advance(double seconds) {
    // The microsecond of slack absorbs rounding in the summed frame times, which could otherwise
    // cost one extra frame.
    const double target = engine_->time().game_time + seconds - 1e-6;
    int frames = 0;
    // Bounded so a time scale of 0 cannot hang a test.
    while (engine_->time().game_time < target && frames < 10'000'000) {
        engine_->step(dt_);
        ++frames;
        // With the scale at 0 game time stands still, so the loop ends after the frame just run.
        if (engine_->time_scale() <= 0.0f) {
            break;
        }
    }
    return frames;
}

bool TestWorld::logged(std::string_view exact) const {
    return std::find(lines_.begin(), lines_.end(), exact) != lines_.end();
}

bool TestWorld::logged_containing(std::string_view part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [part](const std::string& l) { return l.find(part) != std::string::npos; });
}

int TestWorld::count_logged(std::string_view exact) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), exact));
}

void TestWorld::clear_log() {
    lines_.clear();
    errors_.clear();
}

} // namespace testing_support
