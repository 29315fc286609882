// FadeOccluder: scenery (trees, towers) that thins out while it stands between the camera and the
// creature, and comes back once it no longer hides it.
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <vector>

namespace game {

class OccluderFading;

class FadeOccluder : public engine::Component {
    BB_COMPONENT(FadeOccluder)
public:
    // How much of it is left out at most: a hint of it stays, so the player still sees what is there.
    static constexpr float kMaxFade = 0.7f;
    // Seconds from solid to fully faded, and back.
    static constexpr float kFadeSeconds = 0.25f;

    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_enabled() override;
    void on_disabled() override;
    void on_removed() override;

    // The upright cylinder it fills: `radius` about its object's position, from `low` to `high`
    // world units above that position (negative: below).
    float radius = 1.0f;
    float low = 0.0f;
    float high = 4.0f;

    // 0 solid .. kMaxFade.
    float fade() const { return fade_; }
    // Moves the fade towards its goal by `dt` seconds and hands it to the renderers.
    void fade_towards(bool hiding, float dt);
    // Whether the segment from `eye` to `target` passes through the cylinder grown by `margin`.
    bool blocks(engine::Vec3 eye, engine::Vec3 target, float margin) const;

private:
    void apply();

    // Taken when created: a tower's cabin and roof are detached before its first frame but fade with it.
    std::vector<engine::Ref<engine::Renderer>> renderers_;
    float fade_ = 0.0f;
    // Its place in the fading system's list while enabled (-1: not in it), so leaving it is O(1).
    int slot_ = -1;
    friend class OccluderFading;
};

} // namespace game
