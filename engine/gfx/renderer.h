// The forward renderer: the scene seen by the main camera (lit, shadowed, fogged, with particles and
// the dissolve material), then the UI. OpenGL stays behind this header.
#pragma once

#include "engine/core/ui_draw.h"
#include "engine/gfx/mesh_library.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace engine::gfx {

struct RendererOptions {
    // The UI font, an asset path (assets/fonts/DejaVuSans.ttf); empty draws no texts.
    std::string font_path;
    // Folder of <name>.json mesh files (assets/meshes); empty for generated shapes only.
    std::string mesh_dir;
    // Compile the shaders as GLSL ES 3.00 (a phone's context) instead of GLSL 3.30.
    bool gles = false;
};

// What the last frame cost.
struct FrameStats {
    int draw_calls = 0;
    size_t instances = 0;
    size_t batches = 0;
    size_t shadow_batches = 0;
    size_t particles = 0;
    size_t ui_quads = 0;
    // CPU time spent building and submitting the frame, in milliseconds; `build_ms` of it went to
    // walking the scene and making the instance, particle and UI data, the rest to GL calls.
    double cpu_ms = 0.0;
    double build_ms = 0.0;
    // Memory of the render targets allocated for the frame (multisampled, resolve, shadow map), in bytes.
    size_t target_bytes = 0;
    // Shader programs linked while making the frame: those the world draws with are linked on first use or
    // one per frame once a frame is up, so a first world frame after a few others links none.
    int programs_linked = 0;
    // Samples per pixel the frame target got: the quality level's ask, capped by what the driver offers
    // (1 on drivers without multisampling, such as Mesa's softpipe).
    int samples = 1;
};

// Lives inside one GL context: make it after the window's context and destroy it before.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Sets up in the GL context current on this thread (3.3 core, or ES 3.0 with options.gles).
    // False with `error` set when the context or the shaders are not usable. A missing font only
    // costs the texts (logged).
    bool init(int width, int height, std::string& error, const RendererOptions& options = {});
    bool ready() const;

    // Draws one frame at width x height pixels into the offscreen target and, unless presenting is
    // off, copies it to the current framebuffer 0. The UI list is in the same pixels.
    void render(Engine& engine, const UiDrawList& ui, int width, int height);
    // Off: frames stay offscreen (tests, screenshots of a hidden window).
    void set_present(bool on);

    // Draw calls of the last frame (shadow pass, scene batches, particles, UI).
    int draw_calls() const;
    // Waits until the GPU has finished every frame submitted (benchmarks use it to keep the GPU's
    // time apart from ours).
    void finish();
    const FrameStats& stats() const;

    // The last frame as RGBA rows, top row first. False before the first frame.
    bool read_pixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Writes the last frame as a PNG file; false (logged, naming the path) when it cannot.
    bool screenshot(const std::string& png_path);

    // The meshes renderers can name; programs may add their own once init() succeeded (before
    // that this is a detached library that draws nothing).
    MeshLibrary& meshes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine::gfx
