// The OpenGL side of the renderer: programs, GPU meshes, the shadow, scene and resolve targets, and
// the passes of a frame.
//
// [SECTION] GL helpers
// [SECTION] Targets
// [SECTION] Init
// [SECTION] Frame
// [SECTION] Readback
#include "engine/gfx/renderer.h"

#include "engine/components/components.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/font.h"
#include "engine/gfx/frame_builder.h"
#include "engine/gfx/gl_api.h"
#include "engine/gfx/particles.h"
#include "engine/gfx/png.h"
#include "engine/gfx/quality.h"
#include "engine/gfx/shaders.h"
#include "engine/gfx/ui_geometry.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace engine::gfx {

using namespace gl;

namespace {

// [SECTION] GL helpers

GLuint compile_shader(GLenum stage, const std::string& source, std::string& error) {
    // Returns a shader name the caller must delete, or 0 with the driver's log in `error`. A
    // failed shader is deleted here, so the caller has nothing to clean up for that stage.
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The zeroed array and the length of one less keep the text terminated even when the
        // driver writes no log at all.
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof(info) - 1, nullptr, info);
        error = info;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from the two stages of `which`, both compiled behind the same prelude so they
// agree on the language version. Returns 0 on failure, with `error` naming the program and the
// step that failed; shaders made up to that point are deleted first.
GLuint link_program(ShaderProgram which, bool gles, std::string& error) {
    // Indexed by the enum's value, so the order here must follow the order of ShaderProgram. The
    // names appear only in error messages.
    static const char* names[] = {"scene", "shadow", "particles", "ui", "present"};
    const char* name = names[static_cast<int>(which)];
    std::string prelude = shader_prelude(gles);
    std::string stage_error;
    GLuint vs = compile_shader(GL_VERTEX_SHADER, prelude + vertex_source(which), stage_error);
    if (!vs) {
        error = std::string("gfx: ") + name + " vertex shader: " + stage_error;
        return 0;
    }
    GLuint fs = compile_shader(GL_FRAGMENT_SHADER, prelude + fragment_source(which), stage_error);
    if (!fs) {
        glDeleteShader(vs);
        error = std::string("gfx: ") + name + " fragment shader: " + stage_error;
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader that is still attached is only marked for deletion and goes away with the program.
    // Deleting both here, before the link status is read, covers the success and the failure path
    // at once.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(p, sizeof(info) - 1, nullptr, info);
        error = std::string("gfx: ") + name + " program: " + info;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uniform locations of one program, looked up once.
struct SceneUniforms {
    // link_world_program fills this struct by position, so the order of the fields is part of the
    // contract: a field moved here without moving its name there would send values to the wrong
    // uniform. The -1 defaults are locations that glUniform calls silently ignore.
    GLint view_proj = -1, light_vp = -1, material = -1, eye = -1, light_dir = -1, light_color = -1,
          ambient = -1, fog = -1, fog_color = -1, shadows = -1, shadow_texel = -1, shadow_map = -1;
};
struct ShadowUniforms {
    GLint light_vp = -1, cut = -1;
};
struct ParticleUniforms {
    GLint view_proj = -1, cam_right = -1, cam_up = -1, eye = -1, fog = -1, fog_color = -1;
};
struct UiUniforms {
    GLint screen = -1, atlas = -1;
};
struct PresentUniforms {
    GLint frame = -1;
};

// GPU copy of one library mesh, kept in gpu_meshes at the index of its mesh id. A vao of 0 means
// nothing was uploaded yet; `revision` is the library revision the buffers were filled from, and a
// mismatch makes gpu_mesh upload again.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei index_count = 0;
    uint32_t revision = 0;
};

constexpr GLsizei kInstanceStride = sizeof(InstanceData);

// Points locations 3 to 8 of the bound vertex array at the run starting with `first_instance`.
// OpenGL 3.3 and ES 3.0 have no base-instance draw, so the start is put into the attribute offsets
// instead. Both the mesh's vertex array and the instance buffer must be bound, because
// glVertexAttribPointer records whichever buffer is bound at the call.
void set_instance_attributes(GLintptr first_instance) {
    const GLintptr base = first_instance * kInstanceStride;
    // A mat4 attribute takes four vec4 locations, here 3 to 6, read from the start of
    // InstanceData. Column 2 of instance 10 starts at 10 * kInstanceStride + 32 bytes.
    for (int col = 0; col < 4; ++col) {
        glVertexAttribPointer(
            3 + col, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
            reinterpret_cast<const void*>(base + static_cast<size_t>(col) * 4 * sizeof(float)));
    }
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<const void*>(base + offsetof(InstanceData, dissolve)));
}

// Uploads `bytes` into a stream buffer, growing it by doubling so steady frames never reallocate.
void stream_upload(GLenum target, GLuint buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes) {
    // `capacity` belongs to this one buffer and must be passed with it every time. For an element
    // buffer the binding is recorded in the current vertex array, so the caller binds the right
    // one first.
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // The larger of the two, since doubling may not be enough: with 1000 bytes held, a request
        // for 1100 gives 2000, while one for 5000 gives 5000. The first upload starts from a
        // capacity of 0 and gets exactly its size.
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    }
    if (bytes > 0) {
        glBufferSubData(target, 0, bytes, data);
    }
}

} // namespace

// [SECTION] Targets

struct Renderer::Impl {
    RendererOptions options;
    bool ready = false;
    bool present = true;

