#pragma once

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <QString>

#include <memory>

// The renderer's own EGL context: OpenGL ES 3 with no surface, drawing into
// textures only. Surfaceless where there is no display. One per processor;
// made current around each frame on whatever thread renders it.
class FxGlContext {
public:
    // Null when EGL or an ES 3 context is not available. With `share`, the
    // two contexts see the same programs and textures.
    static std::unique_ptr<FxGlContext> create(QString *error = nullptr, const FxGlContext *share = nullptr);
    ~FxGlContext();

    bool makeCurrent();
    void release();

private:
    FxGlContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
    EGLDisplay m_display;
    EGLContext m_context;
};

// A 2D texture with linear filtering and clamped edges, and its framebuffer
// when drawn into. Owned by the processor; deleted with the context current.
struct FxTex {
    GLuint id = 0;
    GLuint fbo = 0;
    int w = 0, h = 0;
    GLenum internal = 0;

    static std::unique_ptr<FxTex> make(int w, int h, GLenum internal);
    ~FxTex();
    // Binds the texture's framebuffer and sets the viewport; false when the
    // format cannot be drawn into.
    bool bindTarget();
    void upload(const void *pixels, GLenum format, GLenum type, int rowLength = 0);
};

// A linked program of one vertex and one fragment shader from source.
struct FxProgram {
    GLuint id = 0;
    static std::unique_ptr<FxProgram> build(const char *vertex, const char *fragment, QString *error = nullptr);
    ~FxProgram();
    GLint loc(const char *name) const { return glGetUniformLocation(id, name); }
};
