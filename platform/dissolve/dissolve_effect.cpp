// The dissolve effect's run: per-target start times, the fade styles of the 13 modes, particles, sound.
#include "platform/dissolve/dissolve_effect.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The names scene files use, in value order.
const char* const kModeNames[kFadingModeCount] = {
    "none",          "outInstantly",   "outByTransparencyTintColor",   "outByTransparencyColor",
    "outByCutoff",   "inInstantly",    "inByTransparencyTintColor",    "inByTransparencyColor",
    "inByCutoff",    "outInInstantly", "outInByTransparencyTintColor", "outInByTransparencyColor",
    "outInByCutoff",
};

// How a target changes, apart from the direction it changes in. The order must match the order
// within each mode group, because style_of casts a remainder straight to this type.
enum class Style { Instant, TintColor, Color, Cutoff };

Style style_of(FadingMode m) {
    // Within each group the members run instant, tint colour, colour, cut-off.
    const int v = static_cast<int>(m);
    // None and negative values stop here; the remainder below would be negative for them and match
    // no style.
    if (v <= 0) {
        return Style::Instant;
    }
    // Mode 4, outByCutoff, gives 3 % 4 = 3, Cutoff; mode 9, outInInstantly, gives 8 % 4 = 0,
    // Instant.
    return static_cast<Style>((v - 1) % 4);
}

// The colour a tint fade warms toward as the target thins out.
const engine::Color kTint{1.0f, 0.55f, 0.2f, 1.0f};

} // namespace

// The three group tests compare ranges, so the enumerators of a group must stay contiguous and in
// order.
bool is_out_mode(FadingMode m) {
    return m >= FadingMode::OutInstantly && m <= FadingMode::OutByCutoff;
}
bool is_in_mode(FadingMode m) {
    return m >= FadingMode::InInstantly && m <= FadingMode::InByCutoff;
}
bool is_out_in_mode(FadingMode m) {
    return m >= FadingMode::OutInInstantly && m <= FadingMode::OutInByCutoff;
}

void DissolveEffect::visit(engine::FieldVisitor& v) {
    v.field("particleTemplate", particle_template);
    v.field("particleMultiplier", particle_multiplier);
    v.field_enum("fadingMode", fading_mode, kModeNames, kFadingModeCount);
    v.field("substituteMaterials", substitute_materials);
    v.field("executionInterval", execution_interval);
    v.field("fadingDelay", fading_delay);
    v.field("fadingDuration", fading_duration);
    v.field("outInDuration", out_in_duration);
    v.field("audioClip", audio_clip);
    v.field("targets", targets);
    v.field("baseParticleCount", base_particle_count);
}

void DissolveEffect::set_targets_visible(bool visible) {
    for (auto& target : targets) {
        if (!target) {
            continue;
        }
        // Switches only the renderer; the object stays active and its other components keep
        // running.
        if (auto* r = target->get_component<engine::Renderer>()) {
            r->set_enabled(visible);
        }
    }
}

void DissolveEffect::set_substitute_material(size_t i, const std::string& material) {
    if (substitute_materials.size() <= i) {
        // Fills gaps with the default name: setting index 2 on an empty list leaves "dissolve" at
        // 0 and 1.
        substitute_materials.resize(i + 1, "dissolve");
    }
    substitute_materials[i] = material;
}

double DissolveEffect::run_time() const {
    return engine().time().game_time - start_time_;
}

// Seconds from the start of the run until target k is due. With a delay of 1 and an interval of
// 0.5, target 2 starts at 2.0.
double DissolveEffect::target_start(size_t k) const {
    return static_cast<double>(fading_delay) +
           static_cast<double>(k) * static_cast<double>(execution_interval);
}

