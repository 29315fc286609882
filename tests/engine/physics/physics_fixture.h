// Shared pieces of the physics tests: a component that journals trigger events and object builders.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_tests {

// Every trigger event any TriggerLog saw, as "Self+Other" (enter) or "Self-Other" (leave).
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class TriggerLog : public engine::Component {
    BB_COMPONENT(TriggerLog)
public:
    void on_trigger_enter(engine::Collider& other) override {
        journal().push_back(object()->name() + "+" + other.object()->name());
    }
    void on_trigger_leave(engine::Collider& other) override {
        journal().push_back(object()->name() + "-" + other.object()->name());
    }
};

// Helpers are public so that table rows (lambdas) can build their scenes with them.
class PhysicsTest : public ::testing::Test {
public:
    void SetUp() override { journal().clear(); }

    engine::PhysicsWorld& physics() { return world->system<engine::PhysicsWorld>(); }

    engine::SceneObject* box(const std::string& name, engine::Vec3 pos, engine::Vec3 size, bool trigger,
                             bool logged = true) {
        engine::SceneObject* o = world.object(name);
        o->set_position(pos);
        auto* c = o->add_component<engine::BoxCollider>();
        c->set_size(size);
        c->set_trigger(trigger);
        if (logged) {
            o->add_component<TriggerLog>();
        }
        return o;
    }

    engine::SceneObject* sphere(const std::string& name, engine::Vec3 pos, float radius, bool trigger,
                                bool logged = true) {
        engine::SceneObject* o = world.object(name);
        o->set_position(pos);
        auto* c = o->add_component<engine::SphereCollider>();
        c->set_radius(radius);
        c->set_trigger(trigger);
        if (logged) {
            o->add_component<TriggerLog>();
        }
        return o;
    }

    // Steps frames until exactly `n` more fixed steps have run.
    void physics_steps(int n = 1) {
        const uint64_t target = physics().stats().steps + static_cast<uint64_t>(n);
        while (physics().stats().steps < target) {
            world.step();
        }
    }

    testing_support::TestWorld world;
};

} // namespace physics_tests
