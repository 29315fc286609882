// Small scenes for the world object tests: a session with only what the world objects touch, a
// fragmenter, structures, the creature and characters.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/session/game_manager.h"
#include "game/world/explod_object.h"
#include "platform/character/character_health.h"
#include "platform/fragmentation/mesh_fragmenter.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace world_tests {

class WorldTest : public ::testing::Test {
public:
    // The session, with its heal and pick-up buttons, labels, message line and regrown scenery; its
    // first-frame steps run at the next step, counting the base objects made before then.
    game::GameManager* add_session();
    platform::MeshFragmenter* add_fragmenter();

    // A structure with a solid box collider and a mesh, at the root unless a parent is given.
    game::ExplodObject* structure(const std::string& name, const std::string& tag, engine::Vec3 at,
                                  float health = 50.0f, engine::SceneObject* parent = nullptr);
    // A character with a health component and a capsule collider.
    platform::CharacterHealth* character(const std::string& name, const std::string& tag, engine::Vec3 at,
                                         float health = 250.0f);
    // The creature: tagged "Player", with a health component and a capsule collider.
    platform::CharacterHealth* creature(engine::Vec3 at);

    // Steps until `n` more fixed steps (and their trigger events) have run.
    void physics_steps(int n = 1);

    testing_support::TestWorld world;
};

} // namespace world_tests
