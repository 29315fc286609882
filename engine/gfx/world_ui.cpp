// World points to UI pixels through the same camera view the scene is drawn with.
#include "engine/gfx/world_ui.h"

#include "engine/components/components.h"

#include <cmath>

namespace engine::gfx {

bool project_for_ui(const CameraView& view, Vec3 world, Vec2 screen, WorldPoint& out) {
    if (!(screen.x > 0.0f && screen.y > 0.0f)) {
        return false;
    }
    const Vec4 clip = view.projection * view.view * Vec4(world, 1.0f);
    // w is the depth along the view axis for a perspective projection.
    if (!(clip.w >= view.near_clip && clip.w <= view.far_clip)) {
        return false;
    }
    const Vec2 ndc = Vec2(clip.x, clip.y) / clip.w;
    out.position = (ndc * 0.5f + 0.5f) * screen;
    // projection[1][1] is 1 / tan(fov / 2): half the screen height spans that many units at depth 1.
    out.pixels_per_unit = view.projection[1][1] * 0.5f * screen.y / clip.w;
    out.depth = clip.w;
    return std::isfinite(out.position.x) && std::isfinite(out.position.y) && out.pixels_per_unit > 0.0f;
}

void install_world_ui_projection(Engine& engine) {
    engine.system<UiSystem>().set_world_projector([&engine](Vec3 world, Vec2 screen, WorldPoint& out) {
        Camera* camera = Camera::main(engine);
        if (!camera || !camera->object() || !(screen.y > 0.0f)) {
            return false;
        }
        return project_for_ui(camera_view(*camera, screen.x / screen.y), world, screen, out);
    });
}

} // namespace engine::gfx
