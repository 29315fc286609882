// PlayerMouseLook: smoothed mouse look for a camera, turning the body it sits on with the yaw.
#pragma once

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/types.h"

namespace game {

// Put it on a camera whose parent is the body. The camera pitches, the body yaws; without a body (it
// was removed) the camera turns on both axes itself.
class PlayerMouseLook : public engine::Component {
    BB_COMPONENT(PlayerMouseLook)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_frame() override;

    // Accumulated yaw (x) and pitch (y) in degrees.
    engine::Vec2 mouse_absolute() const { return _mouseAbsolute; }

    // A component of 360 or more leaves that axis unlimited.
    engine::Vec2 clampInDegrees{360.0f, 180.0f};
    engine::Vec2 sensitivity{2.0f, 2.0f};
    // 1 means no smoothing.
    engine::Vec2 smoothing{3.0f, 3.0f};
    engine::Vec2 targetDirection{0.0f};
    engine::Vec2 targetCharacterDirection{0.0f};
    engine::Ref<engine::SceneObject> characterBody;

private:
    engine::Vec2 _mouseAbsolute{0.0f};
    engine::Vec2 _smoothMouse{0.0f};
};

} // namespace game
