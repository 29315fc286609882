// RedZone: entry and exit of the creature.
#include "game/world/red_zone.h"

#include "engine/physics/collider.h"
#include "game/session/game_manager.h"
#include "platform/character/character_health.h"

namespace game {

namespace {

// A destroyed base is offered for healing until its regrown scenery shows.
bool awaits_heal(const GameManager& session, int32_t base) {
    // Stays null when the session has no tree for the base, which then counts as not yet regrown.
    const engine::SceneObject* tree = nullptr;
    bool destroyed = false;
    switch (base) {
    case 1:
        destroyed = session.BaseOne;
        tree = session.base1Tree.get();
        break;
    case 2:
        destroyed = session.BaseTwo;
        tree = session.base2Tree.get();
        break;
    case 3:
        destroyed = session.BaseThree;
        tree = session.base3Tree.get();
        break;
    default:
        // A `baseNumber` outside 1 to 3, such as the default 0, never offers healing.
        return false;
    }
    // With `BaseTwo` set, zone 2 gives true while `base2Tree` is gone or inactive, and false once
    // that tree is active.
    return destroyed && !(tree && tree->active_in_scene());
}

} // namespace

void RedZone::visit(engine::FieldVisitor& v) {
    v.field("msg", msg);
    v.field("_Regeneration", _Regeneration);
    v.field("baseNumber", baseNumber);
    v.field("BaseIndicator", BaseIndicator, engine::Need::Required);
}

void RedZone::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject* creature = other.object();
    if (!creature || !creature->compare_tag("Player")) {
        return;
    }
    // Done before the `isTriggered` test, so a repeated entry hides the marker as well.
    set_active(BaseIndicator, false);
    if (isTriggered) {
        return;
    }
    // Set ahead of the session check: entering without a session still uses up this entry, and the
    // rest waits until the creature has left and come back.
    isTriggered = true;
    if (auto* health = creature->get_component<platform::CharacterHealth>()) {
        // Replaces the creature's rate rather than adding to it, so the zone entered last decides.
        health->regeneration = _Regeneration;
    }
    GameManager* session = GameManager::instance.get();
    if (!session) {
        return;
    }
    session->ShowMsg(msg, object()->name());
    // Not cleared on leaving; it keeps the last zone entered.
    session->CurentBasenumber = baseNumber;
    if (awaits_heal(*session, baseNumber)) {
        set_active(session->healButton, true);
    }
}

void RedZone::on_trigger_leave(engine::Collider& other) {
    engine::SceneObject* creature = other.object();
    if (!creature || !creature->compare_tag("Player")) {
        return;
    }
    set_active(BaseIndicator, true);
    // Re-arms the zone, so the next entry applies the rate and message again.
    isTriggered = false;
    if (GameManager* session = GameManager::instance.get()) {
        set_active(session->healButton, false);
    }
}

} // namespace game
