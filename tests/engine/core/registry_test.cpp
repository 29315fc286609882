// The component registry: a class registered again changes nothing, a second class under a taken name
// is refused with one error line and the first keeps the name.
#include "engine/core/component.h"
#include "test_world.h"

#include <gtest/gtest.h>

namespace {

class Lamp : public engine::Component {
    BB_COMPONENT(Lamp)
};

namespace other {
class Lamp : public engine::Component {
    BB_COMPONENT(Lamp)
};
} // namespace other

class Lantern : public engine::Component {
    BB_COMPONENT_NAMED(Lantern, "Old_Lantern")
};

TEST(ComponentRegistry, SameClassTwiceIsOneEntryAndATakenNameIsRefused) {
    testing_support::TestWorld world; // captures the log
    engine::ComponentRegistry registry;
    registry.add<Lamp>();
    registry.add<Lamp>();
    EXPECT_TRUE(world.error_lines().empty());
    ASSERT_EQ(registry.all().size(), 1u);

    registry.add<other::Lamp>();
    EXPECT_EQ(registry.find("Lamp"), &Lamp::static_type());
    EXPECT_EQ(
        world.error_lines(),
        std::vector<std::string>{"components: two classes registered as 'Lamp'; scene files get the first"});
}

TEST(ComponentRegistry, FileNameMayDifferFromTheClassName) {
    engine::ComponentRegistry registry;
    registry.add<Lantern>();
    EXPECT_EQ(registry.find("Lantern"), nullptr);
    ASSERT_EQ(registry.find("Old_Lantern"), &Lantern::static_type());
    Lantern lantern;
    EXPECT_EQ(lantern.type_name(), "Old_Lantern");
}

} // namespace
