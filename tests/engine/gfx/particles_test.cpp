// Particle simulation: bursts, rates, lifetimes, stopping, motion, and what happens to emitters that
// go away.
#include "engine/gfx/particles.h"

#include "engine/components/components.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using engine::ParticleSystem;
using engine::Vec3;
using engine::gfx::Billboard;
using engine::gfx::ParticleSim;

// Drives a particle simulation frame by frame against a small test world and checks what it emits,
// moves and discards. A test configures one or more emitters through make, calls play, then
// advances time with run, which steps the world first and the simulation second. Results come back
// as counts from the simulation or as billboards copied out by particles. World and simulation
// belong to the fixture, so each test starts with fresh ones.
class Particles : public ::testing::Test {
protected:
    // A system with no continuous emission unless the test sets it.
    ParticleSystem* make(const char* name = "Fx") {
        // Play on enable is off because the component is added before the test has set its values;
        // emission waits for an explicit play.
        auto* obj = world.object(name);
        auto* ps = obj->add_component<ParticleSystem>();
        ps->play_on_enable = false;
        ps->rate = 0.0f;
        ps->burst = 0;
        ps->lifetime = 1.0f;
        ps->speed = 0.0f;
        return ps;
    }
    // Steps the engine and the simulation together for `frames` frames of 1/60 s.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.step();
            sim.update(world.engine(), world.frame_dt());
        }
    }
    std::vector<Billboard> particles() const {
        std::vector<Billboard> out;
        sim.collect(out);
        return out;
    }

    testing_support::TestWorld world;
    ParticleSim sim;
};

TEST_F(Particles, PlayEmitsTheBurstAtOnce) {
    auto* ps = make();
    ps->burst = 12;
    ps->play();
    run(1);
    EXPECT_EQ(sim.particle_count(), 12u);
}

TEST_F(Particles, RateEmitsThatManyPerSecond) {
    auto* ps = make();
    ps->rate = 30.0f;
    ps->lifetime = 10.0f;
    ps->play();
    // 61 frames at 30 per second make 30.5 particles, or 30 if the first frame adds no time; both
    // lie within the tolerance of 1. The ten second lifetime keeps deaths out of the count.
    run(61);
    EXPECT_NEAR(static_cast<double>(sim.particle_count()), 30.0, 1.0);
}

TEST_F(Particles, ParticlesDieAfterTheirLifetime) {
    auto* ps = make();
    ps->burst = 5;
    ps->lifetime = 0.5f;
    ps->play();
    run(1);
    // 26 frames are 0.43 s, short of the 0.5 s lifetime; the ten after them bring it to 0.6 s,
    // past it.
    run(25);
    EXPECT_EQ(sim.particle_count(), 5u);
    run(10);
    EXPECT_EQ(sim.particle_count(), 0u);
}

TEST_F(Particles, StopEndsEmissionButLetsLiveParticlesFinish) {
    auto* ps = make();
    ps->rate = 60.0f;
    ps->lifetime = 1.0f;
    ps->play();
    run(30);
    size_t before = sim.particle_count();
    ASSERT_GT(before, 20u);
    ps->stop();
    run(1);
    EXPECT_LE(sim.particle_count(), before);
    EXPECT_GT(sim.particle_count(), 0u);
    // With the frame above this is 62 frames, or 1.03 s, since stop, so even a particle emitted
    // just before it has outlived its one second.
    run(61);
    EXPECT_EQ(sim.particle_count(), 0u);
}

TEST_F(Particles, EmissionEndsAfterTheDurationWhilePlaying) {
    auto* ps = make();
    ps->rate = 60.0f;
    ps->lifetime = 0.2f;
    ps->duration = 0.5f;
    ps->play();
    run(20);
    EXPECT_GT(sim.particle_count(), 0u);
    // Emission ends at 0.5 s and the last particles live 0.2 s more, so by frame 60, one second
    // in, none are left although the system still counts as playing.
    run(40);
    EXPECT_TRUE(ps->is_playing());
    EXPECT_EQ(sim.particle_count(), 0u);
}