void DissolveEffect::on_enabled() {
    if (fading_mode < FadingMode::None || static_cast<int>(fading_mode) >= kFadingModeCount) {
        engine::log_warning(describe() + ": fading mode " + std::to_string(static_cast<int>(fading_mode)) +
                            " is unknown; the run does nothing");
    }
    // The clock and the saved looks are taken afresh at each enabling, so switching the component
    // off and on replays the effect.
    start_time_ = engine().time().game_time;
    states_.clear();
    states_.resize(targets.size());
    for (size_t k = 0; k < targets.size(); ++k) {
        TargetState& t = states_[k];
        if (targets[k]) {
            t.renderer = targets[k]->get_component<engine::Renderer>();
        }
        if (t.renderer) {
            // Fades are computed from this saved look, and it is put back when they end.
            t.color = t.renderer->color;
            t.material = t.renderer->material;
            t.dissolve = t.renderer->dissolve;
        } else {
            // Nothing to fade, so it counts as done and cannot keep the run alive.
            t.finished = true;
        }
    }
    // Must come before update_run, which may clear it at once when every target finishes in this
    // frame.
    running_ = true;
    if (!audio_clip.empty()) {
        if (auto* source = get_component<engine::AudioSource>()) {
            source->play_one_shot(audio_clip);
        }
    }
    // A target due at once changes in this very frame.
    update_run();
}

void DissolveEffect::on_disabled() {
    for (auto& t : states_) {
        // Only fades under way need undoing; a finished target already has its look back, and one
        // not started was never changed.
        if (t.started && !t.finished && t.renderer) {
            restore_look(t);
        }
    }
    states_.clear();
    running_ = false;
}

void DissolveEffect::on_frame() {
    if (running_) {
        update_run();
    }
}

void DissolveEffect::update_run() {
    const double now = run_time();
    bool all_done = true;
    for (size_t k = 0; k < states_.size(); ++k) {
        TargetState& t = states_[k];
        if (!t.finished) {
            update_target(k, t, now);
        }
        all_done = all_done && t.finished;
    }
    // Also true for an empty target list, which ends the run at its first update.
    if (all_done) {
        running_ = false;
    }
}

void DissolveEffect::update_target(size_t k, TargetState& t, double now) {
    // The renderer may have gone since the run began.
    if (!t.renderer) {
        t.finished = true;
        return;
    }
    const double start = target_start(k);
    // The small tolerance keeps rounding in the time sums from delaying a target by a frame.
    if (now + 1e-6 < start) {
        return;
    }
    const FadingMode mode = fading_mode;
    const Style style = style_of(mode);
    const double local = now - start;
    // Ensures the opening burst is emitted once per target, before an instant mode can finish it
    // below.
    if (!t.started) {
        t.started = true;
        if (mode != FadingMode::None) {
            emit_particles(k, t);
        }
    }
    if (is_out_mode(mode)) {
        // Testing for a zero duration first also guards the division below. With a duration of 2,
        // local 0.5 gives visibility 0.75.
        if (style == Style::Instant || fading_duration <= 0.0f || local >= fading_duration) {
            finish_target(t, false);
            return;
        }
        apply_fade(t, 1.0f - static_cast<float>(local / fading_duration));
    } else if (is_in_mode(mode)) {
        // Until its start time a target keeps whatever visibility it had; it is switched on only
        // when due.
        t.renderer->set_enabled(true);
        if (style == Style::Instant || fading_duration <= 0.0f || local >= fading_duration) {
            finish_target(t, true);
            return;
        }
        apply_fade(t, static_cast<float>(local / fading_duration));
    } else if (is_out_in_mode(mode)) {
        // A duration of 2 gives half 1: visibility is 0.75 at 0.25 s, 0.5 at 1.5 s, and the target
        // finishes at 2 s. Zero or negative durations give half 0 and finish at once, before any
        // division by it.
        const double half = std::max(0.0, static_cast<double>(out_in_duration) * 0.5);
        if (local >= 2.0 * half) {
            finish_target(t, true);
            return;
        }
        if (local < half) {
            if (style == Style::Instant) {
                t.renderer->set_enabled(false);
            } else {
                apply_fade(t, 1.0f - static_cast<float>(local / half));
            }
            return;
        }
        if (t.phase == 0) {
            // Half way: gone, and the particles gather for the way back.
            t.phase = 1;
            emit_particles(k, t);
        }
        // The instant style stays hidden through the second half too; finish_target brings it back
        // at the end.
        if (style == Style::Instant) {
            t.renderer->set_enabled(false);
        } else {
            t.renderer->set_enabled(true);
            apply_fade(t, static_cast<float>((local - half) / half));
        }
    } else {
        // No fading: the target keeps its look.
        t.finished = true;
    }
}

