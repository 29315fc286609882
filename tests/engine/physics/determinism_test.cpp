// Same inputs, same results: a busy scene run twice in fresh engines ends bit for bit the same.
#include "physics_fixture.h"

#include <cstring>

using engine::SceneObject;
using engine::Vec3;
using physics_tests::journal;

namespace {

// Both the final numbers and the order of trigger events are kept, since two runs could end in the
// same place after different events.
struct Outcome {
    std::vector<float> numbers;
    std::vector<std::string> events;
};

void put(std::vector<float>& out, const Vec3& v) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.z);
}

Outcome run_scene() {
    // The journal outlives a run, so without this the second outcome would also hold the first
    // run's events. The world is local, which gives each run a new engine.
    journal().clear();
    testing_support::TestWorld world;
    engine::PhysicsWorld& physics = world->system<engine::PhysicsWorld>();
    auto add_box = [&](const std::string& name, Vec3 pos, Vec3 size, bool trigger) {
        SceneObject* o = world.object(name);
        o->set_position(pos);
        auto* c = o->add_component<engine::BoxCollider>();
        c->set_size(size);
        c->set_trigger(trigger);
        o->add_component<physics_tests::TriggerLog>();
        return o;
    };
    add_box("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(100.0f, 1.0f, 100.0f), false);
    add_box("Wall", Vec3(6.0f, 1.5f, 0.0f), Vec3(1.0f, 3.0f, 20.0f), false);
    add_box("Zone", Vec3(3.0f, 1.0f, 2.0f), Vec3(3.0f, 2.0f, 3.0f), true);
    std::vector<engine::RigidBody*> crates;
    // Each crate is 1.1 higher and 0.3 further along x than the last, so the leaning stack has
    // contacts to work out.
    for (int i = 0; i < 6; ++i) {
        SceneObject* c = add_box("Crate" + std::to_string(i),
                                 Vec3(0.3f * float(i), 1.0f + 1.1f * float(i), 3.0f), Vec3(1.0f), false);
        crates.push_back(c->add_component<engine::RigidBody>());
    }
    SceneObject* walker = world.object("Walker");
    walker->set_position(Vec3(-2.0f, 1.5f, 0.0f));
    auto* cc = walker->add_component<engine::CharacterController>();
    walker->add_component<physics_tests::TriggerLog>();

    for (int frame = 0; frame < 300; ++frame) {
        // Every input depends only on the frame or loop index, never on a clock or random numbers,
        // so both runs receive the same calls in the same order.
        cc->move(Vec3(0.07f, -0.1f, 0.05f * std::sin(float(frame) * 0.1f)));
        if (frame == 30) {
            crates[0]->add_impulse(Vec3(3.0f, 5.0f, -1.0f));
            for (int i = 0; i < 60; ++i) {
                engine::FragmentDesc s;
                s.position = Vec3(float(i % 8) * 0.5f - 2.0f, 3.0f + float(i / 8) * 0.4f, -3.0f);
                s.velocity = Vec3(float(i % 5) - 2.0f, 3.0f, float(i % 3) - 1.0f);
                s.angular_velocity = Vec3(1.0f, float(i % 4), 0.5f);
                s.lifetime = 20.0f;
                physics.spawn_fragment(s);
            }
        }
        world.step();
    }

    Outcome out;
    put(out.numbers, walker->position());
    for (auto* c : crates) {
        put(out.numbers, c->object()->position());
        put(out.numbers, c->object()->local_euler());
    }
    // The list can include slots whose fragment is gone, and those are left out.
    for (const engine::FragmentState& f : physics.fragments()) {
        if (f.alive) {
            put(out.numbers, f.position);
        }
    }
    out.events = journal();
    return out;
}

TEST(PhysicsDeterminism, TwoRunsEndTheSame) {
    const Outcome a = run_scene();
    const Outcome b = run_scene();
    ASSERT_EQ(a.numbers.size(), b.numbers.size());
    // The walker gives 3 numbers, the six crates 6 each and 60 fragments 3 each: 3 + 36 + 180 =
    // 219. Without fragments there would be only 39, so this proves that they took part.
    ASSERT_GT(a.numbers.size(), 60u * 3u);
    // The bytes are compared, so even 0 and -0 count as different. The size check above keeps the
    // read inside both arrays.
    EXPECT_EQ(std::memcmp(a.numbers.data(), b.numbers.data(), a.numbers.size() * sizeof(float)), 0);
    EXPECT_EQ(a.events, b.events);
    EXPECT_FALSE(a.events.empty()) << "the walker crossed the zone";
}

} // namespace