TEST_F(Particles, PlayingAgainRestartsWithANewBurst) {
    auto* ps = make();
    ps->burst = 4;
    ps->lifetime = 5.0f;
    ps->play();
    run(2);
    ps->play();
    run(1);
    // The second play adds its burst to the first: 4 + 4, since the first four live for 5 s and
    // are not cleared.
    EXPECT_EQ(sim.particle_count(), 8u);
}

TEST_F(Particles, SpreadZeroFliesAlongTheObjectsUpAxis) {
    auto* ps = make();
    ps->object()->set_local_euler({0.0f, 0.0f, -90.0f});
    ps->burst = 6;
    ps->speed = 2.0f;
    ps->spread = 0.0f;
    ps->play();
    run(31);
    Vec3 up = ps->object()->up();
    for (const Billboard& b : particles()) {
        // 30 frames at speed 2 give a distance of 1.0, and 31 give 1.03, so it does not matter
        // whether the burst's own frame moves the particles.
        EXPECT_NEAR(glm::dot(b.position, up), 1.0f, 0.05f);
        // What remains after taking away the part along up is sideways drift, which a spread of
        // zero must not produce.
        EXPECT_NEAR(glm::length(b.position - up * glm::dot(b.position, up)), 0.0f, 1e-3f);
    }
}

TEST_F(Particles, FullSpreadGoesEveryWay) {
    auto* ps = make();
    ps->burst = 400;
    ps->speed = 1.0f;
    ps->spread = 1.0f;
    ps->play();
    run(10);
    int below = 0;
    for (const Billboard& b : particles()) {
        below += b.position.y < 0.0f;
    }
    // Even odds put about 200 of 400 below the start, with a standard deviation of 10, so the
    // limits of 120 and 280 leave wide room for chance.
    EXPECT_GT(below, 120);
    EXPECT_LT(below, 280);
}

TEST_F(Particles, GravityPullsDown) {
    auto* ps = make();
    ps->burst = 1;
    ps->gravity = 1.0f;
    ps->lifetime = 5.0f;
    ps->play();
    run(1);
    run(60);
    auto p = particles();
    ASSERT_EQ(p.size(), 1u);
    // Half of 9.81 m/s^2 over one second, stepped.
    EXPECT_NEAR(p[0].position.y, -4.9f, 0.2f);
}

TEST_F(Particles, WorldSpaceParticlesStayWhereTheyWereEmittedLocalOnesFollow) {
    auto* world_ps = make("World");
    auto* local_ps = make("Local");
    for (auto* ps : {world_ps, local_ps}) {
        ps->burst = 1;
        ps->lifetime = 5.0f;
        ps->play();
    }
    // Setting the space after play still counts, because the burst comes with the next run.
    local_ps->world_space = false;
    run(1);
    world_ps->object()->set_local_position({10.0f, 0.0f, 0.0f});
    local_ps->object()->set_local_position({10.0f, 0.0f, 0.0f});
    run(1);
    std::vector<float> xs;
    for (const Billboard& b : particles()) {
        xs.push_back(b.position.x);
    }
    ASSERT_EQ(xs.size(), 2u);
    // Sorting makes the check independent of the order in which emitters are collected: the
    // world-space particle stays at 0, the local one moves to 10.
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 0.0f, 1e-4f);
    EXPECT_NEAR(xs[1], 10.0f, 1e-4f);
}

TEST_F(Particles, ColourAndSizeRunFromStartToEndOverLife) {
    auto* ps = make();
    ps->burst = 1;
    ps->lifetime = 1.0f;
    ps->start_size = 2.0f;
    ps->end_size = 0.0f;
    ps->start_color = {1.0f, 0.0f, 0.0f, 1.0f};
    ps->end_color = {0.0f, 0.0f, 1.0f, 0.0f};
    ps->play();
    run(1);
    run(30);
    auto p = particles();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].size, 1.0f, 0.05f);
    EXPECT_NEAR(p[0].color.r, 0.5f, 0.03f);
    EXPECT_NEAR(p[0].color.b, 0.5f, 0.03f);
    EXPECT_NEAR(p[0].color.a, 0.5f, 0.03f);
}

