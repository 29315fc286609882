// Frame building: what is drawn, what is culled, and how instances fall into batches.
#include "engine/gfx/frame_builder.h"

#include "engine/components/components.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using engine::Vec3;
using engine::Vec4;
using namespace engine::gfx;

// Builds small scenes in a test world, runs a frame builder over them and checks the resulting
// instance list, batches and shadow batches. The fixture's shape() adds drawable objects and
// build() derives the camera view and light matrix before running the builder, so a test arranges
// its scene first, calls build(), and then reads the results; several change the scene or quality
// and build again on the same builder. The remaining tests call the camera view, shadow
// projection, frustum, quality and material functions directly.
class FrameBuilding : public ::testing::Test {
protected:
    // Camera at z -10 with no rotation looks along +z, so objects placed near the origin are about
    // 10 units in front of it.
    FrameBuilding() : builder(meshes) {
        cam_obj = world.object("Camera");
        cam_obj->set_local_position({0.0f, 0.0f, -10.0f});
        camera = cam_obj->add_component<engine::Camera>();
        // Far enough that the draw distance of the quality level, not the camera's own far clip,
        // decides what is dropped in the distance tests, whose farthest box is 510 units away.
        camera->far_clip = 2000.0f;
    }
    // Adds an object with both components the builder needs and returns its renderer, so a test
    // can adjust colour, casting or dissolve in the same expression, or reach the transform
    // through object(). The object takes the mesh name as its own, so several objects may share a
    // name.
    engine::Renderer* shape(const char* mesh, Vec3 pos, const char* material = "standard") {
        auto* obj = world.object(mesh);
        obj->set_local_position(pos);
        obj->add_component<engine::MeshHolder>()->mesh = mesh;
        auto* r = obj->add_component<engine::Renderer>();
        r->material = material;
        return r;
    }
    // Rebuilds everything from the scene's current state, so changes made since the last call take
    // effect. The order matters: the light matrix is fitted to the view and sized by the quality
    // settings, so both must exist first. Passing shadows as false hands the builder a null light,
    // which stands for a frame without shadows.
    void build(int quality = 3, bool shadows = true) {
        view = camera_view(*camera, 16.0f / 9.0f);
        QualitySettings q = quality_settings(quality);
        light = shadow_view_projection(view, Vec3(-0.4f, -1.0f, -0.3f), q.shadow_distance, q.shadow_map_size);
        builder.build(world.engine(), view, q, shadows ? &light : nullptr);
    }

    testing_support::TestWorld world;
    // Declared before the builder because members are constructed in declaration order and the
    // builder is constructed from this library.
    MeshLibrary meshes;
    FrameBuilder builder;
    engine::SceneObject* cam_obj = nullptr;
    engine::Camera* camera = nullptr;
    // Kept after build() so that a test can check objects against the same view the builder used.
    CameraView view;
    // A member rather than a local because the builder is given its address.
    engine::Mat4 light{1.0f};
};

// Five meshes times three materials give 15 batches, while shadows depend on the mesh alone and
// give 5. The grid is 40 wide and 50 deep, and the camera is moved back to z -40 so that all 2000
// objects are in view and none is culled.
TEST_F(FrameBuilding, ThousandsOfObjectsFallIntoOneBatchPerMeshAndMaterial) {
    cam_obj->set_local_position({0.0f, 0.0f, -40.0f});
    const char* mesh_names[] = {"box", "sphere", "cylinder", "cone", "capsule"};
    const char* materials[] = {"standard", "unlit", "glow", "standard"};
    for (int i = 0; i < 2000; ++i) {
        float x = static_cast<float>(i % 40) - 20.0f;
        float z = static_cast<float>(i / 40);
        // Dividing by 5 before taking the remainder makes the material change only after a full
        // round of meshes, so every pairing occurs. For example, i = 7 gives mesh 2 (cylinder) and
        // material 1 (unlit).
        shape(mesh_names[i % 5], {x, 0.0f, z}, materials[(i / 5) % 3]);
    }
    build();
    EXPECT_EQ(builder.instances().size(), 2000u);
    EXPECT_EQ(builder.batches().size(), 15u);
    EXPECT_EQ(builder.shadow_batches().size(), 5u);
    uint32_t next = 0;
    std::set<std::pair<int, int>> seen;
    // Each batch must start where the previous one ended, so the counts leave no gap or overlap
    // and add up to the whole instance list. The set catches a mesh and material pair that was
    // split over two batches.
    for (const Batch& b : builder.batches()) {
        EXPECT_EQ(b.first, next) << "batches tile the instance list in order";
        next += b.count;
        EXPECT_TRUE(seen.insert({b.mesh, static_cast<int>(b.material)}).second) << "one batch per pair";
    }
    EXPECT_EQ(next, 2000u);
}

