// Base zones and health pickups: what the creature's entry and exit change in the session, the kept
// regeneration rate, overlapping pickups and the distance polling of the highlight.
#include "game/world/health_picker.h"
#include "game/world/red_zone.h"

#include "engine/ui/text.h"
#include "world_fixture.h"

#include <string>

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace world_tests {
namespace {

// Forty units out on x, clear of each volume in these tests: a zone reaches 5 units from its
// centre and the pickups at most 5 from the origin.
constexpr Vec3 kOutside{40.0f, 0.0f, 0.0f};

class Zones : public WorldTest {
protected:
    // No step is run here. Tests add their zones and pickups first and then step, so the
    // first-frame work of the session and the volumes happens together. The creature starts
    // outside, which makes the first move inside a real entry.
    void SetUp() override {
        session = add_session();
        self = creature(kOutside);
    }

    // A zone of `base` around `at`, with its map marker on.
    game::RedZone* zone(const std::string& name, int base, Vec3 at, float regeneration = 0.0f) {
        SceneObject* obj = world.object(name);
        obj->set_position(at);
        auto* volume = obj->add_component<engine::BoxCollider>();
        volume->set_trigger(true);
        // A cube reaching 5 units from the centre in each direction.
        volume->set_size({10.0f, 10.0f, 10.0f});
        auto* z = obj->add_component<game::RedZone>();
        z->msg = "Welcome to " + name;
        z->baseNumber = base;
        z->_Regeneration = regeneration;
        z->BaseIndicator = world.object(name + "Marker");
        return z;
    }

    game::HealthPicker* pickup(const std::string& name, Vec3 at, float radius = 1.0f) {
        SceneObject* obj = world.object(name);
        obj->set_position(at);
        auto* volume = obj->add_component<engine::SphereCollider>();
        volume->set_trigger(true);
        volume->set_radius(radius);
        auto* p = obj->add_component<game::HealthPicker>();
        p->particle = world.object(name + "Glow", obj);
        // Starts dark, so a lit highlight can only come from the distance check. TpsPlayer stays
        // unset unless a test assigns it.
        p->particle->set_active(false);
        p->Health = 25.0f;
        return p;
    }

    // Jumps straight to the target and runs a fixed step, because trigger entries and exits are
    // only reported by physics. Volumes lying between the two points are not touched.
    void go(Vec3 at) {
        self->object()->set_position(at);
        physics_steps(1);
    }

    bool heal_button() const { return session->healButton->active_self(); }
    bool pick_up_button() const { return session->PickUPButton->active_self(); }

    game::GameManager* session = nullptr;
    platform::CharacterHealth* self = nullptr;
};

// The state before entry and the expected button. destroyed and healed are applied to all three
// bases alike, so only the zone's number picks which pair is read.
struct HealCase {
    int base;
    bool destroyed;
    bool healed;
    bool offered;
};

class HealOffer : public Zones, public ::testing::WithParamInterface<HealCase> {};

TEST_P(HealOffer, EnteringOffersTheHealButtonOnlyForADestroyedUnhealedBase) {
    const HealCase& c = GetParam();
    game::RedZone* z = zone("Zone" + std::to_string(c.base), c.base, {0.0f, 0.0f, 0.0f}, 2.0f);
    world.step();
    session->BaseOne = session->BaseTwo = session->BaseThree = c.destroyed;
    for (auto* tree : {&session->base1Tree, &session->base2Tree, &session->base3Tree}) {
        (*tree)->set_active(c.healed);
    }
    // The button must be off beforehand, or the check after the entry could pass on a leftover
    // state.
    ASSERT_FALSE(heal_button());

    go({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(heal_button(), c.offered);
    // The rest of the entry happens whatever the base number.
    EXPECT_FALSE(z->BaseIndicator->active_self());
    EXPECT_EQ(session->CurentBasenumber, c.base);
    EXPECT_FLOAT_EQ(self->regeneration, 2.0f);
    EXPECT_TRUE(session->Msg->object()->active_self());

    go(kOutside);
    EXPECT_FALSE(heal_button());
    EXPECT_TRUE(z->BaseIndicator->active_self());
}

// Bases 1 to 3 are offered when destroyed and not healed. Numbers 0 and 4 lie just outside that
// range and get no offer even though each base is marked destroyed. The last argument builds
// readable test names such as Base2DestroyedHealed, which must stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(Zones, HealOffer,
                         ::testing::Values(HealCase{2, true, false, true}, HealCase{2, true, true, false},
                                           HealCase{2, false, false, false}, HealCase{1, true, false, true},
                                           HealCase{3, true, false, true}, HealCase{0, true, false, false},
                                           HealCase{4, true, false, false}),
                         [](const ::testing::TestParamInfo<HealCase>& info) {
                             const HealCase& c = info.param;
                             return "Base" + std::to_string(c.base) +
                                    (c.destroyed ? "Destroyed" : "Standing") + (c.healed ? "Healed" : "");
                         });

TEST_F(Zones, AHealedBaseIsNoLongerOfferedOnTheNextEntry) {
    zone("Zone2", 2, {0.0f, 0.0f, 0.0f});
    world.step();
    session->BaseTwo = true;
    session->base2Tree->set_active(false);
    go({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(heal_button());
    go(kOutside);
    // The heal cutscene shows the regrown scenery.
    session->base2Tree->set_active(true);
    go({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(heal_button());
}

TEST_F(Zones, EachEntryPrintsTheMessageAndWakesTheBaseAgain) {
    SceneObject* soldier = world.object("Soldier");
    soldier->set_tag("basetwo");
    zone("Zone2", 2, {0.0f, 0.0f, 0.0f});
    world.step();
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        // Switched off again on each pass, so finding the soldier active proves that this entry
        // woke it.
        soldier->set_active(false);
        go({0.0f, 0.0f, 0.0f});
        EXPECT_TRUE(soldier->active_self()) << "the zone's base is woken";
        world.advance(0.9);
        // The text appears gradually, so after 0.9 s only its beginning is compared; rfind with
        // position 0 serves as a starts-with test.
        EXPECT_EQ(session->Msg->text.rfind("Wel", 0), 0u) << session->Msg->text;
        go(kOutside);
        // Long enough for the line to finish and hide, so the second pass starts from a hidden
        // message.
        world.advance(10.0);
        EXPECT_FALSE(session->Msg->object()->active_self());
    }
}

TEST_F(Zones, ASecondEntryWhileInsideOnlyHidesTheMarkerAgain) {
    // A second collider on the creature, trailing 8 units behind it.
    auto* tail = self->object()->add_component<engine::BoxCollider>();
    // With the creature at the origin the tail is centred at z = -8, outside the zone's edge at
    // -5. Moving the creature to z = 4 brings the tail to -4, so it enters while the body is still
    // inside.
    tail->set_center({0.0f, 0.0f, -8.0f});
    game::RedZone* z = zone("Zone2", 2, {0.0f, 0.0f, 0.0f}, -1.0f);
    world.step();
    go({0.0f, 0.0f, 0.0f});
    world.advance(1.1);
    const std::string printed = session->Msg->text;
    // At least five characters must be out already; a restarted message would be shorter than that
    // right after the move and fail the prefix check.
    ASSERT_GE(printed.size(), 5u);
    z->BaseIndicator->set_active(true);
    // Differs from the zone's -1, so a second entry that applied the rate again would be noticed.
    self->regeneration = 3.0f;

    go({0.0f, 0.0f, 4.0f});
    EXPECT_FALSE(z->BaseIndicator->active_self());
    EXPECT_EQ(session->Msg->text.rfind(printed, 0), 0u) << "the message goes on, not from the start";
    EXPECT_FLOAT_EQ(self->regeneration, 3.0f);
}

TEST_F(Zones, ObjectsOtherThanTheCreatureChangeNothing) {
    game::RedZone* z = zone("Zone1", 1, {0.0f, 0.0f, 0.0f}, 7.0f);
    platform::CharacterHealth* guard = character("Guard", "baseone", kOutside);
    world.step();
    session->BaseOne = true;
    // Moved directly because go() only moves the creature. The guard has the same kind of collider
    // and health component, and the zone's rate of 7 would show on it if the entry counted.
    guard->object()->set_position({0.0f, 0.0f, 0.0f});
    physics_steps(1);
    EXPECT_TRUE(z->BaseIndicator->active_self());
    EXPECT_FALSE(heal_button());
    EXPECT_EQ(session->CurentBasenumber, 0);
    EXPECT_FLOAT_EQ(guard->regeneration, 0.0f);
}

TEST_F(Zones, TheCreatureKeepsTheRateOfTheLastZoneItEntered) {
    zone("Zone3", 3, {0.0f, 0.0f, 0.0f}, -5.0f);
    zone("Zone1", 1, {0.0f, 0.0f, 30.0f}, 0.5f);
    world.step();
    go({0.0f, 0.0f, 0.0f});
    go(kOutside);
    // Taken after leaving, so the loss measured is the part suffered outside: -5 per second over 2
    // s is 10, with 0.2 allowed for frame timing.
    const float left_with = self->health;
    world.advance(2.0);
    EXPECT_NEAR(self->health, left_with - 10.0f, 0.2f) << "still draining outside";
    go({0.0f, 0.0f, 30.0f});
    EXPECT_FLOAT_EQ(self->regeneration, 0.5f);
}

// On x, A covers -2 to 2 and B covers 1 to 5. The stops at -1, 1.5 and 3.5 therefore put the
// creature in A alone, in both, and in B alone.
TEST_F(Zones, OfTwoOverlappingPickupsTheOneEnteredLastIsRememberedAndLeavingTheOtherHidesTheButton) {
    Ref<SceneObject> a = pickup("PickupA", {0.0f, 0.0f, 0.0f}, 2.0f)->object();
    game::HealthPicker* b = pickup("PickupB", {3.0f, 0.0f, 0.0f}, 2.0f);
    // Unlike the default 25, so the health gained at the end tells which pickup was collected.
    b->Health = 40.0f;
    session->Character_Health = self;
    world.step();
    go({-1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(pick_up_button());
    go({1.5f, 0.0f, 0.0f});
    EXPECT_TRUE(pick_up_button()) << "inside both";
    go({3.5f, 0.0f, 0.0f});
    EXPECT_FALSE(pick_up_button()) << "left A while still inside B";

    const float before = self->health;
    Ref<SceneObject> b_obj = b->object();
    // Called directly, since the button is hidden by now although B is still remembered.
    session->AddHealth();
    world.step();
    EXPECT_FALSE(b_obj) << "B was remembered and collected";
    EXPECT_TRUE(a);
    EXPECT_NEAR(self->health, before + 40.0f, 0.1f);
}

// Distance is 5, so x = 3 counts as near and x = 8 as far. The check runs at the start and then
// every two seconds: 1.9 s after the move the old answer still stands, and 0.2 s later it has been
// replaced.
TEST_F(Zones, TheHighlightFollowsTheCreatureEveryTwoSeconds) {
    game::HealthPicker* p = pickup("Pickup", {0.0f, 0.0f, 0.0f});
    p->Distance = 5.0f;
    p->TpsPlayer = self->object();
    self->object()->set_position({3.0f, 0.0f, 0.0f});
    world.step();
    EXPECT_EQ(game::HealthPicker::instance.get(), p);
    EXPECT_TRUE(p->particle->active_self()) << "checked at once";

    self->object()->set_position({8.0f, 0.0f, 0.0f});
    world.advance(1.9);
    EXPECT_TRUE(p->particle->active_self()) << "not sampled yet";
    world.advance(0.2);
    EXPECT_FALSE(p->particle->active_self());

    // A creature that is gone leaves the highlight as it was.
    self->object()->set_position({1.0f, 0.0f, 0.0f});
    world.advance(2.0);
    ASSERT_TRUE(p->particle->active_self());
    world->remove(self->object());
    // Spans two further checks, neither of which may switch the highlight off or fail on the
    // missing creature.
    world.advance(4.0);
    EXPECT_TRUE(p->particle->active_self());
}

// The creature stands exactly on the pickup, so the measured distance equals the limit of 0. The
// highlight staying dark shows that the limit itself does not count as near.
TEST_F(Zones, AZeroDistanceNeverLightsTheHighlight) {
    game::HealthPicker* p = pickup("Pickup", {0.0f, 0.0f, 0.0f});
    p->Distance = 0.0f;
    p->TpsPlayer = self->object();
    self->object()->set_position({0.0f, 0.0f, 0.0f});
    for (int poll = 0; poll < 3; ++poll) {
        world.advance(2.0);
        EXPECT_FALSE(p->particle->active_self()) << poll;
    }
}

TEST_F(Zones, TheInstanceIsThePickupRegisteredLast) {
    pickup("First", {0.0f, 0.0f, 0.0f});
    world.step();
    game::HealthPicker* second = pickup("Second", {5.0f, 0.0f, 0.0f});
    world.step();
    EXPECT_EQ(game::HealthPicker::instance.get(), second);
    // First is still in the scene, yet instance does not fall back to it; removing the latest
    // pickup leaves the reference empty.
    world->remove(second->object());
    world.step();
    EXPECT_FALSE(game::HealthPicker::instance) << "reads empty once gone";
}

} // namespace
} // namespace world_tests
