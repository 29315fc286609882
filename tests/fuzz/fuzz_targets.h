// The fuzz entry points, shared by the libFuzzer programs and the corpus replay in the normal suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Each takes one input and aborts (through fuzz::check) when a property of the loader breaks.
void scene_text(const uint8_t* data, size_t size);
void prefs_text(const uint8_t* data, size_t size);

// Aborts with `what` when `ok` is false: a failed property is a finding, never a quiet return.
void check(bool ok, const std::string& what);

} // namespace fuzz