// Within a mesh, casters of different materials must sit next to each other in the instance list
// so that one range covers them all. Non-casters have to stay outside that range, or they would be
// drawn into the shadow map.
TEST_F(FrameBuilding, EachMeshsShadowCastersAreOneRunAcrossMaterials) {
    for (int i = 0; i < 30; ++i) {
        auto* r =
            shape(i % 2 ? "box" : "sphere", {static_cast<float>(i % 6), 0.0f, static_cast<float>(i / 6)},
                  i % 3 == 0 ? "unlit" : "standard");
        // Switches casting off for i = 0, 5, 10, 15, 20 and 25, which leaves 24 casters among the
        // 30 objects.
        r->cast_shadows = i % 5 != 0;
    }
    build();
    ASSERT_EQ(builder.shadow_batches().size(), 2u);
    for (const ShadowBatch& sb : builder.shadow_batches()) {
        uint32_t casters = 0;
        // Each casting batch of the mesh must lie inside the shadow range. Since their counts also
        // add up to the range's length, nothing else can be in it.
        for (const Batch& b : builder.batches()) {
            if (b.mesh == sb.mesh && b.casts_shadows) {
                casters += b.count;
                EXPECT_GE(b.first, sb.first);
                EXPECT_LE(b.first + b.count, sb.first + sb.count);
            }
        }
        EXPECT_EQ(casters, sb.count);
    }
    uint32_t total = 0;
    for (const ShadowBatch& sb : builder.shadow_batches()) {
        total += sb.count;
    }
    EXPECT_EQ(total, 24u);
}

// One plain box should survive, next to a disabled renderer, an inactive object, a child of an
// inactive parent, and objects lacking one of the two components. The considered count is also 1,
// so the others are filtered out before culling and do not count as culled.
TEST_F(FrameBuilding, OnlyActiveEnabledRenderersWithAMeshAreDrawn) {
    shape("box", {0, 0, 0});
    shape("box", {1, 0, 0})->set_enabled(false);
    shape("box", {2, 0, 0})->object()->set_active(false);
    auto* parent = world.object("Parent");
    shape("box", {3, 0, 0})->object()->set_parent(parent);
    // The child's own active flag is left alone here; it must disappear because of its parent.
    parent->set_active(false);
    auto* no_mesh = world.object("NoMesh");
    no_mesh->add_component<engine::Renderer>();
    auto* no_renderer = world.object("NoRenderer");
    no_renderer->add_component<engine::MeshHolder>();
    build();
    EXPECT_EQ(builder.instances().size(), 1u);
    EXPECT_EQ(builder.considered(), 1u);
}

