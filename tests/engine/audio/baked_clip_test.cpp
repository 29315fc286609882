// Baked clips: the files the build writes are the synthesised clips exactly, a damaged file is refused,
// and the library reads what is baked and synthesises what is not.
#include "engine/audio/clip.h"
#include "engine/core/assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace {

using engine::audio::AudioClip;
using engine::audio::Bus;
using engine::audio::ClipLibrary;

// Checks that a clip stored as bytes comes back as exactly the clip that went in, and that a
// library picks the right origin for each name. The build's files are compared with fresh
// synthesis, the format is tried on a small hand-made clip and on damaged copies of it, and the
// library is pointed at temporary folders with good, bad and absent files. Comparisons are exact,
// floats included, because a baked clip stands in for a synthesised one. The damage cases patch
// bytes at fixed offsets, so a change to the encoding or to the small clip's name has to be
// followed there.
void expect_same_clip(const AudioClip& a, const AudioClip& b, const std::string& what) {
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.sample_rate, b.sample_rate) << what;
    EXPECT_EQ(a.channels, b.channels) << what;
    EXPECT_EQ(a.bus, b.bus) << what;
    EXPECT_EQ(a.gain, b.gain) << what;
    EXPECT_EQ(a.ducks_music, b.ducks_music) << what;
    EXPECT_EQ(a.pitch_jitter, b.pitch_jitter) << what;
    EXPECT_EQ(a.gain_jitter_db, b.gain_jitter_db) << what;
    // Sample for sample: the game must sound the same read as made.
    EXPECT_TRUE(a.samples == b.samples) << what << ": " << a.samples.size() << " vs " << b.samples.size()
                                        << " samples, or one of them differs";
}

TEST(BakedClips, TheBuildsFilesAreExactlyWhatTheSynthesiserMakes) {
    for (const std::string& name : engine::audio::synthesised_clip_names()) {
        // BB_ASSETS_DIR has to be a string literal, as it is joined to the folder name at compile
        // time. The rate given here must match the one synthesised below.
        const std::string path = engine::audio::baked_clip_path(BB_ASSETS_DIR "/clips", name, 44100);
        std::string bytes;
        std::string error;
        ASSERT_TRUE(engine::read_asset(path, bytes, error)) << error;
        AudioClip baked;
        ASSERT_TRUE(engine::audio::decode_baked_clip(bytes, baked, error)) << path << ": " << error;
        AudioClip made;
        ASSERT_TRUE(engine::audio::synthesise_game_clip(name, 44100, made));
        expect_same_clip(baked, made, name);
    }
}

TEST(BakedClips, TheManifestListsThem) {
    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(engine::read_asset_manifest(BB_ASSETS_DIR, paths, error)) << error;
    for (const std::string& name : engine::audio::synthesised_clip_names()) {
        // The manifest's paths are relative to the assets folder, use forward slashes and carry
        // the rate in the file name.
        EXPECT_NE(std::find(paths.begin(), paths.end(), "clips/" + name + ".44100.clip"), paths.end())
            << name;
    }
}

AudioClip small_clip() {
    AudioClip c;
    c.name = "hit_small";
    c.sample_rate = 48000;
    c.channels = 2;
    c.bus = Bus::Music;
    c.gain = 0.4f;
    c.ducks_music = true;
    c.pitch_jitter = 1.5f;
    c.gain_jitter_db = 2.0f;
    // Six samples make three stereo frames. They hold both ends of the range, a negative zero and
    // a value so small that integer samples would round it to zero.
    c.samples = {0.0f, -1.0f, 1.0f, 0.25f, -0.0f, 1e-30f};
    return c;
}

TEST(BakedClipFile, KeepsEveryFieldAndSampleBitForBit) {
    const AudioClip c = small_clip();
    AudioClip back;
    std::string error;
    ASSERT_TRUE(engine::audio::decode_baked_clip(engine::audio::encode_baked_clip(c), back, error)) << error;
    expect_same_clip(back, c, "round trip");
    // Negative and positive zero compare equal, so the sample comparison above would let a lost
    // sign through; signbit() sees it.
    EXPECT_TRUE(std::signbit(back.samples[4])) << "negative zero kept";
}

// Offsets into the encoded small clip: magic 0, version 6, rate 8, channels 12, bus 16, ducks 20,
// gain 24, pitch jitter 28, gain jitter 32, name length 36, name 40 ("hit_small", 9 bytes), sample count
// 49, samples 57.
void put_u32_at(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xffu);
    }
}

void put_f32_at(std::string& bytes, size_t at, float v) {
    uint32_t bits = 0;
    // Copies the bit pattern and not the number, so NaN and infinity land in the file as they are.
    std::memcpy(&bits, &v, 4);
    put_u32_at(bytes, at, bits);
}

// One way to spoil a file: apply changes a good copy in place and may overwrite, shorten or
// lengthen it.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

