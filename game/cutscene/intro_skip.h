// IntroSkip: once the level has been completed, the intro shows a "hold to skip" hint; holding
// Escape, the gamepad's Back or A, or a touch for a second runs the rest of the intro at once.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class Image;
class Text;
} // namespace engine

namespace game {

class StartCutscene;

// 1 once the level has been completed (the final cutscene ended); stored outside the master table.
inline constexpr const char* kLevelCompletedOnce = "LevelCompletedOnce";

class IntroSkip : public engine::Component {
    BB_COMPONENT(IntroSkip)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_frame() override;
    void on_disabled() override;

    // True while an intro that can be skipped plays: Escape and the pad buttons then skip, not pause.
    static bool taking_input();
    float held_seconds() const { return held_; }

    // [Fields]
    engine::Ref<StartCutscene> Director;
    // Where the hint goes (the intro's caption canvas).
    engine::Ref<engine::SceneObject> HintCanvas;
    float HoldSeconds = 1.0f;

private:
    bool holding() const;

    bool available_ = false;
    float held_ = 0.0f;
    engine::Ref<engine::SceneObject> hint_;
    engine::Ref<engine::Image> progress_;
};

} // namespace game
