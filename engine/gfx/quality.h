// What each graphics quality level costs: shadow map size, multisampling, draw distance.
#pragma once

namespace engine::gfx {

struct QualitySettings {
    int level = 0;
    // Shadow map edge in texels; 0 turns shadows off.
    int shadow_map_size = 0;
    // How far from the camera shadows are drawn.
    float shadow_distance = 0.0f;
    // Samples per pixel; 1 means no multisampling.
    int msaa_samples = 1;
    // Objects farther than this from the camera are not drawn (the camera's far clip also applies).
    float draw_distance = 0.0f;
    // Tessellation of the generated round shapes, 1 for full detail.
    float mesh_detail = 1.0f;
};

// The settings of a level; levels outside 0..3 are clamped to the nearest one.
QualitySettings quality_settings(int level);

} // namespace engine::gfx
