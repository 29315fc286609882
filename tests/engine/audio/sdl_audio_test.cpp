// The SDL side of sound: clip files replacing synthesised clips, and the output device with its
// callback thread (on SDL's dummy driver, so no sound card is needed).
#include "engine/audio/sdl_audio_device.h"

#include "engine/audio/audio_system.h"
#include "engine/components/components.h"
#include "engine/core/log.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using engine::audio::ClipLibrary;

// A 16-bit mono PCM file.
void write_wav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data);
    f.write(reinterpret_cast<const char*>(samples.data()), data);
}

class ClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("bb_wav_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(ClipFiles, AFileReplacesTheSynthesisedClipAtTheMixersRate) {
    write_wav((dir / "click.wav").string(), 22050, std::vector<int16_t>(2205, 16384));
    ClipLibrary lib;
    auto loaded = engine::audio::load_clip_files(lib, dir.string(), 44100);
    lib.add_synthesised(44100);
    ASSERT_EQ(loaded, std::vector<std::string>{"click"});
    auto c = lib.find("click");
    EXPECT_EQ(c->sample_rate, 44100);
    EXPECT_EQ(c->channels, 1);
    EXPECT_NEAR(c->seconds(), 0.1, 0.01);
    EXPECT_NEAR(c->samples[c->samples.size() / 2], 0.5f, 0.01f);
    EXPECT_GT(lib.find("stomp")->seconds(), 0.3) << "the others stay synthesised";
}

TEST_F(ClipFiles, AnUnreadableFileKeepsTheBuiltInClipAndSaysSo) {
    testing_support::TestWorld world;
    std::ofstream(dir / "stomp.wav") << "not a wave file";
    ClipLibrary lib;
    EXPECT_TRUE(engine::audio::load_clip_files(lib, dir.string(), 44100).empty());
    lib.add_synthesised(44100);
    EXPECT_GT(lib.find("stomp")->seconds(), 0.3);
    EXPECT_TRUE(world.logged_containing((dir / "stomp.wav").string()));
    EXPECT_TRUE(engine::audio::load_clip_files(lib, "", 44100).empty());
    EXPECT_TRUE(engine::audio::load_clip_files(lib, (dir / "missing").string(), 44100).empty());
}

// The output opened here, or on a worker thread while the window starts (as the game does): the same
// device either way.
class SdlOutput : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<engine::audio::AudioDevice> open(std::string& note) {
        if (!GetParam()) {
            return engine::audio::open_audio_output(48000, note);
        }
        // The worker logs its note; the future's result is ready only after it has.
        const int sink = engine::attach_log_sink([&note](engine::LogLevel, std::string_view line) {
            if (line.find("audio: ") != std::string_view::npos) {
                note = std::string(line);
            }
        });
        engine::audio::AudioOutputOnItsWay opening = engine::audio::open_audio_output_async(48000, "");
        auto device = opening.device.get();
        engine::detach_log_sink(sink);
        return device;
    }
};

TEST_P(SdlOutput, SoundsPlayAndEndOnTheOutputsOwnThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string note;
    testing_support::TestWorld world;
    auto& audio = world->system<engine::audio::AudioSystem>();
    audio.set_device(open(note));
    if (!audio.device().audible()) {
        GTEST_SKIP() << "SDL could not open even its dummy output: " << note;
    }
    EXPECT_NE(note.find("playing on the default output"), std::string::npos) << note;
    auto* s = world.object("Button")->add_component<engine::AudioSource>();
    s->clip = "click";
    s->play();
    world.step();
    EXPECT_EQ(audio.tracked_voices(), 1u);
    // The dummy driver pulls in real time; the 45 ms click is over well within half a second.
    for (int i = 0; i < 50 && audio.tracked_voices() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.step();
    }
    EXPECT_EQ(audio.tracked_voices(), 0u);
}

TEST_P(SdlOutput, WithoutAnOutputTheGamePlaysSilently) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    std::string note;
    auto dev = open(note);
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(dev->audible());
    EXPECT_NE(note.find("playing silently"), std::string::npos) << note;
    // The game's silent output mixes but keeps no list of what played (only tests read one).
    EXPECT_FALSE(dev->records_started());
}

// The worker and the game take turns starting and stopping SDL's subsystems: the output (or the silent
// recorder) is handed over at once, but the worker is done with SDL (a failed attempt stops SDL's audio)
// only after the game says its own start is done.
TEST(SdlOutputOnAWorker, IsDoneWithSdlOnlyAfterTheCallersOwnStart) {
    using namespace std::chrono_literals;
    for (const char* driver : {"dummy", "no_such_driver"}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        engine::audio::AudioOutputOnItsWay opening = engine::audio::open_audio_output_async(48000, "");
        opening.audio_started.wait();
        ASSERT_EQ(opening.device.wait_for(10s), std::future_status::ready) << driver;
        auto device = opening.device.get();
        ASSERT_NE(device, nullptr) << driver;
        EXPECT_EQ(opening.worker.wait_for(50ms), std::future_status::timeout) << driver;
        opening.others_started.set_value();
        EXPECT_EQ(opening.worker.wait_for(10s), std::future_status::ready) << driver;
    }
}

INSTANTIATE_TEST_SUITE_P(OpenedHereOrOnAWorker, SdlOutput, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnAWorker" : "Here"; });

} // namespace
