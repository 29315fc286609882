// Frame cost scenario: 4,000 boxes over 40 meshes and materials plus a full-screen UI, drawn in a
// hidden window. Prints draw calls per frame and the CPU time to build and submit a frame.
//   gfx_frame_bench [--frames N] [--quality 0..3] [--size WxH]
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

} // namespace

int main(int argc, char** argv) {
    int frames = 300;
    int quality = 2;
    int width = 1280;
    int height = 720;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--frames") {
            frames = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--quality") {
            quality = std::atoi(argv[i + 1]);
        } else if (a == "--size" && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) {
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
    wo.width = width;
    wo.height = height;
    std::string error;
    if (!window.open(wo, &error)) {
        std::fprintf(stderr, "gfx_frame_bench: %s\n", error.c_str());
        return 1;
    }
    engine::gfx::Renderer renderer;
    engine::gfx::RendererOptions ro;
    ro.font_path = BB_ASSETS_DIR "/fonts/DejaVuSans.ttf";
    if (!renderer.init(width, height, &error, ro)) {
        std::fprintf(stderr, "gfx_frame_bench: %s\n", error.c_str());
        return 1;
    }
    renderer.set_present(false);

    // Ten meshes (the generated shapes and five box variants) times four materials.
    std::vector<std::string> meshes = {"box", "cylinder", "cone", "sphere", "capsule"};
    for (int k = 0; k < 5; ++k) {
        std::string name = "block" + std::to_string(k);
        renderer.meshes().add(name, engine::gfx::make_box());
        meshes.push_back(name);
    }
    const char* materials[] = {"standard", "unlit", "glow", "standard"};
    eng.render_settings().fog_start_distance = 40.0f;
    eng.render_settings().fog_end_distance = 260.0f;
    auto* cam = eng.create_object("Camera");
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
    eng.set_quality_level(quality);

    std::vector<double> cpu;
    std::vector<double> build;
    std::vector<double> gpu;
    std::vector<int> calls;
    size_t instances = 0;
    size_t batches = 0;
    for (int f = 0; f < frames; ++f) {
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
        // The first frames compile shaders and fill caches; they are not the steady state.
        if (f >= 10) {
            cpu.push_back(renderer.stats().cpu_ms);
            build.push_back(renderer.stats().build_ms);
            gpu.push_back(gpu_ms);
            calls.push_back(renderer.draw_calls());
        }
        instances = renderer.stats().instances;
        batches = renderer.stats().batches;
    }
    double mean = 0.0;
    for (double c : cpu) {
        mean += c / static_cast<double>(cpu.size());
    }
    int max_calls = calls.empty() ? 0 : *std::max_element(calls.begin(), calls.end());
    std::printf("gfx_frame_bench: %dx%d quality %d, %zu of 4000 objects drawn in %zu batches\n", width,
                height, quality, instances, batches);
    std::printf("  draw calls per frame: %d (goal < 60)\n", max_calls);
    std::printf("  CPU ms to build and submit a frame: median %.3f, p95 %.3f, mean %.3f (goal < 2)\n",
                percentile(cpu, 0.5), percentile(cpu, 0.95), mean);
    std::printf("    of which building (scene walk, sort, UI and particle data): median %.3f\n",
                percentile(build, 0.5));
    std::printf("  GPU ms after submission (waiting for the rasteriser): median %.3f\n",
                percentile(gpu, 0.5));
    return 0;
}
