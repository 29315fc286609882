// The camera's projection as the UI gets it: where world points land, how big a world unit is there,
// and what is not in front of the camera.
#include "engine/gfx/world_ui.h"

#include "engine/components/components.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::WorldPoint;

class WorldUi : public ::testing::Test {
protected:
    WorldUi() {
        cam_obj = world.object("Camera");
        cam_obj->set_local_position({0.0f, 2.0f, -10.0f});
        camera = cam_obj->add_component<engine::Camera>();
        camera->field_of_view = 60.0f;
        camera->far_clip = 500.0f;
    }
    testing_support::TestWorld world;
    engine::SceneObject* cam_obj = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(WorldUi, PointsLandWhereTheSceneDrawsThemAndAUnitSpansItsProjectedSize) {
    const Vec2 screen(1280.0f, 720.0f);
    const auto view = engine::gfx::camera_view(*camera, screen.x / screen.y);
    WorldPoint centre;
    ASSERT_TRUE(engine::gfx::project_for_ui(view, {0.0f, 2.0f, 10.0f}, screen, centre));
    EXPECT_NEAR(centre.position.x, 640.0f, 1e-2f);
    EXPECT_NEAR(centre.position.y, 360.0f, 1e-2f);
    // 20 units ahead with a 60 degree view: half the height (360 px) spans tan(30) * 20 units.
    EXPECT_NEAR(centre.pixels_per_unit, 360.0f / (std::tan(glm::radians(30.0f)) * 20.0f), 1e-2f);
    EXPECT_NEAR(centre.depth, 20.0f, 1e-3f);
    // A unit to the right and a unit up move the point by that many pixels (UI y is up).
    WorldPoint right;
    WorldPoint up;
    ASSERT_TRUE(engine::gfx::project_for_ui(view, {1.0f, 2.0f, 10.0f}, screen, right));
    ASSERT_TRUE(engine::gfx::project_for_ui(view, {0.0f, 3.0f, 10.0f}, screen, up));
    EXPECT_NEAR(right.position.x - centre.position.x, centre.pixels_per_unit, 1e-2f);
    EXPECT_NEAR(up.position.y - centre.position.y, centre.pixels_per_unit, 1e-2f);
}

TEST_F(WorldUi, NothingBehindTheCameraOrPastItsFarClipIsPlaced) {
    const Vec2 screen(640.0f, 360.0f);
    const auto view = engine::gfx::camera_view(*camera, screen.x / screen.y);
    WorldPoint p;
    EXPECT_FALSE(engine::gfx::project_for_ui(view, {0.0f, 2.0f, -20.0f}, screen, p)) << "behind";
    EXPECT_FALSE(engine::gfx::project_for_ui(view, {0.0f, 2.0f, -10.0f}, screen, p)) << "at the eye";
    EXPECT_FALSE(engine::gfx::project_for_ui(view, {0.0f, 2.0f, 600.0f}, screen, p)) << "past the far clip";
    EXPECT_FALSE(engine::gfx::project_for_ui(view, {0.0f, 2.0f, 10.0f}, Vec2(0.0f), p)) << "no screen";
}

TEST_F(WorldUi, TheInstalledProjectionFollowsTheMainCamera) {
    engine::gfx::install_world_ui_projection(world.engine());
    auto& ui = world->system<engine::UiSystem>();
    WorldPoint p;
    ASSERT_TRUE(ui.project_world({0.0f, 2.0f, 10.0f}, {800.0f, 600.0f}, p));
    EXPECT_NEAR(p.position.x, 400.0f, 1e-2f);
    // The camera turns round: the same point is now behind it.
    cam_obj->set_local_euler({0.0f, 180.0f, 0.0f});
    EXPECT_FALSE(ui.project_world({0.0f, 2.0f, 10.0f}, {800.0f, 600.0f}, p));
    camera->set_enabled(false);
    EXPECT_FALSE(ui.project_world({0.0f, 2.0f, -30.0f}, {800.0f, 600.0f}, p)) << "no camera";
}

} // namespace
