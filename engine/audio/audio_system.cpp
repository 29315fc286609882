// The audio system's frame: drain starts, follow volumes and positions, stop what lost its source.
#include "engine/audio/audio_system.h"

#include "engine/components/components.h"
#include "engine/core/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine::audio {

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), device_(std::make_unique<RecordingAudioDevice>()),
      alive_(std::make_shared<bool>(true)) {
    // Buckets for a level's sounding sources, so the map does not rehash when a fight starts many.
    voices_.reserve(kReservedSources);
    spare_voices_.reserve(kReservedSources);
    // Entries made ahead, with room for a few one-shots each, for the first sources that sound.
    for (uint64_t id = 0; id < kReadyEntries; ++id) {
        voices_[id].one_shots.reserve(kReadyOneShots);
        spare_voices_.push_back(voices_.extract(id));
    }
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
    next_device_ = {};
    device_->with_mixer([](Mixer& m) { m.stop_all(); });
    voices_.clear();
    device_ = std::move(device);
    clips_.add_synthesised(device_->sample_rate());
    bool paused = !focused_;
    const float music = bus_volume_[static_cast<int>(Bus::Music)];
    const float effects = bus_volume_[static_cast<int>(Bus::Effects)];
    device_->with_mixer([paused, music, effects](Mixer& m) {
        m.set_paused(paused);
        m.set_bus_gain(Bus::Music, music);
        m.set_bus_gain(Bus::Effects, effects);
    });
}

void AudioSystem::set_device_when_ready(std::future<std::unique_ptr<AudioDevice>> device) {
    next_device_ = std::move(device);
}

void AudioSystem::adopt_device(std::unique_ptr<AudioDevice> device) {
    std::vector<AudioSource*> loops;
    for (AudioSource* src : engine_.system<AudioSourceList>().sources()) {
        auto it = voices_.find(src->id());
        if (it != voices_.end() && it->second.main != 0 && src->loop && src->is_playing() &&
            src->is_active_and_enabled()) {
            loops.push_back(src);
        }
    }
    set_device(std::move(device));
    // Nobody heard the old output, so a loop starting again from its top on the new one is no jump.
    device_->with_mixer([&](Mixer& mixer) {
        for (AudioSource* src : loops) {
            auto clip = clips_.find(src->clip);
            if (!clip) {
                continue;
            }
            float gain = src->volume;
            float pan = 0.0f;
            spatial(*src, gain, pan);
            if (uint32_t id = mixer.play(clip, gain, pan, true, 1.0f)) {
                voices_of(src->id()).main = id;
            }
        }
    });
}

void AudioSystem::set_bus_volume(Bus bus, float volume) {
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    bus_volume_[static_cast<int>(bus)] = volume;
    device_->with_mixer([bus, volume](Mixer& m) { m.set_bus_gain(bus, volume); });
}

bool AudioSystem::play_cue(const std::string& name, float volume, const Vec3* position) {
    auto clip = clips_.find(name);
    if (!clip) {
        if (unknown_clips_.insert(name).second) {
            log_warning("audio: cue: no clip named '" + name + "'");
        }
        return false;
    }
    float gain = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
    float pan = 0.0f;
    AudioListener* listener = AudioListener::current(engine_);
    if (position && listener && listener->object()) {
        Vec3 to = *position - listener->object()->position();
        float d = glm::length(to);
        gain *= d <= kNearDistance ? 1.0f : d >= kFarDistance ? 0.0f : kNearDistance / d;
        if (d > 1e-4f) {
            pan = glm::dot(to / d, listener->object()->right());
        }
    }
    float pitch = clip->pitch_jitter > 0.0f ? std::exp2(jitter() * clip->pitch_jitter / 12.0f) : 1.0f;
    if (clip->gain_jitter_db > 0.0f) {
        gain *= std::pow(10.0f, jitter() * clip->gain_jitter_db / 20.0f);
    }
    uint32_t id = 0;
    device_->with_mixer([&](Mixer& m) { id = m.play(clip, gain, pan, false, pitch); });
    if (device_->records_started()) {
        device_->on_started({name, "cue", volume, false, true, engine_.time().game_time});
    }
    return id != 0;
}

