// The powers' shared hit rule and the melee hook.
#include "game/world/power_hit.h"

#include "engine/physics/collider.h"
#include "game/session/game_manager.h"
#include "game/world/explod_object.h"
#include "platform/character/character_health.h"
#include "platform/character/character_hooks.h"

namespace game {

void apply_power_hit(engine::Collider& other, engine::Ref<ExplodObject>& last_structure) {
    engine::SceneObject* obj = other.object();
    if (!obj) {
        return;
    }
    // Only the entering collider's own object counts, never its parents or children.
    if (auto* structure = obj->get_component<ExplodObject>()) {
        last_structure = structure;
        structure->TPSApplyDamage(kPowerStructureDamage);
    }
    auto* health = obj->get_component<platform::CharacterHealth>();
    if (!health || obj->compare_tag("Player")) {
        return;
    }
    health->deal_damage(kPowerCharacterDamage);
    // The first hit counts for the base; the session ignores any tag but the three base tags.
    if (GameManager* session = GameManager::instance.get()) {
        session->BasesDestroy(obj->tag(), obj);
    }
}

void install_melee_hook(engine::Engine& engine) {
    auto& hooks = platform::character_hooks(engine);
    if (hooks.melee_structure_hit) {
        return;
    }
    hooks.melee_structure_hit = [](engine::SceneObject& other, float damage) -> engine::Component* {
        auto* structure = other.get_component<ExplodObject>();
        if (structure) {
            structure->TPSApplyDamage(damage);
        }
        return structure;
    };
}

} // namespace game
