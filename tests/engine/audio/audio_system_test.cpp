// The audio system on the silent recorder: what audio sources start, follow and stop, and the
// pause while the app is in the background.
#include "engine/audio/audio_system.h"

#include "engine/components/components.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

using engine::AudioSource;
using engine::audio::AudioSystem;
using engine::audio::RecordingAudioDevice;

// Drives a world's AudioSystem frame by frame and reads the outcome from a silent recording
// device. A test makes sources, asks them for sounds and then steps the world, because play() only
// leaves a request that the next step picks up. Outcomes are read as the list of recorded starts,
// the count of tracked voices and the peak of the mixed samples. Each test gets a fresh world, but
// within a test the list and the running voices carry over from step to step. One test leaves the
// world out and advances a device by hand.
class Sound : public ::testing::Test {
protected:
    Sound() : audio(world->system<AudioSystem>()) {}

    AudioSource* source(const char* name, const char* clip, bool loop = false, float volume = 1.0f) {
        auto* obj = world.object(name);
        auto* s = obj->add_component<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->volume = volume;
        return s;
    }
    // Looks the recorder up on each call, so after a change of device it names the one now in use.
    // That device has to be a recorder, since the pointer is not checked.
    RecordingAudioDevice& rec() { return *audio.recorder(); }
    // Loudest sample over the next few frames.
    float peak_over(int frames) {
        // last_peak() speaks for the latest step, so the maximum is gathered here. Each call also
        // moves the world on, and some tests call it just to let frames pass.
        float p = 0.0f;
        for (int i = 0; i < frames; ++i) {
            world.step();
            p = std::max(p, rec().last_peak());
        }
        return p;
    }

    // Must stay declared before audio: members are initialised in declaration order, and audio is
    // bound to a system that lives in this world.
    testing_support::TestWorld world;
    AudioSystem& audio;
};

TEST_F(Sound, TheDefaultDeviceIsTheSilentRecorderWithEveryGameClip) {
    // rec() dereferences this same pointer, so the other tests of the fixture rely on what is
    // checked here.
    ASSERT_NE(audio.recorder(), nullptr);
    EXPECT_FALSE(audio.device().audible());
    for (const auto& name : engine::audio::synthesised_clip_names()) {
        EXPECT_NE(audio.clips().find(name), nullptr) << name;
    }
}

TEST_F(Sound, PlayedSoundsAreRecordedAndMixed) {
    auto* s = source("Button", "click", false, 0.7f);
    s->play();
    world.step();
    ASSERT_EQ(rec().played().size(), 1u);
    const auto& p = rec().played()[0];
    EXPECT_EQ(p.clip, "click");
    EXPECT_EQ(p.source, s->describe());
    EXPECT_FLOAT_EQ(p.volume, 0.7f);
    EXPECT_FALSE(p.one_shot);
    EXPECT_GT(rec().last_peak(), 0.1f);
    // The click is short: a few frames later it is over.
    peak_over(4);
    // Five frames have passed when this window opens, and nobody called stop(): the voice has to
    // end by itself and its tracking with it.
    EXPECT_EQ(peak_over(5), 0.0f) << "the mixer sees the frames go by";
    EXPECT_EQ(audio.tracked_voices(), 0u);
}

TEST_F(Sound, OneShotsLayerOverEachOther) {
    auto* s = source("Fx", "explosion");
    s->play_one_shot("explosion");
    s->play_one_shot("stomp", 0.5f);
    world.step();
    EXPECT_EQ(rec().count("explosion"), 1);
    EXPECT_EQ(rec().count("stomp"), 1);
    EXPECT_FLOAT_EQ(rec().played()[1].volume, 0.5f);
    EXPECT_TRUE(rec().played()[1].one_shot);
    // Two voices for one source: a one-shot does not take the place of what the source already
    // plays, whereas a second play() does.
    EXPECT_EQ(audio.tracked_voices(), 2u);
}

TEST_F(Sound, EveryStartOfAFrameIsPlayedInOrderHoweverMany) {
    // The first few starts of a frame are kept in place, the rest in a list: both ways play each one.
    for (int n : {1, 4, 5, 9}) {
        // The list keeps growing until it is cleared; without this, index 0 would still be the
        // first start of an earlier round.
        rec().clear();
        auto* s = source("Many", "explosion");
        for (int i = 0; i < n; ++i) {
            // Clip and volume mark each start. With n = 5 the volumes run from 0.1 to 0.5 and the
            // clips alternate from explosion, so a lost or swapped start shows.
            s->play_one_shot(i % 2 ? "stomp" : "explosion", 0.1f * static_cast<float>(i + 1));
        }
        world.step();
        ASSERT_EQ(rec().played().size(), static_cast<size_t>(n)) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(rec().played()[static_cast<size_t>(i)].clip, i % 2 ? "stomp" : "explosion") << n;
            EXPECT_FLOAT_EQ(rec().played()[static_cast<size_t>(i)].volume, 0.1f * static_cast<float>(i + 1));
        }
        // The step has to empty the requests, or the same sounds would start again on the next
        // frame.
        EXPECT_TRUE(s->pending_starts().empty());
        world->remove(s->object());
        world.step();
    }
}

