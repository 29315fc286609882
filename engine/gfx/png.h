// PNG files for screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::gfx {

// Writes RGBA pixels (top row first) as a PNG; false with `error` naming the path.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
               std::string& error);

} // namespace engine::gfx
