// Screenshot files: what is written reads back the same.
#include "engine/gfx/png.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <filesystem>

namespace {

// Writes a small image with write_png, decodes it with stb_image and compares size and bytes, then
// checks that bad paths and sizes are refused with an error.
TEST(Png, WrittenPixelsReadBackTopRowFirst) {
    const int w = 3;
    const int h = 2;
    std::vector<uint8_t> rgba(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        // Red climbs from 0 to 200 while green falls from 255 to 55, so no two pixels match and
        // swapped rows or channels would show.
        rgba[i * 4 + 0] = static_cast<uint8_t>(i * 40);
        rgba[i * 4 + 1] = static_cast<uint8_t>(255 - i * 40);
        rgba[i * 4 + 2] = 7;
        rgba[i * 4 + 3] = 255;
    }
    std::string path = (std::filesystem::temp_directory_path() / "bb_png_test.png").string();
    std::string error;
    ASSERT_TRUE(engine::gfx::write_png(path, w, h, rgba, error)) << error;
    int rw = 0;
    int rh = 0;
    int n = 0;
    unsigned char* back = stbi_load(path.c_str(), &rw, &rh, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), back));
    stbi_image_free(back);
    std::filesystem::remove(path);
}

TEST(Png, FailuresNameThePath) {
    // 16 bytes are exactly a 2x2 RGBA image, so the first call can fail only on its path; 4x4
    // would need 64.
    std::vector<uint8_t> rgba(16, 0);
    std::string error;
    EXPECT_FALSE(engine::gfx::write_png("/nonexistent_dir/shot.png", 2, 2, rgba, error));
    EXPECT_NE(error.find("/nonexistent_dir/shot.png"), std::string::npos);
    EXPECT_FALSE(engine::gfx::write_png("/tmp/x.png", 4, 4, rgba, error)) << "too few pixels";
    EXPECT_FALSE(engine::gfx::write_png("/tmp/x.png", 0, 4, rgba, error));
}

} // namespace
