// More than one engine in a process: the current engine is the newest live one whatever order they go
// in, and a timed sequence's handle follows its own engine, not the newest.
#include "engine/core/engine.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Sleeper : public engine::Component {
    BB_COMPONENT(Sleeper)
public:
    engine::Routine sleep() { co_await engine::wait(100.0); }
};

TEST(Engines, CurrentIsTheNewestLiveEngineWhicheverGoesFirst) {
    auto first = std::make_unique<engine::Engine>();
    auto second = std::make_unique<engine::Engine>();
    EXPECT_EQ(engine::Engine::current(), second.get());
    first.reset();
    EXPECT_EQ(engine::Engine::current(), second.get());
    second.reset();
    EXPECT_EQ(engine::Engine::current(), nullptr) << "no engine left, none current";

    auto third = std::make_unique<engine::Engine>();
    auto fourth = std::make_unique<engine::Engine>();
    fourth.reset();
    EXPECT_EQ(engine::Engine::current(), third.get());
}

TEST(Engines, RoutineHandleFollowsItsOwnEngine) {
    testing_support::TestWorld first;
    auto* sleeper = first.object("Sleeper")->add_component<Sleeper>();
    engine::RoutineHandle handle = sleeper->start_routine(sleeper->sleep());
    engine::RoutineHandle outliving;
    {
        testing_support::TestWorld second;
        EXPECT_TRUE(handle.running()) << "a newer engine beside it changes nothing";
        auto* other = second.object("Sleeper")->add_component<Sleeper>();
        outliving = other->start_routine(other->sleep());
        EXPECT_TRUE(outliving.running());
        handle.stop();
        EXPECT_FALSE(handle.running());
        EXPECT_TRUE(outliving.running()) << "stopping one engine's sequence leaves the other's";
    }
    EXPECT_FALSE(outliving.running()) << "its engine is gone";
    outliving.stop(); // harmless
    EXPECT_EQ(first->routine_count(), 0u);
}

} // namespace
