// The OpenGL functions the renderer calls: the subset common to OpenGL 3.3 core and OpenGL ES 3.0, so one
// renderer draws on desktops and phones. Internal to the renderer.
//
// The names and constants come from the ES 3.0 header in both builds: every function and enum used here
// has the same signature and value in desktop GL 3.3. With BB_GLES (phones) the functions are linked
// from the GLES library; otherwise they are looked up in the current context by load_gl_functions().
#pragma once

#if !BB_GLES
// Gives the renderer one set of GL names that works in two ways: as linked functions on phones,
// and as function pointers held in this namespace elsewhere. For the pointer build this switch has
// to stand before the GLES header, which then leaves out its prototypes but still supplies the
// constants and the PFN pointer types. The function lists are macros that take another macro, so
// the same entries can be expanded into declarations, definitions and lookups. In that build a
// context must be current and load_gl_functions() must have succeeded before the pointers are
// called.
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>

#include <string>

// X(type, name): every function the renderer uses. Add one here before calling it.
#define BB_GL_FUNCTIONS(X)                                                                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                         \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                                       \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                       \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                           \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLCLEARPROC, glClear)                                                                               \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                     \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLCULLFACEPROC, glCullFace)                                                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                               \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                   \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                     \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                       \
    X(PFNGLDISABLEPROC, glDisable)                                                                           \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced)                                                   \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                   \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                                 \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                               \
    X(PFNGLENABLEPROC, glEnable)                                                                             \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLFINISHPROC, glFinish)                                                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                                       \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                         \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                   \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLGETERRORPROC, glGetError)                                                                         \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                       \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                   \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                               \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                                     \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                     \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                   \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)                             \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                     \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                               \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                       \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                       \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                     \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                       \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                         \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLVIEWPORTPROC, glViewport)

// Optional: desktop GL has it from 4.3 (or ARB_invalidate_subdata) only; a null pointer means "skip".
#define BB_GL_OPTIONAL_FUNCTIONS(X) X(PFNGLINVALIDATEFRAMEBUFFERPROC, glInvalidateFramebuffer)

namespace engine::gfx::gl {

#if !BB_GLES
// Turns a list entry into a pointer declaration, so X(PFNGLCLEARPROC, glClear) becomes "extern
// PFNGLCLEARPROC glClear;". Calls then look like ordinary GL calls, but the name belongs to
// engine::gfx::gl and code outside that namespace has to qualify or import it. The matching
// definitions start as null, so a call made before loading would go through a null pointer.
#define BB_GL_DECLARE(type, name) extern type name;
// The lists are expanded again for the definitions and for the lookup, so a new entry reaches all
// three places by itself, and the PFN type in it fixes the signature that calls are checked
// against. The optional pointer is declared in the same way but may still be null after a
// successful load; invalidate_framebuffer() tests it first, so calls should go through that
// function and not through the pointer.
BB_GL_FUNCTIONS(BB_GL_DECLARE)
BB_GL_OPTIONAL_FUNCTIONS(BB_GL_DECLARE)
#undef BB_GL_DECLARE
#endif

// Fills the table from the context current on this thread. False with `missing` naming the first
// required function the context does not have.
bool load_gl_functions(std::string& missing);

// Tells the driver the attachments' contents are not needed any more (a tiled GPU then skips writing
// them back to memory). Does nothing where the context cannot.
void invalidate_framebuffer(GLenum target, GLsizei count, const GLenum* attachments);

} // namespace engine::gfx::gl
