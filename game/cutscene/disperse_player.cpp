// DispersePlayer: settings copied onto the dissolve effect, target visibility per mode, the mode flip.
#include "game/cutscene/disperse_player.h"

#include "engine/components/components.h"
#include "engine/core/log.h"

namespace game {

namespace {

using FOM = DispersePlayer::FOM;
using platform::FadingMode;

// The names scene files use, in value order.
const char* const kFomNames[] = {
    "none",          "outInstantly",   "outByTransparencyTintColor",   "outByTransparencyColor",
    "outByCutoff",   "inInstantly",    "inByTransparencyTintColor",    "inByTransparencyColor",
    "inByCutoff",    "outInInstantly", "outInByTransparencyTintColor", "outInByTransparencyColor",
    "outInByCutoff",
};
constexpr int kFomCount = static_cast<int>(sizeof(kFomNames) / sizeof(kFomNames[0]));

// The conversion below copies values, so the two enumerations must stay aligned.
static_assert(kFomCount == platform::kFadingModeCount);
static_assert(static_cast<int>(FOM::outInstantly) == static_cast<int>(FadingMode::OutInstantly));
static_assert(static_cast<int>(FOM::inInstantly) == static_cast<int>(FadingMode::InInstantly));
static_assert(static_cast<int>(FOM::inByCutoff) == static_cast<int>(FadingMode::InByCutoff));
static_assert(static_cast<int>(FOM::outInByCutoff) == static_cast<int>(FadingMode::OutInByCutoff));

bool is_in_mode(FOM m) {
    return m >= FOM::inInstantly && m <= FOM::inByCutoff;
}

} // namespace

void DispersePlayer::visit(engine::FieldVisitor& v) {
    v.field("disperseScript", disperseScript);
    v.field("executionInterval", executionInterval);
    v.field("effects", effects);
    v.field("maxPartilceMultiplier", maxPartilceMultiplier);
    v.field_enum("fadingMode", fadingMode, kFomNames, kFomCount);
    v.field("fadingDelay", fadingDelay);
    v.field("fadingDuration", fadingDuration);
    v.field("outInDuration", outInDuration);
    v.field("materialSubstitute", materialSubstitute);
    v.field("audioClip", audioClip);
    v.field("Go", Go);
}

void DispersePlayer::methods(engine::MethodTable& m) {
    m.add("PlayAction", &DispersePlayer::PlayAction);
    m.add("ChangeMode", &DispersePlayer::ChangeMode);
}

void DispersePlayer::on_first_frame() {
    instance = this;
}

void DispersePlayer::on_frame() {
    if (!Go) {
        return;
    }
    Go = false;
    PlayAction();
    invoke("ChangeMode", 2.0f);
}

void DispersePlayer::PlayAction() {
    platform::DissolveEffect* effect = disperseScript.get();
    if (!effect) {
        engine::log_error(describe() + ": PlayAction without a dissolve effect (disperseScript)");
        return;
    }
    engine::SceneObject* particles = effects.get();
    effect->particle_template = particles ? particles->get_component<engine::ParticleSystem>() : nullptr;
    if (!effect->particle_template) {
        // The run still fades its targets, only without particles.
        engine::log_warning(describe() + ": effects carries no ParticleSystem");
    }
    effect->particle_multiplier = maxPartilceMultiplier;
    FOMConvert();
    if (!materialSubstitute.empty()) {
        effect->set_substitute_material(0, materialSubstitute);
    }
    effect->execution_interval = executionInterval;
    effect->fading_delay = fadingDelay;
    effect->fading_duration = fadingDuration;
    effect->out_in_duration = outInDuration;
    effect->audio_clip = audioClip;

    // Off and on again: a run in progress is cut off and a fresh one starts from the prepared look.
    effect->set_enabled(false);
    // An appearing run needs its targets hidden first; every other mode starts from them shown.
    effect->set_targets_visible(!is_in_mode(fadingMode));
    effect->set_enabled(true);
}

void DispersePlayer::ChangeMode() {
    fadingMode = fadingMode == FOM::outInstantly ? FOM::inByCutoff : FOM::outInstantly;
}

void DispersePlayer::FOMConvert() {
    const int value = static_cast<int>(fadingMode);
    if (value < 0 || value >= kFomCount) {
        return; // not a mode: the effect keeps the one it has
    }
    disperseScript->fading_mode = static_cast<FadingMode>(value);
}

} // namespace game
