// The mixer: gain and pan, gain glides, stopping, looping, resampling, voice limits, pause.
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using engine::audio::AudioClip;
using engine::audio::Mixer;

// Plays in-memory clips through a Mixer with no output device and checks the samples and voice
// state that come out. Tests start voices with play, then pull frames with run; the number of
// frames pulled is the clock, and at the usual rate of 1000 one frame is a millisecond. A constant
// clip makes the gain readable from a single sample, while a ramp clip makes the playback position
// readable. The nonzero handle from play is what set_gain, stop and is_playing take.
std::shared_ptr<const AudioClip> constant_clip(float value, size_t frames, int rate = 1000) {
    auto c = std::make_shared<AudioClip>();
    c->name = "dc";
    c->sample_rate = rate;
    c->samples.assign(frames, value);
    return c;
}

// Rises from 0 to just under 0.5, below the limiter's ceiling even with another voice on top.
std::shared_ptr<const AudioClip> ramp_clip(size_t frames, int rate = 1000) {
    auto c = std::make_shared<AudioClip>();
    c->name = "ramp";
    c->sample_rate = rate;
    for (size_t i = 0; i < frames; ++i) {
        c->samples.push_back(0.5f * static_cast<float>(i) / static_cast<float>(frames));
    }
    return c;
}

std::vector<float> run(Mixer& m, size_t frames) {
    // Two floats a frame, left at 2*i and right at 2*i+1. The 99 fill is far from any expected
    // sample, so a slot that mix left unwritten fails the comparison.
    std::vector<float> out(frames * 2, 99.0f);
    m.mix(out.data(), frames);
    return out;
}

TEST(Mixer, AVoicePlaysAtItsGainOnBothSidesWhenCentred) {
    Mixer m(1000);
    m.play(constant_clip(0.5f, 100), 0.8f, 0.0f, false);
    auto out = run(m, 10);
    for (float s : out) {
        EXPECT_FLOAT_EQ(s, 0.4f);
    }
}