void DissolveEffect::apply_fade(TargetState& t, float visibility) const {
    visibility = std::clamp(visibility, 0.0f, 1.0f);
    engine::Renderer& r = *t.renderer;
    // Every target fades with the first entry; an empty list or name keeps the target's own
    // material.
    const std::string& substitute = substitute_materials.empty() ? t.material : substitute_materials[0];
    r.material = substitute.empty() ? t.material : substitute;
    switch (style_of(fading_mode)) {
    case Style::Instant:
        break;
    case Style::TintColor: {
        const float w = 1.0f - visibility;
        // Blends from the saved colour, not the current one, so frames do not compound. At
        // visibility 0.25 the weight is 0.75: a red of 0.2 becomes 0.8 and an alpha of 1 becomes
        // 0.25.
        r.color = engine::Color{t.color.r + (kTint.r - t.color.r) * w, t.color.g + (kTint.g - t.color.g) * w,
                                t.color.b + (kTint.b - t.color.b) * w, t.color.a * visibility};
        break;
    }
    case Style::Color:
        r.color = engine::Color{t.color.r, t.color.g, t.color.b, t.color.a * visibility};
        break;
    case Style::Cutoff:
        r.dissolve = 1.0f - visibility;
        break;
    }
}

void DissolveEffect::restore_look(TargetState& t) const {
    t.renderer->color = t.color;
    t.renderer->material = t.material;
    t.renderer->dissolve = t.dissolve;
}

void DissolveEffect::finish_target(TargetState& t, bool visible) {
    // The look is restored even when the target ends hidden, so showing it again later gives its
    // original appearance.
    restore_look(t);
    t.renderer->set_enabled(visible);
    t.finished = true;
}

void DissolveEffect::emit_particles(size_t k, TargetState& t) {
    if (!particle_template || !targets[k]) {
        return;
    }
    engine::ParticleSystem& model = *particle_template;
    // The template's own burst size wins over the base count. A base of 20 with a multiplier of
    // 1.5 emits 30; a product that rounds to 0 or less emits nothing.
    const int base = model.burst > 0 ? model.burst : base_particle_count;
    const int count = static_cast<int>(std::lround(static_cast<float>(base) * particle_multiplier));
    if (count <= 0) {
        return;
    }
    engine::SceneObject* copy =
        engine().instantiate_at(model.object(), targets[k]->position(), targets[k]->rotation());
    if (!copy) {
        return;
    }
    copy->set_active(true);
    auto* ps = copy->get_component<engine::ParticleSystem>();
    if (!ps) {
        engine().remove(copy);
        return;
    }
    // The particles take the target's own colour, as if peeled off its surface.
    ps->start_color = engine::Color{t.color.r, t.color.g, t.color.b, 1.0f};
    ps->burst = count;
    // No continuous emission, so only the burst comes out.
    ps->rate = 0.0f;
    ps->play(false);
    const float fade = is_out_in_mode(fading_mode) ? out_in_duration : fading_duration;
    // The copy outlives both its particles and the fade: a lifetime of 1 and a fade of 2 remove it
    // after 3.5 seconds.
    engine().remove(copy, ps->lifetime + std::max(fade, 0.0f) + 0.5f);
}

} // namespace platform
