// Simulator settings: set by field name as the start scene does, range-checked, applied by the simulator.
#include "platform/ads/simulator.h"
#include "platform/ads/simulator_config.h"

#include "engine/core/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace platform::ads {
namespace {

// Writes values by field name, as a scene file's settings would.
class SettingWriter : public engine::NullFieldVisitor {
public:
    // Values to write, keyed by setting name. A field whose name is not in the map for its type
    // keeps its value.
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, int> enums;
    // Names in visiting order with repeats kept, so that a duplicate can be detected afterwards.
    std::vector<std::string> seen;

    void field(const char* name, float& v) override {
        seen.push_back(name);
        if (auto it = floats.find(name); it != floats.end()) {
            v = it->second;
        }
    }
    void field(const char* name, bool& v) override {
        seen.push_back(name);
        if (auto it = bools.find(name); it != bools.end()) {
            v = it->second;
        }
    }
    void field(const char* name, int& v) override {
        (void)v;
        seen.push_back(name);
    }
    void enum_field(const char* name, int& v, const engine::EnumNames& names) override {
        seen.push_back(name);
        // Holds because a show policy is the only kind of enum this visitor expects; an enum of
        // another size would fail here.
        EXPECT_EQ(names.count, kShowPolicyCount);
        if (auto it = enums.find(name); it != enums.end()) {
            v = it->second;
        }
    }
    using engine::NullFieldVisitor::field;
};

TEST(SimulatorConfig, SceneSettingsReachTheirFieldsByName) {
    SimulatorConfig c;
    SettingWriter w;
    w.floats = {{"SimAFillRate", 0.25f}, {"SimBLoadLatency", 3.0f}, {"SimRewardedSeconds", 7.0f}};
    w.bools = {{"SimBInitFails", true}, {"SimLockstep", false}};
    w.enums = {{"SimShowPolicy", static_cast<int>(ShowPolicy::Skip)}};
    c.visit(w);
    EXPECT_FLOAT_EQ(c.a.fill_rate, 0.25f);
    EXPECT_FLOAT_EQ(c.b.load_latency, 3.0f);
    EXPECT_FLOAT_EQ(c.rewarded_seconds, 7.0f);
    EXPECT_TRUE(c.b.init_fails);
    // The two networks have settings of the same kind, told apart by the prefix, so writing B's
    // flag must leave A's alone.
    EXPECT_FALSE(c.a.init_fails);
    EXPECT_FALSE(c.lockstep);
    EXPECT_EQ(c.show_policy, ShowPolicy::Skip);
    // A set drops repeats, so its size falls below that of the list as soon as two fields use one
    // name.
    std::set<std::string> unique(w.seen.begin(), w.seen.end());
    EXPECT_EQ(unique.size(), w.seen.size()) << "two settings share a name";
}

// One bad value written to one field, and what sanitize() should leave there.
struct SanitizeCase {
    const char* field;
    float value;
    float expected;
};
void PrintTo(const SanitizeCase& c, std::ostream* os) {
    *os << c.field << " = " << c.value;
}

class SanitizeTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeTest, OutOfRangeValuesAreClampedAndNamed) {
    SimulatorConfig c;
    SettingWriter w;
    w.floats = {{GetParam().field, GetParam().value}};
    c.visit(w);
    std::vector<std::string> lines = c.sanitize();
    // The defaults are in range, so the single bad value must give exactly one line.
    ASSERT_EQ(lines.size(), 1u);
    // rfind() with position 0 can match only at the start, which makes this a prefix test: the
    // report has to begin with the setting's name.
    EXPECT_EQ(lines[0].rfind(GetParam().field, 0), 0u) << lines[0];
    // Lies outside each expected result, so a name that visit() never offers fails the comparison
    // instead of passing by accident.
    float read = -1.0f;
    struct Reader : engine::NullFieldVisitor {
        const char* wanted;
        float* out;
        void field(const char* name, float& v) override {
            if (std::string(name) == wanted) {
                *out = v;
            }
        }
        using engine::NullFieldVisitor::field;
    } r;
    r.wanted = GetParam().field;
    r.out = &read;
    // Reading back through visit() lets the test reach a field by its name alone, with no table of
    // members.
    c.visit(r);
    EXPECT_FLOAT_EQ(read, GetParam().expected);
}

// Values beyond a limit go to that limit: 1.5 becomes 1 and -0.5 becomes 0. NaN compares false
// with both limits, so it has a row of its own, and for this fill rate it ends as 1.
INSTANTIATE_TEST_SUITE_P(Fields, SanitizeTest,
                         ::testing::Values(SanitizeCase{"SimAFillRate", 1.5f, 1.0f},
                                           SanitizeCase{"SimBLoadFailureRate", -0.5f, 0.0f},
                                           SanitizeCase{"SimALoadLatency", -2.0f, 0.0f},
                                           SanitizeCase{"SimBFillRate", NAN, 1.0f},
                                           SanitizeCase{"SimInterstitialSeconds", -1.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<SanitizeCase>& info) {
                             // Setting names double as test names, so a field can have only one
                             // row here.
                             return std::string(info.param.field);
                         });

TEST(SimulatorConfig, InRangeValuesAndABadPolicyAreReported) {
    SimulatorConfig c;
    EXPECT_TRUE(c.sanitize().empty());
    c.show_policy = static_cast<ShowPolicy>(9);
    // sanitize() both reports and repairs: it returns one line and replaces the unknown policy
    // with Manual in place.
    ASSERT_EQ(c.sanitize().size(), 1u);
    EXPECT_EQ(c.show_policy, ShowPolicy::Manual);
}

TEST(SimulatorConfig, SimulatorAppliesTheCheckedSettings) {
    Simulator sim;
    SimulatorConfig c;
    c.a.fill_rate = 2.0f;
    c.show_policy = ShowPolicy::Complete;
    // set_config() returns the lines from the check. Only the fill rate is out of range, so it is
    // clamped to 1 while the valid policy passes through unchanged.
    EXPECT_EQ(sim.set_config(c).size(), 1u);
    EXPECT_FLOAT_EQ(sim.config().a.fill_rate, 1.0f);
    EXPECT_EQ(sim.config().show_policy, ShowPolicy::Complete);
}

} // namespace
} // namespace platform::ads
