// CPU-side costs of drawing and sound, without a GPU: building a frame's instances from 4,000
// renderers, the UI vertices of a full screen, particle simulation, the audio frame and mixing.
#include "demo_scene.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/font.h"
#include "engine/gfx/frame_builder.h"
#include "engine/gfx/particles.h"
#include "engine/gfx/ui_geometry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Joined by literal concatenation, so BB_ASSETS_DIR must expand to a quoted string.
const char* kFont = BB_ASSETS_DIR "/fonts/DejaVuSans.ttf";

// 4,000 renderers over ten meshes and four materials, and a camera above them.
struct BlockField {
    BlockField() {
        engine::set_log_to_stderr(false);
        // Five further names for box geometry; mesh_names below refers to them, so they have to be
        // in the library before a frame is built.
        for (int k = 0; k < 5; ++k) {
            meshes.add("block" + std::to_string(k), engine::gfx::make_box());
        }
        const char* mesh_names[] = {"box",    "cylinder", "cone",   "sphere", "capsule",
                                    "block0", "block1",   "block2", "block3", "block4"};
        const char* materials[] = {"standard", "unlit", "glow", "dissolve"};
        cam = eng.create_object("Camera");
        camera = cam->add_component<engine::Camera>();
        cam->set_local_position({0.0f, 45.0f, -70.0f});
        cam->look_at({0.0f, 0.0f, 60.0f});
        for (int i = 0; i < 4000; ++i) {
            auto* obj = eng.create_object("Block");
            // 80 columns by 50 rows, 2.5 apart: x runs from -100 to 97.5 and z from 0 to 122.5.
            obj->set_local_position(
                {static_cast<float>(i % 80) * 2.5f - 100.0f, 0.5f, static_cast<float>(i / 80) * 2.5f});
            // The mesh changes with each object and the material after ten, so the 40 combinations
            // repeat 100 times and neighbours never share a mesh. Object 25 gets "block0" and
            // "glow".
            obj->add_component<engine::MeshHolder>()->mesh = mesh_names[i % 10];
            obj->add_component<engine::Renderer>()->material = materials[(i / 10) % 4];
        }
    }
    engine::Engine eng;
    engine::gfx::MeshLibrary meshes;
    // Both pointers refer to objects created in eng and are valid only as long as it lives.
    engine::SceneObject* cam = nullptr;
    engine::Camera* camera = nullptr;
};

void BM_FrameBuild4000(benchmark::State& state) {
    BlockField field;
    // The builder is given the field's mesh library, so the field is declared first and destroyed
    // last.
    engine::gfx::FrameBuilder builder(field.meshes);
    const auto q = engine::gfx::quality_settings(2);
    for (auto _ : state) {
        // The camera view and the shadow matrix are computed inside the loop because they belong
        // to the cost of a frame; the quality settings don't change and stay outside.
        engine::gfx::CameraView view = engine::gfx::camera_view(*field.camera, 16.0f / 9.0f);
        engine::Mat4 light = engine::gfx::shadow_view_projection(view, {-0.4f, -1.0f, -0.3f},
                                                                 q.shadow_distance, q.shadow_map_size);
        builder.build(field.eng, view, q, &light);
        benchmark::DoNotOptimize(builder.instances().data());
    }
    state.counters["instances"] = static_cast<double>(builder.instances().size());
    state.counters["batches"] = static_cast<double>(builder.batches().size());
}
BENCHMARK(BM_FrameBuild4000)->Unit(benchmark::kMicrosecond);

