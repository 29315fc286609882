// Turns the scene into what one frame draws: the camera and light views, and the visible renderers
// as per-instance data sorted into batches of one mesh and one material.
#pragma once

#include "engine/core/types.h"
#include "engine/gfx/mesh_library.h"
#include "engine/gfx/particles.h"
#include "engine/gfx/quality.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {
class Engine;
class Camera;
} // namespace engine

namespace engine::gfx {

enum class MaterialKind : uint8_t { Standard, Unlit, Dissolve, Glow };
inline constexpr int kMaterialKinds = 4;

// The kind for a renderer's material name; false in `known` for a name the renderer does not have.
MaterialKind material_kind(std::string_view name, bool* known = nullptr);

// What the GPU gets per drawn object. The layout is the instance buffer's.
struct InstanceData {
    float model[16];
    float color[4];
    // Dissolve edge colour in rgb, the dissolve amount (0..1) in a.
    float dissolve[4];
};
static_assert(sizeof(InstanceData) == 24 * sizeof(float));

// A run of instances drawn with one call.
struct Batch {
    int mesh = 0;
    MaterialKind material = MaterialKind::Standard;
    bool transparent = false;
    bool casts_shadows = false;
    // Mirrored by a negative scale: its triangles wind the other way on screen.
    bool mirrored = false;
    uint32_t first = 0;
    uint32_t count = 0;
};

// A run of shadow casters of one mesh (every material), drawn with one call into the shadow map.
struct ShadowBatch {
    int mesh = 0;
    bool any_dissolve = false;
    uint32_t first = 0;
    uint32_t count = 0;
};

struct CameraView {
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 eye{0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    float fov_degrees = 60.0f;
    float aspect = 1.0f;
    Color clear_color{0.0f, 0.0f, 0.0f, 1.0f};
};

// The camera's view for an aspect ratio (width / height). The view is left-handed like the scene:
// +x right, +y up, +z forward.
CameraView camera_view(const Camera& camera, float aspect);

// An orthographic light view covering `distance` in front of the camera, snapped to whole shadow
// texels so that shadows do not shimmer as the camera moves.
Mat4 shadow_view_projection(const CameraView& camera, Vec3 light_direction, float distance, int map_size);

// Planes of a view-projection, for sphere tests.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& view_projection);
    bool intersects_sphere(Vec3 centre, float radius) const;
};

class FrameBuilder {
public:
    explicit FrameBuilder(MeshLibrary& meshes) : meshes_(meshes) {}

    // Collects every active, enabled engine::Renderer whose object has an engine::MeshHolder:
    // within the draw distance, and in the camera's view or (for shadow casters) in the light's
    // view. Sorted so that batches and shadow batches are contiguous runs of `instances()`.
    void build(Engine& engine, const CameraView& camera, const QualitySettings& quality,
               const Mat4* light_view_projection);

    // Forgets the last frame (nothing to draw).
    void clear();

    const std::vector<InstanceData>& instances() const { return instances_; }
    const std::vector<Batch>& batches() const { return batches_; }
    const std::vector<ShadowBatch>& shadow_batches() const { return shadow_batches_; }
    // Renderers looked at this frame, and those left out by distance or view.
    size_t considered() const { return considered_; }
    size_t culled() const { return culled_; }

private:
    struct Pending {
        uint32_t key = 0;
        int mesh = 0;
        MaterialKind material = MaterialKind::Standard;
        bool transparent = false;
        bool casts = false;
        bool mirrored = false;
        InstanceData data;
    };

    MeshLibrary& meshes_;
    std::vector<Pending> pending_;
    std::vector<uint32_t> bucket_start_;
    std::vector<uint32_t> cursor_;
    std::vector<InstanceData> instances_;
    std::vector<Batch> batches_;
    std::vector<ShadowBatch> shadow_batches_;
    std::unordered_set<std::string> unknown_materials_;
    size_t considered_ = 0;
    size_t culled_ = 0;
};

} // namespace engine::gfx