TEST_F(Sound, ASourceAfterARemovedOneStartsWithNoVoices) {
    // The removed source's entry is kept for the next one: it must come empty.
    auto* old = source("Old", "music", true);
    old->play();
    // A loop and a one-shot together, so the entry holds both kinds of voice when its source goes.
    old->play_one_shot("explosion");
    world.step();
    ASSERT_EQ(audio.tracked_voices(), 2u);
    world->remove(old->object());
    world.step();
    EXPECT_EQ(audio.tracked_voices(), 0u);
    auto* next = source("Next", "click");
    next->play();
    world.step();
    EXPECT_EQ(audio.tracked_voices(), 1u);
    world.step(30);
    EXPECT_EQ(audio.tracked_voices(), 0u) << "the click ends; nothing of the old loop stays";
    EXPECT_EQ(peak_over(5), 0.0f);
}

TEST_F(Sound, WithRecordingOffSoundsStillPlayButAreNotListed) {
    rec().set_recording(false);
    auto* s = source("Button", "click");
    s->play();
    // This cue goes to the system directly and not through a source. The count of 1 below is the
    // click's: the cue is heard but not tracked.
    audio.play_cue("stomp", 1.0f, nullptr);
    world.step();
    EXPECT_TRUE(rec().played().empty());
    EXPECT_GT(rec().last_peak(), 0.1f);
    EXPECT_EQ(audio.tracked_voices(), 1u);
}

TEST_F(Sound, PlayingAgainRestartsTheSourcesSound) {
    auto* s = source("Music", "music", true);
    s->play();
    world.step();
    s->play();
    world.step();
    EXPECT_EQ(rec().count("music"), 2);
    // A loop does not end by itself, so one voice after two recorded starts means the second
    // play() ended the first.
    EXPECT_EQ(audio.tracked_voices(), 1u);
}

TEST_F(Sound, VolumeChangesReachAPlayingLoop) {
    auto* s = source("Music", "music", true, 1.0f);
    s->play();
    float loud = peak_over(20);
    ASSERT_GT(loud, 0.1f);
    s->volume = 0.0f;
    // These two frames are left out of the measure to give the new volume time to reach the mixer;
    // exact silence is asked for after them.
    peak_over(2);
    EXPECT_EQ(peak_over(10), 0.0f) << "music switched off from the settings";
    s->volume = 0.25f;
    float quiet = peak_over(20);
    EXPECT_GT(quiet, 0.0f);
    // A quarter of the volume should give about a quarter of the peak. The bound of half leaves
    // room because the two windows hear different parts of the music.
    EXPECT_LT(quiet, loud * 0.5f);
}

TEST_F(Sound, StoppingDisablingOrRemovingASourceSilencesIt) {
    auto* stopped = source("Stopped", "music", true);
    auto* disabled = source("Disabled", "music", true);
    auto* hidden = source("Hidden", "music", true);
    auto* removed = source("Removed", "music", true);
    for (auto* s : {stopped, disabled, hidden, removed}) {
        s->play();
    }
    world.step();
    EXPECT_EQ(audio.tracked_voices(), 4u);
    stopped->stop();
    disabled->set_enabled(false);
    hidden->object()->set_active(false);
    world->remove(removed->object());
    world.step();
    // Four endless loops, each ended in its own way: stop(), a disabled component, an inactive
    // object and a removed object. One way failing would leave a voice here.
    EXPECT_EQ(audio.tracked_voices(), 0u);
    peak_over(2);
    EXPECT_EQ(peak_over(5), 0.0f);
}

TEST_F(Sound, ASoundAskedForAndSwitchedOffInOneFrameIsNeverHeard) {
    auto* s = source("Panel", "click");
    s->play();
    // Both calls come before the step, so the source is already inactive when the system first
    // gets to see the request.
    s->object()->set_active(false);
    world.step();
    EXPECT_TRUE(rec().played().empty());
    s->object()->set_active(true);
    world.step();
    EXPECT_TRUE(rec().played().empty()) << "the old request is not played late";
}