TEST(Mixer, PanSendsTheVoiceToOneSide) {
    struct Case {
        float pan;
        float left;
        float right;
    };
    // Pan only turns down the far side: 0.5 keeps the right at 0.5 and scales the left by 1 - 0.5
    // to 0.25. A pan of -7 must act like -1.
    for (Case c : {Case{-1.0f, 0.5f, 0.0f}, Case{1.0f, 0.0f, 0.5f}, Case{0.5f, 0.25f, 0.5f},
                   Case{-7.0f, 0.5f, 0.0f}}) {
        Mixer m(1000);
        m.play(constant_clip(0.5f, 100), 1.0f, c.pan, false);
        auto out = run(m, 4);
        EXPECT_FLOAT_EQ(out[2], c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ(out[3], c.right) << "pan " << c.pan;
    }
}

TEST(Mixer, GainChangesGlideInsteadOfJumping) {
    Mixer m(1000);
    uint32_t v = m.play(constant_clip(0.8f, 10000), 1.0f, 0.0f, true);
    run(m, 10);
    m.set_gain(v, 0.0f, 0.0f);
    auto out = run(m, Mixer::kRampFrames * 2);
    // The voice stood at 0.8 before set_gain, so the first frame must already be a little lower,
    // but not far down the glide.
    EXPECT_GT(out[0], 0.7f) << "not an instant drop";
    EXPECT_LT(out[0], 0.8f);
    // This index is the right sample of frame kRampFrames, the first one after a whole ramp.
    EXPECT_FLOAT_EQ(out[2 * Mixer::kRampFrames + 1], 0.0f) << "down within the ramp";
    EXPECT_TRUE(m.is_playing(v)) << "silent, still playing";
}

TEST(Mixer, StoppedVoicesFadeOutAndGo) {
    Mixer m(1000);
    uint32_t v = m.play(constant_clip(0.8f, 10000), 1.0f, 0.0f, true);
    m.stop(v);
    // A stopped voice stops counting as playing at once, though its fade is still to be mixed;
    // voice_count reaches 0 after the fade.
    EXPECT_FALSE(m.is_playing(v));
    auto out = run(m, Mixer::kRampFrames * 2);
    EXPECT_GT(out[0], 0.7f);
    EXPECT_FLOAT_EQ(out.back(), 0.0f);
    EXPECT_EQ(m.voice_count(), 0u);
}

TEST(Mixer, OneShotsEndAndLoopsWrap) {
    Mixer m(1000);
    uint32_t once = m.play(constant_clip(0.25f, 50), 1.0f, 0.0f, false);
    uint32_t loop = m.play(ramp_clip(50), 1.0f, 0.0f, true);
    auto out = run(m, 120);
    EXPECT_FALSE(m.is_playing(once));
    EXPECT_TRUE(m.is_playing(loop));
    // Frame 60 is the loop's frame 10, the one-shot long gone.
    EXPECT_NEAR(out[2 * 60], 0.5f * 10.0f / 50.0f, 1e-5f);
    // Frame 10 carries both voices: 0.25 from the one-shot plus 0.1 from the ramp, 0.35 in all.
    EXPECT_NEAR(out[2 * 10], 0.25f + 0.5f * 10.0f / 50.0f, 1e-5f);
}

TEST(Mixer, ClipsAtAnotherRateAreResampled) {
    Mixer m(2000);
    uint32_t v = m.play(ramp_clip(100, 1000), 1.0f, 0.0f, false);
    auto out = run(m, 150);
    // Twice the output rate: each clip frame lasts two output frames, halves interpolated.
    EXPECT_NEAR(out[2 * 21], 0.5f * 10.5f / 100.0f, 1e-5f);
    // 100 clip frames last 200 output frames, so the voice outlives the first 150 and ends within
    // the next 60.
    EXPECT_TRUE(m.is_playing(v));
    run(m, 60);
    EXPECT_FALSE(m.is_playing(v));
}

TEST(Mixer, WhenVoicesRunOutTheOldestOneShotGivesWayAndMusicStays) {
    // The second argument is the voice limit. The fourth play below needs a slot, and the loop is
    // passed over although it is older than a.
    Mixer m(1000, 3);
    uint32_t music = m.play(constant_clip(0.1f, 1000), 1.0f, 0.0f, true);
    uint32_t a = m.play(constant_clip(0.1f, 1000), 1.0f, 0.0f, false);
    uint32_t b = m.play(constant_clip(0.1f, 1000), 1.0f, 0.0f, false);
    uint32_t c = m.play(constant_clip(0.1f, 1000), 1.0f, 0.0f, false);
    EXPECT_NE(c, 0u);
    EXPECT_TRUE(m.is_playing(music));
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_TRUE(m.is_playing(b));
    EXPECT_EQ(m.voice_count(), 3u);

    Mixer loops(1000, 2);
    loops.play(constant_clip(0.1f, 10), 1.0f, 0.0f, true);
    loops.play(constant_clip(0.1f, 10), 1.0f, 0.0f, true);
    EXPECT_EQ(loops.play(constant_clip(0.1f, 10), 1.0f, 0.0f, false), 0u)
        << "a one-shot never displaces music";
}

TEST(Mixer, LoudMixesAreLimitedBelowFullScaleAndRecover) {
    // Five loud voices at once sum to 2.5: the limiter holds every sample at its ceiling instead of
    // clipping, and lets go once the pile has ended.
    Mixer m(1000);
    for (int i = 0; i < 5; ++i) {
        m.play(constant_clip(0.5f, 100), 1.0f, 0.0f, false);
    }
    auto loud = run(m, 100);
    for (float s : loud) {
        EXPECT_LE(std::fabs(s), Mixer::kLimiterCeiling + 1e-6f);
    }
    EXPECT_NEAR(loud[0], Mixer::kLimiterCeiling, 1e-5f) << "as loud as allowed, no quieter";
    // Long enough to still be sounding after the 400 recovery frames, so the last sample can show
    // the unlimited 0.5.
    m.play(constant_clip(0.5f, 1000), 1.0f, 0.0f, false);
    run(m, 400);
    EXPECT_FLOAT_EQ(m.limiter_gain(), 1.0f) << "recovered within 0.4 s";
    EXPECT_FLOAT_EQ(run(m, 1)[0], 0.5f);

    Mixer quiet(1000);
    quiet.play(constant_clip(0.5f, 100), 1.0f, 0.0f, false);
    quiet.set_master_gain(0.5f);
    EXPECT_FLOAT_EQ(run(quiet, 1)[0], 0.25f);
}

TEST(Mixer, BusVolumesClipGainAndDuckingScaleVoices) {
    // Clips come back as pointers to const, so a copy is made to set the bus, gain and ducking
    // flag.
    auto music = std::make_shared<AudioClip>(*constant_clip(0.5f, 100000));
    music->bus = engine::audio::Bus::Music;
    auto effect = std::make_shared<AudioClip>(*constant_clip(0.5f, 100000));
    effect->gain = 0.5f;
    auto cutscene = std::make_shared<AudioClip>(*music);
    cutscene->ducks_music = true;

    Mixer m(1000);
    m.play(effect, 1.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(run(m, 1)[0], 0.25f) << "the clip's own gain";
    m.set_bus_gain(engine::audio::Bus::Effects, 0.4f);
    run(m, 100);
    // 0.5 sample x 0.5 clip gain x 0.4 bus gain = 0.1.
    EXPECT_NEAR(run(m, 1)[0], 0.1f, 1e-5f) << "the effects volume, after its glide";

    Mixer d(1000);
    d.play(music, 1.0f, 0.0f, true);
    // Played at gain 0, so it ducks the music without adding to the mix, and the sample read below
    // is the music alone.
    uint32_t over = d.play(cutscene, 0.0f, 0.0f, true);
    run(d, 1000);
    EXPECT_NEAR(d.duck_level(), Mixer::kDuckGain, 1e-5f);
    EXPECT_NEAR(run(d, 1)[0], 0.5f * Mixer::kDuckGain, 1e-5f) << "the level music ducks under it";
    d.stop(over);
    run(d, 1000);
    EXPECT_FLOAT_EQ(d.duck_level(), 1.0f) << "and comes back when it ends";
}

TEST(Mixer, PitchScalesThePlaybackRate) {
    Mixer m(1000);
    uint32_t v = m.play(ramp_clip(100), 1.0f, 0.0f, false, 2.0f);
    auto out = run(m, 20);
    EXPECT_NEAR(out[2 * 10], 0.5f * 20.0f / 100.0f, 1e-5f);
    // 20 + 31 = 51 output frames at double pitch cover 102 clip frames, just past the 100 there
    // are.
    run(m, 31);
    EXPECT_FALSE(m.is_playing(v)) << "done in half the time";
}

TEST(Mixer, PausedIsSilentAndPicksUpWhereItWas) {
    Mixer m(1000);
    m.play(ramp_clip(100), 1.0f, 0.0f, false);
    run(m, 10);
    m.set_paused(true);
    auto silent = run(m, 30);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
    m.set_paused(false);
    // Clip frame 10 gives 0.05. Had the 30 paused frames counted, this would be frame 40 and 0.2.
    EXPECT_NEAR(run(m, 1)[0], 0.5f * 10.0f / 100.0f, 1e-5f);
}

TEST(Mixer, EmptyClipsAndBadNumbersDoNoHarm) {
    Mixer m(1000);
    EXPECT_EQ(m.play(nullptr, 1.0f, 0.0f, false), 0u);
    EXPECT_EQ(m.play(std::make_shared<AudioClip>(), 1.0f, 0.0f, false), 0u);
    // NaN would spread through the sum into the output, so a NaN gain has to come out as silence.
    uint32_t v = m.play(constant_clip(0.5f, 10), std::nanf(""), std::nanf(""), false);
    auto out = run(m, 2);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // A negative gain must not turn into an inverted, louder signal.
    m.set_gain(v, -3.0f, 0.0f);
    m.stop(12345);
    EXPECT_FLOAT_EQ(run(m, 1)[0], 0.0f);
}

} // namespace