TEST_F(FrameBuilding, ObjectsBehindTheCameraOrPastTheDrawDistanceAreCulled) {
    shape("box", {0, 0, 0});
    // Casting is off so that the box behind the camera cannot be kept for its shadow, which would
    // change the counts.
    shape("box", {0, 0, -30})->cast_shadows = false;
    shape("box", {0, 0, 100});
    shape("box", {0, 0, 500});
    build(0);
    // Level 0 draws to 150: the box at 510 from the camera is left out, as is the one behind.
    EXPECT_EQ(builder.instances().size(), 2u);
    EXPECT_EQ(builder.culled(), 2u);
    // At level 3 the box 510 units away is within the draw distance, so only the one behind the
    // camera is still missing.
    build(3);
    EXPECT_EQ(builder.instances().size(), 3u);
}

TEST_F(FrameBuilding, AnOffscreenCasterInsideTheLightsViewIsKeptForItsShadow) {
    // Behind the camera: out of its view, inside the light's.
    auto* caster = shape("box", {-14.0f, 8.0f, -11.0f});
    build();
    bool in_view =
        Frustum(view.projection * view.view).intersects_sphere(caster->object()->position(), 0.87f);
    ASSERT_FALSE(in_view);
    EXPECT_EQ(builder.instances().size(), 1u);
    // The same box is dropped once it stops casting, and again below when it casts but the builder
    // gets no light, so both conditions are needed to keep it.
    caster->cast_shadows = false;
    build();
    EXPECT_EQ(builder.instances().size(), 0u);
    caster->cast_shadows = true;
    build(3, false);
    EXPECT_EQ(builder.instances().size(), 0u) << "no shadows drawn, nothing to keep it for";
}

TEST_F(FrameBuilding, TransparentObjectsAreDrawnLastAndCastNoShadow) {
    // The transparent box is added first on purpose, so finding it in the last batch shows that
    // the builder sorts rather than following scene order.
    shape("box", {0, 0, 0})->color.a = 0.5f;
    shape("box", {1, 0, 0});
    build();
    ASSERT_EQ(builder.batches().size(), 2u);
    EXPECT_FALSE(builder.batches()[0].transparent);
    EXPECT_TRUE(builder.batches()[1].transparent);
    EXPECT_FALSE(builder.batches()[1].casts_shadows);
    EXPECT_EQ(builder.shadow_batches().size(), 1u);
    EXPECT_EQ(builder.shadow_batches()[0].count, 1u);
}

// A mirrored transform reverses triangle winding, so those instances cannot share a batch with the
// others. The sign of the scale's product decides: -1 * 1 * 1 is mirrored, while -1 * -1 * 1 is
// positive and joins the plain box. The shadow range ignores the split and covers all three.
TEST_F(FrameBuilding, MirroredObjectsGetTheirOwnBatchInsideTheMeshsShadowRun) {
    shape("box", {0, 0, 0});
    shape("box", {2, 0, 0})->object()->set_local_scale({-1.0f, 1.0f, 1.0f});
    shape("box", {4, 0, 0})->object()->set_local_scale({-1.0f, -1.0f, 1.0f});
    build();
    ASSERT_EQ(builder.batches().size(), 2u);
    EXPECT_FALSE(builder.batches()[0].mirrored);
    EXPECT_EQ(builder.batches()[0].count, 2u) << "two flips make no mirror";
    EXPECT_TRUE(builder.batches()[1].mirrored);
    ASSERT_EQ(builder.shadow_batches().size(), 1u);
    EXPECT_EQ(builder.shadow_batches()[0].count, 3u);
}

// Both renderers keep the material name "standard"; a dissolve amount above zero is what moves
// them to the dissolve batch. The amount travels in the fourth dissolve component and is clamped,
// so 7.0 arrives as 1.0.
TEST_F(FrameBuilding, DissolvingRenderersUseTheDissolveMaterialWithTheirAmountAndEdge) {
    auto* r = shape("box", {0, 0, 0});
    r->dissolve = 0.3f;
    r->dissolve_edge = {0.1f, 0.2f, 0.3f, 1.0f};
    shape("box", {1, 0, 0})->dissolve = 7.0f;
    build();
    ASSERT_EQ(builder.batches().size(), 1u);
    EXPECT_EQ(builder.batches()[0].material, MaterialKind::Dissolve);
    ASSERT_EQ(builder.shadow_batches().size(), 1u);
    EXPECT_TRUE(builder.shadow_batches()[0].any_dissolve);
    // Compared as a multiset because the order of instances inside a batch is not part of what
    // this test fixes.
    std::multiset<float> amounts;
    for (const InstanceData& d : builder.instances()) {
        amounts.insert(d.dissolve[3]);
    }
    EXPECT_EQ(amounts, (std::multiset<float>{0.3f, 1.0f}));
}

