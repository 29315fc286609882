// The renderer's GL function table, filled through SDL, which asks GLX, EGL or WGL as the context needs.
#include "engine/gfx/gl_api.h"

#if !BB_GLES
#include <SDL.h>

#include <cstdio>
#endif

namespace engine::gfx::gl {

#if !BB_GLES
#define BB_GL_DEFINE(type, name) type name = nullptr;
BB_GL_FUNCTIONS(BB_GL_DEFINE)
BB_GL_OPTIONAL_FUNCTIONS(BB_GL_DEFINE)
#undef BB_GL_DEFINE
#endif

bool load_gl_functions(std::string& missing) {
    missing.clear();
#if !BB_GLES
// The macros take function names, which are assigned to: they cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BB_GL_LOAD(type, name)                                                                               \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                                             \
    if (!name && missing.empty()) {                                                                          \
        missing = #name;                                                                                     \
    }
    BB_GL_FUNCTIONS(BB_GL_LOAD)
#undef BB_GL_LOAD
    if (!missing.empty()) {
        return false;
    }
    // GLX hands out an address for any name, so whether the context has it is asked separately.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    int minor = 0;
    const bool es = version && std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) == 2;
    if (!es && version) {
        std::sscanf(version, "%d.%d", &major, &minor);
    }
    const bool invalidate = es || major > 4 || (major == 4 && minor >= 3) ||
                            SDL_GL_ExtensionSupported("GL_ARB_invalidate_subdata");
#define BB_GL_LOAD_OPTIONAL(type, name)                                                                      \
    name = invalidate ? reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)) : nullptr;
    BB_GL_OPTIONAL_FUNCTIONS(BB_GL_LOAD_OPTIONAL)
#undef BB_GL_LOAD_OPTIONAL
// NOLINTEND(bugprone-macro-parentheses)
#endif
    return missing.empty();
}

void invalidate_framebuffer(GLenum target, GLsizei count, const GLenum* attachments) {
#if BB_GLES
    ::glInvalidateFramebuffer(target, count, attachments);
#else
    if (glInvalidateFramebuffer) {
        glInvalidateFramebuffer(target, count, attachments);
    }
#endif
}

} // namespace engine::gfx::gl
