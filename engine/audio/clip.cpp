// Clip synthesis, baked clip files and the clip library. Every clip is deterministic: the noise comes
// from a fixed-seed generator of its own, never the gameplay's.
#include "engine/audio/clip.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>

namespace engine::audio {
namespace {

// Builds the game's sounds as sample arrays by arithmetic, packs and unpacks them as baked files,
// and hands them out by name. Work is put off: add_synthesised() only notes names and a rate,
// prefetch() may start a worker, and find() does the rest, trying a baked file first and otherwise
// waiting for the synthesised batch. Those batches sit in a process-wide table keyed by sample
// rate, so libraries asking for one rate share the same clips. A clip's name ties it all together:
// the table entry, the made clip and the baked header must agree on it.
constexpr double kTau = 2.0 * std::numbers::pi;

// A xorshift generator: each draw depends only on the one before, so a seed and a number of draws
// fix the sound. The seed must not be zero, since zero shifts and xors to zero for ever and the
// output would stick at -1.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed) {}
    // White noise in -1..1.
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        // The top 24 bits fit a float exactly. 0 gives -1, and the largest value, 16777215, gives
        // just under 1, so 1 itself is never reached.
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
    // Rounds down, but never below one sample, so later code can rely on a clip that is not empty.
    // The click's 0.045 s at 48000 Hz gives 2160 samples.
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
    // An all-zero clip has no peak to scale by; dividing by it would fill the clip with NaN.
    if (hi > 0.0f) {
        for (float& s : c.samples) {
            s *= peak / hi;
        }
    }
    if (!fade_edges) {
        return;
    }
    const size_t n = c.samples.size();
    // The fade-in lasts 2 ms and the fade-out 10 ms: 96 and 480 samples at 48000 Hz. The cap of a
    // quarter of the clip keeps the two ramps from overlapping, and under four samples both are
    // zero and the loops do not run. Samples are counted as mono, which is what make_clip()
    // creates.
    const size_t in = std::min<size_t>(n / 4, static_cast<size_t>(c.sample_rate / 500));
    const size_t out = std::min<size_t>(n / 4, static_cast<size_t>(c.sample_rate / 100));
    for (size_t i = 0; i < in; ++i) {
        c.samples[i] *= static_cast<float>(i) / static_cast<float>(in);
    }
    for (size_t i = 0; i < out; ++i) {
        // Counts back from the end, so the very last sample is multiplied by zero, as the very
        // first is above.
        c.samples[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
    }
}

// Equal temperament around note 69 at 440 Hz: twelve steps double the pitch, so 57 gives 220 Hz
// and 81 gives 880 Hz.
double note_hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

} // namespace

// The noise decays by its own factor on top of the shared envelope, so it colours only the first
// instant and the sine carries the rest. By the end the envelope is at about 0.002, and finish()
// takes it to zero.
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
    c.gain = 0.6f;
    c.pitch_jitter = 1.0f;
    c.gain_jitter_db = 1.0f;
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
        // The pitch changes from sample to sample, so the phase is summed step by step. Taking
        // sin(kTau * hz * t) with a moving hz would bend the pitch wrongly. Here it falls from 105
        // Hz towards 35 Hz.
        phase += kTau * hz / rate;
        // A one-pole low-pass: each sample moves 4% of the way to the new noise value. The step is
        // per sample, so the cut-off rises with the sample rate. The filter also takes away level,
        // which the factor of 6 below gives back.
        low += 0.04f * (noise.next() - low);
        double body = std::sin(phase) * std::exp(-t * 4.5);
        double crunch = low * 6.0 * std::exp(-t * 14.0);
        c.samples[i] = static_cast<float>(body + crunch);
    }
    finish(c, 0.95f);
    c.gain = 0.55f;
    c.pitch_jitter = 1.0f;
    c.gain_jitter_db = 1.0f;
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
        // Two low-pass stages in a row, sharing one coefficient, cut the highs more steeply than
        // one would. The coefficient starts at 0.52 and sinks towards 0.02.
        lp += k * (noise.next() - lp);
        lp2 += k * (lp - lp2);
        phase += kTau * (42.0 + 20.0 * std::exp(-t * 3.0)) / rate;
        // The first factor is a very short attack, about 63% after 2.5 ms, so the blast does not
        // start with a jump; the second is the long decay.
        double env = (1.0 - std::exp(-t * 400.0)) * std::exp(-t * 2.2);
        c.samples[i] = static_cast<float>(env * (lp2 * 3.0 + 0.5 * std::sin(phase)));
    }
    finish(c, 0.95f);
    c.gain = 0.5f;
    c.pitch_jitter = 1.5f;
    c.gain_jitter_db = 1.5f;
    return c;
}

