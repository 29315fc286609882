// Shader sources. Lighting is done in gamma space, as the scenes' colours were picked that way.
#include "engine/gfx/shaders.h"

namespace engine::gfx {
namespace {

// The noise the dissolve material cuts by; object space, so the pattern sticks to a moving body.
// Hashes without sin(): phones' sin() loses precision at large arguments.
#define BB_NOISE_GLSL                                                                                        \
    "float bb_hash(vec3 p) {\n"                                                                              \
    "    p = fract(p * 0.1031);\n"                                                                           \
    "    p += dot(p, p.zyx + 31.32);\n"                                                                      \
    "    return fract((p.x + p.y) * p.z);\n"                                                                 \
    "}\n"                                                                                                    \
    "float bb_value_noise(vec3 p) {\n"                                                                       \
    "    vec3 i = floor(p);\n"                                                                               \
    "    vec3 f = fract(p);\n"                                                                               \
    "    f = f * f * (3.0 - 2.0 * f);\n"                                                                     \
    "    float a = mix(bb_hash(i), bb_hash(i + vec3(1, 0, 0)), f.x);\n"                                      \
    "    float b = mix(bb_hash(i + vec3(0, 1, 0)), bb_hash(i + vec3(1, 1, 0)), f.x);\n"                      \
    "    float c = mix(bb_hash(i + vec3(0, 0, 1)), bb_hash(i + vec3(1, 0, 1)), f.x);\n"                      \
    "    float d = mix(bb_hash(i + vec3(0, 1, 1)), bb_hash(i + vec3(1, 1, 1)), f.x);\n"                      \
    "    return mix(mix(a, b, f.y), mix(c, d, f.y), f.z);\n"                                                 \
    "}\n"                                                                                                    \
    "float bb_dissolve_noise(vec3 p) {\n"                                                                    \
    "    return 0.5 * bb_value_noise(p * 4.0) + 0.3 * bb_value_noise(p * 9.0) +\n"                           \
    "           0.2 * bb_value_noise(p * 21.0);\n"                                                           \
    "}\n"

// The model matrix is per instance and, as a mat4, fills locations 3 to 6, so the colour can only
// start at 7. The normal is divided by each column's squared length and then multiplied by the
// matrix, which leaves one division by the scale: with x stretched by 2, (1, 1, 0) becomes (0.25,
// 1, 0) and then (0.5, 1, 0), leaning away from the stretched axis. The result is not unit length,
// so the fragment shader normalises it. The 1e-8 floor keeps an axis scaled to zero from dividing
// by zero.
const char* kSceneVs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 i_model;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_dissolve;
uniform mat4 u_view_proj;
uniform mat4 u_light_vp;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_object;
out vec4 v_color;
out vec4 v_dissolve;
out vec4 v_light;
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    // Inverse-transpose for a rotation times a scale, without a matrix inverse per vertex.
    mat3 m = mat3(i_model);
    vec3 inv_sq = vec3(1.0 / max(dot(m[0], m[0]), 1e-8), 1.0 / max(dot(m[1], m[1]), 1e-8),
                       1.0 / max(dot(m[2], m[2]), 1e-8));
    v_normal = m * (a_normal * inv_sq);
    v_world = world.xyz;
    v_object = a_position;
    v_color = i_color;
    v_dissolve = i_dissolve;
    v_light = u_light_vp * world;
    gl_Position = u_view_proj * world;
}
)";

// The sign of the dissolve alpha picks the effect: below zero it is a dithered fade for every
// material, above zero a noise cut for material 2 only. At -0.25 the thresholds of steps 0 to 3
// fall below 0.25, so 4 of each 16 pixels go. Material 1 is unlit, 3 is unlit and brightened, the
// rest are lit. The shadow bias grows from 1.5 texels facing the light to 4.5 edge-on, against
// self-shadowing; points outside the map count as lit. Fog from 10 to 50 leaves half the colour at
// distance 30; an end not beyond the start gives a hard step.
const char* kSceneFs = BB_NOISE_GLSL R"(
in vec3 v_world;
in vec3 v_normal;
in vec3 v_object;
in vec4 v_color;
in vec4 v_dissolve;
in vec4 v_light;
uniform int u_material;
uniform vec3 u_eye;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
uniform int u_shadows;
uniform float u_shadow_texel;
uniform sampler2DShadow u_shadow_map;
layout(location = 0) out vec4 o_color;

