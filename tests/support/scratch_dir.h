// Scratch folders for tests that run the real executable: each is removed when its test passes and
// kept when it fails, with a line saying where, so a run leaves nothing behind but the evidence.
#pragma once

#include <string>

namespace testing_support {

// A fresh, empty folder <temp>/<prefix><pid>_<name> for the running test (emptied first when it exists).
std::string scratch_dir(const std::string& prefix, const std::string& name);

} // namespace testing_support