// Three notes start 0.08 s apart and ring over each other. Each runs on its own time from its own
// start, so its sines begin at zero and add no click. The last still sounds when the clip ends,
// and the fade-out in finish() closes it.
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
    c.gain = 0.8f;
    c.pitch_jitter = 0.5f;
    return c;
}

namespace {

// A four-bar loop: a pad on the chords, a bass on the roots, optional drums and a bell arpeggio.
// Notes that ring past the end wrap round to the start, so the loop has no seam.
struct LoopStyle {
    const char* name;
    double bpm;
    // MIDI notes, one root and three chord tones for each bar. The bass plays an octave below the
    // root given here.
    int roots[4];
    int chords[4][3];
    // Linear levels before finish() scales the whole mix, so only their ratios count. Zero for
    // bass, kick, snare or hat leaves that part out.
    double pad = 0.11;
    double bass = 0.32;
    double kick = 0.55;
    double snare = 0.22;
    double hat = 0.05;
    // Eighth-note bells on the chord tones, an octave up; 0 for none.
    double bells = 0.0;
    // Feeds the snare and hat noise only. Must not be zero, as for any Noise.
    uint32_t seed = 53;
};

// Mixes every part into one buffer of sixteen beats, then scales it. At 96 beats a minute a beat
// is 0.625 s, so the loop is 10 s, or 480000 samples at 48000 Hz. Noise is drawn in the order the
// drums are laid down, so reordering them or dropping one changes the hiss of those after it.
AudioClip synthesise_loop(int rate, const LoopStyle& st) {
    const double beat = 60.0 / st.bpm;
    const int beats = 16;
    AudioClip c = make_clip(st.name, rate, beat * beats);
    const size_t n = c.samples.size();
    // Summed in double and without a limit: overlapping voices may pass 1 here, and finish()
    // brings the peak down to 0.55.
    std::vector<double> mix(n, 0.0);
    auto add = [&](double start, double length, auto&& voice) {
        auto first = static_cast<size_t>(start * rate);
        auto count = static_cast<size_t>(length * rate);
        for (size_t k = 0; k < count; ++k) {
            // The modulo does the wrapping, while the voice gets time from its own start and so
            // never notices the seam. A pad in the last bar starts at beat 12 and lasts 4.6 beats,
            // so its final 0.6 beat lands on the start of the loop.
            mix[(first + k) % n] += voice(static_cast<double>(k) / rate);
        }
    };
    Noise noise(st.seed);
    for (int bar = 0; bar < 4; ++bar) {
        double bar_start = bar * 4 * beat;
        for (int note : st.chords[bar]) {
            double hz = note_hz(note);
            const double level = st.pad;
            add(bar_start, 4.6 * beat, [hz, beat, level](double t) {
                // Rises over 0.4 s, holds to 3.6 beats, then dies away through the last beat,
                // overlapping the next chord's rise so the change has no gap.
                double env = std::min(1.0, t / 0.4) * std::exp(-std::max(0.0, t - 3.6 * beat) * 6.0);
                // The upper partials are slightly off the exact multiples, so they drift against
                // the fundamental and the held chord keeps moving.
                double v = std::sin(kTau * hz * t) + 0.35 * std::sin(kTau * hz * 2.003 * t) +
                           0.15 * std::sin(kTau * hz * 3.01 * t);
                return level * env * v;
            });
        }
        if (st.bells > 0.0) {
            for (int eighth = 0; eighth < 8; ++eighth) {
                // Cycles through the three chord tones: 0, 1, 2, 0, 1, 2, 0, 1. Each bell lasts
                // 1.5 beats and the next comes after half a beat, so up to three ring together.
                double hz = note_hz(st.chords[bar][eighth % 3] + 12);
                const double level = st.bells;
                add(bar_start + eighth * beat * 0.5, beat * 1.5, [hz, level](double t) {
                    return level * std::exp(-t * 5.0) *
                           (std::sin(kTau * hz * t) + 0.2 * std::sin(kTau * hz * 4.0 * t));
                });
            }
        }
        if (st.bass > 0.0) {
            for (int eighth = 0; eighth < 8; ++eighth) {
                // The fourth and eighth notes of the bar step up a fifth, seven semitones. A root
                // of 57 plays as 45 (110 Hz), and as 52 on those two.
                double hz = note_hz(st.roots[bar] - 12 + (eighth % 4 == 3 ? 7 : 0));
                const double level = st.bass;
                add(bar_start + eighth * beat * 0.5, beat * 0.45, [hz, level](double t) {
                    double env = std::min(1.0, t / 0.005) * std::exp(-t * 5.0);
                    // A soft triangle: the bass under the pad.
                    double ph = std::fmod(hz * t, 1.0);
                    // Goes from 1 at phase 0 to -1 at phase 0.5 and back. It starts at its top,
                    // not at zero, so without the 5 ms rise above each note would click.
                    return level * env * (4.0 * std::fabs(ph - 0.5) - 1.0);
                });
            }
        }
        for (int b = 0; b < 4; ++b) {
            double t0 = bar_start + b * beat;
            if (b % 2 == 0 && st.kick > 0.0) {
                const double level = st.kick;
                add(t0, 0.35, [level](double t) {
                    // The exact integral of a pitch that falls from 125 Hz to 45 Hz, so the phase
                    // comes straight from t and no running sum is needed between calls.
                    double ph = kTau * (45.0 * t + 80.0 * (1.0 - std::exp(-t * 30.0)) / 30.0);
                    return level * std::exp(-t * 9.0) * std::sin(ph);
                });
            } else if (b % 2 == 1 && st.snare > 0.0) {
                // The noise is drawn into a buffer first, and the voice looks it up by time.
                // Capturing the buffer by reference works because add() calls the voice before it
                // returns and keeps nothing.
                std::vector<float> burst(static_cast<size_t>(0.2 * rate));
                for (float& x : burst) {
                    x = noise.next();
                }
                const double level = st.snare;
                add(t0, 0.2, [&burst, rate, level](double t) {
                    // Turning the index into seconds and back can round, so the clamp keeps the
                    // lookup inside the buffer.
                    size_t k = std::min(burst.size() - 1, static_cast<size_t>(t * rate));
                    return level * (std::exp(-t * 22.0) * burst[k] +
                                    0.55 * std::exp(-t * 30.0) * std::sin(kTau * 190.0 * t));
                });
            }
            if (st.hat <= 0.0) {
                continue;
            }
            // Two hats to each beat, on the beat and half way to the next, each with fresh noise.
            for (int h = 0; h < 2; ++h) {
                std::vector<float> hat(static_cast<size_t>(0.05 * rate));
                float prev = 0.0f;
                for (float& x : hat) {
                    float y = noise.next();
                    x = y - prev; // a first difference keeps only the hiss
                    prev = y;
                }
                const double level = st.hat;
                add(t0 + h * beat * 0.5, 0.05, [&hat, rate, level](double t) {
                    size_t k = std::min(hat.size() - 1, static_cast<size_t>(t * rate));
                    return level * std::exp(-t * 70.0) * hat[k];
                });
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        c.samples[i] = static_cast<float>(mix[i]);
    }
    // No edge fades: the last sample is followed by the first when the loop repeats, and fading
    // both would leave a dip on every pass.
    finish(c, 0.55f, false);
    c.bus = Bus::Music;
    return c;
}

} // namespace

// Only the required fields are given, so pad, bass and drums play at the LoopStyle levels and
// there are no bells.
AudioClip synthesise_music(int rate) {
    // The menu: A minor, F, C, G at 96 beats a minute.
    LoopStyle st{"music", 96.0, {57, 53, 48, 55}, {{69, 72, 76}, {65, 69, 72}, {64, 67, 72}, {62, 67, 71}}};
    AudioClip c = synthesise_loop(rate, st);
    c.gain = 0.7f;
    return c;
}

AudioClip synthesise_level_music(int rate) {
    // The level: E minor, C, D, B minor at 112, driving, bass forward.
    LoopStyle st{
        "music_level", 112.0, {52, 48, 50, 47}, {{64, 67, 71}, {64, 67, 72}, {62, 66, 69}, {62, 66, 71}}};
    st.pad = 0.08;
    st.bass = 0.38;
    st.kick = 0.6;
    st.seed = 61;
    AudioClip c = synthesise_loop(rate, st);
    c.gain = 0.55f;
    return c;
}

AudioClip synthesise_intro_music(int rate) {
    // The intro: slow and low, D minor, B flat, F, C, toms without a snare.
    LoopStyle st{
        "music_intro", 76.0, {50, 46, 41, 48}, {{62, 65, 69}, {62, 65, 70}, {60, 65, 69}, {60, 64, 67}}};
    st.pad = 0.13;
    st.snare = 0.0;
    st.hat = 0.0;
    st.kick = 0.7;
    st.seed = 67;
    AudioClip c = synthesise_loop(rate, st);
    c.gain = 0.65f;
    // Set on the intro, heal and final loops but not on the menu and level ones; baked files carry
    // it along.
    c.ducks_music = true;
    return c;
}

AudioClip synthesise_heal_music(int rate) {
    // A base regrows: C, F, A minor, G with bells and no drums.
    LoopStyle st{
        "music_heal", 84.0, {48, 53, 57, 55}, {{64, 67, 72}, {65, 69, 72}, {64, 69, 72}, {62, 67, 71}}};
    st.kick = 0.0;
    st.snare = 0.0;
    st.hat = 0.0;
    st.bass = 0.2;
    st.bells = 0.07;
    st.seed = 71;
    AudioClip c = synthesise_loop(rate, st);
    c.gain = 0.65f;
    c.ducks_music = true;
    return c;
}

AudioClip synthesise_final_music(int rate) {
    // The land is whole again: F, G, E minor, A minor, full band and bells.
    LoopStyle st{
        "music_final", 100.0, {53, 55, 52, 57}, {{65, 69, 72}, {67, 71, 74}, {64, 67, 71}, {64, 69, 72}}};
    st.bells = 0.05;
    st.seed = 73;
    AudioClip c = synthesise_loop(rate, st);
    c.gain = 0.65f;
    c.ducks_music = true;
    return c;
}

// One recipe for two clips. The name picked here must match the entry in kGameClips that calls it,
// since the library looks clips up by that name.
AudioClip synthesise_hit(int rate, bool large) {
    // A struck structure: a knock whose pitch and length follow its size, with a little debris.
    AudioClip c = make_clip(large ? "hit_large" : "hit_small", rate, large ? 0.6 : 0.3);
    Noise noise(large ? 83 : 79);
    float lp = 0.0f;
    double phase = 0.0;
    const double base_hz = large ? 70.0 : 180.0;
    const double decay = large ? 7.0 : 16.0;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // The knock starts 60% sharp and drops to its base pitch within a fraction of a second:
        // 288 Hz to 180 Hz for the small one, 112 Hz to 70 Hz for the large.
        phase += kTau * base_hz * (1.0 + 0.6 * std::exp(-t * 40.0)) / rate;
        // The smaller step for the large hit lets less of the highs through, so its debris is
        // duller.
        lp += (large ? 0.08f : 0.25f) * (noise.next() - lp);
        double knock = std::sin(phase) * std::exp(-t * decay);
        double debris = lp * 3.0 * std::exp(-t * decay * 1.6);
        c.samples[i] = static_cast<float>(knock + debris);
    }
    finish(c, 0.9f);
    c.gain = large ? 0.55f : 0.4f;
    c.pitch_jitter = 1.5f;
    c.gain_jitter_db = 2.0f;
    return c;
}

AudioClip synthesise_hurt(int rate) {
    // The creature is hit: a short growl, a falling saw through a low-pass.
    AudioClip c = make_clip("hurt", rate, 0.35);
    Noise noise(89);
    double phase = 0.0;
    float lp = 0.0f;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        // This phase counts whole cycles, not radians, which is why kTau is absent and the saw
        // below takes the fractional part. The pitch falls from 140 Hz to 84 Hz at the end of the
        // clip.
        phase += (140.0 - 160.0 * t) / rate;
        double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        lp += 0.12f * (static_cast<float>(saw) + 0.3f * noise.next() - lp);
        c.samples[i] = static_cast<float>(lp * std::min(1.0, t / 0.01) * std::exp(-t * 7.0));
    }
    finish(c, 0.9f);
    c.gain = 0.5f;
    c.pitch_jitter = 2.0f;
    c.gain_jitter_db = 1.5f;
    return c;
}