float AudioSystem::jitter() {
    jitter_state_ ^= jitter_state_ << 13;
    jitter_state_ ^= jitter_state_ >> 17;
    jitter_state_ ^= jitter_state_ << 5;
    return static_cast<float>(jitter_state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

RecordingAudioDevice* AudioSystem::recorder() {
    return dynamic_cast<RecordingAudioDevice*>(device_.get());
}

AudioSystem::SourceVoices& AudioSystem::voices_of(uint64_t id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) {
        return it->second;
    }
    if (spare_voices_.empty()) {
        return voices_[id];
    }
    auto node = std::move(spare_voices_.back());
    spare_voices_.pop_back();
    node.key() = id;
    return voices_.insert(std::move(node)).position->second;
}

void AudioSystem::drop_voices(std::unordered_map<uint64_t, SourceVoices>::iterator it) {
    auto node = voices_.extract(it);
    // Emptied, its list's storage kept for the next source.
    node.mapped().main = 0;
    node.mapped().one_shots.clear();
    spare_voices_.push_back(std::move(node));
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
    // The entry lives as long as the source is listed, so a quiet frame allocates nothing.
    SourceVoices& sv = voices_of(src.id());
    float live_gain = src.volume;
    float pan = 0.0f;
    spatial(src, live_gain, pan);

    for (const AudioSource::Start& s : src.pending_starts()) {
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
        // Repeated sounds vary a little each time, so a stream of hits does not sound machine-made.
        float pitch = 1.0f;
        if (clip->pitch_jitter > 0.0f) {
            pitch = std::exp2(jitter() * clip->pitch_jitter / 12.0f);
        }
        if (clip->gain_jitter_db > 0.0f) {
            gain *= std::pow(10.0f, jitter() * clip->gain_jitter_db / 20.0f);
        }
        if (s.one_shot) {
            if (uint32_t id = mixer.play(clip, gain, start_pan, false, pitch)) {
                sv.one_shots.push_back(id);
            }
        } else {
            // play() restarts: one main voice per source.
            if (sv.main) {
                mixer.stop(sv.main);
            }
            sv.main = mixer.play(clip, gain, start_pan, s.loop, pitch);
        }
        if (device_->records_started()) {
            device_->on_started(
                {s.clip, src.describe(), s.volume, s.loop, s.one_shot, engine_.time().game_time});
        }
    }
    src.clear_starts();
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
    // By the first frame the app has said where baked clips are, so only clips without one are
    // synthesised ahead of need.
    clips_.prefetch();
    if (next_device_.valid() && next_device_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        adopt_device(next_device_.get());
    }
    device_->with_mixer([this](Mixer& mixer) {
        // A held clock (a full-screen ad) silences the world the way losing focus does.
        mixer.set_paused(!focused_ || engine_.clock_held());
        auto silence = [&mixer](SourceVoices& sv) {
            if (sv.main) {
                mixer.stop(sv.main);
                sv.main = 0;
            }
            for (uint32_t v : sv.one_shots) {
                mixer.stop(v);
            }
            sv.one_shots.clear();
        };
        AudioSourceList& list = engine_.system<AudioSourceList>();
        // In the order the sources were switched on; one that went quiet leaves the list and the
        // last one takes its place, to be looked at next.
        const std::vector<AudioSource*>& sources = list.sources();
        for (size_t i = 0; i < sources.size();) {
            AudioSource& src = *sources[i];
            if (src.is_active_and_enabled()) {
                update_source(src, mixer);
                ++i;
                continue;
            }
            // Switched off or disabled: what it asked for in the same frame is dropped, not kept for
            // when it comes back, and what it was playing stops.
            src.clear_starts();
            auto it = voices_.find(src.id());
            if (it != voices_.end()) {
                silence(it->second);
                drop_voices(it);
            }
            list.remove(src);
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
        const SourceVoices& sv = it->second;
        device_->with_mixer([&sv](Mixer& m) {
            m.stop(sv.main);
            for (uint32_t v : sv.one_shots) {
                m.stop(v);
            }
        });
        drop_voices(it);
    }
}

} // namespace engine::audio
