#pragma once

#include "FxGl.h"
#include "FxProcessor.h"

#include <map>
#include <memory>

// The processor's programs, one per pass. Internal to render/.
struct FxProcessor::Programs {
    std::unique_ptr<FxProgram> uprightNV12, uprightBGRA, down, blur, sprite, y, uv, lash, downBg, maskMix, mesh;
};

namespace fx {
// Points the sampler names t0..t6 of a program at texture units 0..6.
inline void bindSamplers(const FxProgram &program)
{
    glUseProgram(program.id);
    for (int unit = 0; unit < 7; ++unit) {
        const char name[3] = {'t', char('0' + unit), 0};
        const GLint loc = program.loc(name);
        if (loc >= 0)
            glUniform1i(loc, unit);
    }
}
// Binds `tex` (or the placeholder) to texture unit `unit`.
inline void bindTexture(int unit, const FxTex *tex, const FxTex *placeholder)
{
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, tex ? tex->id : (placeholder ? placeholder->id : 0));
}
inline void drawQuad() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }
} // namespace fx