AudioClip synthesise_base_fall(int rate) {
    // A base falls: a long collapse rumble under a low falling horn.
    AudioClip c = make_clip("base_fall", rate, 2.6);
    Noise noise(97);
    float lp = 0.0f;
    float lp2 = 0.0f;
    double phase = 0.0;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        lp += 0.03f * (noise.next() - lp);
        lp2 += 0.03f * (lp - lp2);
        double rumble = lp2 * 9.0 * (1.0 - std::exp(-t * 20.0)) * std::exp(-t * 1.3);
        // Slides from 110 Hz to 80 Hz over two seconds, then stays. The harmonics below are
        // multiples of this one phase, so they stay locked to it through the slide.
        phase += kTau * (110.0 - 30.0 * std::min(1.0, t / 2.0)) / rate;
        double horn = (std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.2 * std::sin(3.0 * phase)) *
                      std::min(1.0, t / 0.15) * std::exp(-t * 1.1) * 0.5;
        c.samples[i] = static_cast<float>(rumble + horn);
    }
    finish(c, 0.9f);
    c.gain = 0.7f;
    return c;
}

AudioClip synthesise_level_complete(int rate) {
    // The level is done: a rising major fanfare, C E G C, the last note held.
    AudioClip c = make_clip("level_complete", rate, 2.2);
    const int notes[] = {72, 76, 79, 84};
    const double starts[] = {0.0, 0.16, 0.32, 0.5};
    for (size_t i = 0; i < c.samples.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int k = 0; k < 4; ++k) {
            if (t < starts[k]) {
                continue;
            }
            double lt = t - starts[k];
            double hz = note_hz(notes[k]);
            // The last note decays far more slowly than the others, which makes it the held one.
            // The 10 ms rise softens each entry.
            double env = std::min(1.0, lt / 0.01) * std::exp(-lt * (k == 3 ? 1.6 : 5.0));
            // A brassy tone: a few odd and even harmonics.
            v += env * (std::sin(kTau * hz * lt) + 0.5 * std::sin(2.0 * kTau * hz * lt) +
                        0.25 * std::sin(3.0 * kTau * hz * lt));
        }
        c.samples[i] = static_cast<float>(v);
    }
    finish(c, 0.9f);
    c.gain = 0.7f;
    return c;
}