TEST_F(Sound, AnUnknownClipIsReportedOnceAndNothingElseBreaks) {
    auto* bad = source("Bad", "fanfare");
    auto* good = source("Good", "pickup");
    bad->play();
    bad->play();
    good->play();
    world.step();
    // The third request for the missing clip, now in a later frame. One log line for all three
    // means the report is held back across frames, not just within one.
    bad->play();
    world.step();
    EXPECT_EQ(world.count_logged("audio: " + bad->describe() + ": no clip named 'fanfare'"), 1);
    EXPECT_EQ(rec().count("pickup"), 1);
    EXPECT_EQ(rec().count("fanfare"), 0);
}

TEST_F(Sound, GoingToTheBackgroundPausesAndComingBackResumes) {
    auto* s = source("Music", "music", true);
    s->play();
    ASSERT_GT(peak_over(10), 0.0f);
    world->set_focus(false);
    // No settling frames are allowed here: the first step after losing focus must already be
    // silent.
    EXPECT_EQ(peak_over(5), 0.0f);
    world->set_focus(true);
    // Nothing calls play() again, so the loop's voice has to survive the pause.
    EXPECT_GT(peak_over(10), 0.0f);
}

TEST_F(Sound, FarSoundsAreQuieterAndSideSoundsPanned) {
    auto* listener = world.object("Listener");
    listener->add_component<engine::AudioListener>();
    auto* near_src = source("Near", "music", true);
    // At 1 the distance counts in full; at 0, set at the end of the test, it does not count at
    // all.
    near_src->spatial_blend = 1.0f;
    near_src->object()->set_local_position({2.0f, 0.0f, 0.0f});
    near_src->play();
    float near_peak = peak_over(20);
    near_src->object()->set_local_position({100.0f, 0.0f, 0.0f});
    peak_over(2);
    float far_peak = peak_over(20);
    EXPECT_LT(far_peak, near_peak * 0.2f);
    EXPECT_GT(far_peak, 0.0f);
    near_src->object()->set_local_position({1000.0f, 0.0f, 0.0f});
    peak_over(2);
    EXPECT_EQ(peak_over(10), 0.0f) << "past the far distance";
    near_src->spatial_blend = 0.0f;
    // The object is still 1000 units away, so the blend alone brings the level back. The 0.8
    // allows for another part of the music being measured.
    EXPECT_GT(peak_over(10), near_peak * 0.8f) << "a 2D sound ignores distance";
}

TEST_F(Sound, ANewDeviceStopsWhatPlayedOnTheOldOne) {
    auto* s = source("Music", "music", true);
    s->play();
    world.step();
    // An immediate change drops the voices, loops included. set_device_when_ready() differs: it
    // carries playing loops over.
    audio.set_device(std::make_unique<RecordingAudioDevice>(22050));
    EXPECT_EQ(audio.tracked_voices(), 0u);
    EXPECT_EQ(audio.device().sample_rate(), 22050);
    s->play();
    world.step();
    // rec() now means the new recorder, whose list began empty, so the start made on the old
    // device is not counted.
    EXPECT_EQ(rec().count("music"), 1);
    EXPECT_GT(rec().last_peak(), 0.0f);
}

TEST(RecordingDevice, MixesAsManyFramesAsRealTimePassed) {
    RecordingAudioDevice dev(1000);
    auto clip = std::make_shared<engine::audio::AudioClip>();
    // At 1000 samples a second one sample lasts 1 ms, which makes the 100 samples below a clip of
    // 100 ms.
    clip->sample_rate = 1000;
    clip->samples.assign(100, 0.5f);
    uint32_t v = 0;
    dev.with_mixer([&](engine::audio::Mixer& m) { v = m.play(clip, 1.0f, 0.0f, false); });
    // 99 ms in steps of 0.33 ms: fractions carry over, so the 100 ms clip is still going.
    for (int i = 0; i < 300; ++i) {
        // Each call is worth 0.33 of a sample. Rounding each one down would mix nothing and
        // rounding up would mix 300; carrying the fraction gives about 99, just short of the end.
        dev.advance(0.00033f);
    }
    EXPECT_TRUE(dev.mixer().is_playing(v));
    // Two more samples bring the total to about 101, past the clip's 100.
    dev.advance(0.002f);
    EXPECT_FALSE(dev.mixer().is_playing(v));
    // Negative time must mix nothing, and the peak must read zero instead of keeping the value of
    // the advance before.
    dev.advance(-1.0f);
    EXPECT_EQ(dev.last_peak(), 0.0f);
}

} // namespace

