// The synthesised clips: present, sensible lengths and levels, seamless music, the same every run.
#include "engine/audio/clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using engine::audio::AudioClip;
using engine::audio::ClipLibrary;

// Synthesises the game's clips through a ClipLibrary and measures the samples: length, level,
// repeatability, quiet ends and a smooth loop. Each ClipCase gives a name and the range of seconds
// its clip may last, and the fixture looks that clip up before each parameterised test. The plain
// tests build libraries of their own.
struct ClipCase {
    const char* name;
    double min_seconds;
    double max_seconds;
};

class SynthesisedClip : public ::testing::TestWithParam<ClipCase> {
protected:
    void SetUp() override {
        lib.add_synthesised(44100);
        clip = lib.find(GetParam().name);
        // A fatal failure in SetUp() keeps the test body from running, so the tests can
        // dereference clip unchecked.
        ASSERT_NE(clip, nullptr);
    }
    ClipLibrary lib;
    std::shared_ptr<const AudioClip> clip;
};

TEST_P(SynthesisedClip, HasItsLengthAndAHealthyLevel) {
    EXPECT_EQ(clip->name, GetParam().name);
    EXPECT_EQ(clip->sample_rate, 44100);
    EXPECT_GE(clip->seconds(), GetParam().min_seconds);
    EXPECT_LE(clip->seconds(), GetParam().max_seconds);
    float peak = 0.0f;
    double energy = 0.0;
    for (float s : clip->samples) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
        energy += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    // Root mean square over the whole clip. One full-scale sample in a second of silence passes
    // the peak check but gives about 0.005 here and fails.
    EXPECT_GT(std::sqrt(energy / static_cast<double>(clip->samples.size())), 0.02) << "audible, not a blip";
}

TEST_P(SynthesisedClip, IsTheSameEveryTime) {
    ClipLibrary again;
    again.add_synthesised(44100);
    // Exact equality, so any noise in a clip has to repeat identically from one library to the
    // next.
    EXPECT_EQ(again.find(GetParam().name)->samples, clip->samples);
}

INSTANTIATE_TEST_SUITE_P(GameClips, SynthesisedClip,
                         ::testing::Values(ClipCase{"click", 0.01, 0.1}, ClipCase{"stomp", 0.4, 1.5},
                                           ClipCase{"explosion", 0.8, 3.0}, ClipCase{"pickup", 0.2, 0.8},
                                           ClipCase{"music", 6.0, 60.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SynthesisedClips, OneShotsStartAndEndSilentlySoTheyNeverClick) {
    ClipLibrary lib;
    lib.add_synthesised(44100);
    for (const char* name : {"click", "stomp", "explosion", "pickup"}) {
        auto c = lib.find(name);
        EXPECT_LT(std::fabs(c->samples.front()), 1e-3f) << name;
        EXPECT_LT(std::fabs(c->samples.back()), 1e-3f) << name;
    }
}

TEST(SynthesisedClips, TheMusicLoopJoinsItsEndToItsStartWithoutAJump) {
    ClipLibrary lib;
    lib.add_synthesised(44100);
    auto m = lib.find("music");
    const auto& s = m->samples;
    // The seam's step should look like any other step between neighbouring samples.
    std::vector<float> steps;
    for (size_t i = 1; i < s.size(); ++i) {
        steps.push_back(std::fabs(s[i] - s[i - 1]));
    }
    std::sort(steps.begin(), steps.end());
    // Multiplying first matters, as 999 / 1000 is zero in integers. A loop of 6 s has about
    // 264,600 steps, of which some 264 lie above this one.
    float p999 = steps[steps.size() * 999 / 1000];
    // When looping, the last sample is followed by the first, which makes this difference the
    // seam's step.
    EXPECT_LE(std::fabs(s.front() - s.back()), p999);
}

TEST(ClipLibrary, LoadedClipsWinOverSynthesisAndUnknownNamesAreEmpty) {
    ClipLibrary lib;
    AudioClip mine;
    mine.name = "click";
    mine.samples = {0.5f, -0.5f};
    lib.add(mine);
    lib.add_synthesised(22050);
    EXPECT_EQ(lib.find("click")->samples.size(), 2u);
    EXPECT_EQ(lib.find("stomp")->sample_rate, 22050);
    // The loaded click takes the place of the synthesised one, so the total does not grow.
    EXPECT_EQ(lib.size(), engine::audio::synthesised_clip_names().size());
    EXPECT_EQ(lib.find("fanfare"), nullptr);
    EXPECT_EQ(lib.find(""), nullptr);
}

} // namespace