namespace {

using Maker = AudioClip (*)(int);

// The name must equal the one the maker gives its clip: add_synthesised() queues table names, and
// settle() compares them with the names of the made clips.
struct GameClip {
    const char* name;
    Maker make;
};

// Every game clip, in the order they are made.
const GameClip kGameClips[] = {
    {"click", synthesise_click},
    {"stomp", synthesise_stomp},
    {"explosion", synthesise_explosion},
    {"pickup", synthesise_pickup},
    {"music", synthesise_music},
    {"music_level", synthesise_level_music},
    {"music_intro", synthesise_intro_music},
    {"music_heal", synthesise_heal_music},
    {"music_final", synthesise_final_music},
    {"hit_small", [](int r) { return synthesise_hit(r, false); }},
    {"hit_large", [](int r) { return synthesise_hit(r, true); }},
    {"hurt", synthesise_hurt},
    {"base_fall", synthesise_base_fall},
    {"level_complete", synthesise_level_complete},
};

// Makes the whole table at one rate, in table order. Slow enough to be worth a worker thread, so
// synthesised_at() calls it from one.
std::shared_ptr<const ClipSet> synthesise_all(int rate) {
    auto set = std::make_shared<ClipSet>();
    for (const GameClip& c : kGameClips) {
        set->push_back(std::make_shared<const AudioClip>(c.make(rate)));
    }
    return set;
}

// The game clips at each sample rate, made once per process: every engine (and every test) shares
// them, and they never change once made. The table is never destroyed and the worker is detached, so
// a short run that exits before the clips are done does not wait for them.
std::shared_future<std::shared_ptr<const ClipSet>> synthesised_at(int rate) {
    static std::mutex mutex;
    static auto* made = new std::map<int, std::shared_future<std::shared_ptr<const ClipSet>>>();
    // Held for the lookup and the insert, not for the synthesis, so a caller asking for another
    // rate is not kept waiting by a batch in progress.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = made->find(rate);
    if (it == made->end()) {
        // Shared with the worker, because the promise must outlive this call. The future enters
        // the table before the thread starts, so a second caller finds it there and no rate is
        // made twice.
        auto promise = std::make_shared<std::promise<std::shared_ptr<const ClipSet>>>();
        it = made->emplace(rate, promise->get_future().share()).first;
        std::thread([promise, rate] { promise->set_value(synthesise_all(rate)); }).detach();
    }
    return it->second;
}

// [Baked files]
// "BBCLIP", a format version, then the header fields in this order, the name, and the samples.
constexpr char kBakedMagic[6] = {'B', 'B', 'C', 'L', 'I', 'P'};
// The decoder refuses any other number, so a change to the layout needs a new one here, and the
// clips must then be baked again.
constexpr uint16_t kBakedVersion = 1;

// Lowest byte first whatever the machine's own order: 48000, or 0xBB80, is written as 80 BB 00 00.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    }
}

