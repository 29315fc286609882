// Fading occluders: one system tests every occluder against the camera's line to the creature after the
// camera has followed it.
#include "game/world/fade_occluder.h"

#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// The line runs to the creature's chest, and counts as this thick: the creature is more than a point.
constexpr float kTargetHeight = 1.6f;
constexpr float kLineMargin = 0.8f;

} // namespace

class OccluderFading : public engine::EngineSystem {
public:
    explicit OccluderFading(engine::Engine& engine) : engine_(engine) {}

    void add(FadeOccluder* o) {
        if (o->slot_ < 0) {
            o->slot_ = static_cast<int>(occluders_.size());
            occluders_.push_back(o);
        }
    }
    // Swap-remove: a level's teardown disables every tree, which must not cost the list's length each.
    void remove(FadeOccluder* o) {
        const int slot = o->slot_;
        if (slot < 0) {
            return;
        }
        occluders_[static_cast<size_t>(slot)] = occluders_.back();
        occluders_[static_cast<size_t>(slot)]->slot_ = slot;
        occluders_.pop_back();
        o->slot_ = -1;
    }

    void on_late_frame() override {
        if (occluders_.empty()) {
            return;
        }
        const float dt = engine_.time().unscaled_delta;
        engine::Camera* camera = engine::Camera::main(engine_);
        engine::SceneObject* player = find_player();
        const bool looking = camera && camera->object() && player;
        const engine::Vec3 eye = looking ? camera->object()->position() : engine::Vec3(0.0f);
        const engine::Vec3 target =
            looking ? player->position() + engine::Vec3(0.0f, kTargetHeight, 0.0f) : engine::Vec3(0.0f);
        for (FadeOccluder* o : occluders_) {
            o->fade_towards(looking && o->blocks(eye, target, kLineMargin), dt);
        }
    }

private:
    // The creature, kept between frames: a revive brings a new one.
    engine::SceneObject* find_player() {
        engine::SceneObject* p = player_.get();
        if (p && p->active_in_scene()) {
            return p;
        }
        engine_.find_with_tag("Player", found_);
        for (engine::SceneObject* o : found_) {
            if (o->active_in_scene()) {
                player_ = engine::Ref<engine::SceneObject>(o);
                return o;
            }
        }
        return nullptr;
    }

    engine::Engine& engine_;
    // Enabled occluders only: each leaves through on_disabled before it goes.
    std::vector<FadeOccluder*> occluders_;
    engine::Ref<engine::SceneObject> player_;
    std::vector<engine::SceneObject*> found_;
};

void FadeOccluder::visit(engine::FieldVisitor& v) {
    v.field("radius", radius);
    v.field("low", low);
    v.field("high", high);
}

void FadeOccluder::on_created() {
    // Inactive ones too: while a scene loads, the parts below are not marked active yet.
    for (engine::Renderer* r : object()->get_components_in_children<engine::Renderer>(true)) {
        renderers_.emplace_back(r);
    }
}

void FadeOccluder::on_enabled() {
    engine().system<OccluderFading>().add(this);
}

void FadeOccluder::on_disabled() {
    if (auto* fading = engine().find_system<OccluderFading>()) {
        fading->remove(this);
    }
    fade_ = 0.0f;
    apply();
}

void FadeOccluder::on_removed() {
    // Removal disables first; this only keeps the list honest should that ever change.
    if (auto* fading = engine().find_system<OccluderFading>()) {
        fading->remove(this);
    }
}

bool FadeOccluder::blocks(engine::Vec3 eye, engine::Vec3 target, float margin) const {
    const engine::Vec3 c = object()->position();
    // On the ground plane: the nearest point of the line to the cylinder's axis.
    const engine::Vec2 e(eye.x, eye.z);
    const engine::Vec2 d = engine::Vec2(target.x, target.z) - e;
    const float len2 = glm::dot(d, d);
    const float t =
        len2 > 1e-6f ? std::clamp(glm::dot(engine::Vec2(c.x, c.z) - e, d) / len2, 0.0f, 1.0f) : 0.0f;
    // Only what stands between: not behind the camera, not beyond the creature.
    if (t <= 0.0f || t >= 1.0f) {
        return false;
    }
    const engine::Vec2 nearest = e + d * t;
    if (glm::length(nearest - engine::Vec2(c.x, c.z)) > radius + margin) {
        return false;
    }
    const float y = eye.y + (target.y - eye.y) * t;
    return y >= c.y + low - margin && y <= c.y + high + margin;
}

void FadeOccluder::fade_towards(bool hiding, float dt) {
    const float step = kMaxFade * std::max(dt, 0.0f) / kFadeSeconds;
    const float goal = hiding ? kMaxFade : 0.0f;
    const float next = fade_ < goal ? std::min(goal, fade_ + step) : std::max(goal, fade_ - step);
    if (next != fade_) {
        fade_ = next;
        apply();
    }
}

void FadeOccluder::apply() {
    for (const auto& ref : renderers_) {
        if (engine::Renderer* r = ref.get()) {
            r->fade = fade_;
        }
    }
}

} // namespace game
