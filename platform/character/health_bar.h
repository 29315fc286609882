// The character framework's health bar: an on-screen fill showing its target character's health.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class Image;
class Text;
} // namespace engine

namespace platform {

class HealthBar : public engine::Component {
    BB_COMPONENT(HealthBar)
public:
    // The health bar of `engine`'s scene, set when it is created; none once it is removed.
    static HealthBar* instance(engine::Engine& engine);

    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_removed() override;
    void on_late_frame() override;

    // The character whose health shows; re-pointed when the creature is re-created. A removed
    // target leaves the bar as it last was.
    engine::Ref<engine::SceneObject> target;
    // The fill image (fill amount = health / maximum); this object's image when unset.
    engine::Ref<engine::Image> fill;
    // Optional number readout ("75").
    engine::Ref<engine::Text> label;
};

} // namespace platform