// Writes the bit pattern, so a value comes back exactly as it was.
void put_f32(std::string& out, float v) {
    put_u32(out, std::bit_cast<uint32_t>(v));
}

// Walks through the bytes without copying them, so the string must outlive the reader. A read that
// does not fit returns false and moves nothing, so pos_ never passes the end and the subtractions
// here cannot wrap.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool u32(uint32_t& v) {
        if (bytes_.size() - pos_ < 4) {
            return false;
        }
        v = 0;
        for (int i = 0; i < 4; ++i) {
            // The step through unsigned char matters: a plain char may be signed, and a byte of
            // 0x80 or more would then set all the higher bits.
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += 4;
        return true;
    }
    bool f32(float& v) {
        uint32_t bits = 0;
        if (!u32(bits)) {
            return false;
        }
        v = std::bit_cast<float>(bits);
        return true;
    }
    bool text(size_t n, std::string& v) {
        // Compares with what is left instead of adding n to pos_, so a huge length read from a
        // damaged file cannot overflow the test.
        if (bytes_.size() - pos_ < n) {
            return false;
        }
        v.assign(bytes_, pos_, n);
        pos_ += n;
        return true;
    }
    size_t left() const { return bytes_.size() - pos_; }
    const char* here() const { return bytes_.data() + pos_; }

