// Sprite animators: set colour tints every sprite of the control, each over its own art colour, and a
// press shades them until released; both kinds behave alike.
#include "platform/touch/sprite_animator.h"

#include "touch_fixture.h"

using engine::Color;
using engine::Image;

namespace {

// The fixture adds nothing of its own; the template parameter only lets each test run once per
// animator kind. Since the base is reached through a template, the tests must name its members
// through `this`.
template <class Animator> class SpriteAnimators : public touch_tests::TouchKit {};
using AnimatorKinds = ::testing::Types<platform::ButtonSpriteAnimator, platform::JoystickSpriteAnimator>;
TYPED_TEST_SUITE(SpriteAnimators, AnimatorKinds);

TYPED_TEST(SpriteAnimators, SetColourTintsEverySpriteOverItsArtAndPressShadesThem) {
    engine::SceneObject* art =
        this->panel("Art", this->canvas, {100.0f, 100.0f}, {}, Color{1.0f, 1.0f, 1.0f, 1.0f});
    engine::SceneObject* glyph = this->panel("Glyph", art, {40.0f, 40.0f}, {}, Color{0.5f, 1.0f, 1.0f, 0.8f});
    auto* anim = art->add_component<TypeParam>();
    Image* back = art->template get_component<Image>();
    Image* front = glyph->template get_component<Image>();

    const Color tint{0.2f, 0.6f, 1.0f, 0.5f};
    anim->set_color(tint);
    EXPECT_EQ(back->color, tint);
    // Tint and art are multiplied channel by channel, alpha included: 0.5 x 0.2 = 0.1 for red, 1.0
    // x 0.6 = 0.6 for green and 0.8 x 0.5 = 0.4 for alpha.
    EXPECT_FLOAT_EQ(front->color.r, 0.1f);
    EXPECT_FLOAT_EQ(front->color.g, 0.6f);
    EXPECT_FLOAT_EQ(front->color.a, 0.4f);

    // A second colour replaces the first rather than compounding it.
    anim->set_color(Color{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(back->color, (Color{1.0f, 1.0f, 1.0f, 1.0f}));

    anim->set_pressed(true);
    // The tint and art are both white here, so the shaded red equals the shade factor itself.
    EXPECT_FLOAT_EQ(back->color.r, anim->pressed_shade);
    EXPECT_FLOAT_EQ(back->color.a, 1.0f) << "pressing darkens, it does not fade";
    anim->set_pressed(false);
    EXPECT_EQ(back->color, (Color{1.0f, 1.0f, 1.0f, 1.0f}));
}

TYPED_TEST(SpriteAnimators, ColouringBeforeTheControlWasEverShownStillTints) {
    engine::SceneObject* hidden = this->world.object("Hidden", this->canvas);
    // The parent is inactive before the control is built, so the animator has never been shown
    // when its colour is set.
    hidden->set_active(false);
    engine::SceneObject* art = this->panel("Art", hidden, {100.0f, 100.0f});
    auto* anim = art->add_component<TypeParam>();
    anim->set_color(Color{0.0f, 1.0f, 0.0f, 0.5f});
    EXPECT_EQ(art->template get_component<Image>()->color, (Color{0.0f, 1.0f, 0.0f, 0.5f}));
    // If showing the control took the tinted colour for its art and tinted it again, alpha would
    // drop from 0.5 to 0.25.
    hidden->set_active(true);
    EXPECT_EQ(art->template get_component<Image>()->color, (Color{0.0f, 1.0f, 0.0f, 0.5f}))
        << "showing the control must not undo its colour";
}

} // namespace