TEST_F(Particles, SwitchedOffOrRemovedSystemsLoseTheirParticles) {
    auto* off = make("Off");
    auto* gone = make("Gone");
    auto* kept = make("Kept");
    for (auto* ps : {off, gone, kept}) {
        ps->burst = 3;
        ps->lifetime = 5.0f;
        ps->play();
    }
    run(1);
    ASSERT_EQ(sim.emitter_count(), 3u);
    off->object()->set_active(false);
    world->remove(gone->object());
    run(2);
    EXPECT_EQ(sim.emitter_count(), 1u);
    EXPECT_EQ(sim.particle_count(), 3u);
}

TEST_F(Particles, ASystemAfterARemovedOneStartsWithNoneOfItsParticlesOrState) {
    // A removed system's emitter is kept for the next one: it must come empty and start with its
    // own burst, colour and space.
    auto* old = make("Old");
    old->burst = 40;
    old->lifetime = 10.0f;
    old->world_space = false;
    old->start_color = {1.0f, 0.0f, 0.0f, 1.0f};
    old->end_color = old->start_color;
    old->play();
    run(3);
    ASSERT_EQ(sim.particle_count(), 40u);
    world->remove(old->object());
    run(1);
    ASSERT_EQ(sim.emitter_count(), 0u);
    auto* next = make("Next");
    next->burst = 2;
    next->lifetime = 10.0f;
    next->start_color = {0.0f, 1.0f, 0.0f, 1.0f};
    next->end_color = next->start_color;
    next->object()->set_position({7.0f, 0.0f, 0.0f});
    next->play();
    run(1);
    EXPECT_EQ(sim.emitter_count(), 1u);
    const auto p = particles();
    // Particles left over from the old system would make this 42 instead of 2.
    ASSERT_EQ(p.size(), 2u);
    for (const Billboard& b : p) {
        EXPECT_FLOAT_EQ(b.color.g, 1.0f);
        EXPECT_FLOAT_EQ(b.color.r, 0.0f);
        EXPECT_NEAR(b.position.x, 7.0f, 1e-3f) << "emitted where the new system is";
    }
}

TEST_F(Particles, ARunawayRateStopsAtTheCap) {
    auto* ps = make();
    ps->rate = 1e7f;
    ps->lifetime = 10.0f;
    ps->play();
    // The rate asks for about 167,000 particles a frame, and none die within the ten second
    // lifetime, so only the cap can hold the count.
    run(3);
    EXPECT_EQ(sim.particle_count(), ParticleSim::kMaxPerEmitter);
}

TEST_F(Particles, BadSettingsEmitNothingInsteadOfFailing) {
    auto* ps = make();
    ps->burst = 5;
    ps->lifetime = 0.0f;
    ps->rate = -5.0f;
    ps->play();
    run(5);
    EXPECT_EQ(sim.particle_count(), 0u);
    // NaN needs its own case: every ordered comparison with it is false, so a test such as
    // lifetime <= 0 would let it through.
    ps->lifetime = std::numeric_limits<float>::quiet_NaN();
    ps->play();
    run(5);
    EXPECT_EQ(sim.particle_count(), 0u);
}

TEST_F(Particles, SimulatingLeavesTheGameplayRandomSequenceAlone) {
    // A copy taken before the run keeps the generator's state. If emission drew its random
    // directions from the world's generator, the next draws at the end would differ; the range of
    // 2^30 makes a chance match very unlikely.
    engine::Random reference(world->random());
    auto* ps = make();
    ps->rate = 100.0f;
    ps->spread = 1.0f;
    ps->play();
    run(10);
    ASSERT_GT(sim.particle_count(), 0u);
    EXPECT_EQ(world->random().range_int(0, 1 << 30), reference.range_int(0, 1 << 30));
}

} // namespace
