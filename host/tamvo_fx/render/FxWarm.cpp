#include "FxWarm.h"

#include "FxProcessorPrivate.h"
#include "FxShaders.h"

std::unique_ptr<FxWarmer> FxWarmer::create(const FxGlContext &share)
{
    auto context = FxGlContext::create(nullptr, &share);
    if (!context)
        return nullptr;
    return std::unique_ptr<FxWarmer>(new FxWarmer(std::move(context)));
}

FxWarmer::FxWarmer(std::unique_ptr<FxGlContext> context) : m_ctx(std::move(context))
{
    m_thread = std::thread([this] { run(); });
}

FxWarmer::~FxWarmer()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FxWarmer::want(const std::vector<unsigned> &variants, const std::array<GLuint, 7> &textures)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (unsigned v : m_queue)
            m_asked.erase(v);
        m_queue.clear();
        m_textures = textures;
        for (unsigned v : variants) {
            if (m_asked.insert(v).second)
                m_queue.push_back(v);
        }
    }
    m_wake.notify_all();
}

std::vector<std::pair<unsigned, std::unique_ptr<FxProgram>>> FxWarmer::take()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::exchange(m_done, {});
}

bool FxWarmer::idle() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.empty() && !m_busy;
}

void FxWarmer::run()
{
    namespace S = fx::shaders;
    if (!m_ctx->makeCurrent())
        return;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    auto target = FxTex::make(4, 4, GL_RGBA8);
    auto blank = FxTex::make(2, 2, GL_RGBA8);
    const std::vector<float> zeros(size_t(S::mu::kFloats), 0.f);
    for (;;) {
        unsigned variant = 0;
        std::array<GLuint, 7> textures{};
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                break;
            variant = m_queue.front();
            m_queue.pop_front();
            textures = m_textures;
            m_busy = true;
        }
        auto program = FxProgram::build(S::vQuad, S::fMain(variant).c_str());
        if (program && target && target->bindTarget()) {
            fx::bindSamplers(*program);
            glUniform4fv(program->loc("U"), S::mu::kVectors, zeros.data());
            for (int unit = 0; unit < 7; ++unit) {
                glActiveTexture(GL_TEXTURE0 + GLenum(unit));
                glBindTexture(GL_TEXTURE_2D, textures[size_t(unit)] ? textures[size_t(unit)] : blank->id);
            }
            glDisable(GL_BLEND);
            glViewport(0, 0, 1, 1);
            fx::drawQuad();
            glFinish();
            // A name the processor has let go of meanwhile only spoils this draw.
            while (glGetError() != GL_NO_ERROR) {
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        if (program)
            m_done.emplace_back(variant, std::move(program));
        m_busy = false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_done.clear();
    target.reset();
    blank.reset();
    glDeleteVertexArrays(1, &vao);
    m_ctx->release();
}
