// The audio system's frame: drain starts, follow volumes and positions, stop what lost its source.
#include "engine/audio/audio_system.h"

#include "engine/components/components.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {
namespace {

// Every object in the scene, active or not: a source that asked to play and was switched off in
// the same frame must have that request dropped, not kept for when it comes back.
template <class F> void walk_all(SceneObject& obj, F& fn) {
    fn(obj);
    for (size_t i = 0; i < obj.child_count(); ++i) {
        walk_all(*obj.child(i), fn);
    }
}

} // namespace

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), device_(std::make_unique<RecordingAudioDevice>()),
      alive_(std::make_shared<bool>(true)) {
    clips_.add_synthesised(device_->sample_rate());
    std::weak_ptr<bool> alive = alive_;
    engine_.add_focus_listener([this, alive](bool focused) {
        if (alive.expired()) {
            return;
        }
        // In the background the game is silent, and picks up where it was when it comes back.
        focused_ = focused;
        device_->with_mixer([focused](Mixer& m) { m.set_paused(!focused); });
    });
}

AudioSystem::~AudioSystem() {
    alive_.reset();
    device_->with_mixer([](Mixer& m) { m.stop_all(); });
}

void AudioSystem::set_device(std::unique_ptr<AudioDevice> device) {
    if (!device) {
        device = std::make_unique<RecordingAudioDevice>();
    }
    device_->with_mixer([](Mixer& m) { m.stop_all(); });
    voices_.clear();
    device_ = std::move(device);
    clips_.add_synthesised(device_->sample_rate());
    bool paused = !focused_;
    device_->with_mixer([paused](Mixer& m) { m.set_paused(paused); });
}

RecordingAudioDevice* AudioSystem::recorder() {
    return dynamic_cast<RecordingAudioDevice*>(device_.get());
}

size_t AudioSystem::tracked_voices() const {
    size_t n = 0;
    for (const auto& [id, v] : voices_) {
        n += (v.main ? 1 : 0) + v.one_shots.size();
    }
    return n;
}

void AudioSystem::spatial(const AudioSource& src, float& gain, float& pan) const {
    pan = 0.0f;
    float blend = std::isfinite(src.spatial_blend) ? std::clamp(src.spatial_blend, 0.0f, 1.0f) : 0.0f;
    AudioListener* listener = AudioListener::current(engine_);
    if (blend <= 0.0f || !listener || !listener->object() || !src.object()) {
        return;
    }
    Vec3 to = src.object()->position() - listener->object()->position();
    float d = glm::length(to);
    float att = d <= kNearDistance ? 1.0f : d >= kFarDistance ? 0.0f : kNearDistance / d;
    gain *= 1.0f + (att - 1.0f) * blend;
    if (d > 1e-4f) {
        pan = glm::dot(to / d, listener->object()->right()) * blend;
    }
}

void AudioSystem::update_source(AudioSource& src, Mixer& mixer) {
    SourceVoices& sv = voices_[src.id()];
    sv.seen = true;
    if (sv.source.expired()) {
        sv.source = src.weak_from_this();
    }
    float live_gain = src.volume;
    float pan = 0.0f;
    spatial(src, live_gain, pan);

    for (const AudioSource::Start& s : src.take_starts()) {
        auto clip = clips_.find(s.clip);
        if (!clip) {
            if (unknown_clips_.insert(s.clip).second) {
                log_warning("audio: " + src.describe() + ": no clip named '" + s.clip + "'");
            }
            continue;
        }
        float gain = s.volume;
        float start_pan = 0.0f;
        spatial(src, gain, start_pan);
        if (s.one_shot) {
            if (uint32_t id = mixer.play(clip, gain, start_pan, false)) {
                sv.one_shots.push_back(id);
            }
        } else {
            // play() restarts: one main voice per source.
            if (sv.main) {
                mixer.stop(sv.main);
            }
            sv.main = mixer.play(clip, gain, start_pan, s.loop);
        }
        device_->on_started({s.clip, src.describe(), s.volume, s.loop, s.one_shot, engine_.time().game_time});
    }
    if (sv.main) {
        // A loop plays until stop(); a single play runs to its end. Volume changes (music off)
        // apply at once.
        if (!mixer.is_playing(sv.main) || (src.loop && !src.is_playing())) {
            mixer.stop(sv.main);
            sv.main = 0;
        } else {
            mixer.set_gain(sv.main, live_gain, pan);
        }
    }
    std::erase_if(sv.one_shots, [&](uint32_t id) { return !mixer.is_playing(id); });
}

void AudioSystem::on_late_frame() {
    device_->with_mixer([this](Mixer& mixer) {
        // A held clock (a full-screen ad) silences the world the way losing focus does.
        mixer.set_paused(!focused_ || engine_.clock_held());
        for (auto& [id, sv] : voices_) {
            sv.seen = false;
        }
        const ComponentType* type = &AudioSource::static_type();
        auto visit = [&](SceneObject& obj) {
            for (size_t i = 0; i < obj.component_count(); ++i) {
                Component* c = obj.component(i);
                if (&c->type() != type) {
                    continue;
                }
                auto* src = static_cast<AudioSource*>(c);
                if (src->is_active_and_enabled()) {
                    update_source(*src, mixer);
                } else {
                    src->take_starts();
                }
            }
        };
        for (const auto& root : engine_.roots()) {
            walk_all(*root, visit);
        }
        // Sources switched off, disabled or removed stop sounding.
        for (auto it = voices_.begin(); it != voices_.end();) {
            SourceVoices& sv = it->second;
            if (!sv.seen || sv.source.expired()) {
                if (sv.main) {
                    mixer.stop(sv.main);
                }
                for (uint32_t v : sv.one_shots) {
                    mixer.stop(v);
                }
                it = voices_.erase(it);
            } else if (!sv.main && sv.one_shots.empty()) {
                it = voices_.erase(it);
            } else {
                ++it;
            }
        }
    });
    device_->advance(engine_.time().unscaled_delta);
}

void AudioSystem::on_object_removed(SceneObject& obj) {
    if (voices_.empty()) {
        return;
    }
    for (size_t i = 0; i < obj.component_count(); ++i) {
        auto it = voices_.find(obj.component(i)->id());
        if (it == voices_.end()) {
            continue;
        }
        const SourceVoices sv = it->second;
        voices_.erase(it);
        device_->with_mixer([&sv](Mixer& m) {
            m.stop(sv.main);
            for (uint32_t v : sv.one_shots) {
                m.stop(v);
            }
        });
    }
}

} // namespace engine::audio
