// IntroSkip: the stored flag, the held input, the hint and its progress bar.
#include "game/cutscene/intro_skip.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/cutscene/start_cutscene.h"

#include <algorithm>

namespace game {

namespace {
// The instance that taking_input answers for, since that query is static. It is set once a hint is
// about to be built and is null whenever no skippable intro has registered.
IntroSkip* g_active = nullptr;
} // namespace

void IntroSkip::visit(engine::FieldVisitor& v) {
    v.field("Director", Director);
    v.field("HintCanvas", HintCanvas);
    v.field("HoldSeconds", HoldSeconds);
}

bool IntroSkip::taking_input() {
    return g_active && g_active->available_ && g_active->Director && g_active->Director->intro_running();
}

void IntroSkip::on_first_frame() {
    // The stored flag is read once here, so a change to it during this scene does not alter
    // available_.
    available_ = engine().prefs().get_int(kLevelCompletedOnce, 0) == 1;
    if (!available_ || !HintCanvas) {
        return;
    }
    g_active = this;
    engine::Engine& e = engine();
    engine::SceneObject* hint = e.create_object("SkipHint", HintCanvas.get());
    auto* r = hint->add_component<engine::RectTransform>();
    r->anchor_min = r->anchor_max = engine::Vec2(1.0f, 0.0f);
    r->pivot = engine::Vec2(1.0f, 0.0f);
    r->anchored_position = engine::Vec2(-30.0f, 22.0f);
    r->size_delta = engine::Vec2(360.0f, 44.0f);
    auto* t = hint->add_component<engine::Text>();
    t->text = "HOLD ESC, A OR TOUCH TO SKIP";
    t->font_size = 18.0f;
    t->color = engine::Color{0.96f, 0.97f, 1.0f, 0.9f};
    t->alignment = engine::TextAlignment::UpperRight;
    t->raycast_target = false;
    engine::SceneObject* bar = e.create_object("Progress", hint);
    auto* br = bar->add_component<engine::RectTransform>();
    br->anchor_min = engine::Vec2(0.0f, 0.0f);
    br->anchor_max = engine::Vec2(1.0f, 0.0f);
    br->pivot = engine::Vec2(0.5f, 0.0f);
    // The anchors span the hint's full width, so a width of 0 adds nothing to it: the bar is 360
    // wide and 6 high.
    br->size_delta = engine::Vec2(0.0f, 6.0f);
    auto* img = bar->add_component<engine::Image>();
    img->color = engine::Color{0.95f, 0.62f, 0.2f, 1.0f};
    img->fill_method = engine::FillMethod::Horizontal;
    img->set_fill_amount(0.0f);
    img->raycast_target = false;
    hint_ = hint;
    progress_ = img;
}

void IntroSkip::on_disabled() {
    // Clears only its own registration, so disabling an older instance leaves a newer one in
    // place.
    if (g_active == this) {
        g_active = nullptr;
    }
}

bool IntroSkip::holding() const {
    const engine::Input& in = engine().input();
    if (in.key("escape") || in.key("joystick button 6") || in.key("joystick button 0")) {
        return true;
    }
    return std::any_of(in.pointers().begin(), in.pointers().end(), [](const auto& p) { return p.down; });
}

// Adds up the hold while the intro runs. Any frame without input drops held_ to zero, so two
// presses of 0.6 seconds do not add up to a skip.
void IntroSkip::on_frame() {
    if (!available_ || !Director || !Director->intro_running()) {
        return;
    }
    // Real time: the hold lasts a second whatever the game's speed.
    held_ = holding() ? held_ + engine().time().unscaled_delta : 0.0f;
    if (engine::Image* img = progress_.get()) {
        // The floor of 0.05 keeps a zero HoldSeconds from dividing by zero, and the clamp absorbs
        // the last frame's overshoot: 0.25 held of 1.0 fills a quarter, 1.02 fills the whole bar.
        img->set_fill_amount(std::clamp(held_ / std::max(0.05f, HoldSeconds), 0.0f, 1.0f));
    }
    if (held_ >= HoldSeconds) {
        held_ = 0.0f;
        if (engine::SceneObject* h = hint_.get()) {
            // The progress bar is a child of the hint, so it disappears with it.
            h->set_active(false);
        }
        Director->SkipIntro();
    }
}

} // namespace game
