// PNG writing through stb_image_write, kept static to this file.
#include "engine/gfx/png.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine::gfx {

// Rejects a non-positive size or a buffer shorter than width * height * 4 bytes before stb reads
// it: a 2x2 image needs 16. Extra bytes are ignored. On success `error` is left as it was.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
               std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = path + ": no image to write";
        return false;
    }
    // The last argument is the row stride in bytes, tightly packed.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = path + ": cannot write";
        return false;
    }
    return true;
}

} // namespace engine::gfx
