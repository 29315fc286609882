// Writes scene JSON the way a person would lay it out: short values on one line, long ones broken up.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace level_gen {

using Json = nlohmann::ordered_json;

// Keys keep their order; anything that fits in `width` columns at its indent stays on one line.
std::string format_json(const Json& value, int width = 110);

} // namespace level_gen
