// Frame building: camera and light views, culling, and a counting sort of the instances into runs.
#include "engine/gfx/frame_builder.h"

#include "engine/components/components.h"
#include "engine/core/log.h"
#include "engine/gfx/scene_walk.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::gfx {

// Walks the active objects once, drops those too far away or outside both the camera's and the
// light's view, and counting-sorts the rest by a packed integer key, so that each key in use
// becomes one batch. The shadow projection is fitted to a camera view, so that view has to be made
// first; build() then takes it along with the optional light matrix. sort_key() and fields_of()
// are inverses and must change together, because the batches are described purely by unpacking
// bucket numbers. The results stay in the builder until the next build() or clear().
MaterialKind material_kind(std::string_view name, bool* known) {
    if (known) {
        *known = true;
    }
    // Told apart by length first: this runs for every renderer every frame.
    switch (name.size()) {
    case 0:
        return MaterialKind::Standard;
    case 4:
        if (name == "glow") {
            return MaterialKind::Glow;
        }
        break;
    case 5:
        if (name == "unlit") {
            return MaterialKind::Unlit;
        }
        break;
    case 8:
        if (name == "standard") {
            return MaterialKind::Standard;
        }
        if (name == "dissolve") {
            return MaterialKind::Dissolve;
        }
        break;
    default:
        break;
    }
    if (known) {
        *known = false;
    }
    return MaterialKind::Standard;
}

CameraView camera_view(const Camera& camera, float aspect) {
    CameraView v;
    const SceneObject* obj = camera.object();
    v.eye = obj->position();
    v.forward = obj->forward();
    v.view = glm::lookAtLH(v.eye, v.eye + v.forward, obj->up());
    // The finite test comes before the clamp because a NaN passes through std::clamp unchanged and
    // would spoil the whole projection.
    v.fov_degrees =
        std::clamp(std::isfinite(camera.field_of_view) ? camera.field_of_view : 60.0f, 1.0f, 179.0f);
    v.near_clip = std::max(std::isfinite(camera.near_clip) ? camera.near_clip : 0.3f, 0.01f);
    // Measured from the near clip already corrected above, so a far clip set at or below it still
    // leaves some depth: near 5 and far 2 give 5.01.
    v.far_clip = std::max(std::isfinite(camera.far_clip) ? camera.far_clip : 1000.0f, v.near_clip + 0.01f);
    v.aspect = aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f;
    v.projection = glm::perspectiveLH_NO(glm::radians(v.fov_degrees), v.aspect, v.near_clip, v.far_clip);
    v.clear_color = camera.clear_color;
    return v;
}

Mat4 shadow_view_projection(const CameraView& camera, Vec3 light_direction, float distance, int map_size) {
    Vec3 dir =
        glm::length(light_direction) > 1e-6f ? glm::normalize(light_direction) : Vec3(0.0f, -1.0f, 0.0f);
    // Keeps zf above zn, since the centre formula below divides by their difference.
    distance = std::max(distance, camera.near_clip + 0.01f);
    // The smallest sphere around the part of the view frustum between the near clip and `distance`:
    // its centre lies on the view axis where the near and far corners are equally far.
    float t = std::tan(glm::radians(camera.fov_degrees) * 0.5f);
    float zn = camera.near_clip;
    float zf = distance;
    float rn2 = zn * zn * t * t * (1.0f + camera.aspect * camera.aspect);
    float rf2 = zf * zf * t * t * (1.0f + camera.aspect * camera.aspect);
    // With near 1, far 9 and squared half-diagonals of 0.25 and 20.25, the centre falls at 100 /
    // 16 = 6.25 and both sets of corners are about 5.27 away. In a wide view the formula lands
    // past the far plane; the clamp then puts the centre on that plane, where the far corners
    // alone set the radius and the near ones lie inside it.
    float c = std::clamp((zf * zf + rf2 - zn * zn - rn2) / (2.0f * (zf - zn)), zn, zf);
    // Grown by two texels: snapping below moves the centre by up to one.
    float radius =
        std::sqrt((zf - c) * (zf - c) + rf2) * (1.0f + 2.0f / static_cast<float>(std::max(1, map_size)));
    Vec3 centre = camera.eye + camera.forward * c;

    // lookAt needs an up vector that is not parallel to the direction, so a nearly vertical light,
    // which includes the fallback above, uses z instead.
    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    // Placed at the world origin and not at the camera, so the texel grid it defines stays put
    // while the camera moves.
    Mat4 rot = glm::lookAtLH(Vec3(0.0f), dir, up);
    // The radius depends on field of view, aspect, distance and map size but not on the camera's
    // position, so the step stays constant as the camera moves. A radius of 20 on a 1000 texel map
    // gives 0.04 units per texel.
    float texel = 2.0f * radius / static_cast<float>(std::max(1, map_size));
    Vec3 ls = Vec3(rot * Vec4(centre, 1.0f));
    // Only x and y are snapped: they decide which texel a point lands in, while z is just depth
    // along the light.
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    centre = Vec3(glm::inverse(rot) * Vec4(ls, 1.0f));

    // Casters up to two radii up-light of the covered sphere still throw their shadow into it.
    float back = 2.0f * radius;
    Mat4 view = glm::lookAtLH(centre - dir * back, centre, up);
    // For a radius of 20 the eye sits 40 up-light of the centre and the depth range is 0 to 60, so
    // the sphere itself fills 20 to 60 and the first 20 are left for casters in front of it.
    Mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, back + radius);
    return proj * view;
}

