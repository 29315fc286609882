// The particle-dissolve effect: makes its target objects vanish, appear, or vanish and re-appear by one
// of 13 fading modes, emitting particles from each target as it fades. Enabling starts one run.
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <string>
#include <vector>

namespace platform {

// Values match the game's own fading-mode enumeration member for member.
enum class FadingMode : int {
    None = 0,
    OutInstantly = 1,
    OutByTransparencyTintColor = 2,
    OutByTransparencyColor = 3,
    OutByCutoff = 4,
    InInstantly = 5,
    InByTransparencyTintColor = 6,
    InByTransparencyColor = 7,
    InByCutoff = 8,
    OutInInstantly = 9,
    OutInByTransparencyTintColor = 10,
    OutInByTransparencyColor = 11,
    OutInByCutoff = 12,
};
constexpr int kFadingModeCount = 13;

// Modes 1-4 vanish, 5-8 appear, 9-12 vanish then appear.
bool is_out_mode(FadingMode m);
bool is_in_mode(FadingMode m);
bool is_out_in_mode(FadingMode m);

class DissolveEffect : public engine::Component {
    BB_COMPONENT(DissolveEffect)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_enabled() override;
    void on_disabled() override;
    void on_frame() override;

    // Switches the renderer of every target on or off (the driver prepares targets this way).
    void set_targets_visible(bool visible);
    // Sets entry `i` of the substitute materials, growing the list when it is shorter.
    void set_substitute_material(size_t i, const std::string& material);
    // A run is in progress (enabled and some target not finished yet).
    bool running() const { return running_; }
    // Seconds of game time since the current run started.
    double run_time() const;
    // When target k starts fading: fading delay + k x execution interval.
    double target_start(size_t k) const;

    // [Settings]
    // Model of the particles thrown off each target.
    engine::Ref<engine::ParticleSystem> particle_template;
    // Scales the particle count of each target.
    float particle_multiplier = 1.0f;
    // None by default, so an effect left enabled in a scene does nothing until it is configured.
    FadingMode fading_mode = FadingMode::None;
    // Materials shown on a target during a non-instant fade; entry 0 is used, entry 1 is the edge spare.
    std::vector<std::string> substitute_materials{"dissolve", "dissolve"};
    // Stagger between successive targets.
    float execution_interval = 0.0f;
    // Wait before the first target starts.
    float fading_delay = 0.0f;
    // Length of one fade in or out.
    float fading_duration = 1.0f;
    // Length of a whole out-then-in run.
    float out_in_duration = 2.0f;
    // Played once when a run starts, through the audio source on this object.
    std::string audio_clip;
    // The objects that fade; each carries a renderer.
    std::vector<engine::Ref<engine::SceneObject>> targets;
    // Particles per target before the multiplier, when the template sets no burst of its own.
    int base_particle_count = 40;

private:
    // Each target's look before the run, put back when its fade ends or the run stops.
    struct TargetState {
        engine::Ref<engine::Renderer> renderer;
        engine::Color color;
        std::string material;
        float dissolve = 0.0f;
        // 0 waiting, 1 first half done (out-in), 2 finished.
        int phase = 0;
        bool started = false;
        bool finished = false;
    };

    void update_run();
    void update_target(size_t k, TargetState& t, double now);
    // `visibility` 0..1 (0 gone, 1 whole) drawn by the mode's fading style.
    void apply_fade(TargetState& t, float visibility) const;
    void restore_look(TargetState& t) const;
    void emit_particles(size_t k, TargetState& t);
    void finish_target(TargetState& t, bool visible);

    std::vector<TargetState> states_;
    double start_time_ = 0.0;
    bool running_ = false;
};

} // namespace platform