    // A program name of 0 means not linked. ensure_program and link_next_world_program test the
    // three world programs for that.
    GLuint scene_program = 0;
    GLuint shadow_program = 0;
    GLuint particle_program = 0;
    GLuint ui_program = 0;
    GLuint present_program = 0;
    SceneUniforms su;
    ShadowUniforms shu;
    ParticleUniforms pu;
    UiUniforms uu;
    PresentUniforms presu;
    // The world's programs are linked one per frame once a frame is up, or all by the first frame that
    // draws with one: a menu's first frame waits for no program it does not draw with.
    bool gles = false;
    // Set by the call that finds nothing left to link, which is one call after the last link.
    // `world_failed` ends linking for good after the first failure, so a broken shader is not
    // compiled again every frame.
    bool world_linked = false;
    bool world_failed = false;
    int programs_linked = 0;
    GLuint present_vao = 0;

    // Must stay declared before `builder`, which is constructed from it: members are initialised
    // in the order of declaration.
    MeshLibrary meshes;
    std::vector<GpuMesh> gpu_meshes;
    GLuint instance_vbo = 0;
    GLsizeiptr instance_capacity = 0;

    GLuint particle_vao = 0;
    GLuint particle_quad = 0;
    GLuint particle_vbo = 0;
    GLsizeiptr particle_capacity = 0;

    GLuint ui_vao = 0;
    GLuint ui_vbo = 0;
    GLuint ui_ebo = 0;
    GLsizeiptr ui_capacity = 0;
    GLsizeiptr ui_index_capacity = 0;
    GLuint atlas = 0;
    // Revision of the font atlas last copied to the texture; draw_ui uploads again when the font's
    // own number differs.
    uint32_t atlas_revision = 0;

    // Shadow map.
    GLuint shadow_fbo = 0;
    GLuint shadow_tex = 0;
    // Edge of the map that really exists, 0 when there is none. The rest of the frame reads
    // shadows on or off from this, not from the quality level, so a map that could not be made
    // turns shadows off.
    int shadow_size = 0;
    // What the allocated targets hold, in bytes: the frame's (multisampled and resolve) and the shadow map.
    size_t frame_target_bytes = 0;

    // The frame is drawn into `resolve` (single-sampled), through `msaa` when multisampling.
    GLuint resolve_fbo = 0;
    GLuint resolve_color = 0;
    GLuint resolve_depth = 0;
    GLuint msaa_fbo = 0;
    GLuint msaa_color = 0;
    GLuint msaa_depth = 0;
    int target_w = 0;
    int target_h = 0;
    // The sample count in use after clamping and fallback, which can be lower than what the
    // quality level asked for.
    int target_samples = 0;
    int max_samples = 1;
    // True while the resolve target holds a finished frame. ensure_targets clears it with the new
    // storage and render sets it at the end; read_pixels depends on it.
    bool has_frame = false;

    Font font;
    FrameBuilder builder{meshes};
    ParticleSim particles;
    uint64_t particle_frame = 0;
    std::vector<Billboard> billboards;
    UiGeometry ui;
    FrameStats stats;
    double build_ms = 0.0;
    int draw_calls = 0;
    bool gl_error_logged = false;

    explicit Impl(const RendererOptions& o) : options(o), meshes(o.mesh_dir) {}
    ~Impl() { release(); }

    void release();
    bool ensure_targets(int w, int h, int samples);
    // Links the world program `which` if it is not yet (and with it the others still missing); false
    // (logged once) when it cannot be.
    bool ensure_program(ShaderProgram which);
    // Where the world program `which` (scene, shadow or particles) is kept.
    GLuint& world_program(ShaderProgram which) {
        return which == ShaderProgram::Scene    ? scene_program
               : which == ShaderProgram::Shadow ? shadow_program
                                                : particle_program;
    }
    bool link_world_program(ShaderProgram which);
    // Links the next world program not linked yet, if any.
    void link_next_world_program();
    void ensure_shadow_map(int size);
    GpuMesh* gpu_mesh(int id);
    void draw_scene(Engine& engine, int w, int h, GLuint target);
    void draw_world(const RenderSettings& rs, const CameraView& view, const Mat4& view_proj,
                    const Vec3& light_dir, const Mat4& light_vp, bool shadows);
    void draw_particles(const RenderSettings& rs, const CameraView& view, const Mat4& view_proj);
    void present_frame(int w, int h);
    void draw_ui(const UiDrawList& list, int w, int h);
};

