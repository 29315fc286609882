// Replays the fuzz corpus (seeds and every regression the fuzzers found) through the same targets in
// the normal suite, so a fix stays fixed without libFuzzer.
#include "tests/fuzz/fuzz_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fuzz {

namespace {
// Turns each corpus file into a test case of its own and feeds its bytes to the scene or prefs
// target, chosen by the folder it lies in. A target reports a broken property through check(),
// which throws PropertyBroken to leave the target at once, and the test body turns that into a
// failure naming the file. The list of files is read when the tests are registered, and a last
// test makes sure that neither folder came up empty.
struct PropertyBroken : std::runtime_error {
    using std::runtime_error::runtime_error;
};
} // namespace

// Here a broken property fails the case for this input and stops it; the fuzzers abort instead.
void check(bool ok, const std::string& what) {
    if (!ok) {
        throw PropertyBroken(what);
    }
}

namespace {

struct Input {
    std::string target; // "scene" or "prefs"
    fs::path file;
};

// Prints just the file name in test output, instead of a dump of the struct.
void PrintTo(const Input& input, std::ostream* os) {
    *os << input.file.filename();
}

std::vector<Input> corpus() {
    std::vector<Input> inputs;
    for (const char* target : {"scene", "prefs"}) {
        const fs::path dir = fs::path(BB_FUZZ_CORPUS) / target;
        // With an error code a missing folder gives an empty iteration instead of an exception
        // during test registration. HoldSeedsForBothTargets then reports the gap.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.is_regular_file()) {
                inputs.push_back({target, entry.path()});
            }
        }
    }
    // Directory order is unspecified, so sorting keeps the order of the cases the same between
    // runs and machines.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.file < b.file; });
    return inputs;
}

class FuzzCorpus : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzCorpus, InputKeepsEveryProperty) {
    std::ifstream in(GetParam().file, std::ios::binary);
    ASSERT_TRUE(in) << GetParam().file;
    // Read in binary so that no line ending is translated and the target gets the exact bytes. An
    // empty file gives size 0 with a pointer that is still not null.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    try {
        if (GetParam().target == "scene") {
            scene_text(data, bytes.size());
        } else {
            prefs_text(data, bytes.size());
        }
    } catch (const PropertyBroken& e) {
        FAIL() << GetParam().file << ": " << e.what();
    }
}

// GoogleTest allows only letters, digits and underscores in a case name, so "scene" with a file
// "a-b.json" becomes "scene_a_b". Names must be unique, so two files in a folder may not differ
// only in extension or punctuation.
std::string case_name(const ::testing::TestParamInfo<Input>& info) {
    std::string name = info.param.target + "_" + info.param.file.stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzCorpus, ::testing::ValuesIn(corpus()), case_name);

// Without this an empty folder would simply produce no cases, and the suite would pass while
// testing nothing for that target.
TEST(FuzzCorpusFolders, HoldSeedsForBothTargets) {
    const auto inputs = corpus();
    for (const char* target : {"scene", "prefs"}) {
        EXPECT_TRUE(
            std::any_of(inputs.begin(), inputs.end(), [&](const Input& i) { return i.target == target; }))
            << "no corpus files for " << target << " under " << BB_FUZZ_CORPUS;
    }
}

} // namespace

} // namespace fuzz
