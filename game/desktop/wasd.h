// WASD: moves any object along its own axes with the keyboard, no collision.
#pragma once

#include "engine/core/component.h"

namespace game {

// D/A move along x, Q/E up and down (Q up), W/S along the object's forward axis.
class WASD : public engine::Component {
    BB_COMPONENT(WASD)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_frame() override;

    float speed = 5.0f;
};

} // namespace game