Frustum::Frustum(const Mat4& m) {
    // glm indexes by column first, so a row has to be gathered across the four columns.
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    // Each plane is one clip condition: -w <= x becomes row 3 + row 0 >= 0 and x <= w becomes row
    // 3 - row 0 >= 0, so the normals point inwards. The z pair relies on a depth range of -w to w,
    // which the _NO projections in this file produce.
    planes[0] = row(3) + row(0);
    planes[1] = row(3) - row(0);
    planes[2] = row(3) + row(1);
    planes[3] = row(3) - row(1);
    planes[4] = row(3) + row(2);
    planes[5] = row(3) - row(2);
    for (Vec4& p : planes) {
        float len = glm::length(Vec3(p));
        if (len > 0.0f) {
            // With unit normals the plane equation yields a distance in world units, which
            // intersects_sphere() compares directly with a radius.
            p /= len;
        }
    }
}

bool Frustum::intersects_sphere(Vec3 c, float r) const {
    for (const Vec4& p : planes) {
        // A sphere is rejected only when it lies wholly behind one plane: at distance -3 a radius
        // of 2 is out and a radius of 4 stays. One near a corner can pass while being outside,
        // which costs a draw but loses nothing visible.
        if (glm::dot(Vec3(p), c) + p.w < -r) {
            return false;
        }
    }
    return true;
}

namespace {

struct Fields {
    bool transparent = false;
    bool casts = false;
    bool mirrored = false;
    int mesh = 0;
    MaterialKind material = MaterialKind::Standard;
};

// Key order: opaque before transparent, then mesh, then shadow casters first, then mirrored, then
// material. That keeps every mesh's casters in one contiguous run across materials, for the shadow
// pass.
uint32_t sort_key(bool transparent, int mesh, bool casts, bool mirrored, MaterialKind material,
                  uint32_t mesh_count) {
    // With 10 meshes, an opaque, unmirrored caster of mesh 3 in Dissolve (2) goes 3, 6, 12 and
    // ends as key 12 * 4 + 2 = 50. The mesh must be below mesh_count, or it would read back as
    // transparent.
    uint32_t k = (transparent ? 1u : 0u) * mesh_count + static_cast<uint32_t>(mesh);
    k = k * 2u + (casts ? 0u : 1u);
    k = k * 2u + (mirrored ? 1u : 0u);
    return k * kMaterialKinds + static_cast<uint32_t>(material);
}

Fields fields_of(uint32_t key, uint32_t mesh_count) {
    Fields f;
    // Peels the digits off in the reverse order of sort_key(): 50 gives material 2, then 12 gives
    // not mirrored, 6 gives a caster, and 3 is mesh 3, below 10 and so opaque.
    f.material = static_cast<MaterialKind>(key % kMaterialKinds);
    key /= kMaterialKinds;
    f.mirrored = (key % 2u) == 1u;
    key /= 2u;
    f.casts = (key % 2u) == 0u;
    key /= 2u;
    f.mesh = static_cast<int>(key % mesh_count);
    f.transparent = key >= mesh_count;
    return f;
}

} // namespace