// Deletes the GL objects, so the context that made them must still be current. Names of 0 are
// ignored by the GL delete calls, which lets this run after a partial init or with world programs
// not linked yet. `ready` guards against a second run and against an Impl that never got as far as
// owning objects.
void Renderer::Impl::release() {
    if (!ready) {
        return;
    }
    for (GpuMesh& m : gpu_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    gpu_meshes.clear();
    GLuint buffers[] = {instance_vbo, particle_quad, particle_vbo, ui_vbo, ui_ebo};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {particle_vao, ui_vao, present_vao};
    glDeleteVertexArrays(3, vaos);
    GLuint textures[] = {atlas, shadow_tex, resolve_color};
    glDeleteTextures(3, textures);
    GLuint rbs[] = {resolve_depth, msaa_color, msaa_depth};
    glDeleteRenderbuffers(3, rbs);
    GLuint fbos[] = {shadow_fbo, resolve_fbo, msaa_fbo};
    glDeleteFramebuffers(3, fbos);
    glDeleteProgram(scene_program);
    glDeleteProgram(shadow_program);
    glDeleteProgram(particle_program);
    glDeleteProgram(ui_program);
    glDeleteProgram(present_program);
    ready = false;
}

// Bytes per texel of the formats the targets use. DEPTH_COMPONENT24 is counted as the 32 bits drivers
// store it in.
constexpr size_t kColorBytes = 4;
constexpr size_t kDepthBytes = 4;
// Matches the DEPTH_COMPONENT16 format in ensure_shadow_map; change the two together or the
// reported target size is wrong.
constexpr size_t kShadowDepthBytes = 2;

// Makes the frame's targets match the size and sample count, doing nothing when they already do.
// Anything else rebuilds the whole set, since the attachments of a framebuffer must agree. Returns
// false when the resolve target is incomplete; the zeroed size then makes the next call try again.
bool Renderer::Impl::ensure_targets(int w, int h, int samples) {
    // Clamping comes before the comparison below, so a request the driver cannot meet compares
    // equal to what was built for it. Asking for 2 samples with max_samples at 1 matches existing
    // single-sampled targets and does not rebuild them each frame.
    samples = std::clamp(samples, 1, max_samples);
    if (w == target_w && h == target_h && samples == target_samples && resolve_fbo) {
        return true;
    }
    GLuint rbs[] = {resolve_depth, msaa_color, msaa_depth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &resolve_color);
    GLuint fbos[] = {resolve_fbo, msaa_fbo};
    glDeleteFramebuffers(2, fbos);
    // The names are tested later: msaa_fbo decides where the scene is drawn and whether a resolve
    // is needed. A stale value would select a deleted framebuffer.
    resolve_depth = msaa_color = msaa_depth = resolve_color = resolve_fbo = msaa_fbo = 0;
    frame_target_bytes = 0;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);

    if (samples > 1) {
        glGenFramebuffers(1, &msaa_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
        glGenRenderbuffers(1, &msaa_color);
        glBindRenderbuffer(GL_RENDERBUFFER, msaa_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color);
        glGenRenderbuffers(1, &msaa_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaa_depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // At 2400x1080 with 2 samples this is 2,592,000 * 2 * 8 = 41,472,000 bytes. The
            // resolve colour below adds 10,368,000, giving 51,840,000 for the frame.
            frame_target_bytes += pixels * static_cast<size_t>(samples) * (kColorBytes + kDepthBytes);
        } else {
            // Some drivers refuse a sample count they advertise; drawing without it beats not drawing.
            log_warning("gfx: " + std::to_string(samples) +
                        "x multisampling unavailable, drawing without it");
            GLuint r2[] = {msaa_color, msaa_depth};
            glDeleteRenderbuffers(2, r2);
            glDeleteFramebuffers(1, &msaa_fbo);
            msaa_fbo = msaa_color = msaa_depth = 0;
            // Remembered for the life of this renderer: later requests clamp to 1, so the refused
            // count is neither tried nor logged again.
            max_samples = 1;
            samples = 1;
        }
    }

    // The scene is resolved here and the UI drawn on top without depth testing, so this target has a
    // depth buffer only when the scene itself is drawn into it.
    glGenFramebuffers(1, &resolve_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo);
    glGenTextures(1, &resolve_color);
    glBindTexture(GL_TEXTURE_2D, resolve_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolve_color, 0);
    frame_target_bytes += pixels * kColorBytes;
    // Also taken after the multisampled target was refused, because msaa_fbo was set back to 0
    // above. The scene then goes straight into this framebuffer and needs its depth.
    if (!msaa_fbo) {
        glGenRenderbuffers(1, &resolve_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, resolve_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolve_depth);
        frame_target_bytes += pixels * kDepthBytes;
    }
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        log_error("gfx: cannot make a " + std::to_string(w) + "x" + std::to_string(h) + " frame target");
        target_w = target_h = 0;
        frame_target_bytes = 0;
        return false;
    }
    target_w = w;
    target_h = h;
    target_samples = samples;
    // The new texture has no defined contents until a frame is drawn into it, so read_pixels must
    // refuse until then.
    has_frame = false;
    return true;
}

// The loop ends because each pass links one program, finds none missing and sets world_linked, or
// sets world_failed. The result looks at the program asked for rather than at the flags: one that
// linked before another failed can still be used.
bool Renderer::Impl::ensure_program(ShaderProgram which) {
    GLuint* program = &world_program(which);
    if (*program) {
        return true;
    }
    // A frame that draws the world before the others were linked (a run that starts in the level) is a
    // slow one already: it links them all, so the frames after it do not stall one by one.
    while (!world_linked && !world_failed) {
        link_next_world_program();
    }
    return *program != 0;
}

// Links one world program and looks up its uniforms. A name the shader does not have, or that its
// compiler dropped, gives -1, and setting that location does nothing. The counter goes up before
// the attempt, so a failed link is counted too.
bool Renderer::Impl::link_world_program(ShaderProgram which) {
    GLuint* program = &world_program(which);
    std::string why;
    ++programs_linked;
    *program = link_program(which, gles, why);
    if (!*program) {
        // A frame without the world beats no frame; said once, not every frame.
        world_failed = true;
        log_error("gfx: the world is not drawn: " + why);
        return false;
    }
    auto u = [p = *program](const char* n) { return glGetUniformLocation(p, n); };
    switch (which) {
    case ShaderProgram::Scene:
        // Filled by position, in the order the fields are declared in SceneUniforms.
        su = {u("u_view_proj"), u("u_light_vp"),    u("u_material"),     u("u_eye"),
              u("u_light_dir"), u("u_light_color"), u("u_ambient"),      u("u_fog"),
              u("u_fog_color"), u("u_shadows"),     u("u_shadow_texel"), u("u_shadow_map")};
        break;
    case ShaderProgram::Shadow:
        shu = {u("u_light_vp"), u("u_cut")};
        break;
    // Reached for the particle program; the UI and present programs are linked in init and look up
    // their uniforms there.
    default:
        pu = {u("u_view_proj"), u("u_cam_right"), u("u_cam_up"), u("u_eye"), u("u_fog"), u("u_fog_color")};
        break;
    }
    return true;
}

