// The world object tests' scenes.
#include "world_fixture.h"

#include "engine/components/components.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/text.h"

using engine::SceneObject;

namespace world_tests {

// Wires by hand the references a scene file would normally supply. Character_Health is not among
// them, so a test that collects a pickup has to assign it. Call this before the first step, since
// the session's first-frame work relies on these objects.
game::GameManager* WorldTest::add_session() {
    SceneObject* ui = world.object("Canvas");
    SceneObject* session = world.object("Session");
    auto* gm = session->add_component<game::GameManager>();
    for (int i = 0; i < 3; ++i) {
        SceneObject* spawn = world.object("Spawn" + std::to_string(i));
        // The spawn points stand at x = 100, 110 and 120 with z = 100, well away from the zones
        // and pickups that tests place near the origin.
        spawn->set_position({100.0f + 10.0f * static_cast<float>(i), 0.0f, 100.0f});
        gm->PlayerSpawnPositions.emplace_back(spawn);
        gm->TeskText.emplace_back(
            world.object("Label" + std::to_string(i + 1), ui)->add_component<engine::Text>());
    }
    SceneObject* line = world.object("Msg", ui);
    line->set_active(false);
    gm->Msg = line->add_component<engine::Text>();
    gm->healButton = world.object("HealButton", ui);
    gm->PickUPButton = world.object("PickUpButton", ui);
    gm->PickUPButton->set_active(false);
    gm->base1Tree = world.object("Base1Tree");
    gm->base2Tree = world.object("Base2Tree");
    gm->base3Tree = world.object("Base3Tree");
    return gm;
}

platform::MeshFragmenter* WorldTest::add_fragmenter() {
    auto* fragmenter = world.object("Fragmenter")->add_component<platform::MeshFragmenter>();
    fragmenter->pieces_per_axis = 2;
    return fragmenter;
}

game::ExplodObject* WorldTest::structure(const std::string& name, const std::string& tag, engine::Vec3 at,
                                         float health, SceneObject* parent) {
    SceneObject* obj = world.object(name, parent);
    // Off while it is put together, so its creation steps see the editor values, as after a scene load.
    obj->set_active(false);
    obj->set_tag(tag);
    obj->set_position(at);
    obj->add_component<engine::BoxCollider>()->set_size({2.0f, 2.0f, 2.0f});
    obj->add_component<engine::MeshHolder>()->mesh = "cylinder";
    obj->add_component<engine::Renderer>();
    auto* s = obj->add_component<game::ExplodObject>();
    s->Health = health;
    // Activation has to stay last: the creation steps run here, and they must see the tag,
    // collider, mesh and Health already in place.
    obj->set_active(true);
    return s;
}

platform::CharacterHealth* WorldTest::character(const std::string& name, const std::string& tag,
                                                engine::Vec3 at, float health) {
    SceneObject* obj = world.object(name);
    obj->set_tag(tag);
    obj->set_position(at);
    obj->add_component<engine::CapsuleCollider>();
    auto* h = obj->add_component<platform::CharacterHealth>();
    // Leaves headroom above the starting health, so a gain shows in full: a creature at 100 that
    // collects 40 can reach 140.
    h->max_health = 1000.0f;
    h->health = health;
    return h;
}

platform::CharacterHealth* WorldTest::creature(engine::Vec3 at) {
    return character("Creature", "Player", at, 100.0f);
}

// Frames and fixed steps need not match one to one, so progress is read from the physics system's
// own counter and not from the number of frames. A frame that runs several fixed steps may
// overshoot the target. The loop ends only when that counter moves, so physics must be running.
void WorldTest::physics_steps(int n) {
    auto& physics = world->system<engine::PhysicsWorld>();
    const uint64_t target = physics.stats().steps + static_cast<uint64_t>(n);
    while (physics.stats().steps < target) {
        world.step();
    }
}

} // namespace world_tests
