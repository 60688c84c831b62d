/*
 * Brings up the process-wide EGL display and wraps contexts, textures and programs around it. A
 * context is made under the display lock, registered in a live set, and has to be made current
 * before textures or programs are made. Drawing into a texture goes through the current context's
 * framebuffer cache, keyed by the texture's serial. When a texture dies, the live set is walked so
 * that each context loses its framebuffer for it, at once or at its next makeCurrent. The last
 * context to go takes the display down.
 */
#include "FxGl.h"

#include <EGL/eglext.h>

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Every live context, for the framebuffers of a texture that goes.
std::mutex g_contextsLock;
// Built on first use. Callers hold g_contextsLock, which also guards the two framebuffer
// containers inside every context.
std::set<FxGlContext *> &liveContexts()
{
    static std::set<FxGlContext *> contexts;
    return contexts;
}
thread_local FxGlContext *t_current = nullptr;
// Incremented before use, so the first texture gets 1 and the default serial 0 is not handed out.
std::atomic<uint64_t> g_textureSerial{0};

// One display per process while it has contexts: terminated with the last
// one, so the driver goes until the next renderer. Under g_displayLock.
std::mutex g_displayLock; // taken before g_contextsLock
EGLDisplay g_display = EGL_NO_DISPLAY;
QString g_displayFailure; // a display that failed once is not tried again
// The files the driver mapped as a display came up. Some stay mapped after
// it goes: Mesa's software driver links LLVM, which is never unloaded, and
// whose code (tens of MB) stays resident once run.
std::set<std::string> g_driverFiles;

// Each mapping of a file: its range and path.
void forEachFileMapping(const std::function<void(uintptr_t, uintptr_t, const std::string &)> &take)
{
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        int pathAt = 0;
        // The %n stores where the path column begins without counting as a conversion, so two
        // conversions are enough. Anonymous mappings and names such as [heap] do not start with a
        // slash there and are passed over.
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || line[pathAt] != '/')
            continue;
        std::string path(line + pathAt);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.pop_back();
        take(uintptr_t(start), uintptr_t(end), path);
    }
    std::fclose(maps);
}

std::set<std::string> mappedFiles()
{
    std::set<std::string> files;
    forEachFileMapping([&](uintptr_t, uintptr_t, const std::string &path) { files.insert(path); });
    return files;
}

// The resident pages of the driver's files left mapped go back to the
// system: they are read again from their files when the next renderer runs
// them. Only the kernel's reclaim is asked for, so no content changes.
void pageOutDriverFiles()
{
#ifdef MADV_PAGEOUT
    forEachFileMapping([](uintptr_t start, uintptr_t end, const std::string &path) {
        if (g_driverFiles.count(path))
            madvise(reinterpret_cast<void *>(start), end - start, MADV_PAGEOUT);
    });
#endif
}

// Call with g_displayLock held. The first call brings the display up; later ones return it, or the
// remembered failure text, without touching the driver again.
EGLDisplay sharedDisplay(QString *error)
{
    if (g_display == EGL_NO_DISPLAY && g_displayFailure.isEmpty()) {
        const std::set<std::string> before = mappedFiles();
        // Asking without a display lists the client extensions. The answer may be null, which
        // leaves the list empty and leads to the default display.
        const char *exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        const std::string list = exts ? exts : "";
        auto getPlatformDisplay
            = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // Surfaceless first: it needs no window system at all.
        if (getPlatformDisplay && list.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
                g_display = d;
        }
        if (g_display == EGL_NO_DISPLAY) {
            EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr))
                g_display = d;
        }
        // What is mapped now and was not before is taken as the driver's. The set only grows, so
        // files from an earlier display stay in it.
        for (const std::string &path : mappedFiles())
            if (!before.count(path))
                g_driverFiles.insert(path);
        if (g_display == EGL_NO_DISPLAY)
            g_displayFailure = QStringLiteral("no EGL display");
        else if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            g_displayFailure = QStringLiteral("no OpenGL ES");
            eglTerminate(g_display);
            g_display = EGL_NO_DISPLAY;
        }
    }
    if (g_display == EGL_NO_DISPLAY && error)
        *error = g_displayFailure;
    return g_display;
}