float shadow_factor(vec3 n) {
    if (u_shadows == 0) {
        return 1.0;
    }
    vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    float slope = 1.0 - clamp(dot(n, -u_light_dir), 0.0, 1.0);
    float ref = p.z - u_shadow_texel * (1.5 + 3.0 * slope);
    float s = 0.0;
    s += texture(u_shadow_map, vec3(p.xy + vec2(-0.5, -0.5) * u_shadow_texel, ref));
    s += texture(u_shadow_map, vec3(p.xy + vec2(0.5, -0.5) * u_shadow_texel, ref));
    s += texture(u_shadow_map, vec3(p.xy + vec2(-0.5, 0.5) * u_shadow_texel, ref));
    s += texture(u_shadow_map, vec3(p.xy + vec2(0.5, 0.5) * u_shadow_texel, ref));
    // Fade out towards the edge of the shadowed area instead of ending in a hard line.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = clamp(min(edge.x, edge.y) * 20.0, 0.0, 1.0);
    return mix(1.0, s * 0.25, fade);
}

void main() {
    if (v_dissolve.a < 0.0) {
        // Screen-door fade: a 4x4 ordered-dither threshold per pixel, from interleaved bits.
        ivec2 q = ivec2(gl_FragCoord.xy) & 3;
        int a = q.x ^ q.y;
        int m = ((a & 1) << 3) | ((q.y & 1) << 2) | (((a >> 1) & 1) << 1) | ((q.y >> 1) & 1);
        if ((float(m) + 0.5) / 16.0 < -v_dissolve.a) {
            discard;
        }
    }
    vec3 base = v_color.rgb;
    vec3 emissive = vec3(0.0);
    if (u_material == 2 && v_dissolve.a > 0.0) {
        float amount = v_dissolve.a;
        float n = bb_dissolve_noise(v_object);
        if (amount >= 0.999 || n < amount) {
            discard;
        }
        float edge = 1.0 - smoothstep(amount, amount + 0.08, n);
        base = mix(base, v_dissolve.rgb, edge);
        emissive = v_dissolve.rgb * edge * 1.5;
    }
    vec3 color;
    if (u_material == 1) {
        color = base;
    } else if (u_material == 3) {
        color = base * 1.6;
    } else {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) {
            n = -n;
        }
        float sky = 0.75 + 0.25 * n.y;
        float diffuse = max(dot(n, -u_light_dir), 0.0) * shadow_factor(n);
        color = base * (u_ambient * sky + u_light_color * diffuse);
    }
    color += emissive;
    if (u_fog.z > 0.5) {
        float d = length(v_world - u_eye);
        float f = u_fog.y > u_fog.x ? clamp((u_fog.y - d) / (u_fog.y - u_fog.x), 0.0, 1.0)
                                    : (d < u_fog.x ? 1.0 : 0.0);
        color = mix(u_fog_color, color, f);
    }
    o_color = vec4(color, v_color.a);
}
)";

// Attribute locations 0, 3 and 8 are those of the scene's vertex shader, so one vertex and
// instance layout can serve both passes; move them together. The untransformed position goes on to
// the noise, because the shadow's holes line up with the body's only if both sample the same
// object-space point.
const char* kShadowVs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in mat4 i_model;
layout(location = 8) in vec4 i_dissolve;
uniform mat4 u_light_vp;
out vec3 v_object;
out float v_amount;
void main() {
    v_object = a_position;
    v_amount = i_dissolve.a;
    gl_Position = u_light_vp * (i_model * vec4(a_position, 1.0));
}
)";

