// State components: the fields the editor sets and the state the backends and tests read.
#include "engine/components/components.h"

#include "engine/core/engine.h"

#include <algorithm>

namespace engine {

// [SECTION] AudioSource

void AudioSource::visit(FieldVisitor& v) {
    v.field("clip", clip);
    v.field("volume", volume);
    v.field("loop", loop);
    v.field("playOnEnable", play_on_enable);
    v.field("spatialBlend", spatial_blend);
}

// Joins the list before playing, so the audio frame can find the start that play() queues. A
// source switched off and on again before that frame ran is still listed, and add() then leaves it
// in place.
void AudioSource::on_enabled() {
    engine().system<AudioSourceList>().add(*this);
    if (play_on_enable) {
        play();
    }
}

// Stays listed until the audio frame has silenced it.
void AudioSource::on_disabled() {
    playing_ = false;
}

// The list holds plain pointers, so a removed source has to leave it here. The slot test skips the
// system lookup for a source that was never enabled or has already been taken out.
void AudioSource::on_removed() {
    if (list_slot_ >= 0) {
        engine().system<AudioSourceList>().remove(*this);
    }
}

void AudioSource::play() {
    if (!is_active_and_enabled()) {
        return;
    }
    playing_ = true;
    ++play_count_;
    // The fields are copied into the start now, so changing clip, volume or loop later affects the
    // next play() but not this one.
    add_start({clip, volume, loop, false});
}

// Also drops starts the backend has not taken yet, one-shots included. The play count stays, since
// it counts starts asked for and not sounds heard.
void AudioSource::stop() {
    playing_ = false;
    starts_.clear();
    inline_count_ = 0;
}

void AudioSource::play_one_shot(const std::string& clip_name, float volume_scale) {
    if (!is_active_and_enabled()) {
        return;
    }
    ++play_count_;
    // Leaves playing_ alone, so is_playing() follows play() only. The scale multiplies the
    // source's own volume: 0.5 with a scale of 0.5 queues 0.25.
    add_start({clip_name, volume * volume_scale, false, true});
}

// Pending starts live in one place at a time, and a non-empty starts_ means the list is in use.
// Starts one to four fill the array; the fifth moves those four into the list and goes behind
// them, so the order of the calls is kept.
void AudioSource::add_start(Start start) {
    if (starts_.empty() && inline_count_ < kInlineStarts) {
        inline_starts_[inline_count_++] = std::move(start);
        return;
    }
    if (starts_.empty()) {
        starts_.assign(
            std::make_move_iterator(inline_starts_.begin()),
            std::make_move_iterator(inline_starts_.begin() + static_cast<std::ptrdiff_t>(inline_count_)));
        // Zeroed so the moved-from entries no longer count as pending.
        inline_count_ = 0;
    }
    starts_.push_back(std::move(start));
}

// The span points into this source's own storage, so read it before the next play(),
// play_one_shot(), stop() or clear_starts().
std::span<const AudioSource::Start> AudioSource::pending_starts() const {
    if (!starts_.empty()) {
        return starts_;
    }
    return {inline_starts_.data(), inline_count_};
}

std::vector<AudioSource::Start> AudioSource::take_starts() {
    const std::span<const Start> now = pending_starts();
    // Copied out before clear_starts(), which would empty the storage the span looks at.
    std::vector<Start> out(now.begin(), now.end());
    clear_starts();
    return out;
}

void AudioSource::clear_starts() {
    starts_.clear();
    inline_count_ = 0;
    // A non-looping clip counts as finished once handed over; the mixer knows its real length.
    if (!loop) {
        playing_ = false;
    }
}

// list_slot_ is the source's index in sources_, or -1 when it is not listed, which makes a second
// add harmless.
void AudioSourceList::add(AudioSource& s) {
    if (s.list_slot_ >= 0) {
        return;
    }
    s.list_slot_ = static_cast<int>(sources_.size());
    sources_.push_back(&s);
}

// Fills the gap with the last entry instead of shifting the rest: taking B out of A, B, C leaves
// A, C with C now in slot 1. The order of sources_ therefore carries no meaning.
void AudioSourceList::remove(AudioSource& s) {
    if (s.list_slot_ < 0) {
        return;
    }
    const auto slot = static_cast<size_t>(s.list_slot_);
    AudioSource* last = sources_.back();
    sources_[slot] = last;
    last->list_slot_ = static_cast<int>(slot);
    sources_.pop_back();
    // Has to come after the slot update above: when s is itself the last entry, that update writes
    // its old slot back into it.
    s.list_slot_ = -1;
}

// [SECTION] Animator

void Animator::visit(FieldVisitor& v) {
    v.field("controller", controller);
    v.field("speed", speed);
}

void Animator::set_trigger(const std::string& name) {
    // Only the latest are kept: a whole level of swings would otherwise grow the list without end.
    if (fired_.size() >= kFiredKept) {
        fired_.erase(fired_.begin());
    } else if (fired_.capacity() < kFiredKept) {
        // Reserves the full size on first use, so the list does not reallocate on its way to 64
        // names.
        fired_.reserve(kFiredKept);
    }
    fired_.push_back(name);
    // Counted per name: nothing in the game consumes some triggers, so a list of every firing would
    // grow through the whole level.
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&name](const auto& p) { return p.first == name; });
    if (it == pending_.end()) {
        pending_.emplace_back(name, 1);
    } else {
        ++it->second;
    }
}