TEST(BakedClipFile, RefusesADamagedFile) {
    // The sample count fills the eight bytes from 49, so a write at 53 sets its upper half: a 1
    // there adds 2^32 samples. Samples take four bytes each, which makes 57 + 8 the third one.
    const Damage cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"another format", [](std::string& b) { b[0] = 'R'; }},
        {"a later version", [](std::string& b) { b[6] = 2; }},
        {"cut inside the header", [](std::string& b) { b.resize(30); }},
        {"cut inside the name", [](std::string& b) { b.resize(45); }},
        {"one sample byte short", [](std::string& b) { b.pop_back(); }},
        {"a byte too many", [](std::string& b) { b.push_back('\0'); }},
        {"a sample count far beyond the file", [](std::string& b) { put_u32_at(b, 53, 1); }},
        // Six samples plus 2^62: four times it wraps round to the file's 24 bytes of samples.
        {"a sample count that wraps round", [](std::string& b) { put_u32_at(b, 53, 0x40000000u); }},
        {"no samples",
         [](std::string& b) {
             // The samples go along with the count. Left in place they would get the file refused
             // for its length, and the empty clip would not be tried.
             put_u32_at(b, 49, 0);
             b.resize(57);
         }},
        {"three channels", [](std::string& b) { put_u32_at(b, 12, 3); }},
        {"an odd sample count in stereo",
         [](std::string& b) {
             // Five samples and four bytes fewer agree with each other, so what remains wrong is
             // half a stereo frame at the end.
             put_u32_at(b, 49, 5);
             b.resize(b.size() - 4);
         }},
        {"a sample rate of zero", [](std::string& b) { put_u32_at(b, 8, 0); }},
        {"an unknown bus", [](std::string& b) { put_u32_at(b, 16, 7); }},
        {"a gain that is no number",
         [](std::string& b) { put_f32_at(b, 24, std::numeric_limits<float>::quiet_NaN()); }},
        {"a name longer than the file", [](std::string& b) { put_u32_at(b, 36, 200); }},
        {"a sample that is no number",
         [](std::string& b) { put_f32_at(b, 57 + 8, std::numeric_limits<float>::quiet_NaN()); }},
        {"an infinite sample",
         [](std::string& b) { put_f32_at(b, 57, std::numeric_limits<float>::infinity()); }},
    };
    const std::string good = engine::audio::encode_baked_clip(small_clip());
    // 57 bytes of header and 24 of samples, 81 in all. The test stops here on a mismatch, since
    // the patches would then hit other fields.
    ASSERT_EQ(good.size(), 57u + 6 * 4) << "the offsets above follow the format";
    for (const Damage& d : cases) {
        // A new copy for each case, so one kind of damage does not hide another.
        std::string bytes = good;
        d.apply(bytes);
        AudioClip out;
        out.name = "untouched";
        std::string error;
        EXPECT_FALSE(engine::audio::decode_baked_clip(bytes, out, error)) << d.what;
        EXPECT_FALSE(error.empty()) << d.what;
        EXPECT_EQ(out.name, "untouched") << d.what << ": a refused file leaves the clip alone";
    }
}

class BakedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests of this fixture running side by side do not
        // share files. It is also cleared beforehand, in case an interrupted run left something.
        dir = std::filesystem::temp_directory_path() /
              ("bb_baked_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& file, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a library reads it. Binary mode keeps newline bytes as they are.
        std::ofstream(dir / file, std::ios::binary) << bytes;
    }
    // Three samples tell a clip's origin: a synthesised click lasts at least 0.01 s, which is 441
    // samples at 44100, so the two cannot be confused.
    static AudioClip marked(const std::string& name, int rate) {
        AudioClip c;
        c.name = name;
        c.sample_rate = rate;
        c.samples = {0.25f, -0.25f, 0.125f};
        return c;
    }
    static size_t synthesised_size(const std::string& name, int rate) {
        AudioClip c;
        engine::audio::synthesise_game_clip(name, rate, c);
        return c.samples.size();
    }
    std::filesystem::path dir;
};

TEST_F(BakedFolder, ReadsWhatIsBakedAndSynthesisesTheRest) {
    write("click.44100.clip", engine::audio::encode_baked_clip(marked("click", 44100)));
    std::string damaged = engine::audio::encode_baked_clip(marked("stomp", 44100));
    damaged.pop_back();
    write("stomp.44100.clip", damaged);
    // A file under the wrong name or of the wrong rate is not taken for the clip it is named after.
    write("pickup.44100.clip", engine::audio::encode_baked_clip(marked("hurt", 44100)));
    write("hurt.44100.clip", engine::audio::encode_baked_clip(marked("hurt", 22050)));

    ClipLibrary lib;
    // The folder is named before the clips are added and looked up, so that the library can
    // consider the files.
    lib.set_baked_folder(dir.string());
    lib.add_synthesised(44100);
    lib.prefetch();
    EXPECT_EQ(lib.find("click")->samples, marked("click", 44100).samples);
    // Four reasons to synthesise: a file cut short, a file holding another clip's name, a file
    // holding another rate, and no file at all.
    for (const char* name : {"stomp", "pickup", "hurt", "explosion"}) {
        auto c = lib.find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->samples.size(), synthesised_size(name, 44100)) << name;
        EXPECT_EQ(c->sample_rate, 44100) << name;
    }
    // Falling back neither loses a name nor adds a second entry for it.
    EXPECT_EQ(lib.size(), engine::audio::synthesised_clip_names().size());
}

TEST_F(BakedFolder, AnotherRateIsSynthesisedAtThatRate) {
    write("click.44100.clip", engine::audio::encode_baked_clip(marked("click", 44100)));
    ClipLibrary lib;
    lib.set_baked_folder(dir.string());
    // The folder has the click at 44100 alone. The file must be passed over, neither played at the
    // wrong rate nor converted.
    lib.add_synthesised(22050);
    auto c = lib.find("click");
    EXPECT_EQ(c->sample_rate, 22050);
    EXPECT_EQ(c->samples.size(), synthesised_size("click", 22050));
}

TEST_F(BakedFolder, ALoadedClipStillWinsOverABakedOne) {
    write("click.44100.clip", engine::audio::encode_baked_clip(marked("click", 44100)));
    ClipLibrary lib;
    lib.set_baked_folder(dir.string());
    AudioClip mine;
    mine.name = "click";
    // A single sample differs from both the three of the baked file and the synthesised click, so
    // the comparison shows which of the three won.
    mine.samples = {0.5f};
    lib.add(mine);
    lib.add_synthesised(44100);
    EXPECT_EQ(lib.find("click")->samples, mine.samples);
}

} // namespace
