// The quality table: level 0 is what a fresh install gets, so it still has shadows, only coarse ones.
#include "engine/gfx/quality.h"

#include <algorithm>

namespace engine::gfx {

QualitySettings quality_settings(int level) {
    static const QualitySettings table[] = {
        {0, 512, 50.0f, 1, 150.0f},
        {1, 1024, 70.0f, 1, 250.0f},
        {2, 2048, 100.0f, 2, 400.0f},
        {3, 4096, 140.0f, 4, 800.0f},
    };
    return table[std::clamp(level, 0, 3)];
}

} // namespace engine::gfx
