// Clip synthesis. Every clip is deterministic: the noise comes from a fixed-seed generator of its
// own, never the gameplay's.
#include "engine/audio/clip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>

namespace engine::audio {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed) {}
    // White noise in -1..1.
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    uint32_t s_;
};

AudioClip make_clip(const char* name, int rate, double seconds) {
    AudioClip c;
    c.name = name;
    c.sample_rate = rate;
    c.channels = 1;
    c.samples.assign(static_cast<size_t>(std::max(1.0, seconds * rate)), 0.0f);
    return c;
}

// Scales to the given peak, and fades the first and last milliseconds so a clip never starts or
// ends with a click of its own.
void finish(AudioClip& c, float peak, bool fade_edges = true) {
    float hi = 0.0f;
    for (float s : c.samples) {
        hi = std::max(hi, std::fabs(s));
    }
    if (hi > 0.0f) {
        for (float& s : c.samples) {
            s *= peak / hi;
        }
    }
    if (!fade_edges) {
        return;
    }
    const size_t n = c.samples.size();
    const size_t in = std::min<size_t>(n / 4, static_cast<size_t>(c.sample_rate / 500));
    const size_t out = std::min<size_t>(n / 4, static_cast<size_t>(c.sample_rate / 100));
    for (size_t i = 0; i < in; ++i) {
        c.samples[i] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (size_t i = 0; i < out; ++i) {
        c.samples[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

double note_hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

} // namespace

AudioClip synthesise_click(int rate) {
    AudioClip c = make_clip("click", rate, 0.045);
    Noise noise(11);
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double env = std::exp(-t * 140.0);
        c.samples[i] = static_cast<float>(
            env * (std::sin(kTau * 1800.0 * t) * 0.8 + noise.next() * 0.25 * std::exp(-t * 600.0)));
    }
    finish(c, 0.7f);
    return c;
}

AudioClip synthesise_stomp(int rate) {
    AudioClip c = make_clip("stomp", rate, 0.9);
    Noise noise(23);
    double phase = 0.0;
    float low = 0.0f;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // A falling sine is the body of the thud; low-passed noise is the ground's crunch.
        double hz = 35.0 + 70.0 * std::exp(-t * 9.0);
        phase += kTau * hz / rate;
        low += 0.04f * (noise.next() - low);
        double body = std::sin(phase) * std::exp(-t * 4.5);
        double crunch = low * 6.0 * std::exp(-t * 14.0);
        c.samples[i] = static_cast<float>(body + crunch);
    }
    finish(c, 0.95f);
    return c;
}

AudioClip synthesise_explosion(int rate) {
    AudioClip c = make_clip("explosion", rate, 1.8);
    Noise noise(37);
    float lp = 0.0f;
    float lp2 = 0.0f;
    double phase = 0.0;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The cut-off falls as the blast dies away: bright crack first, rumble last.
        auto k = static_cast<float>(0.02 + 0.5 * std::exp(-t * 6.0));
        lp += k * (noise.next() - lp);
        lp2 += k * (lp - lp2);
        phase += kTau * (42.0 + 20.0 * std::exp(-t * 3.0)) / rate;
        double env = (1.0 - std::exp(-t * 400.0)) * std::exp(-t * 2.2);
        c.samples[i] = static_cast<float>(env * (lp2 * 3.0 + 0.5 * std::sin(phase)));
    }
    finish(c, 0.95f);
    return c;
}

AudioClip synthesise_pickup(int rate) {
    AudioClip c = make_clip("pickup", rate, 0.42);
    const int notes[] = {76, 83, 88};
    const double step = 0.08;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int n = 0; n < 3; ++n) {
            double start = n * step;
            if (t < start) {
                continue;
            }
            double lt = t - start;
            double hz = note_hz(notes[n]);
            // A sine with a touch of its octave: bright, but not harsh.
            v += std::exp(-lt * 9.0) * (std::sin(kTau * hz * lt) + 0.3 * std::sin(2.0 * kTau * hz * lt));
        }
        c.samples[i] = static_cast<float>(v);
    }
    finish(c, 0.6f);
    return c;
}

