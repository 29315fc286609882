// DisAbleTrees: hides its object, and everything below it, as soon as play begins.
#pragma once

#include "engine/core/component.h"

namespace game {

class DisAbleTrees : public engine::Component {
    BB_COMPONENT(DisAbleTrees)
public:
    void on_first_frame() override;
};

} // namespace game
