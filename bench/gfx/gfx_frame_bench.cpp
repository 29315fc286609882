// Frame cost scenario: 4,000 boxes over 40 meshes and materials plus a full-screen UI, drawn in a
// hidden window. Prints draw calls per frame and the CPU time to build and submit a frame.
//   gfx_frame_bench [--frames N] [--rounds N] [--quality 0..3] [--size WxH]
// With no arguments every quality level at 1280x720 and 640x360, and the render-target memory of each
// at 2400x1080, one RESULT line per figure.
#include "demo_scene.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/renderer.h"
#include "engine/sdl/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A screen covered in panels with labels, on top of the game HUD.
engine::UiDrawList full_screen_ui(int w, int h, float t) {
    engine::UiDrawList list = bench_gfx::demo_hud(w, h, t);
    const int cols = 12;
    const int rows = 8;
    const float cw = static_cast<float>(w) / cols;
    const float ch = static_cast<float>(h) / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            engine::UiDrawItem q;
            q.min = {c * cw + 4.0f, r * ch + 4.0f};
            q.max = {(c + 1) * cw - 4.0f, (r + 1) * ch - 4.0f};
            q.color = {0.1f, 0.12f, 0.16f, 0.25f};
            q.sprite = (r + c) % 3 == 0 ? "button" : "";
            list.items.push_back(q);
            engine::UiDrawItem txt = q;
            txt.kind = engine::UiDrawItem::Kind::Text;
            txt.sprite.clear();
            txt.color = {1.0f, 1.0f, 1.0f, 0.8f};
            txt.text = "Cell " + std::to_string(r * cols + c);
            txt.font_size = 16.0f;
            list.items.push_back(txt);
        }
    }
    return list;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// The scene: 4,000 blocks over ten meshes (the generated shapes and five box variants) and four
// materials, under fog.
void build_scene(engine::Engine& eng, engine::gfx::Renderer& renderer, engine::SceneObject*& cam) {
    std::vector<std::string> meshes = {"box", "cylinder", "cone", "sphere", "capsule"};
    for (int k = 0; k < 5; ++k) {
        std::string name = "block" + std::to_string(k);
        renderer.meshes().add(name, engine::gfx::make_box());
        meshes.push_back(name);
    }
    const char* materials[] = {"standard", "unlit", "glow", "standard"};
    eng.render_settings().fog_start_distance = 40.0f;
    eng.render_settings().fog_end_distance = 260.0f;
    cam = eng.create_object("Camera");
    cam->add_component<engine::Camera>();
    for (int i = 0; i < 4000; ++i) {
        auto* obj = eng.create_object("Block");
        obj->set_local_position(
            {static_cast<float>(i % 80) * 2.5f - 100.0f, 0.5f, static_cast<float>(i / 80) * 2.5f});
        obj->set_local_scale({1.5f, 1.0f + static_cast<float>(i % 7) * 0.4f, 1.5f});
        obj->add_component<engine::MeshHolder>()->mesh = meshes[static_cast<size_t>(i % 10)];
        auto* r = obj->add_component<engine::Renderer>();
        r->material = materials[(i / 10) % 4];
        // The fourth material is the dissolve cut-off on a standard-looking block.
        r->dissolve = (i / 10) % 4 == 3 ? 0.15f : 0.0f;
        r->color = {0.4f + 0.1f * static_cast<float>(i % 5), 0.5f, 0.6f, 1.0f};
    }
}

struct Samples {
    std::vector<double> cpu;   // build and submit
    std::vector<double> build; // of which building
    std::vector<double> gpu;   // waiting for the rasteriser after submission
    std::vector<double> frame; // all three: what a player waits for
    std::vector<int> calls;
    size_t instances = 0;
    size_t batches = 0;
};

// Draws `frames` frames of the orbiting camera at one quality and size; the first few are warm-up.
void run_frames(engine::Engine& eng, engine::gfx::Renderer& renderer, engine::SceneObject* cam, int quality,
                int width, int height, int frames, Samples& out) {
    eng.set_quality_level(quality);
    for (int f = 0; f < frames + 5; ++f) {
        float t = static_cast<float>(f) / 60.0f;
        // Orbit, so culling and the shadow view change every frame.
        cam->set_local_position({std::sin(t * 0.5f) * 40.0f, 45.0f, -70.0f + std::cos(t * 0.5f) * 20.0f});
        cam->look_at({0.0f, 0.0f, 60.0f});
        eng.step(1.0f / 60.0f);
        engine::UiDrawList ui = full_screen_ui(width, height, t);
        // The GPU finishes the last frame first, so this frame's CPU time is ours alone (with a
        // software rasteriser the "GPU" shares the CPU and would otherwise blur the figures).
        renderer.finish();
        renderer.render(eng, ui, width, height);
        auto g0 = std::chrono::steady_clock::now();
        renderer.finish();
        double gpu_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g0).count();
        // The first frames compile shaders, make targets and fill caches; they are not the steady state.
        if (f >= 5) {
            out.cpu.push_back(renderer.stats().cpu_ms);
            out.build.push_back(renderer.stats().build_ms);
            out.gpu.push_back(gpu_ms);
            out.frame.push_back(renderer.stats().cpu_ms + gpu_ms);
            out.calls.push_back(renderer.draw_calls());
        }
        out.instances = renderer.stats().instances;
        out.batches = renderer.stats().batches;
    }
}