// Two objects over two builds meet the unknown name four times, yet only one warning may be
// logged, so the builder has to remember names between frames.
TEST_F(FrameBuilding, AnUnknownMaterialIsDrawnAsStandardWithOneWarning) {
    shape("box", {0, 0, 0}, "chrome");
    shape("box", {1, 0, 0}, "chrome");
    build();
    build();
    ASSERT_EQ(builder.batches().size(), 1u);
    EXPECT_EQ(builder.batches()[0].material, MaterialKind::Standard);
    int warnings = 0;
    for (const auto& l : world.log_lines()) {
        warnings += l.find("unknown material 'chrome'") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
}

TEST_F(FrameBuilding, AnUnknownMeshIsSkippedWithoutStoppingTheFrame) {
    shape("box", {0, 0, 0});
    auto* obj = world.object("Odd");
    obj->add_component<engine::MeshHolder>()->mesh = "no_such_mesh";
    obj->add_component<engine::Renderer>();
    build();
    EXPECT_EQ(builder.instances().size(), 1u);
    EXPECT_TRUE(world.logged_containing("mesh 'no_such_mesh'"));
}

// The matrix is stored column by column, so elements 12 to 14 hold the translation and, with no
// rotation, element 0 is the x scale.
TEST_F(FrameBuilding, InstancesCarryTheWorldMatrixAndColour) {
    auto* r = shape("box", {3.0f, 4.0f, 5.0f});
    r->color = {0.25f, 0.5f, 0.75f, 1.0f};
    r->object()->set_local_scale({2.0f, 2.0f, 2.0f});
    build();
    ASSERT_EQ(builder.instances().size(), 1u);
    const InstanceData& d = builder.instances()[0];
    EXPECT_FLOAT_EQ(d.model[12], 3.0f);
    EXPECT_FLOAT_EQ(d.model[13], 4.0f);
    EXPECT_FLOAT_EQ(d.model[14], 5.0f);
    EXPECT_FLOAT_EQ(d.model[0], 2.0f);
    EXPECT_FLOAT_EQ(d.color[2], 0.75f);
}

TEST(CameraView, LooksDownItsForwardAxisWithRightOnTheRight) {
    testing_support::TestWorld world;
    auto* obj = world.object("Camera");
    auto* cam = obj->add_component<engine::Camera>();
    obj->set_local_position({5.0f, 1.0f, 0.0f});
    obj->set_local_euler({0.0f, 90.0f, 0.0f}); // facing +x
    CameraView v = camera_view(*cam, 1.0f);
    // Takes a world point to normalized device coordinates, dividing by w so that perspective is
    // included.
    auto ndc = [&](Vec3 p) {
        Vec4 c = v.projection * v.view * Vec4(p, 1.0f);
        return Vec3(c) / c.w;
    };
    // A point straight ahead must land in the centre of the screen. Adding the right or up axis to
    // it must then give a positive x or y, which would fail if the view were mirrored or upside
    // down.
    Vec3 ahead = ndc(obj->position() + obj->forward() * 10.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
    EXPECT_GT(ndc(obj->position() + obj->forward() * 10.0f + obj->right()).x, 0.0f);
    EXPECT_GT(ndc(obj->position() + obj->forward() * 10.0f + obj->up()).y, 0.0f);
    // Nearer things get smaller depth.
    EXPECT_LT(ndc(obj->position() + obj->forward() * 5.0f).z, ahead.z);
}

// Each input alone could break the projection: a zero angle, a negative near clip, a far clip that
// is not a number, and a zero aspect. Comparisons with NaN are false, so the far clip check also
// fails if NaN gets through.
TEST(CameraView, NonsenseCameraSettingsStillGiveAUsableView) {
    testing_support::TestWorld world;
    auto* cam = world.object("Camera")->add_component<engine::Camera>();
    cam->field_of_view = 0.0f;
    cam->near_clip = -1.0f;
    cam->far_clip = std::numeric_limits<float>::quiet_NaN();
    CameraView v = camera_view(*cam, 0.0f);
    EXPECT_GE(v.fov_degrees, 1.0f);
    EXPECT_GT(v.near_clip, 0.0f);
    EXPECT_GT(v.far_clip, v.near_clip);
    EXPECT_GT(v.aspect, 0.0f);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_TRUE(std::isfinite(v.projection[c][r]));
        }
    }
}

