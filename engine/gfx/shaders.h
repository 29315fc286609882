// The renderer's GLSL sources, written once for both GLSL 3.30 and GLSL ES 3.00: only the version
// line and the precision statements differ, and shader_prelude() supplies them.
#pragma once

#include <string>

namespace engine::gfx {

// Present copies the finished frame to the window: a driver's own blit can cost a software rasteriser
// tens of milliseconds to set up on the first frame, one small program far less.
enum class ShaderProgram { Scene, Shadow, Particles, Ui, Present };

// The first lines of every shader for the target: "#version 330 core" or "#version 300 es" with
// its precision statements.
std::string shader_prelude(bool gles);
// The body of a program's vertex or fragment shader (no version line).
const char* vertex_source(ShaderProgram p);
const char* fragment_source(ShaderProgram p);

} // namespace engine::gfx