GLuint compile(GLenum kind, const char *source, QString *error)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so that an empty log still reads as a terminated string.
        std::vector<char> log(size_t(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        if (error)
            *error = QString::fromUtf8(log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

std::unique_ptr<FxGlContext> FxGlContext::create(QString *error, const FxGlContext *share)
{
    std::lock_guard<std::mutex> displayLock(g_displayLock);
    EGLDisplay display = sharedDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // The bound API is per-thread state in EGL: the display may have come up on another thread,
    // where sharedDisplay's own bind took place.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    EGLConfig *cfg = &config;
    if (!eglChooseConfig(display, configAttrs, cfg, 1, &count) || count < 1) {
        // Surfaceless contexts may be made without a config.
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, share ? share->m_context : EGL_NO_CONTEXT, ctxAttrs);
    if (context == EGL_NO_CONTEXT) {
        if (error)
            *error = QStringLiteral("no ES 3 context (EGL error 0x%1)").arg(eglGetError(), 0, 16);
        return nullptr;
    }
    auto made = std::unique_ptr<FxGlContext>(new FxGlContext(display, context));
    std::lock_guard<std::mutex> lock(g_contextsLock);
    liveContexts().insert(made.get());
    return made;
}

// The display lock is held to the end, so no other thread can create a context between finding
// this one to be the last and terminating the display.
FxGlContext::~FxGlContext()
{
    std::lock_guard<std::mutex> displayLock(g_displayLock);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(g_contextsLock);
        liveContexts().erase(this);
        last = liveContexts().empty();
    }
    if (t_current == this)
        t_current = nullptr;
    // Its framebuffers go with it.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
    if (last && m_display == g_display) {
        eglTerminate(g_display);
        // Frees what EGL keeps for this thread, after the display is gone and before the driver's
        // pages are given back.
        eglReleaseThread();
        g_display = EGL_NO_DISPLAY;
        pageOutDriverFiles();
    }
}

// Skips the switch when the context is already current here. The forgotten framebuffers are
// deleted only after the switch, because their names mean something in this context alone.
bool FxGlContext::makeCurrent()
{
    if (eglGetCurrentContext() != m_context && !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
        return false;
    t_current = this;
    dropForgotten();
    return true;
}

// Leaves the thread alone when another context is current on it.
void FxGlContext::release()
{
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (t_current == this)
        t_current = nullptr;
}

std::set<std::string> FxGlContext::driverFiles()
{
    std::lock_guard<std::mutex> displayLock(g_displayLock);
    return g_driverFiles;
}

FxGlContext *FxGlContext::current()
{
    return t_current;
}

// Takes the list in one swap under the lock and calls GL outside it, so other threads do not wait
// for the driver.
void FxGlContext::dropForgotten()
{
    std::vector<GLuint> names;
    {
        std::lock_guard<std::mutex> lock(g_contextsLock);
        names.swap(m_forgotten);
    }
    if (!names.empty())
        glDeleteFramebuffers(GLsizei(names.size()), names.data());
}

// Looks up by serial rather than by GL name: a new texture may get the name of a deleted one, and
// must not find its framebuffer. A newly made framebuffer is left bound. One that is incomplete is
// deleted and not cached, so 0 comes back and the next call tries again.
GLuint FxGlContext::framebuffer(const FxTex &tex)
{
    {
        std::lock_guard<std::mutex> lock(g_contextsLock);
        if (const auto it = m_framebuffers.find(tex.serial); it != m_framebuffers.end())
            return it->second;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.id, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_contextsLock);
    m_framebuffers[tex.serial] = fbo;
    return fbo;
}

// With contexts A and B both holding a framebuffer for the serial and A current here, A's is
// deleted below once the lock is released, while B's name waits in B's m_forgotten until B is made
// current.
void FxGlContext::forget(uint64_t serial)
{
    FxGlContext *here = t_current;
    GLuint mine = 0;
    {
        std::lock_guard<std::mutex> lock(g_contextsLock);
        for (FxGlContext *ctx : liveContexts()) {
            const auto it = ctx->m_framebuffers.find(serial);
            if (it == ctx->m_framebuffers.end())
                continue;
            if (ctx == here)
                mine = it->second;
            else
                ctx->m_forgotten.push_back(it->second);
            ctx->m_framebuffers.erase(it);
        }
    }
    if (mine)
        glDeleteFramebuffers(1, &mine);
}

// Needs a current context and a clean GL error state, since an error left from earlier calls also
// makes it return null. On that path the destructor deletes the texture name again. The storage is
// immutable, so another size means another texture.
std::unique_ptr<FxTex> FxTex::make(int w, int h, GLenum internal)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    auto t = std::make_unique<FxTex>();
    t->w = w;
    t->h = h;
    t->internal = internal;
    t->serial = ++g_textureSerial;
    glGenTextures(1, &t->id);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexStorage2D(GL_TEXTURE_2D, 1, internal, w, h);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    return t;
}

// Framebuffers go first, while the texture they are attached to still exists.
FxTex::~FxTex()
{
    FxGlContext::forget(serial);
    if (id)
        glDeleteTextures(1, &id);
}

// The viewport is set here for every pass, so targets of different sizes can follow one another.
bool FxTex::bindTarget()
{
    FxGlContext *ctx = FxGlContext::current();
    const GLuint fbo = ctx ? ctx->framebuffer(*this) : 0;
    if (!fbo)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    return true;
}

// rowLength counts texels, not bytes; 0 means rows of exactly w texels. With GL's default
// alignment of 4, a tight one-byte row of 5 texels would be read as 8 bytes, hence the alignment
// of 1.
void FxTex::upload(const void *pixels, GLenum format, GLenum type, int rowLength)
{
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, pixels);
    // Unpack state belongs to the context, so a row length left set would skew the next upload
    // made without one.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

std::unique_ptr<FxProgram> FxProgram::build(const char *vertex, const char *fragment, QString *error)
{
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs)
        return nullptr;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    auto p = std::make_unique<FxProgram>();
    p->id = glCreateProgram();
    glAttachShader(p->id, vs);
    glAttachShader(p->id, fs);
    glLinkProgram(p->id);
    // Attached shaders are only marked for deletion and live as long as the program does. If the
    // link fails, the destructor of p deletes the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p->id, sizeof log, nullptr, log);
        if (error)
            *error = QString::fromUtf8(log);
        return nullptr;
    }
    return p;
}

FxProgram::~FxProgram()
{
    if (id)
        glDeleteProgram(id);
}