// Takes one firing at a time: a trigger set twice gives true, true, then false. The entry stays at
// zero, so firing the same name again reuses it.
bool Animator::consume_trigger(const std::string& name) {
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&name](const auto& p) { return p.first == name; });
    if (it == pending_.end() || it->second == 0) {
        return false;
    }
    --it->second;
    return true;
}

// A linear search that overwrites a known name, so each name appears once and the getter's first
// match is the current value.
void Animator::set_bool(const std::string& name, bool v) {
    for (auto& [n, b] : bools_) {
        if (n == name) {
            b = v;
            return;
        }
    }
    bools_.emplace_back(name, v);
}

bool Animator::get_bool(const std::string& name) const {
    for (const auto& [n, b] : bools_) {
        if (n == name) {
            return b;
        }
    }
    // A name never set reads the same as one set to false.
    return false;
}

void Animator::set_float(const std::string& name, float v) {
    for (auto& [n, f] : floats_) {
        if (n == name) {
            f = v;
            return;
        }
    }
    floats_.emplace_back(name, v);
}

float Animator::get_float(const std::string& name) const {
    for (const auto& [n, f] : floats_) {
        if (n == name) {
            return f;
        }
    }
    // Likewise, an unset float cannot be told from one set to zero.
    return 0.0f;
}

// [SECTION] ParticleSystem

void ParticleSystem::visit(FieldVisitor& v) {
    v.field("startColor", start_color);
    v.field("endColor", end_color);
    v.field("startSize", start_size);
    v.field("endSize", end_size);
    v.field("lifetime", lifetime);
    v.field("rate", rate);
    v.field("burst", burst);
    v.field("speed", speed);
    v.field("spread", spread);
    v.field("gravity", gravity);
    v.field("duration", duration);
    v.field("playOnEnable", play_on_enable);
    v.field("worldSpace", world_space);
}

void ParticleSystem::on_enabled() {
    if (play_on_enable) {
        // Starts only this system, since those below have their own play_on_enable.
        play(false);
    }
}

void ParticleSystem::on_disabled() {
    playing_ = false;
}

// Counts and bumps the generation even when already playing, which is what makes a second call a
// restart.
void ParticleSystem::play(bool with_children) {
    playing_ = true;
    ++play_count_;
    ++generation_;
    if (with_children && object()) {
        for (size_t i = 0; i < object()->child_count(); ++i) {
            // The walk already reaches the systems further down, so each is played with false;
            // passing true would start nested ones again and bump their generation more than once.
            object()->child(i)->each_component_in_children<ParticleSystem>(
                [](ParticleSystem* ps) { ps->play(false); }, true);
        }
    }
}

// Leaves generation_ as it is, so stopping does not look like a restart to whoever watches it.
void ParticleSystem::stop(bool with_children) {
    playing_ = false;
    if (with_children && object()) {
        for (size_t i = 0; i < object()->child_count(); ++i) {
            object()->child(i)->each_component_in_children<ParticleSystem>(
                [](ParticleSystem* ps) { ps->stop(false); }, true);
        }
    }
}

// [SECTION] Renderer

void Renderer::visit(FieldVisitor& v) {
    v.field("color", color);
    v.field("material", material);
    v.field("dissolve", dissolve);
    v.field("dissolveEdge", dissolve_edge);
    v.field("castShadows", cast_shadows);
}

void MeshHolder::visit(FieldVisitor& v) {
    v.field("mesh", mesh);
}

// [SECTION] Camera

namespace {

// The enabled cameras and listeners of one engine, in the order they were enabled.
class Viewpoints : public EngineSystem {
public:
    explicit Viewpoints(Engine&) {}
    std::vector<Camera*> cameras;
    std::vector<AudioListener*> listeners;
};

// Keeps the order of the remaining entries, which Camera::main and AudioListener::current rely on
// to pick the first enabled one.
template <class T> void forget(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

void Camera::visit(FieldVisitor& v) {
    v.field("fieldOfView", field_of_view);
    v.field("nearClip", near_clip);
    v.field("farClip", far_clip);
    v.field("isMain", is_main);
    v.field("clearColor", clear_color);
}

void Camera::on_enabled() {
    engine().system<Viewpoints>().cameras.push_back(this);
}

void Camera::on_disabled() {
    forget(engine().system<Viewpoints>().cameras, this);
}

// Two passes, so a marked camera wins even when it was enabled later: with an unmarked A before a
// marked B the result is B, and A only once B is disabled or no longer alive.
Camera* Camera::main(Engine& engine) {
    const Viewpoints* v = engine.find_system<Viewpoints>();
    if (!v) {
        return nullptr;
    }
    for (Camera* c : v->cameras) {
        if (c->is_main && c->alive()) {
            return c;
        }
    }
    for (Camera* c : v->cameras) {
        if (c->alive()) {
            return c;
        }
    }
    return nullptr;
}

// [SECTION] AudioListener

AudioListener* AudioListener::current(Engine& engine) {
    // Looks the system up without assuming it exists; with no Viewpoints there is no listener to
    // return.
    const Viewpoints* v = engine.find_system<Viewpoints>();
    if (!v) {
        return nullptr;
    }
    for (AudioListener* l : v->listeners) {
        if (l->alive()) {
            return l;
        }
    }
    return nullptr;
}

void AudioListener::on_enabled() {
    engine().system<Viewpoints>().listeners.push_back(this);
}

void AudioListener::on_disabled() {
    forget(engine().system<Viewpoints>().listeners, this);
}

} // namespace engine
