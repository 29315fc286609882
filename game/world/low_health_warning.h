// LowHealthWarning: a red vignette round the screen edge that pulses while the creature is low on
// health, so the player notices before the bar runs out.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/image.h"

#include <vector>

namespace game {

class LowHealthWarning : public engine::Component {
    BB_COMPONENT(LowHealthWarning)
public:
    // Below this share of its maximum health the warning shows.
    static constexpr float kThreshold = 0.25f;
    // Pulses per second.
    static constexpr float kRate = 1.6f;

    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_frame() override;

    // The vignette; this object's image when unset. Its colour's alpha is the strongest the pulse gets.
    engine::Ref<engine::Image> vignette;
    // The creature whose health is watched; the object tagged "Player" when unset or gone.
    engine::Ref<engine::SceneObject> target;

    // Whether the warning shows this frame.
    bool showing() const { return showing_; }

private:
    engine::SceneObject* find_target();

    std::vector<engine::SceneObject*> found_;
    float peak_alpha_ = 0.75f;
    bool showing_ = false;
    double phase_ = 0.0;
};

} // namespace game
