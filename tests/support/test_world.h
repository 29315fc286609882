// TestWorld: a fresh engine per test, frames stepped at a fixed rate, log lines captured, and the
// component classes of the test's layer registered.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class ComponentRegistry;
}

namespace testing_support {

// Registers the component classes of the layer this harness library serves (bb_testworld: the engine;
// bb_testworld_platform: and the platform stand-ins; bb_testworld_game: everything). Every TestWorld
// calls it; a test that loads files without a TestWorld calls it itself.
void register_layer_components(engine::ComponentRegistry& registry);

class TestWorld {
public:
    explicit TestWorld(float fps = 60.0f);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    engine::Engine& engine() { return *engine_; }
    engine::Engine* operator->() { return engine_.get(); }
    float frame_dt() const { return dt_; }

    // Steps `frames` frames of 1/fps real seconds each.
    void step(int frames = 1);
    // Steps frames until at least `seconds` of game time have passed; returns the frames stepped.
    int advance(double seconds);
    // Steps until `done()` holds or `max_frames` ran; true when it held.
    template <class F> bool step_until(F done, int max_frames = 100000) {
        for (int i = 0; i < max_frames; ++i) {
            if (done()) {
                return true;
            }
            step();
        }
        return done();
    }

    // A new active object in the running scene.
    engine::SceneObject* object(const std::string& name, engine::SceneObject* parent = nullptr) {
        return engine_->create_object(name, parent);
    }

    // [Log capture]
    const std::vector<std::string>& log_lines() const { return lines_; }
    const std::vector<std::string>& error_lines() const { return errors_; }
    bool logged(std::string_view exact) const;
    bool logged_containing(std::string_view part) const;
    int count_logged(std::string_view exact) const;
    void clear_log();

private:
    std::unique_ptr<engine::Engine> engine_;
    float dt_ = 1.0f / 60.0f;
    int sink_ = 0;
    std::vector<std::string> lines_;
    std::vector<std::string> errors_;
};

} // namespace testing_support
