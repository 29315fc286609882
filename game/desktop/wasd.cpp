// WASD: keyboard movement in the object's own axes.
#include "game/desktop/wasd.h"

#include "engine/core/engine.h"

namespace game {

void WASD::visit(engine::FieldVisitor& v) {
    v.field("speed", speed);
}

void WASD::on_frame() {
    const engine::Input& in = engine().input();
    const float step = speed * engine().time().delta;
    // Summed before moving, so opposite keys held together cancel exactly.
    engine::Vec3 local(0.0f);
    if (in.key("d")) {
        local.x += step;
    }
    if (in.key("a")) {
        local.x -= step;
    }
    if (in.key("e")) {
        local.y -= step;
    }
    if (in.key("q")) {
        local.y += step;
    }
    if (in.key("s")) {
        local.z -= step;
    }
    if (in.key("w")) {
        local.z += step;
    }
    if (local != engine::Vec3(0.0f)) {
        object()->translate(object()->rotation() * local);
    }
}

} // namespace game