// Render-target memory of one frame at a phone's 2400x1080, from what the renderer allocated for it.
double target_mb(engine::Engine& eng, engine::gfx::Renderer& renderer, int quality) {
    eng.set_quality_level(quality);
    eng.step(1.0f / 60.0f);
    renderer.render(eng, {}, 2400, 1080);
    renderer.finish();
    return static_cast<double>(renderer.stats().target_bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    // With no arguments: every quality level at 1280x720 and 640x360, rounds interleaved, plus the
    // render-target memory per level. With --quality or --size: that one measurement in detail.
    int frames = 40;
    int rounds = 3;
    int quality = -1;
    int width = 0;
    int height = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--frames") {
            frames = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--quality") {
            quality = std::clamp(std::atoi(argv[i + 1]), 0, 3);
        } else if (a == "--size" && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 &&
                   height > 0) {
        } else {
            std::fprintf(stderr, "gfx_frame_bench: bad argument %s\n", a.c_str());
            return 2;
        }
    }
    engine::set_log_to_stderr(false);
    engine::Engine eng;
    engine::sdl::Window window;
    engine::sdl::WindowOptions wo;
    wo.hidden = true;
    wo.vsync = false;
    wo.width = 1280;
    wo.height = 720;
    std::string error;
    if (!window.open(wo, error)) {
        std::fprintf(stderr, "gfx_frame_bench: %s\n", error.c_str());
        return 1;
    }
    engine::gfx::Renderer renderer;
    engine::gfx::RendererOptions ro;
    ro.font_path = BB_ASSETS_DIR "/fonts/DejaVuSans.ttf";
    if (!renderer.init(1280, 720, error, ro)) {
        std::fprintf(stderr, "gfx_frame_bench: %s\n", error.c_str());
        return 1;
    }
    renderer.set_present(false);
    engine::SceneObject* cam = nullptr;
    build_scene(eng, renderer, cam);

    struct Case {
        int quality;
        int width;
        int height;
    };
    std::vector<Case> cases;
    if (quality >= 0 || width > 0) {
        cases.push_back({std::max(quality, 0), width > 0 ? width : 1280, width > 0 ? height : 720});
    } else {
        for (int q = 0; q <= 3; ++q) {
            cases.push_back({q, 1280, 720});
            cases.push_back({q, 640, 360});
        }
    }
    std::vector<Samples> samples(cases.size());
    // Rounds interleave the cases, so a burst of load from other work on the machine spreads over all.
    for (int round = 0; round < rounds; ++round) {
        for (size_t c = 0; c < cases.size(); ++c) {
            run_frames(eng, renderer, cam, cases[c].quality, cases[c].width, cases[c].height, frames,
                       samples[c]);
        }
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        const Case& k = cases[c];
        const Samples& s = samples[c];
        const double ms = percentile(s.frame, 0.5);
        int max_calls = s.calls.empty() ? 0 : *std::max_element(s.calls.begin(), s.calls.end());
        std::printf(
            "gfx_frame_bench: %dx%d quality %d, %zu of 4000 objects drawn in %zu batches, %d draw calls\n",
            k.width, k.height, k.quality, s.instances, s.batches, max_calls);
        std::printf("  ms per frame, median of %zu: %.2f (build and submit %.2f, of which building %.2f; "
                    "rasteriser after submission %.2f; p95 frame %.2f)\n",
                    s.frame.size(), ms, percentile(s.cpu, 0.5), percentile(s.build, 0.5),
                    percentile(s.gpu, 0.5), percentile(s.frame, 0.95));
        std::printf(
            "RESULT bench=gfx quality=%d size=%dx%d ms_per_frame=%.2f fps=%.1f submit_ms=%.2f build_ms=%.3f "
            "draw_calls=%d\n",
            k.quality, k.width, k.height, ms, ms > 0.0 ? 1000.0 / ms : 0.0, percentile(s.cpu, 0.5),
            percentile(s.build, 0.5), max_calls);
    }
    if (cases.size() > 1) {
        for (int q = 0; q <= 3; ++q) {
            std::printf("RESULT bench=gfx-rt quality=%d size=2400x1080 rt_mb=%.1f\n", q,
                        target_mb(eng, renderer, q));
        }
    }
    return 0;
}