// Links at most one program per call, in the fixed order scene, shadow, particles. With none
// linked, three calls link them and a fourth sets world_linked.
void Renderer::Impl::link_next_world_program() {
    if (world_linked || world_failed) {
        return;
    }
    for (ShaderProgram which : {ShaderProgram::Scene, ShaderProgram::Shadow, ShaderProgram::Particles}) {
        if (!world_program(which)) {
            link_world_program(which);
            return;
        }
    }
    world_linked = true;
}

// Replaces the shadow map when the edge asked for differs from the one held; 0 frees it and leaves
// shadows off. shadow_size stays 0 until the new framebuffer is known to be complete, so a failure
// leaves the renderer in the same state as shadows turned off. Ends with framebuffer 0 bound, so
// the caller binds its own target afterwards.
void Renderer::Impl::ensure_shadow_map(int size) {
    if (size == shadow_size) {
        return;
    }
    glDeleteTextures(1, &shadow_tex);
    glDeleteFramebuffers(1, &shadow_fbo);
    shadow_tex = shadow_fbo = 0;
    shadow_size = 0;
    if (size <= 0) {
        return;
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // A driver with a smaller texture limit gets the largest map it can hold instead of none.
    size = std::min(size, static_cast<int>(max_size));
    glGenTextures(1, &shadow_tex);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    // 16 bits are plenty over a light frustum fitted to the camera, and half a phone's memory of 24.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup through a shadow sampler now returns the result of a depth test instead of the
    // depth, and the linear filter set above can blend neighbouring results into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // The test passes when the reference is no farther than the stored depth. Against a stored
    // 0.42, a point at 0.40 counts as lit and one at 0.50 as shadowed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
    GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing and reading colour are both switched
    // off; desktop OpenGL 3.3 can otherwise report it as incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log_warning("gfx: shadow map of " + std::to_string(size) + " unavailable, drawing without shadows");
        glDeleteTextures(1, &shadow_tex);
        glDeleteFramebuffers(1, &shadow_fbo);
        shadow_tex = shadow_fbo = 0;
    } else {
        shadow_size = size;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the uploaded mesh of `id`, uploading on first use or when its revision changed, and null
// for an id outside the library. The pointer leads into a vector that may grow, so use it before
// the next call. An upload leaves vertex array 0 bound, which is why the draw loops bind the
// mesh's own after this call.
GpuMesh* Renderer::Impl::gpu_mesh(int id) {
    if (id < 0 || static_cast<size_t>(id) >= meshes.size()) {
        return nullptr;
    }
    if (gpu_meshes.size() <= static_cast<size_t>(id)) {
        gpu_meshes.resize(static_cast<size_t>(id) + 1);
    }
    GpuMesh& g = gpu_meshes[static_cast<size_t>(id)];
    if (g.vao && g.revision == meshes.revision(id)) {
        return &g;
    }
    const MeshData& data = meshes.data(id);
    std::vector<float> interleaved;
    interleaved.reserve(data.vertex_count() * 8);
    for (size_t i = 0; i < data.vertex_count(); ++i) {
        const Vec3& p = data.positions[i];
        // A mesh may come with fewer normals or texture coordinates than positions; the missing
        // ones become straight up and (0, 0), so the vertex always fills its 8 floats.
        Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3(0.0f, 1.0f, 0.0f);
        Vec2 uv = i < data.uvs.size() ? data.uvs[i] : Vec2(0.0f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    // The names are made once. When a changed mesh is uploaded again they are reused and just the
    // contents are replaced, so the old buffers are not leaked.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    // Position, normal and texture coordinate take locations 0, 1 and 2, at byte offsets 0, 12 and
    // 24 of the 32-byte vertex. Locations 3 to 8 are left for the instance data.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    // The element buffer binding is part of the vertex array's state, so this has to happen while
    // g.vao is bound; draws then find their indices through the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Instance attributes come from the shared instance buffer; each draw points them at its run.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    for (GLuint loc = 3; loc <= 8; ++loc) {
        glEnableVertexAttribArray(loc);
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        glVertexAttribDivisor(loc, 1);
    }
    set_instance_attributes(0);
    // Unbound so that a later element buffer binding cannot replace the index buffer recorded in
    // this mesh.
    glBindVertexArray(0);
    g.index_count = static_cast<GLsizei>(data.indices.size());
    g.revision = meshes.revision(id);
    return &g;
}

// [SECTION] Init

Renderer::Renderer() = default;

// Defaulted here, where Impl is a complete type, so that destroying impl_ can run its destructor.
// That makes GL calls, so the context must outlive the renderer.
Renderer::~Renderer() = default;

// Builds a new Impl in a local and moves it into impl_ only when every required step has worked,
// so the other methods see a complete renderer or none. On failure the local is destroyed on
// return and, once `ready` is set, releases what it had made. Missing fonts are logged and do not
// fail init.
bool Renderer::init(int width, int height, std::string& error, const RendererOptions& options) {
    auto fail = [&](const std::string& why) {
        error = why;
        impl_.reset();
        return false;
    };
    // An earlier renderer is torn down before the new one is built, so calling init again does not
    // hold two sets of targets. It also means a failed second init leaves no renderer.
    impl_.reset();
    std::string missing;
    if (!load_gl_functions(missing)) {
        return fail("gfx: the OpenGL context lacks " + missing + " (OpenGL 3.3 or OpenGL ES 3.0 is needed)");
    }
    // Whatever an earlier user of the context left behind is not ours to report.
    while (glGetError() != GL_NO_ERROR) {
    }

    auto impl = std::make_unique<Impl>(options);
    Impl& r = *impl;
    std::string why;
    // The shading language follows the context, whatever the caller asked for.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Any one of the three selects the ES form of the shaders: the build flag, the caller's
    // option, or a version string starting with the nine characters "OpenGL ES".
    const bool gles = BB_GLES || options.gles || (version && std::strncmp(version, "OpenGL ES", 9) == 0);
    r.gles = gles;
    // Every frame draws the UI and presents; the world's programs wait until a frame draws the world.
    r.ui_program = link_program(ShaderProgram::Ui, gles, why);
    // Skipped when the UI program failed, so `why` still holds the first error and the single
    // check below covers both programs.
    r.present_program = r.ui_program ? link_program(ShaderProgram::Present, gles, why) : 0;
    r.ready = true; // from here on release() cleans up
    if (!r.present_program) {
        return fail(why);
    }
    r.uu = {glGetUniformLocation(r.ui_program, "u_screen"), glGetUniformLocation(r.ui_program, "u_atlas")};
    r.presu = {glGetUniformLocation(r.present_program, "u_frame")};
    // Holds no attributes. A core profile context refuses to draw without a vertex array bound, so
    // present_frame needs an empty one.
    glGenVertexArrays(1, &r.present_vao);

    glGenBuffers(1, &r.instance_vbo);

    // Particles: one quad, instanced per particle.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &r.particle_vao);
    glBindVertexArray(r.particle_vao);
    glGenBuffers(1, &r.particle_quad);
    glBindBuffer(GL_ARRAY_BUFFER, r.particle_quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &r.particle_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, r.particle_vbo);
    glEnableVertexAttribArray(1);
    // One instance is 8 floats: position and size as the first vec4, colour as the second. These
    // pointers are set just once, because stream_upload replaces the storage behind the buffer's
    // name and not the name itself.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);

    // UI.
    glGenVertexArrays(1, &r.ui_vao);
    glBindVertexArray(r.ui_vao);
    glGenBuffers(1, &r.ui_vbo);
    glGenBuffers(1, &r.ui_ebo);
    glBindBuffer(GL_ARRAY_BUFFER, r.ui_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.ui_ebo);
    const GLsizei ui_stride = sizeof(UiVertex);
    // The array index is the attribute location, so the order here and in `sizes` must follow the
    // locations in the UI vertex shader.
    const size_t offsets[] = {offsetof(UiVertex, position), offsetof(UiVertex, uv), offsetof(UiVertex, color),
                              offsetof(UiVertex, local), offsetof(UiVertex, params)};
    const GLint sizes[] = {2, 2, 4, 4, 4};
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, ui_stride,
                              reinterpret_cast<const void*>(offsets[i]));
    }
    glBindVertexArray(0);

    glGenTextures(1, &r.atlas);
    glBindTexture(GL_TEXTURE_2D, r.atlas);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only the storage is made here; draw_ui copies the glyphs in when the font's revision differs
    // from atlas_revision.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLint max_samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    r.max_samples = std::max(1, static_cast<int>(max_samples));

    std::string font_error;
    if (options.font_path.empty()) {
        log_warning("gfx: no UI font set, texts are not drawn");
    } else if (!r.font.load(options.font_path, font_error)) {
        log_error("gfx: no UI texts: " + font_error);
    } else {
        // Glyphs the build baked spare the first frames rasterising them; without the file (a build that
        // could not bake) each glyph is made on first use as before.
        const std::string baked = Font::baked_path(options.font_path);
        std::string bytes;
        // A baked file that is absent or cannot be read is passed over without a message; the
        // warning is for one that was read and then rejected by the font.
        if (asset_exists(baked) && read_asset(baked, bytes, font_error) &&
            !r.font.load_baked(bytes, font_error)) {
            log_warning("gfx: " + baked + ": " + font_error + "; glyphs are made as they are first shown");
        }
    }
    // Starts with one sample, as the quality level is not known here; the first render rebuilds
    // the targets if its level wants more. A size of 0 becomes 1, since a framebuffer needs
    // non-empty attachments.
    if (!r.ensure_targets(std::max(1, width), std::max(1, height), 1)) {
        return fail("gfx: cannot make the frame target");
    }
    // Errors left from before init were drained above, so one found here comes from the setup
    // itself.
    GLenum gl_error = glGetError();
    if (gl_error != GL_NO_ERROR) {
        return fail("gfx: OpenGL error " + std::to_string(gl_error) + " while setting up");
    }
    impl_ = std::move(impl);
    return true;
}

bool Renderer::ready() const {
    return impl_ && impl_->ready;
}

void Renderer::set_present(bool on) {
    if (impl_) {
        impl_->present = on;
    }
}

int Renderer::draw_calls() const {
    return impl_ ? impl_->stats.draw_calls : 0;
}

// Blocks until the GPU has carried out the commands issued so far. cpu_ms in the stats does not
// include that wait, so a caller measuring GPU work has to time this call as well.
void Renderer::finish() {
    if (impl_) {
        glFinish();
    }
}

const FrameStats& Renderer::stats() const {
    static const FrameStats none;
    return impl_ ? impl_->stats : none;
}

// Without an Impl the caller gets an empty library shared by all uninitialised renderers. init
// does not copy from it, so mesh ids obtained before init do not belong to the renderer's own
// library.
MeshLibrary& Renderer::meshes() {
    static MeshLibrary detached;
    return impl_ ? impl_->meshes : detached;
}

// [SECTION] Frame

void Renderer::Impl::draw_scene(Engine& engine, int w, int h, GLuint target) {
    // Draws the 3D part of the frame into `target`: the shadow map first, then opaque batches,
    // transparent batches and particles. With no main camera it only clears to the fog colour,
    // though particles still advance.
    const RenderSettings& rs = engine.render_settings();
    const QualitySettings quality = quality_settings(engine.quality_level());
    Camera* cam = Camera::main(engine);
    Color clear = cam ? cam->clear_color : rs.fog_color;
    // The shadow map is (re)made before anything is bound for the frame: making it binds framebuffers.
    ensure_shadow_map(cam ? quality.shadow_map_size : shadow_size);
    // Set before the builder runs and before gpu_mesh compares revisions, so this frame's batches
    // and uploads work with the new detail.
    meshes.set_detail(quality.mesh_detail);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // glClear respects the depth mask, and with it off the depth buffer would keep its old
    // contents.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    auto build_start = std::chrono::steady_clock::now();
    // Particles move on game time, once per engine frame however often the frame is drawn.
    if (engine.time().frame != particle_frame) {
        particle_frame = engine.time().frame;
        particles.update(engine, engine.time().delta);
    }
    if (!cam || !cam->object()) {
        // Emptied so that render does not report the previous frame's batches and particles for a
        // frame that shows none.
        builder.clear();
        billboards.clear();
        return;
    }
    CameraView view = camera_view(*cam, static_cast<float>(w) / static_cast<float>(h));
    // Normalising a zero vector would give NaN and spoil both the lighting and the shadow matrix,
    // so a direction shorter than 1e-6 falls back to straight down.
    Vec3 light_dir = glm::length(rs.light_direction) > 1e-6f ? glm::normalize(rs.light_direction)
                                                             : Vec3(0.0f, -1.0f, 0.0f);
    const bool shadows = shadow_size > 0;
    Mat4 light_vp(1.0f);
    if (shadows) {
        // Shadows reach no farther than the camera sees: with a shadow distance of 80 and a far
        // clip of 50 the map covers 50, which spends its texels on visible ground.
        light_vp = shadow_view_projection(view, light_dir, std::min(quality.shadow_distance, view.far_clip),
                                          shadow_size);
    }
    builder.build(engine, view, quality, shadows ? &light_vp : nullptr);
    billboards.clear();
    particles.collect(billboards);
    build_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - build_start).count();
    const auto& inst = builder.instances();
    // One upload serves the shadow and the scene pass: batches of both refer to their instances by
    // `first` and `count` within this buffer. It must come before either pass draws.
    stream_upload(GL_ARRAY_BUFFER, instance_vbo, instance_capacity, inst.data(),
                  static_cast<GLsizeiptr>(inst.size() * sizeof(InstanceData)));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles wind outward in a left-handed scene, which the screen sees clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    // The order of the tests matters: ensure_program may link programs, so it is asked last, when
    // there is something to draw with it. The scene and particle passes below do the same.
    if (shadows && !builder.shadow_batches().empty() && ensure_program(ShaderProgram::Shadow)) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glViewport(0, 0, shadow_size, shadow_size);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, more on steep slopes, so that a
        // surface does not shadow itself through rounding in the 16-bit map.
        glPolygonOffset(1.5f, 2.0f);
        // Both sides: mirrored casters share the mesh's run, and open meshes (a plane) still cast.
        glDisable(GL_CULL_FACE);
        glUseProgram(shadow_program);
        glUniformMatrix4fv(shu.light_vp, 1, GL_FALSE, glm::value_ptr(light_vp));
        for (const ShadowBatch& b : builder.shadow_batches()) {
            GpuMesh* gm = gpu_mesh(b.mesh);
            if (!gm) {
                continue;
            }
            glUniform1i(shu.cut, b.any_dissolve ? 1 : 0);
            glBindVertexArray(gm->vao);
            // set_instance_attributes records the buffer bound at this moment, and binding a
            // vertex array does not restore one, so the instance buffer is bound explicitly for
            // each batch.
            glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
            set_instance_attributes(b.first);
            glDrawElementsInstanced(GL_TRIANGLES, gm->index_count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++draw_calls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        // The shadow pass moved both the framebuffer and the viewport; without restoring them the
        // scene would be drawn into the shadow map at its size.
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, w, h);
    }

    const Mat4 view_proj = view.projection * view.view;
    if (!builder.batches().empty() && ensure_program(ShaderProgram::Scene)) {
        draw_world(rs, view, view_proj, light_dir, light_vp, shadows);
    }
    // Comes after the world so that particles blend over finished surfaces. The depth test is
    // still on, so nearer opaque geometry hides them.
    if (!billboards.empty() && ensure_program(ShaderProgram::Particles)) {
        draw_particles(rs, view, view_proj);
    }
    // Undoes what the blended passes and mirrored batches may have left set, so the next pass does
    // not inherit it.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glBindVertexArray(0);
}

