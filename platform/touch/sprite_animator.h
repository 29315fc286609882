// Sprite animators of the touch-control kit: they tint a control's sprites (the one operation the game
// uses, set colour) and shade them while the control is held.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

#include <vector>

namespace engine {
class Image;
}

namespace platform {

// Tints every image on its object and below it: each keeps its own art colour, multiplied by the
// animator's colour, and darkened while pressed.
class SpriteAnimator : public engine::Component {
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override;

    // Tints the control's sprites with `c` (alpha included).
    void set_color(const engine::Color& c);
    const engine::Color& color() const { return color_; }
    // Held down: the sprites darken until released.
    void set_pressed(bool pressed);
    bool pressed() const { return pressed_; }

    // Brightness of a held control's sprites, 0..1.
    float pressed_shade = 0.75f;

private:
    void capture();
    void apply();

    struct Sprite {
        engine::Ref<engine::Image> image;
        engine::Color art;
    };
    std::vector<Sprite> sprites_;
    bool captured_ = false;
    engine::Color color_{};
    bool pressed_ = false;
};

// On an on-screen button's art.
class ButtonSpriteAnimator final : public SpriteAnimator {
    BB_COMPONENT(ButtonSpriteAnimator)
};

// On a joystick's background and on its handle.
class JoystickSpriteAnimator final : public SpriteAnimator {
    BB_COMPONENT(JoystickSpriteAnimator)
};

} // namespace platform