// Writes no colour; the pass exists for its depth, and a discard leaves a hole that light passes
// through. The test has to stay equal to the scene shader's cut for material 2: with an amount of
// 0.4, noise of 0.3 is dropped in both. The noise weights add up to 1, and the 0.999 check removes
// the last specks at the end of a dissolve. A negative amount, the dithered fade, is not cut here,
// so such a body keeps its whole shadow.
const char* kShadowFs = BB_NOISE_GLSL R"(
in vec3 v_object;
in float v_amount;
uniform int u_cut;
void main() {
    if (u_cut == 1 && v_amount > 0.0 && (v_amount >= 0.999 || bb_dissolve_noise(v_object) < v_amount)) {
        discard;
    }
}
)";

// Builds each quad in world space from the camera's right and up vectors, so it faces the view
// whatever the camera's angle. Both vectors need unit length, or they would scale the particle on
// top of the size in w. The world position is passed on for the fog distance.
const char* kParticlesVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_position_size;
layout(location = 2) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
out vec2 v_corner;
out vec4 v_color;
out vec3 v_world;
void main() {
    vec3 world = i_position_size.xyz + (u_cam_right * a_corner.x + u_cam_up * a_corner.y) * i_position_size.w;
    v_corner = a_corner;
    v_color = i_color;
    v_world = world;
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// Turns the quad into a soft disc: full strength to half the radius, then fading to nothing at a
// corner distance of 0.5. At r = 0.75 the smoothstep gives 0.5, so half the alpha is left. Almost
// clear pixels are dropped, which spares blending the quad's corners. The fog formula repeats the
// scene shader's and must change with it, or particles would stand out from the bodies beside
// them; it tints the colour and leaves alpha alone.
const char* kParticlesFs = R"(
in vec2 v_corner;
in vec4 v_color;
in vec3 v_world;
uniform vec3 u_eye;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
layout(location = 0) out vec4 o_color;
void main() {
    float r = length(v_corner) * 2.0;
    float a = v_color.a * (1.0 - smoothstep(0.5, 1.0, r));
    if (a <= 0.003) {
        discard;
    }
    vec3 color = v_color.rgb;
    if (u_fog.z > 0.5) {
        float d = length(v_world - u_eye);
        float f = u_fog.y > u_fog.x ? clamp((u_fog.y - d) / (u_fog.y - u_fog.x), 0.0, 1.0)
                                    : (d < u_fog.x ? 1.0 : 0.0);
        color = mix(u_fog_color, color, f);
    }
    o_color = vec4(color, a);
}
)";