private:
    const std::string& bytes_;
    size_t pos_ = 0;
};

} // namespace

const std::vector<std::string>& synthesised_clip_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const GameClip& c : kGameClips) {
            n.emplace_back(c.name);
        }
        return n;
    }();
    return names;
}

// Makes the clip on the spot in the calling thread, apart from the shared table. An unknown name
// returns false and leaves the clip as it was.
bool synthesise_game_clip(const std::string& name, int rate, AudioClip& clip) {
    for (const GameClip& c : kGameClips) {
        if (name == c.name) {
            clip = c.make(rate);
            return true;
        }
    }
    return false;
}

// The rate is part of the file name, so one folder can hold several: "click.48000.clip".
std::string baked_clip_path(const std::string& folder, const std::string& name, int rate) {
    return asset_path(folder, name + "." + std::to_string(rate) + ".clip");
}

// Fields go out in exactly the order decode_baked_clip() reads them. A "click" has 53 bytes before
// its samples: 8 for magic and version, 32 for the fixed fields, 5 for the name and 8 for the
// count.
std::string encode_baked_clip(const AudioClip& clip) {
    std::string out(kBakedMagic, sizeof(kBakedMagic));
    out.push_back(static_cast<char>(kBakedVersion & 0xffu));
    out.push_back(static_cast<char>(kBakedVersion >> 8));
    put_u32(out, static_cast<uint32_t>(clip.sample_rate));
    put_u32(out, static_cast<uint32_t>(clip.channels));
    put_u32(out, clip.bus == Bus::Music ? 1u : 0u);
    put_u32(out, clip.ducks_music ? 1u : 0u);
    put_f32(out, clip.gain);
    put_f32(out, clip.pitch_jitter);
    put_f32(out, clip.gain_jitter_db);
    put_u32(out, static_cast<uint32_t>(clip.name.size()));
    out += clip.name;
    // Counts samples over all channels, not frames, and is stored as two halves, low one first.
    const uint64_t count = clip.samples.size();
    put_u32(out, static_cast<uint32_t>(count & 0xffffffffu));
    put_u32(out, static_cast<uint32_t>(count >> 32));
    out.reserve(out.size() + clip.samples.size() * 4);
    for (float s : clip.samples) {
        put_f32(out, s);
    }
    return out;
}

