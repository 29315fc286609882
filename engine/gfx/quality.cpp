// The quality table. Each level costs at most about twice the one below it on a fill-bound GPU (a phone,
// or a software rasteriser): level 0 draws no shadow pass and coarser round shapes, the shadow map then
// grows a step at a time, and multisampling comes last. Every level keeps its render targets under 64 MB at
// 2400x1080.
#include "engine/gfx/quality.h"

#include <algorithm>

namespace engine::gfx {

QualitySettings quality_settings(int level) {
    static const QualitySettings table[] = {
        {0, 0, 0.0f, 1, 150.0f, 0.5f},
        {1, 1024, 50.0f, 1, 200.0f, 0.5f},
        {2, 1536, 80.0f, 1, 300.0f, 0.625f},
        {3, 2048, 110.0f, 2, 600.0f, 0.625f},
    };
    return table[std::clamp(level, 0, 3)];
}

} // namespace engine::gfx