AudioClip synthesise_music(int rate) {
    // Four bars of A minor, F, C, G at 96 beats a minute: bass, a pad and drums. Notes that ring past
    // the end wrap round to the start, so the loop has no seam.
    const double beat = 60.0 / 96.0;
    const int beats = 16;
    AudioClip c = make_clip("music", rate, beat * beats);
    const size_t n = c.samples.size();
    std::vector<double> mix(n, 0.0);
    auto add = [&](double start, double length, auto&& voice) {
        auto first = static_cast<size_t>(start * rate);
        auto count = static_cast<size_t>(length * rate);
        for (size_t k = 0; k < count; ++k) {
            mix[(first + k) % n] += voice(static_cast<double>(k) / rate);
        }
    };
    const int roots[4] = {57, 53, 48, 55};
    const int chords[4][3] = {{69, 72, 76}, {65, 69, 72}, {64, 67, 72}, {62, 67, 71}};
    Noise noise(53);
    for (int bar = 0; bar < 4; ++bar) {
        double bar_start = bar * 4 * beat;
        for (int note : chords[bar]) {
            double hz = note_hz(note);
            add(bar_start, 4.6 * beat, [hz, beat](double t) {
                double env = std::min(1.0, t / 0.4) * std::exp(-std::max(0.0, t - 3.6 * beat) * 6.0);
                double v = std::sin(kTau * hz * t) + 0.35 * std::sin(kTau * hz * 2.003 * t) +
                           0.15 * std::sin(kTau * hz * 3.01 * t);
                return 0.11 * env * v;
            });
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            double hz = note_hz(roots[bar] - 12 + (eighth % 4 == 3 ? 7 : 0));
            add(bar_start + eighth * beat * 0.5, beat * 0.45, [hz](double t) {
                double env = std::min(1.0, t / 0.005) * std::exp(-t * 5.0);
                // A soft triangle: the bass under the pad.
                double ph = std::fmod(hz * t, 1.0);
                return 0.32 * env * (4.0 * std::fabs(ph - 0.5) - 1.0);
            });
        }
        for (int b = 0; b < 4; ++b) {
            double t0 = bar_start + b * beat;
            if (b % 2 == 0) {
                add(t0, 0.35, [](double t) {
                    double ph = kTau * (45.0 * t + 80.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
                    return 0.55 * std::exp(-t * 9.0) * std::sin(ph);
                });
            } else {
                std::vector<float> burst(static_cast<size_t>(0.2 * rate));
                for (float& s : burst) {
                    s = noise.next();
                }
                add(t0, 0.2, [&burst, rate](double t) {
                    size_t k = std::min(burst.size() - 1, static_cast<size_t>(t * rate));
                    return 0.22 * std::exp(-t * 22.0) * burst[k] +
                           0.12 * std::exp(-t * 30.0) * std::sin(kTau * 190.0 * t);
                });
            }
            for (int h = 0; h < 2; ++h) {
                std::vector<float> hat(static_cast<size_t>(0.05 * rate));
                float prev = 0.0f;
                for (float& s : hat) {
                    float x = noise.next();
                    s = x - prev; // a first difference keeps only the hiss
                    prev = x;
                }
                add(t0 + h * beat * 0.5, 0.05, [&hat, rate](double t) {
                    size_t k = std::min(hat.size() - 1, static_cast<size_t>(t * rate));
                    return 0.05 * std::exp(-t * 70.0) * hat[k];
                });
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        c.samples[i] = static_cast<float>(mix[i]);
    }
    finish(c, 0.55f, false);
    return c;
}

const std::vector<std::string>& synthesised_clip_names() {
    static const std::vector<std::string> names = {"click", "stomp", "explosion", "pickup", "music"};
    return names;
}

namespace {

std::shared_ptr<const ClipSet> synthesise_all(int rate) {
    using Make = AudioClip (*)(int);
    const Make makers[] = {synthesise_click, synthesise_stomp, synthesise_explosion, synthesise_pickup,
                           synthesise_music};
    auto set = std::make_shared<ClipSet>();
    for (Make make : makers) {
        set->push_back(std::make_shared<const AudioClip>(make(rate)));
    }
    return set;
}

// The game clips at each sample rate, made once per process: every engine (and every test) shares
// them, and they never change once made. The table is never destroyed and the worker is detached, so
// a short run that exits before the clips are done does not wait for them.
std::shared_future<std::shared_ptr<const ClipSet>> synthesised_at(int rate) {
    static std::mutex mutex;
    static auto* made = new std::map<int, std::shared_future<std::shared_ptr<const ClipSet>>>();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made->find(rate);
    if (it == made->end()) {
        auto promise = std::make_shared<std::promise<std::shared_ptr<const ClipSet>>>();
        it = made->emplace(rate, promise->get_future().share()).first;
        std::thread([promise, rate] { promise->set_value(synthesise_all(rate)); }).detach();
    }
    return it->second;
}

} // namespace

void ClipLibrary::add(AudioClip clip) {
    std::string name = clip.name;
    clips_[name] = std::make_shared<const AudioClip>(std::move(clip));
}

void ClipLibrary::settle() const {
    if (!pending_.valid()) {
        return;
    }
    const std::shared_ptr<const ClipSet> set = pending_.get();
    for (const auto& clip : *set) {
        if (std::find(pending_names_.begin(), pending_names_.end(), clip->name) != pending_names_.end()) {
            clips_.emplace(clip->name, clip);
        }
    }
    pending_ = {};
    pending_names_.clear();
}

std::shared_ptr<const AudioClip> ClipLibrary::find(const std::string& name) const {
    auto it = clips_.find(name);
    if (it != clips_.end()) {
        return it->second;
    }
    if (std::find(pending_names_.begin(), pending_names_.end(), name) == pending_names_.end()) {
        return nullptr;
    }
    settle();
    it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

bool ClipLibrary::has(const std::string& name) const {
    return clips_.count(name) > 0 ||
           std::find(pending_names_.begin(), pending_names_.end(), name) != pending_names_.end();
}

size_t ClipLibrary::size() const {
    size_t n = clips_.size();
    for (const std::string& name : pending_names_) {
        n += clips_.count(name) ? 0 : 1;
    }
    return n;
}

void ClipLibrary::add_synthesised(int rate) {
    rate = std::clamp(rate, 1000, 384000);
    std::vector<std::string> missing;
    for (const std::string& name : synthesised_clip_names()) {
        if (!has(name)) {
            missing.push_back(name);
        }
    }
    if (missing.empty()) {
        return;
    }
    // One batch at a time: an earlier one (another rate) is taken in first.
    settle();
    pending_ = synthesised_at(rate);
    pending_names_ = std::move(missing);
}

} // namespace engine::audio
