#pragma once

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct FxTex;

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
    // The context current on this thread, when it is one of these.
    static FxGlContext *current();

    // The framebuffer drawing into `tex` in this context (current): a
    // framebuffer is one context's own, never shared with another.
    GLuint framebuffer(const FxTex &tex);
    // A texture is gone: its framebuffers in every context go too, each
    // when its context is next current.
    static void forget(uint64_t serial);
    // The files the driver mapped as a display came up. Those that stay
    // mapped after the last context goes have their pages given back then.
    static std::set<std::string> driverFiles();

private:
    FxGlContext(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}
    void dropForgotten();
    EGLDisplay m_display;
    EGLContext m_context;
    // By texture serial; guarded by the registry's lock.
    std::unordered_map<uint64_t, GLuint> m_framebuffers;
    std::vector<GLuint> m_forgotten;
};

// A 2D texture with linear filtering and clamped edges, and its framebuffer
// when drawn into. Owned by the processor; deleted with the context current.
struct FxTex {
    GLuint id = 0;
    int w = 0, h = 0;
    GLenum internal = 0;
    // Unique for the process's life, unlike a texture name, which is reused.
    uint64_t serial = 0;

    static std::unique_ptr<FxTex> make(int w, int h, GLenum internal);
    ~FxTex();
    // Binds the texture's framebuffer in the current context and sets the
    // viewport; false when the format cannot be drawn into.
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
