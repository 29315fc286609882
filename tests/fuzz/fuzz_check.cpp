// The fuzz targets' failure path: print what broke and abort so libFuzzer keeps the input.
#include "tests/fuzz/fuzz_targets.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz: property broken: %s\n", what.c_str());
        std::abort();
    }
}

} // namespace fuzz