// Checks everything before it touches the caller's clip: on failure only the error text is set,
// and the clip is assigned as the last step.
bool decode_baked_clip(const std::string& bytes, AudioClip& clip, std::string& error) {
    Reader in(bytes);
    std::string magic;
    std::string version;
    if (!in.text(sizeof(kBakedMagic), magic) || magic != std::string(kBakedMagic, sizeof(kBakedMagic)) ||
        !in.text(2, version)) {
        error = "not a baked clip";
        return false;
    }
    const unsigned v = static_cast<unsigned char>(version[0]) | (static_cast<unsigned char>(version[1]) << 8);
    if (v != kBakedVersion) {
        error = "clip format version " + std::to_string(v) + ", this game reads version " +
                std::to_string(kBakedVersion);
        return false;
    }
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bus = 0;
    uint32_t ducks = 0;
    uint32_t name_size = 0;
    AudioClip c;
    if (!in.u32(rate) || !in.u32(channels) || !in.u32(bus) || !in.u32(ducks) || !in.f32(c.gain) ||
        !in.f32(c.pitch_jitter) || !in.f32(c.gain_jitter_db) || !in.u32(name_size)) {
        error = "the header is cut short";
        return false;
    }
    // The rate limits are the same as the clamp in add_synthesised(), so any rate the library asks
    // for can be read back.
    if (rate < 1000 || rate > 384000 || (channels != 1 && channels != 2) || bus > 1 || ducks > 1) {
        error = "a sample rate, channel count or bus out of range";
        return false;
    }
    if (!std::isfinite(c.gain) || c.gain < 0.0f || !std::isfinite(c.pitch_jitter) ||
        !std::isfinite(c.gain_jitter_db)) {
        error = "a level or jitter that is not a finite number";
        return false;
    }
    uint32_t count_lo = 0;
    uint32_t count_hi = 0;
    if (!in.text(name_size, c.name) || !in.u32(count_lo) || !in.u32(count_hi)) {
        error = "the header is cut short";
        return false;
    }
    const uint64_t count = (static_cast<uint64_t>(count_hi) << 32) | count_lo;
    // Compared by division: a damaged count times four could wrap round to the right size.
    if (count == 0 || count % channels != 0 || in.left() % 4 != 0 || count != in.left() / 4) {
        error = "holds " + std::to_string(in.left()) + " bytes of samples where its header says " +
                std::to_string(count) + " samples";
        return false;
    }
    c.sample_rate = static_cast<int>(rate);
    c.channels = static_cast<int>(channels);
    c.bus = bus == 1 ? Bus::Music : Bus::Effects;
    c.ducks_music = ducks == 1;
    // The count has been matched to the bytes really present, so a damaged header cannot ask for
    // more memory than the file accounts for.
    c.samples.resize(static_cast<size_t>(count));
    // The file is little-endian, so on such machines the samples are copied in one block;
    // elsewhere each is put together byte by byte. Those reads cannot run short, as the size was
    // checked above.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(c.samples.data(), in.here(), c.samples.size() * sizeof(float));
    } else {
        for (float& s : c.samples) {
            in.f32(s);
        }
    }
    // One bad sample would poison every mix it plays in.
    for (float s : c.samples) {
        if (!std::isfinite(s)) {
            error = "a sample that is not a finite number";
            return false;
        }
    }
    clip = std::move(c);
    return true;
}

void ClipLibrary::add(AudioClip clip) {
    // The name is copied first because the clip is moved from in the next line. A clip of the same
    // name is replaced, while holders of the old one keep it alive through their own pointer.
    std::string name = clip.name;
    clips_[name] = std::make_shared<const AudioClip>(std::move(clip));
}

// Returns null for every kind of failure, which find() takes as the sign to synthesise. Reads at
// pending_rate_, so it only makes sense for names of the current batch.
std::shared_ptr<const AudioClip> ClipLibrary::load_baked(const std::string& name) const {
    if (baked_folder_.empty()) {
        return nullptr;
    }
    const std::string path = baked_clip_path(baked_folder_, name, pending_rate_);
    std::string bytes;
    std::string error;
    // A rate the build did not bake is no fault: that clip is synthesised.
    if (!read_asset(path, bytes, error)) {
        return nullptr;
    }
    AudioClip clip;
    if (!decode_baked_clip(bytes, clip, error)) {
        log_warning("audio: " + path + ": " + error + "; synthesising the clip instead");
        return nullptr;
    }
    // A well-formed file may still be the wrong one, for instance copied under another name, so
    // its own header has the last word.
    if (clip.name != name || clip.sample_rate != pending_rate_) {
        log_warning("audio: " + path + ": holds '" + clip.name + "' at " + std::to_string(clip.sample_rate) +
                    " Hz; synthesising the clip instead");
        return nullptr;
    }
    return std::make_shared<const AudioClip>(std::move(clip));
}

