// The scene-file test components and the temporary asset folder.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace scene_io_tests {

namespace {

// The test files name these classes, so they join the registry before the first test.
class FixtureComponents : public ::testing::Environment {
public:
    // GoogleTest runs this once, before the first test. A new fixture component must be added here
    // as well, or scene text naming its type fails as an unknown component.
    void SetUp() override {
        auto& registry = engine::ComponentRegistry::get();
        registry.add<Probe>();
        registry.add<Beeper>();
        registry.add<Needy>();
        registry.add<Spawner>();
    }
};

::testing::Environment* const fixture_components = ::testing::AddGlobalTestEnvironment(new FixtureComponents);

} // namespace

// The list is created on first use and then lives for the whole process, so a test that reads it
// must clear it first.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

void Probe::visit(engine::FieldVisitor& v) {
    // The names are matched to Mode by position: Off is 0, Slow 1, Fast 2. A new enumerator needs
    // its name at the same place and a higher count in the field_enum call below.
    static const char* const mode_names[] = {"Off", "Slow", "Fast"};
    v.field("Flag", Flag);
    v.field("Count", Count);
    v.field("Speed", Speed);
    v.field("Label", Label);
    v.field("Size", Size);
    v.field("Offset", Offset);
    v.field("Rect", Rect);
    v.field("Tint", Tint);
    v.field("Ids", Ids);
    v.field("Weights", Weights);
    v.field("Words", Words);
    v.field("Points", Points);
    v.field_enum("Mode", mode, mode_names, 3);
    v.field("Target", Target);
    v.field("Peer", Peer);
    v.field("Any", Any);
    v.field("Targets", Targets);
}

TempAssets::TempAssets() {
    // The process id keeps parallel test runs apart, and the counter keeps folders within one run
    // apart.
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("bb_scene_io_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // Process ids are reused, so a folder left by a crashed run could have the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    root_ = dir.string();
}

TempAssets::~TempAssets() {
    // With an error code, a failed removal is ignored; the other overload could throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void TempAssets::write(const std::string& relative, const std::string& text) const {
    const auto path = std::filesystem::path(root_) / relative;
    // std::ofstream does not create missing folders, so this has to come first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace scene_io_tests