void BM_UiGeometryFullScreen(benchmark::State& state) {
    engine::gfx::Font font;
    std::string error;
    // Without the font there is no text to lay out, so the benchmark is reported as failed and
    // returns before its loop.
    if (!font.load(kFont, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::UiDrawList list = bench_gfx::demo_hud(1280, 720, 0.0f);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 12; ++c) {
            // One item is pushed twice: first as the panel, then, with its kind and text changed,
            // as the label over it. push_back copies, so the later changes leave the panel alone.
            // The 96 cells add 192 items to the HUD's own and end at 1266 by 714, inside the
            // screen.
            engine::UiDrawItem q;
            q.min = {c * 106.0f, r * 90.0f};
            q.max = {c * 106.0f + 100.0f, r * 90.0f + 84.0f};
            q.color = {0.1f, 0.1f, 0.1f, 0.3f};
            list.items.push_back(q);
            q.kind = engine::UiDrawItem::Kind::Text;
            q.text = "Cell " + std::to_string(r * 12 + c);
            list.items.push_back(q);
        }
    }
    engine::gfx::UiGeometry geometry;
    for (auto _ : state) {
        geometry.build(list, &font);
        benchmark::DoNotOptimize(geometry.vertices().data());
    }
    state.counters["quads"] = static_cast<double>(geometry.quad_count());
}
BENCHMARK(BM_UiGeometryFullScreen)->Unit(benchmark::kMicrosecond);

void BM_ParticleSim(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine eng;
    for (int i = 0; i < 10; ++i) {
        auto* ps = eng.create_object("Fx")->add_component<engine::ParticleSystem>();
        ps->rate = 200.0f;
        ps->lifetime = 1.0f;
        ps->spread = 0.6f;
        ps->gravity = 0.2f;
        ps->play();
    }
    engine::gfx::ParticleSim sim;
    std::vector<engine::gfx::Billboard> out;
    // Two seconds of warm-up, twice the lifetime, so that births and deaths balance before timing
    // starts: ten systems at 200 per second living 1 second hold about 2000 particles.
    for (int i = 0; i < 120; ++i) {
        sim.update(eng, 1.0f / 60.0f);
    }
    for (auto _ : state) {
        sim.update(eng, 1.0f / 60.0f);
        // clear() keeps the capacity, so the vector's growth is paid in the early iterations and
        // not in each frame.
        out.clear();
        sim.collect(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["particles"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ParticleSim)->Unit(benchmark::kMicrosecond);

void BM_AudioFrame(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine eng;
    auto& audio = eng.system<engine::audio::AudioSystem>();
    // A scene's worth of objects, a few dozen of them with sources, eight of them sounding.
    for (int i = 0; i < 5000; ++i) {
        auto* obj = eng.create_object("Thing");
        if (i % 100 == 0) {
            auto* s = obj->add_component<engine::AudioSource>();
            // Multiples of 200 get the music and the other sources the explosion. The ones started
            // below are multiples of 600, hence also of 200, so what plays is the music.
            s->clip = i % 200 == 0 ? "music" : "explosion";
            // Set before play(), so that the voices don't run out while the benchmark repeats.
            s->loop = true;
            if (i % 600 == 0) {
                s->play();
            }
        }
    }
    for (auto _ : state) {
        // Times the whole engine step, not the audio system alone; the 5000 objects are part of
        // the figure.
        eng.step(1.0f / 60.0f);
    }
    state.counters["voices"] = static_cast<double>(audio.tracked_voices());
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

void BM_MixerMix(benchmark::State& state) {
    engine::audio::ClipLibrary clips;
    // Synthesised at the mixer's own rate. The library is declared before the mixer so that it
    // outlives the voices playing from it.
    clips.add_synthesised(48000);
    engine::audio::Mixer mixer(48000);
    const auto voices = static_cast<int>(state.range(0));
    for (int i = 0; i < voices; ++i) {
        // One voice plays the music and the rest the explosion. Looping keeps the voice count
        // constant however many iterations run.
        mixer.play(clips.find(i == 0 ? "music" : "explosion"), 0.5f, 0.0f, true);
    }
    // Two floats for each of the 1024 frames, while mix() below is given the count in frames.
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are sample frames, so the rate can be held against 48000 per second: one buffer of
    // 1024 is about 21.3 ms of sound.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixerMix)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