// Finishes the batch in one go and may block until the worker is done. It uses the future
// prefetch() started, if there is one, and otherwise starts the work now.
void ClipLibrary::settle() const {
    if (pending_names_.empty()) {
        return;
    }
    if (!pending_.valid()) {
        pending_ = synthesised_at(pending_rate_);
    }
    const std::shared_ptr<const ClipSet> set = pending_.get();
    for (const auto& clip : *set) {
        if (std::find(pending_names_.begin(), pending_names_.end(), clip->name) != pending_names_.end()) {
            // emplace leaves an existing entry alone, so a clip that add() put in while its name
            // was pending is not overwritten.
            clips_.emplace(clip->name, clip);
        }
    }
    pending_ = {};
    pending_names_.clear();
}

// Although const, this moves names from pending to loaded and takes no lock, so calls from several
// threads need one outside. The first request for a pending clip may read a file or wait for
// synthesis; later ones are a plain lookup.
std::shared_ptr<const AudioClip> ClipLibrary::find(const std::string& name) const {
    auto it = clips_.find(name);
    if (it != clips_.end()) {
        return it->second;
    }
    auto pending = std::find(pending_names_.begin(), pending_names_.end(), name);
    if (pending == pending_names_.end()) {
        return nullptr;
    }
    if (auto baked = load_baked(name)) {
        pending_names_.erase(pending);
        if (pending_names_.empty()) {
            // With no name left the batch is not needed. Letting go of the future does not wait
            // for a worker still running.
            pending_ = {};
        }
        return clips_.emplace(name, std::move(baked)).first->second;
    }
    // One clip without a usable baked file settles the whole batch, so the remaining names also
    // come from synthesis, even those that have a file.
    settle();
    it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

// Counts a pending name as present without loading it, so asking costs no file access and no wait.
bool ClipLibrary::has(const std::string& name) const {
    return clips_.count(name) > 0 ||
           std::find(pending_names_.begin(), pending_names_.end(), name) != pending_names_.end();
}

size_t ClipLibrary::size() const {
    size_t n = clips_.size();
    for (const std::string& name : pending_names_) {
        // A name can be both pending and loaded, after add() supplied it by hand, and must count
        // once.
        n += clips_.count(name) ? 0 : 1;
    }
    return n;
}

// Makes nothing itself when no earlier batch is waiting: it only queues the names. Names already
// loaded or pending are skipped, so a call at 48000 followed by one at 44100 keeps the clips at
// 48000.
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
    // One batch at a time: what is left of an earlier one (another rate) is made first.
    while (!pending_names_.empty()) {
        // Each find() removes at least the front name, so the loop ends. It must run before
        // pending_rate_ changes, because both the baked path and the synthesis use that rate.
        find(pending_names_.front());
    }
    pending_rate_ = rate;
    pending_names_ = std::move(missing);
    prefetched_ = false;
}

// Takes effect when a pending clip is next looked up; clips already loaded stay as they are.
void ClipLibrary::set_baked_folder(std::string folder) {
    baked_folder_ = std::move(folder);
}

// Starts the worker ahead of need and returns without waiting for it. Once per batch is enough, so
// it can be called repeatedly at little cost.
void ClipLibrary::prefetch() {
    if (prefetched_ || pending_names_.empty() || pending_.valid()) {
        return;
    }
    // Set even when no worker is started. With every clip baked pending_ stays empty, and without
    // this flag each call would look for all the files again.
    prefetched_ = true;
    // Tests only that the files exist. One that turns out unreadable is caught in load_baked(),
    // and settle() then starts the synthesis late and waits for it.
    const bool all_baked =
        !baked_folder_.empty() &&
        std::all_of(pending_names_.begin(), pending_names_.end(), [this](const std::string& name) {
            return asset_exists(baked_clip_path(baked_folder_, name, pending_rate_));
        });
    if (!all_baked) {
        pending_ = synthesised_at(pending_rate_);
    }
}

} // namespace engine::audio
