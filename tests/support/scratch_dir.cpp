// Scratch folders: a test event listener removes a passed test's folders at its end.
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

namespace fs = std::filesystem;

class ScratchCleaner : public ::testing::EmptyTestEventListener {
public:
    void add(const fs::path& dir) {
        for (const auto& d : dirs_) {
            if (d == dir) {
                return;
            }
        }
        dirs_.push_back(dir);
    }

    void OnTestEnd(const ::testing::TestInfo& info) override { settle(!info.result()->Failed()); }
    // Folders made outside any test (a suite's set-up) go when the program ends.
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override { settle(unit.Passed()); }

private:
    void settle(bool passed) {
        for (const auto& d : dirs_) {
            if (passed) {
                std::error_code ec;
                fs::remove_all(d, ec);
            } else {
                std::fprintf(stderr, "kept the scratch folder %s for a look\n", d.c_str());
            }
        }
        dirs_.clear();
    }

    std::vector<fs::path> dirs_;
};

ScratchCleaner& cleaner() {
    // The listener list owns it; it lives until the program ends.
    static ScratchCleaner* const c = [] {
        auto* made = new ScratchCleaner;
        ::testing::UnitTest::GetInstance()->listeners().Append(made);
        return made;
    }();
    return *c;
}

} // namespace

std::string scratch_dir(const std::string& prefix, const std::string& name) {
    const fs::path d = fs::path(::testing::TempDir()) / (prefix + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    cleaner().add(d);
    return d.string();
}

} // namespace testing_support