// Maps pixels with the origin at the top left to clip space, flipping y: on an 800 x 600 screen
// (200, 150) becomes (-0.5, 0.5). The local coordinates hold the offset from the quad's centre and
// its half size, both in pixels; the params hold shape, fill method, fill amount and corner
// radius, in the order UiGeometry::build() packs them.
const char* kUiVs = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_local;
layout(location = 4) in vec4 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_local;
out vec4 v_params;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    v_params = a_params;
    vec2 ndc = vec2(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// The shape and method numbers are UiShape and FillMethod values cast to float by
// UiGeometry::build(), so the enums and these branches must change together; adding 0.5 rounds
// them back. Distances are in pixels, so 0.5 - dist gives a one-pixel soft edge with half alpha on
// the outline. Fill 0.25 keeps the left quarter for method 1, the bottom quarter for method 2, and
// for method 3 the quarter clockwise from the top, as atan(p.x, -p.y) is zero straight up. The
// fill uses local coordinates, so it turns with a rotated quad.
const char* kUiFs = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_local;
in vec4 v_params;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;

float ellipse_distance(vec2 p, vec2 h) {
    // Distance in pixels, good enough for the edge's anti-aliasing.
    return (length(p / h) - 1.0) * min(h.x, h.y);
}

void main() {
    int shape = int(v_params.x + 0.5);
    int method = int(v_params.y + 0.5);
    float fill = v_params.z;
    vec2 p = v_local.xy;
    vec2 h = max(v_local.zw, vec2(0.001));
    float alpha = 1.0;
    if (shape == 1) {
        float d = texture(u_atlas, v_uv).r;
        float w = max(fwidth(d) * 0.75, 0.001);
        alpha = smoothstep(0.5 - w, 0.5 + w, d);
    } else if (shape == 2) {
        float r = min(v_params.w, min(h.x, h.y));
        vec2 q = abs(p) - (h - vec2(r));
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        alpha = clamp(0.5 - dist, 0.0, 1.0);
    } else if (shape == 3) {
        alpha = clamp(0.5 - ellipse_distance(p, h), 0.0, 1.0);
    } else if (shape == 4) {
        // The stick's base: a rim with a faint disc inside.
        float outer = clamp(0.5 - ellipse_distance(p, h), 0.0, 1.0);
        float inner = clamp(0.5 - ellipse_distance(p, h * 0.86), 0.0, 1.0);
        alpha = outer - inner * 0.7;
    } else if (shape == 5) {
        // An arrowhead pointing up the quad (pixels grow downwards): apex at the top, base at the bottom.
        float slope = h.x * (p.y + h.y) / (2.0 * h.y);
        float side = (abs(p.x) - slope) * (2.0 * h.y) / length(vec2(2.0 * h.y, h.x));
        alpha = clamp(0.5 - max(side, p.y - h.y), 0.0, 1.0);
    } else if (shape == 6) {
        // Clear in the middle, full at the edges and corners.
        alpha = smoothstep(0.45, 1.1, length(p / h));
    }
    if (method != 0) {
        vec2 uv = p / h * 0.5 + 0.5;
        if (method == 1 && uv.x > fill) {
            discard;
        }
        if (method == 2 && 1.0 - uv.y > fill) {
            discard;
        }
        if (method == 3) {
            float a = atan(p.x, -p.y);
            if (a < 0.0) {
                a += 6.2831853;
            }
            if (a > fill * 6.2831853) {
                discard;
            }
        }
    }
    float out_alpha = v_color.a * alpha;
    if (out_alpha <= 0.002) {
        discard;
    }
    o_color = vec4(v_color.rgb, out_alpha);
}
)";

// One triangle that covers the screen, from the vertex index alone (no buffers).
const char* kPresentVs = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Pixel for pixel, as a blit of the same size would copy.
const char* kPresentFs = R"(
uniform sampler2D u_frame;
out vec4 o_color;
void main() {
    o_color = texelFetch(u_frame, ivec2(gl_FragCoord.xy), 0);
}
)";

} // namespace

// Must come before the body when the two are joined: GLSL wants the version line ahead of
// everything but blanks and comments, and the bodies carry none.
std::string shader_prelude(bool gles) {
    if (gles) {
        // ES fragment shaders have no default precision for float or sampler2DShadow, so the
        // bodies would not compile there without these statements.
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
               "sampler2DShadow;\n"
               "precision mediump sampler2D;\n";
    }
    return "#version 330 core\n";
}

// The pointer is to a string literal: it stays valid for the whole run and must not be freed. Link
// it with the fragment source of the same program, since the v_ outputs and inputs are matched by
// name and type.
const char* vertex_source(ShaderProgram p) {
    switch (p) {
    case ShaderProgram::Scene:
        return kSceneVs;
    case ShaderProgram::Shadow:
        return kShadowVs;
    case ShaderProgram::Particles:
        return kParticlesVs;
    case ShaderProgram::Ui:
        return kUiVs;
    case ShaderProgram::Present:
        // Needs a draw of three vertices: indices 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a
        // triangle whose overhang is clipped away.
        return kPresentVs;
    }
    // Reached only by a value outside the enum; callers get an empty string, not null.
    return "";
}

const char* fragment_source(ShaderProgram p) {
    switch (p) {
    case ShaderProgram::Scene:
        return kSceneFs;
    case ShaderProgram::Shadow:
        return kShadowFs;
    case ShaderProgram::Particles:
        return kParticlesFs;
    case ShaderProgram::Ui:
        return kUiFs;
    case ShaderProgram::Present:
        // Reads the texel at the pixel's own window coordinates without scaling, so the viewport
        // has to start at 0, 0 and be no larger than the frame.
        return kPresentFs;
    }
    return "";
}

} // namespace engine::gfx
