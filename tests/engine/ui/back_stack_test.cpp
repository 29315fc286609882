// Back: the panel shown last closes first, panels gone with their scene drop out, the fallback acts
// only with no panel up.
#include "engine/ui/back_stack.h"

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TestWorld;

// A component with no behaviour of its own: set_fallback needs an owner, and removing this one's
// object is how a test ends the fallback's life.
class Owner : public engine::Component {
    BB_COMPONENT(Owner)
};

class BackStackTest : public ::testing::Test {
protected:
    // Switches the object off before registering it, so each test decides when and in what order
    // panels open. The close callback records the name and then hides the panel; if it did not
    // hide it, the same panel would stay up for the next back().
    engine::SceneObject* panel(const std::string& name) {
        auto* p = world.object(name);
        p->set_active(false);
        stack().add(p, [this, p, name] {
            closed.push_back(name);
            p->set_active(false);
        });
        return p;
    }
    engine::BackStack& stack() { return world->system<engine::BackStack>(); }

    TestWorld world;
    std::vector<std::string> closed;
};

TEST_F(BackStackTest, ClosesThePanelsInTheReverseOfTheOrderTheyOpened) {
    auto* a = panel("A");
    auto* b = panel("B");
    auto* c = panel("C");
    // Opened in an order unlike the hierarchy's.
    c->set_active(true);
    // The steps put C and A in frames of their own. B gets no step after it, so top_panel() has to
    // notice it within the frame.
    world.step();
    a->set_active(true);
    world.step();
    b->set_active(true);
    EXPECT_EQ(stack().top_panel(), b) << "a panel opened this frame is on top at once";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(stack().back());
    }
    EXPECT_EQ(closed, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_FALSE(stack().panel_shown());
    EXPECT_FALSE(stack().back()) << "no panel and no fallback: Back does nothing";
}

TEST_F(BackStackTest, FallbackActsOnlyWithNoPanelAndWhileItsOwnerLives) {
    auto* p = panel("Pause");
    auto* owner_obj = world.object("Session");
    auto* owner = owner_obj->add_component<Owner>();
    int fallbacks = 0;
    stack().set_fallback(owner, [&] {
        ++fallbacks;
        p->set_active(true);
    });
    EXPECT_TRUE(stack().back());
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(stack().back()) << "the panel the fallback opened closes";
    EXPECT_EQ(closed, (std::vector<std::string>{"Pause"}));
    EXPECT_EQ(fallbacks, 1);

    // The panel was already closed by the second back(), so once the owner's object is gone
    // nothing is left to act.
    world->remove(owner_obj);
    world.step();
    EXPECT_FALSE(stack().back()) << "the fallback left with its scene";
    EXPECT_EQ(fallbacks, 1);
}

TEST_F(BackStackTest, APanelWithoutACloseTakesBackAndStaysAndRemovedPanelsDropOut) {
    auto* choice = world.object("Fail");
    // The close function is empty, so back() reports true although nothing is hidden.
    stack().add(choice, {});
    auto* other = panel("Objective");
    other->set_active(true);
    world.step();
    // Removed while still shown and never closed, so its callback must not run and the top falls
    // back to "Fail".
    world->remove(other);
    world.step();
    EXPECT_EQ(stack().top_panel(), choice);
    EXPECT_TRUE(stack().back());
    EXPECT_TRUE(choice->active_in_scene());
    EXPECT_TRUE(closed.empty());
}

} // namespace