void Renderer::Impl::draw_world(const RenderSettings& rs, const CameraView& view, const Mat4& view_proj,
                                const Vec3& light_dir, const Mat4& light_vp, bool shadows) {
    // Draws the batches in two passes over the same list, opaque then transparent. Relies on
    // draw_scene for the bound target, the depth test and the uploaded instances, and leaves
    // blending on and depth writes off.
    glUseProgram(scene_program);
    glUniformMatrix4fv(su.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniformMatrix4fv(su.light_vp, 1, GL_FALSE, glm::value_ptr(light_vp));
    glUniform3fv(su.eye, 1, glm::value_ptr(view.eye));
    glUniform3fv(su.light_dir, 1, glm::value_ptr(light_dir));
    glUniform3f(su.light_color, rs.light_color.r, rs.light_color.g, rs.light_color.b);
    glUniform3f(su.ambient, rs.ambient_sky_color.r, rs.ambient_sky_color.g, rs.ambient_sky_color.b);
    // The third component is the on/off switch for fog, so the distances can be sent either way.
    glUniform4f(su.fog, rs.fog_start_distance, rs.fog_end_distance, rs.fog ? 1.0f : 0.0f, 0.0f);
    glUniform3f(su.fog_color, rs.fog_color.r, rs.fog_color.g, rs.fog_color.b);
    // A map no caster was drawn into this frame holds nothing of this frame: do not sample it.
    const bool sample_shadows = shadows && !builder.shadow_batches().empty();
    glUniform1i(su.shadows, sample_shadows ? 1 : 0);
    // The size of one shadow texel in texture coordinates, 1/2048 for the largest map in the
    // quality table. Without a map shadow_size is 0, and the test avoids the division.
    glUniform1f(su.shadow_texel, shadows ? 1.0f / static_cast<float>(shadow_size) : 0.0f);
    // The shadow map stays on unit 1, leaving unit 0 to the UI atlas and the present pass.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    glUniform1i(su.shadow_map, 1);

    auto draw_batches = [&](bool transparent) {
        for (const Batch& b : builder.batches()) {
            if (b.transparent != transparent) {
                continue;
            }
            GpuMesh* gm = gpu_mesh(b.mesh);
            if (!gm) {
                continue;
            }
            glUniform1i(su.material, static_cast<int>(b.material));
            // Through a dissolving surface its inside shows, so those are drawn two-sided.
            if (b.material == MaterialKind::Dissolve) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
            }
            // A mirroring transform reverses the winding of its triangles, so the front face is
            // reversed with it; otherwise culling would remove the outside and show the inside.
            glFrontFace(b.mirrored ? GL_CCW : GL_CW);
            glBindVertexArray(gm->vao);
            glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
            set_instance_attributes(b.first);
            glDrawElementsInstanced(GL_TRIANGLES, gm->index_count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            ++draw_calls;
        }
    };
    draw_batches(false);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still tested against the opaque depth but write none of their own,
    // so one does not cut out another drawn later. Among themselves they blend in the order the
    // builder lists them.
    glDepthMask(GL_FALSE);
    draw_batches(true);
}

void Renderer::Impl::draw_particles(const RenderSettings& rs, const CameraView& view, const Mat4& view_proj) {
    // The attribute pointers set in init assume this exact 32-byte layout; a field added to
    // Billboard must be matched there.
    static_assert(sizeof(Billboard) == 8 * sizeof(float));
    stream_upload(GL_ARRAY_BUFFER, particle_vbo, particle_capacity, billboards.data(),
                  static_cast<GLsizeiptr>(billboards.size() * sizeof(Billboard)));
    // Blended over the world and writing no depth, as the world's transparent pass leaves it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // The quads are drawn whichever way they wind, so the last batch's culling state does not
    // matter here.
    glDisable(GL_CULL_FACE);
    glUseProgram(particle_program);
    // The first two columns of the inverse view matrix are the camera's right and up directions in
    // world space, along which the quads are spread to face the viewer.
    Mat4 inv_view = glm::inverse(view.view);
    glUniformMatrix4fv(pu.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform3fv(pu.cam_right, 1, glm::value_ptr(Vec3(inv_view[0])));
    glUniform3fv(pu.cam_up, 1, glm::value_ptr(Vec3(inv_view[1])));
    glUniform3fv(pu.eye, 1, glm::value_ptr(view.eye));
    glUniform4f(pu.fog, rs.fog_start_distance, rs.fog_end_distance, rs.fog ? 1.0f : 0.0f, 0.0f);
    glUniform3f(pu.fog_color, rs.fog_color.r, rs.fog_color.g, rs.fog_color.b);
    glBindVertexArray(particle_vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(billboards.size()));
    ++draw_calls;
}

// Draws the UI into whatever framebuffer is bound, which render sets to the resolve target.
// Without a loaded font the geometry is built with a null font. The build runs before the early
// return, so quad_count describes this frame even when the list is empty.
void Renderer::Impl::draw_ui(const UiDrawList& list, int w, int h) {
    auto build_start = std::chrono::steady_clock::now();
    ui.build(list, font.loaded() ? &font : nullptr);
    build_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - build_start).count();
    if (ui.vertices().empty()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, atlas);
    // Checked after ui.build, because laying out text can make new glyphs and they must reach the
    // texture before the draw below.
    if (font.atlas_revision() != atlas_revision) {
        // The atlas has one byte per texel. GL assumes rows padded to 4 bytes by default, which
        // would skew the image for a width not divisible by 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                        font.atlas().data());
        atlas_revision = font.atlas_revision();
    }
    // Bound before the uploads because the element buffer binding inside the second one is stored
    // in the current vertex array.
    glBindVertexArray(ui_vao);
    stream_upload(GL_ARRAY_BUFFER, ui_vbo, ui_capacity, ui.vertices().data(),
                  static_cast<GLsizeiptr>(ui.vertices().size() * sizeof(UiVertex)));
    stream_upload(GL_ELEMENT_ARRAY_BUFFER, ui_ebo, ui_index_capacity, ui.indices().data(),
                  static_cast<GLsizeiptr>(ui.indices().size() * sizeof(uint32_t)));
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE for the source so that it adds up as coverage. A half-transparent element
    // over an opaque pixel gives 0.5 + 1 * 0.5 = 1; with GL_SRC_ALPHA it would drop to 0.25 + 0.5
    // = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_program);
    glUniform2f(uu.screen, static_cast<float>(w), static_cast<float>(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glUniform1i(uu.atlas, 0);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ui.indices().size()), GL_UNSIGNED_INT, nullptr);
    ++draw_calls;
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Copies the finished frame to the window's framebuffer by drawing one three-vertex triangle with
// the resolve colour as its texture. It sets the state it needs itself, since draw_ui may have
// returned early and left the scene's.
void Renderer::Impl::present_frame(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(present_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, resolve_color);
    glUniform1i(presu.frame, 0);
    glBindVertexArray(present_vao);
    // Not counted in the frame's draw calls: it stands for the copy a blit made before.
    glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 1);
    glBindVertexArray(0);
}

// One frame in a fixed order: link a pending program, match the targets, draw the scene, resolve
// samples, draw the UI, present, then gather the stats. If the targets cannot be made it returns
// early, and the stats keep the values of the last frame drawn.
void Renderer::render(Engine& engine, const UiDrawList& ui, int width, int height) {
    if (!impl_) {
        return;
    }
    Impl& r = *impl_;
    auto t0 = std::chrono::steady_clock::now();
    // A minimised window can report a size of 0; at least 1 keeps the targets valid and the aspect
    // ratio free of a division by zero.
    width = std::max(1, width);
    height = std::max(1, height);
    r.draw_calls = 0;
    r.build_ms = 0.0;
    r.programs_linked = 0;
    // Once a frame is on screen each frame links one of the world's programs still missing, so they are
    // ready before the world is first drawn (a menu shows for many frames before play starts).
    if (r.has_frame) {
        r.link_next_world_program();
    }
    const QualitySettings quality = quality_settings(engine.quality_level());
    if (!r.ensure_targets(width, height, quality.msaa_samples)) {
        return;
    }
    r.draw_scene(engine, width, height, r.msaa_fbo ? r.msaa_fbo : r.resolve_fbo);
    // Depth is done with once the scene is drawn (and the samples once resolved): saying so spares a
    // tiled GPU writing them back to memory.
    const GLenum depth_only[] = {GL_DEPTH_ATTACHMENT};
    const GLenum color_and_depth[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    if (r.shadow_fbo) {
        // The invalidate call acts on the bound framebuffer, so each target is bound before its
        // contents are given up. The shadow map has been sampled by now and is cleared before its
        // next use.
        glBindFramebuffer(GL_FRAMEBUFFER, r.shadow_fbo);
        invalidate_framebuffer(GL_FRAMEBUFFER, 1, depth_only);
    }
    if (r.msaa_fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.resolve_fbo);
        // Averages the samples into the single-sampled texture. A multisampled blit needs source
        // and destination rectangles of the same size, which ensure_targets provides. Colour alone
        // is copied, as the resolve target has no depth in this case.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, r.msaa_fbo);
        invalidate_framebuffer(GL_FRAMEBUFFER, 2, color_and_depth);
        glBindFramebuffer(GL_FRAMEBUFFER, r.resolve_fbo);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, r.resolve_fbo);
        // Colour must survive here: the scene was drawn straight into this target, and the UI and
        // the present pass still need it.
        invalidate_framebuffer(GL_FRAMEBUFFER, 1, depth_only);
    }
    r.draw_ui(ui, width, height);
    // With presenting off the finished frame still sits in the resolve target, so read_pixels and
    // screenshot work the same.
    if (r.present) {
        r.present_frame(width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    r.has_frame = true;
    // Reported once: a driver that fails every frame would otherwise flood the log.
    if (GLenum err = glGetError(); err != GL_NO_ERROR && !r.gl_error_logged) {
        r.gl_error_logged = true;
        log_error("gfx: OpenGL error " + std::to_string(err) + " while drawing a frame");
    }

    r.stats.draw_calls = r.draw_calls;
    r.stats.instances = r.builder.instances().size();
    r.stats.batches = r.builder.batches().size();
    r.stats.shadow_batches = r.shadow_size > 0 ? r.builder.shadow_batches().size() : 0;
    r.stats.particles = r.billboards.size();
    r.stats.ui_quads = r.ui.quad_count();
    r.stats.build_ms = r.build_ms;
    r.stats.programs_linked = r.programs_linked;
    r.stats.samples = std::max(1, r.target_samples);
    // At quality level 3 and 2400x1080 with 2 samples: 51,840,000 bytes for the frame plus 2048 *
    // 2048 * 2 = 8,388,608 for the shadow map, together 60,228,608.
    r.stats.target_bytes = r.frame_target_bytes + static_cast<size_t>(r.shadow_size) *
                                                      static_cast<size_t>(r.shadow_size) * kShadowDepthBytes;
    // Time spent on the CPU in this call. GL commands may still be queued when it is read, so it
    // does not tell how long the GPU takes.
    r.stats.cpu_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// [SECTION] Readback

bool Renderer::read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!impl_ || !impl_->has_frame) {
        return false;
    }
    Impl& r = *impl_;
    width = r.target_w;
    height = r.target_h;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.resolve_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run bottom-up.
    rgba.resize(flipped.size());
    for (int y = 0; y < height; ++y) {
        // Row y of the result comes from row height - 1 - y: with a height of 3, rows 0, 1 and 2
        // are taken from 2, 1 and 0.
        std::memcpy(&rgba[static_cast<size_t>(y) * row], &flipped[static_cast<size_t>(height - 1 - y) * row],
                    row);
    }
    // The frame's alpha is coverage, not transparency: a screenshot should be opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    return true;
}

// Reads back the last frame and writes it as a PNG. Both failures are logged here, so a caller
// needs only the result; write_png's message already carries the path.
bool Renderer::screenshot(const std::string& png_path) {
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    if (!read_pixels(rgba, w, h)) {
        log_error("gfx: screenshot " + png_path + ": no frame drawn yet");
        return false;
    }
    std::string error;
    if (!write_png(png_path, w, h, rgba, error)) {
        log_error("gfx: screenshot " + error);
        return false;
    }
    return true;
}

} // namespace engine::gfx