void FrameBuilder::clear() {
    // Clearing keeps the vectors' capacity for the next frame. The set of unknown material names
    // is left alone, so a name already reported is not logged again.
    pending_.clear();
    instances_.clear();
    batches_.clear();
    shadow_batches_.clear();
    considered_ = 0;
    culled_ = 0;
}

void FrameBuilder::build(Engine& engine, const CameraView& camera, const QualitySettings& quality,
                         const Mat4* light_view_projection) {
    pending_.clear();
    considered_ = 0;
    culled_ = 0;
    const Frustum view_frustum(camera.projection * camera.view);
    // The identity is only a placeholder: without a light matrix no entry is marked as a caster,
    // so this frustum is not consulted.
    const Frustum light_frustum(light_view_projection ? *light_view_projection : Mat4(1.0f));
    const float max_distance = std::min(quality.draw_distance, camera.far_clip);

    const ComponentType* renderer_type = &Renderer::static_type();
    const ComponentType* mesh_type = &MeshHolder::static_type();
    // Neighbouring objects mostly share a mesh: remember the last name looked up.
    const std::string* last_mesh_name = nullptr;
    int last_mesh = -1;
    for_each_active_object(engine, [&](SceneObject& obj) {
        Renderer* r = nullptr;
        MeshHolder* mh = nullptr;
        // By type record rather than dynamic_cast: this runs for every object every frame.
        for (size_t i = 0; i < obj.component_count() && !(r && mh); ++i) {
            Component* c = obj.component(i);
            const ComponentType* t = &c->type();
            if (!r && t == renderer_type) {
                r = static_cast<Renderer*>(c);
            } else if (!mh && t == mesh_type) {
                mh = static_cast<MeshHolder*>(c);
            }
        }
        if (!r || !mh || !r->is_active_and_enabled()) {
            return;
        }
        ++considered_;
        if (!last_mesh_name || *last_mesh_name != mh->mesh) {
            // A failed lookup is remembered as well, so a run of neighbours naming the same
            // unusable mesh asks the library once.
            last_mesh = meshes_.find_or_load(mh->mesh);
            last_mesh_name = &mh->mesh;
        }
        int mesh = last_mesh;
        if (mesh < 0) {
            return;
        }
        const Mat4& m = obj.world_matrix();
        Vec3 centre = Vec3(m * Vec4(meshes_.bounds_centre(mesh), 1.0f));
        // The longest axis is used so the sphere still encloses the mesh under uneven scale:
        // scales 1, 3 and 2 turn a radius of 0.5 into 1.5.
        float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
        float radius = meshes_.bounds_radius(mesh) * scale;
        // Measured to the nearest point of the sphere, so a large object stays while part of it is
        // within range. This also drops shadow casters, whatever the light sees.
        if (glm::length(centre - camera.eye) - radius > max_distance) {
            ++culled_;
            return;
        }
        Pending p;
        p.mesh = mesh;
        // One negative axis flips the determinant's sign and the winding; two cancel out, so scale
        // (-1, -1, 1) is not mirrored.
        p.mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
        p.transparent = r->color.a < 0.999f;
        p.casts = r->cast_shadows && light_view_projection && !p.transparent;
        // A caster outside the camera's view is kept if the light sees it, since its shadow may
        // fall into the picture.
        if (!view_frustum.intersects_sphere(centre, radius) &&
            !(p.casts && light_frustum.intersects_sphere(centre, radius))) {
            ++culled_;
            return;
        }
        bool known = true;
        p.material = material_kind(r->material, &known);
        // insert() reports true only for a name not yet in the set, which limits the warning to
        // once per name rather than once per frame.
        if (!known && unknown_materials_.insert(r->material).second) {
            log_warning("gfx: " + obj.path() + ": unknown material '" + r->material + "', drawn as standard");
        }
        float dissolve = std::isfinite(r->dissolve) ? std::clamp(r->dissolve, 0.0f, 1.0f) : 0.0f;
        if (dissolve > 0.0f) {
            // Any dissolve amount overrides the named material, so an "unlit" renderer at 0.2 is
            // batched with the dissolving ones.
            p.material = MaterialKind::Dissolve;
        }
        std::memcpy(p.data.model, glm::value_ptr(m), sizeof(p.data.model));
        const float flash = std::isfinite(r->flash.a) ? std::clamp(r->flash.a, 0.0f, 1.0f) : 0.0f;
        // A blend towards the flash colour by its alpha: 0.2 towards 1.0 at 0.5 gives 0.6. The
        // object's own alpha is not affected.
        p.data.color[0] = r->color.r + (r->flash.r - r->color.r) * flash;
        p.data.color[1] = r->color.g + (r->flash.g - r->color.g) * flash;
        p.data.color[2] = r->color.b + (r->flash.b - r->color.b) * flash;
        p.data.color[3] = std::clamp(r->color.a, 0.0f, 1.0f);
        p.data.dissolve[0] = r->dissolve_edge.r;
        p.data.dissolve[1] = r->dissolve_edge.g;
        p.data.dissolve[2] = r->dissolve_edge.b;
        // A fade travels as a negative amount: dissolving objects do not fade.
        const float fade = std::isfinite(r->fade) ? std::clamp(r->fade, 0.0f, 1.0f) : 0.0f;
        p.data.dissolve[3] = dissolve > 0.0f ? dissolve : -fade;
        pending_.push_back(p);
    });

    // Keys are made after the walk: meshes loaded during it change the mesh count.
    const auto mesh_count = static_cast<uint32_t>(std::max<size_t>(1, meshes_.size()));
    const uint32_t buckets = 2u * mesh_count * 2u * 2u * kMaterialKinds;
    bucket_start_.assign(buckets + 1, 0);
    for (Pending& p : pending_) {
        p.key = sort_key(p.transparent, p.mesh, p.casts, p.mirrored, p.material, mesh_count);
        // Counts go one slot up so that the running sum below leaves each bucket's start in its
        // own slot: counts 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
        ++bucket_start_[p.key + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b) {
        bucket_start_[b + 1] += bucket_start_[b];
    }
    instances_.resize(pending_.size());
    // The starts are copied because placing instances advances them, while the batch loop still
    // needs the originals.
    cursor_.assign(bucket_start_.begin(), bucket_start_.end() - 1);
    for (const Pending& p : pending_) {
        // Entries with equal keys keep the order in which the walk met them.
        instances_[cursor_[p.key]++] = p.data;
    }

    batches_.clear();
    shadow_batches_.clear();
    for (uint32_t b = 0; b < buckets; ++b) {
        uint32_t n = bucket_start_[b + 1] - bucket_start_[b];
        if (n == 0) {
            continue;
        }
        Fields f = fields_of(b, mesh_count);
        // Covers casters that only the light sees too, as they share the runs with the visible
        // ones.
        batches_.push_back({f.mesh, f.material, f.transparent, f.casts, f.mirrored, bucket_start_[b], n});
        if (f.casts) {
            // The mesh's caster buckets follow one another and empty ones take no instances, so
            // adding counts to the first start describes one unbroken run. Two Standard and five
            // Dissolve casters of a mesh make two batches but a single shadow batch of 7 with
            // any_dissolve set.
            if (shadow_batches_.empty() || shadow_batches_.back().mesh != f.mesh) {
                shadow_batches_.push_back({f.mesh, false, bucket_start_[b], 0});
            }
            shadow_batches_.back().count += n;
            shadow_batches_.back().any_dissolve |= f.material == MaterialKind::Dissolve;
        }
    }
}

} // namespace engine::gfx