TEST(ShadowView, CoversWhatTheCameraSeesUpToTheShadowDistance) {
    testing_support::TestWorld world;
    auto* obj = world.object("Camera");
    auto* cam = obj->add_component<engine::Camera>();
    obj->set_local_position({0.0f, 10.0f, 0.0f});
    obj->set_local_euler({20.0f, 30.0f, 0.0f});
    CameraView v = camera_view(*cam, 16.0f / 9.0f);
    const float distance = 60.0f;
    engine::Mat4 light = shadow_view_projection(v, Vec3(-0.4f, -1.0f, -0.3f), distance, 1024);
    // Turns device coordinates back into world positions, which gives the corners of the camera's
    // view without repeating its geometry.
    engine::Mat4 inv = glm::inverse(v.projection * v.view);
    // Corners of the view slice from the near clip to the shadow distance.
    for (float depth : {v.near_clip, distance}) {
        // Depth in device coordinates is not linear in distance, so a point at the wanted distance
        // is projected to find the z that belongs to it.
        Vec4 c = v.projection * Vec4(0.0f, 0.0f, depth, 1.0f);
        float z = c.z / c.w;
        for (float x : {-1.0f, 1.0f}) {
            for (float y : {-1.0f, 1.0f}) {
                // The inverse of a perspective matrix leaves a w other than 1, so the corner is
                // divided by it before the light matrix is applied.
                Vec4 w = inv * Vec4(x, y, z, 1.0f);
                Vec4 l = light * (w / w.w);
                EXPECT_LE(std::fabs(l.x), 1.0f);
                EXPECT_LE(std::fabs(l.y), 1.0f);
                EXPECT_GT(l.z, -1.0f);
                EXPECT_LE(l.z, 1.0f);
            }
        }
    }
}

// The light's projection has to move in whole texel steps, or shadow edges would shimmer as the
// camera drifts.
TEST(ShadowView, MovingTheCameraLessThanATexelLeavesTheShadowMapInPlace) {
    testing_support::TestWorld world;
    auto* obj = world.object("Camera");
    auto* cam = obj->add_component<engine::Camera>();
    obj->set_local_euler({30.0f, 0.0f, 0.0f});
    const Vec3 dir(0.0f, -1.0f, 0.0f);
    // Light straight down: its texels lie in the ground plane.
    CameraView a = camera_view(*cam, 1.0f);
    engine::Mat4 la = shadow_view_projection(a, dir, 50.0f, 256);
    // Find a texel boundary-safe move: a hundredth of a texel.
    float texel = 2.0f / la[0][0] / 256.0f;
    obj->set_local_position({texel * 0.01f, 0.0f, 0.0f});
    engine::Mat4 lb = shadow_view_projection(camera_view(*cam, 1.0f), dir, 50.0f, 256);
    Vec4 pa = la * Vec4(3.0f, 0.0f, 7.0f, 1.0f);
    Vec4 pb = lb * Vec4(3.0f, 0.0f, 7.0f, 1.0f);
    // Halving the device range of 2 and multiplying by 256 turns the difference into texels. A
    // result of 0 is the usual case, but even a tiny move may cross a rounding boundary, so
    // exactly 1 is accepted too; a fraction in between means the projection is not snapped.
    float moved_texels = std::fabs(pa.x - pb.x) * 0.5f * 256.0f;
    EXPECT_TRUE(moved_texels < 1e-3f || std::fabs(moved_texels - 1.0f) < 1e-3f) << moved_texels;
}

