// Two engines side by side in one process: each sees its own main camera, listener, health bar,
// fragmenter and ad manager, and losing one engine's leaves the other's in place.
#include "engine/components/components.h"
#include "game/ads/ads_manager.h"
#include "platform/character/health_bar.h"
#include "platform/fragmentation/mesh_fragmenter.h"
#include "test_world.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TestWorld;

// What one engine's scene holds of each kind.
struct Scene {
    explicit Scene(TestWorld& world) {
        camera = world.object("Camera")->add_component<engine::Camera>();
        listener = camera->object()->add_component<engine::AudioListener>();
        bar = world.object("HealthBar")->add_component<platform::HealthBar>();
        fragmenter = world.object("Fragmenter")->add_component<platform::MeshFragmenter>();
        // With a consent popup to show and no stored choice, the manager waits for the player and
        // loads no next scene.
        engine::SceneObject* holder = world.object("AdsManager");
        holder->set_active(false);
        ads = holder->add_component<game::AdsManager>();
        ads->adsConcentPopup = world.object("ConsentPopup");
        ads->adsConcentPopup->set_active(false);
        holder->set_active(true);
    }
    engine::Camera* camera = nullptr;
    engine::AudioListener* listener = nullptr;
    platform::HealthBar* bar = nullptr;
    platform::MeshFragmenter* fragmenter = nullptr;
    game::AdsManager* ads = nullptr;
};

void expect_sees(engine::Engine& engine, const Scene& s, const char* which) {
    EXPECT_EQ(engine::Camera::main(engine), s.camera) << which;
    EXPECT_EQ(engine::AudioListener::current(engine), s.listener) << which;
    EXPECT_EQ(platform::HealthBar::instance(engine), s.bar) << which;
    EXPECT_EQ(platform::MeshFragmenter::instance(engine), s.fragmenter) << which;
    EXPECT_EQ(game::AdsManager::Instance(engine), s.ads) << which;
}

TEST(PerEngine, TwoEnginesSideBySideEachSeeTheirOwn) {
    TestWorld first;
    TestWorld second;
    const Scene a(first);
    const Scene b(second);
    first.step();
    second.step();
    expect_sees(first.engine(), a, "first");
    expect_sees(second.engine(), b, "second");

    // Emptying the second scene leaves it with none of each and the first untouched.
    for (auto* obj : {b.camera->object(), b.bar->object(), b.fragmenter->object(), b.ads->object()}) {
        second->remove(obj);
    }
    second.step();
    EXPECT_EQ(engine::Camera::main(second.engine()), nullptr);
    EXPECT_EQ(engine::AudioListener::current(second.engine()), nullptr);
    EXPECT_EQ(platform::HealthBar::instance(second.engine()), nullptr);
    EXPECT_EQ(platform::MeshFragmenter::instance(second.engine()), nullptr);
    EXPECT_EQ(game::AdsManager::Instance(second.engine()), nullptr);
    expect_sees(first.engine(), a, "first, after the second emptied");
}

TEST(PerEngine, AnEngineMadeLaterDoesNotTakeOverTheFirstOnesInstances) {
    TestWorld first;
    const Scene a(first);
    first.step();
    {
        TestWorld second;
        second.step();
        expect_sees(first.engine(), a, "first, beside an empty second");
        EXPECT_EQ(engine::Camera::main(second.engine()), nullptr);
        EXPECT_EQ(game::AdsManager::Instance(second.engine()), nullptr);
    }
    expect_sees(first.engine(), a, "first, after the second went");
}

} // namespace