namespace {

TEST_F(Sound, ACombatPileUpStaysUnderTheCeilingAndASingleCueLeavesHeadroom) {
    // Alone, a stomp plays well below full scale: its clip gain leaves room for others.
    source("Stomp", "stomp")->play();
    const float alone = peak_over(20);
    EXPECT_GT(alone, 0.2f);
    EXPECT_LT(alone, 0.6f);
    // Lets the lone stomp fade, so that it adds nothing to the pile measured next.
    world.step(60);

    // What used to clip: five stomps, explosions and the music, every source at full volume.
    source("Music", "music_level", true)->play();
    for (int i = 0; i < 5; ++i) {
        // The joined string lives until the end of the statement, so the pointer from c_str()
        // holds for the whole chain of calls.
        source(("Stomp" + std::to_string(i)).c_str(), "stomp")->play();
        source(("Boom" + std::to_string(i)).c_str(), "explosion")->play();
    }
    const float pile = peak_over(40);
    // All eleven starts fall in the same step, so their loud openings add up. The 1e-6 forgives
    // float rounding at the ceiling.
    EXPECT_LE(pile, engine::audio::Mixer::kLimiterCeiling + 1e-6f);
    EXPECT_GT(pile, 0.8f) << "limited, not muted";
}

TEST_F(Sound, CuesVaryFromOnePlayToTheNext) {
    // Pitch and gain jitter: the same cue twice peaks differently.
    std::vector<float> peaks;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(audio.play_cue("hit_small", 1.0f));
        peaks.push_back(peak_over(10));
        // Lets the hit die away first, or its tail would raise the next peak and the peaks could
        // differ without any jitter.
        world.step(30);
    }
    EXPECT_NE(peaks[0], peaks[1]);
    EXPECT_NE(peaks[1], peaks[2]);
    EXPECT_EQ(rec().count("hit_small"), 3);
    EXPECT_FALSE(audio.play_cue("no such clip", 1.0f));
}

TEST_F(Sound, TheMusicVolumeScalesMusicAndNotEffects) {
    engine::audio::AudioClip drone;
    drone.name = "drone";
    drone.bus = engine::audio::Bus::Music;
    drone.sample_rate = 44100;
    // A constant level has no quiet stretches, so the peak is simply 0.5 times the volume: 0.5 at
    // full, 0.25 at half, whichever frames are measured.
    drone.samples.assign(size_t{44100} * 20, 0.5f);
    audio.clips().add(drone);
    source("Music", "drone", true)->play();
    EXPECT_NEAR(peak_over(10), 0.5f, 1e-4f);
    audio.set_bus_volume(engine::audio::Bus::Music, 0.5f);
    world.step(10);
    EXPECT_NEAR(peak_over(10), 0.25f, 1e-4f);
    audio.set_bus_volume(engine::audio::Bus::Music, 0.0f);
    world.step(10);
    EXPECT_EQ(peak_over(10), 0.0f);
    source("Click", "click")->play();
    EXPECT_GT(peak_over(5), 0.1f) << "effects still play";
}

// An output still opening (a slow sound driver) is taken once it is ready; the music goes on there.
TEST_F(Sound, AnOutputOnItsWayIsTakenWhenReadyAndThePlayingLoopsGoOnThere) {
    source("Music", "music", true)->play();
    auto* stopped = source("Ambience", "music_level", true);
    stopped->play();
    source("Thud", "stomp")->play();
    world.step();
    // Stopped after it has started, so the old device did play this loop; the change of device
    // must not bring it back.
    stopped->stop();
    std::promise<std::unique_ptr<engine::audio::AudioDevice>> opening;
    audio.set_device_when_ready(opening.get_future());
    engine::audio::AudioDevice* before = &audio.device();
    // The promise is still unfulfilled, so a step that waited for the device would hang here.
    world.step();
    EXPECT_EQ(&audio.device(), before) << "not ready: the game goes on on the old output";

    auto next = std::make_unique<RecordingAudioDevice>(48000);
    // Taken before the moves below empty the unique_ptr. Moving hands on the same object, so its
    // address can be compared after the change.
    RecordingAudioDevice* next_device = next.get();
    opening.set_value(std::move(next));
    world.step();
    ASSERT_EQ(&audio.device(), next_device);
    EXPECT_EQ(next_device->mixer().voice_count(), 1u) << "the music only: not the stopped loop, not the thud";
    EXPECT_EQ(audio.tracked_voices(), 1u);
    EXPECT_GT(peak_over(5), 0.05f) << "the music is heard on the new output";
}

TEST_F(Sound, AnOutputSetMeanwhileWinsOverOneStillOnItsWay) {
    std::promise<std::unique_ptr<engine::audio::AudioDevice>> opening;
    audio.set_device_when_ready(opening.get_future());
    audio.set_device(std::make_unique<RecordingAudioDevice>(22050));
    // The promise keeps its own hold on the shared state, so this is valid even if the system has
    // already let go of the future.
    opening.set_value(std::make_unique<RecordingAudioDevice>(48000));
    world.step();
    EXPECT_EQ(audio.device().sample_rate(), 22050);
}

} // namespace