TEST(Frustum, SphereTests) {
    // With a 90 degree angle and square aspect the side planes lie where |x| or |y| equals z,
    // which keeps the expected results easy to work out by hand.
    engine::Mat4 vp = glm::perspectiveLH_NO(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    Frustum f(vp);
    struct Case {
        Vec3 c;
        float r;
        bool in;
    };
    // The point (20, 0, 10) is (20 - 10) / sqrt(2) = 7.07 outside the side plane, so radius 1
    // misses and radius 8 reaches in. Likewise z 150 is 50 past the far plane, which radius 60
    // covers, and z 0.5 is half a unit short of the near plane, which radius 0.6 covers.
    const Case cases[] = {
        {{0, 0, 10}, 1, true},    {{0, 0, -10}, 1, false},    {{0, 0, 150}, 1, false},
        {{0, 0, 150}, 60, true},  {{20, 0, 10}, 1, false},    {{20, 0, 10}, 8, true},
        {{0, -30, 20}, 1, false}, {{0, 0, 0.5f}, 0.6f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.intersects_sphere(c.c, c.r), c.in)
            << c.c.x << "," << c.c.y << "," << c.c.z << " r " << c.r;
    }
}

// Compares each level with the one below. Shadow map size and draw distance must grow strictly,
// while sample count and mesh detail may stay equal between neighbours.
TEST(Quality, LevelsCostMoreAsTheyGoUpAndOutOfRangeLevelsClamp) {
    for (int level = 1; level <= 3; ++level) {
        QualitySettings lo = quality_settings(level - 1);
        QualitySettings hi = quality_settings(level);
        EXPECT_EQ(hi.level, level);
        EXPECT_GT(hi.shadow_map_size, lo.shadow_map_size);
        EXPECT_GE(hi.msaa_samples, lo.msaa_samples);
        EXPECT_GT(hi.draw_distance, lo.draw_distance);
        EXPECT_GE(hi.mesh_detail, lo.mesh_detail);
    }
    EXPECT_EQ(quality_settings(0).shadow_map_size, 0) << "the lowest level draws no shadow pass";
    EXPECT_EQ(quality_settings(-1).level, 0);
    EXPECT_EQ(quality_settings(4).level, 3);
    EXPECT_EQ(quality_settings(1000).shadow_map_size, quality_settings(3).shadow_map_size);
}

// An empty name counts as known and means standard. Matching is case sensitive, so "Glow" falls
// back to standard and is reported as unknown.
TEST(Materials, NamesMapToKinds) {
    const std::tuple<const char*, MaterialKind, bool> cases[] = {
        {"standard", MaterialKind::Standard, true}, {"", MaterialKind::Standard, true},
        {"unlit", MaterialKind::Unlit, true},       {"dissolve", MaterialKind::Dissolve, true},
        {"glow", MaterialKind::Glow, true},         {"Glow", MaterialKind::Standard, false},
    };
    for (const auto& [name, kind, known] : cases) {
        // Starts as the opposite of the expected answer, so the check fails if the function leaves
        // the flag unwritten.
        bool k = !known;
        EXPECT_EQ(material_kind(name, &k), kind) << name;
        EXPECT_EQ(k, known) << name;
    }
}

} // namespace
