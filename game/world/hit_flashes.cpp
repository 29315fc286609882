// Hit flashes: per renderer, the flash strength falls linearly to nothing.
#include "game/world/hit_flashes.h"

#include "platform/character/character_health.h"
#include "platform/character/character_hooks.h"

#include <algorithm>

namespace game {

void HitFlashes::flash(engine::SceneObject& obj, engine::Color color, float seconds) {
    flash_tree(obj, color, std::max(seconds, 0.01f));
}

// Walks the hierarchy itself rather than gathering a list: hits come many times a second in a fight,
// and the list is kept free of allocations once it has grown.
void HitFlashes::flash_tree(engine::SceneObject& obj, engine::Color color, float seconds) {
    if (!obj.active_in_scene()) {
        return;
    }
    if (auto* r = obj.get_component<engine::Renderer>(); r && r->enabled()) {
        auto it = std::find_if(flashes_.begin(), flashes_.end(),
                               [r](const Flash& f) { return f.renderer.get() == r; });
        if (it == flashes_.end()) {
            flashes_.push_back({engine::Ref<engine::Renderer>(r), color, seconds, 0.0f});
        } else {
            it->color = color;
            it->seconds = seconds;
            it->age = 0.0f;
        }
        r->flash = color;
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        if (engine::SceneObject* child = obj.child(i)) {
            flash_tree(*child, color, seconds);
        }
    }
}

void HitFlashes::on_late_frame() {
    const float dt = engine_.time().unscaled_delta;
    for (Flash& f : flashes_) {
        f.age += dt;
        if (engine::Renderer* r = f.renderer.get()) {
            engine::Color c = f.color;
            c.a = f.age >= f.seconds ? 0.0f : f.color.a * (1.0f - f.age / f.seconds);
            r->flash = c;
        }
    }
    flashes_.erase(std::remove_if(flashes_.begin(), flashes_.end(),
                                  [](const Flash& f) { return !f.renderer || f.age >= f.seconds; }),
                   flashes_.end());
}

void install_creature_hit_flash(engine::Engine& engine) {
    platform::character_hooks(engine).character_damaged = [&engine](platform::CharacterHealth& health,
                                                                    float) {
        if (health.object()->compare_tag("Player")) {
            engine.system<HitFlashes>().flash(*health.object(), HitFlashes::kCreatureColor);
        }
    };
}

} // namespace game
