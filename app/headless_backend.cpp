// The headless backend: a fixed 1/60 s frame, the recording services, sound to the silent recorder.
#include "app/backend.h"

#include "app/game_app.h"
#include "engine/audio/audio_system.h"

namespace app {
namespace {

constexpr float kHeadlessDt = 1.0f / 60.0f;

// Headless runs answer the game's service requests without a desktop; quitting ends the loop.
class HeadlessServices : public engine::RecordingAppServices {
public:
    using RecordingAppServices::RecordingAppServices;
};

class HeadlessBackend final : public Backend {
public:
    int open(engine::Engine& engine, const Options&) override {
        engine.set_app_services(std::make_unique<HeadlessServices>("com.basebreaker.game"));
        // The silent device keeps no list of played sounds here: only tests read it.
        if (auto* recorder = engine.system<engine::audio::AudioSystem>().recorder()) {
            recorder->set_recording(false);
        }
        return kExitOk;
    }
    float frame_dt() override { return kHeadlessDt; }
    bool present(engine::Engine&, const SceneErrorScreen&, const std::string&) override { return true; }
};

} // namespace

std::unique_ptr<Backend> make_headless_backend() {
    return std::make_unique<HeadlessBackend>();
}

#if !BB_HAVE_WINDOW
std::unique_ptr<Backend> make_window_backend() {
    return nullptr;
}
#endif

} // namespace app
