// One rendered frame: upright copy, face data brought up to now, the passes
// in their order, and the result written back.
#include "FxProcessor.h"

#include "FxGeometry.h"
#include "FxMeshCanon.h"
#include "FxProcessorPrivate.h"
#include "FxShaders.h"
#include "FxStickers.h"
#include "FxUniforms.h"
#include "FxWarm.h"

#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// (Re)makes a texture when it is missing or of another size or format.
bool fit(std::unique_ptr<FxTex> &tex, int w, int h, GLenum internal)
{
    // Texture storage cannot be resized, so any mismatch makes a new texture and drops the old
    // one. After a failure the pointer is null, and the next call tries again.
    if (tex && tex->w == w && tex->h == h && tex->internal == internal)
        return true;
    tex = FxTex::make(w, h, internal);
    return bool(tex);
}

} // namespace

// Uploads the camera planes and draws them, cropped and rotated, into m_texA, from which the later
// passes read. YUV input goes up as a luma and a chroma texture, anything else as one four-byte
// texture.
std::optional<FxError> FxProcessor::uprightPass(const FxFrame &in)
{
    if (!fx::planesForUpload(in, m_planes))
        return FxError::texture;
    const int sw = in.width, sh = in.height;
    FxProgram *prog = nullptr;
    if (m_planes.yuv) {
        // Chroma has half the size, rounded up so that an odd last column or row keeps its sample:
        // 1279 wide gives 640.
        const int cw = (sw + 1) / 2, ch = (sh + 1) / 2;
        if (!fit(m_lumaIn, sw, sh, GL_R8) || !fit(m_chromaIn, cw, ch, GL_RG8))
            return FxError::texture;
        m_lumaIn->upload(m_planes.y, GL_RED, GL_UNSIGNED_BYTE, m_planes.yStride);
        // The row length is given in texels, and a chroma texel is two bytes: a stride of 1280
        // becomes 640. An odd stride cannot be expressed this way and fails the frame. The RGB
        // branch has the same rule with four bytes.
        if (m_planes.uvStride % 2 != 0)
            return FxError::texture;
        m_chromaIn->upload(m_planes.uv, GL_RG, GL_UNSIGNED_BYTE, m_planes.uvStride / 2);
        prog = m_prog->uprightNV12.get();
        glUseProgram(prog->id);
        fx::bindTexture(0, m_lumaIn.get(), nullptr);
        fx::bindTexture(1, m_chromaIn.get(), nullptr);
    } else {
        if (!fit(m_rgbIn, sw, sh, GL_RGBA8) || m_planes.yStride % 4 != 0)
            return FxError::texture;
        m_rgbIn->upload(m_planes.y, GL_RGBA, GL_UNSIGNED_BYTE, m_planes.yStride / 4);
        prog = m_prog->uprightBGRA.get();
        glUseProgram(prog->id);
        fx::bindTexture(0, m_rgbIn.get(), nullptr);
    }
    if (glGetError() != GL_NO_ERROR)
        return FxError::texture;
    // A crop size below 1 means the full frame. The shader gets the crop as fractions of the
    // source: cropX 160 in a 1280 wide frame is 0.125.
    const int cw = in.cropW >= 1 ? in.cropW : sw, ch = in.cropH >= 1 ? in.cropH : sh;
    glUniform4f(prog->loc("crop"), float(in.cropX) / float(sw), float(in.cropY) / float(sh), float(cw) / float(sw),
                float(ch) / float(sh));
    glUniform1i(prog->loc("rotation"), in.rotation);
    glUniform1i(prog->loc("videoRange"), m_planes.yuv && in.videoRange ? 1 : 0);
    glUniform1i(prog->loc("swapRB"), m_planes.swapRB ? 1 : 0);
    if (!m_texA->bindTarget())
        return FxError::texture;
    fx::drawQuad();
    return std::nullopt;
}

// Needs the lane's context current. `draw` decides what is painted; `set` decides whether faces
// are tracked and what the worker is asked for. An error from a pass returns at once, before any
// later step, so the worker gets no job from that frame.
std::optional<FxError> FxProcessor::renderFrame(const FxFrame &in, FxFrame &out, const FxSettings &draw,
                                                const FxSettings &set)
{
    // Start from a clean error state: every later check is about this frame.
    while (glGetError() != GL_NO_ERROR) {
    }
    // 1. Sizes.
    const int cw = in.cropW >= 1 ? in.cropW : in.width, ch = in.cropH >= 1 ? in.cropH : in.height;
    // A quarter turn swaps the sides: a 1280x720 crop turned by 90 gives W = 720 and H = 1280.
    const bool turned = in.rotation == 90 || in.rotation == 270;
    const int W = turned ? ch : cw, H = turned ? cw : ch;
    if (!ensureSizes(W, H))
        return FxError::setup;
    m_uprightNow = nullptr;
    FxLane &lane = m_warm->lane(m_lane);
    // Vertex arrays are not shared between contexts, even where textures and buffers are, so each
    // lane makes its own on its first frame.
    if (!lane.vao)
        glGenVertexArrays(1, &lane.vao);
    glBindVertexArray(lane.vao);
    // Passes overwrite their target. The mesh and sticker passes switch on culling or blending for
    // themselves and switch it off again.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    const double now = wallClock();

    // 3. Upright pass.
    if (auto e = uprightPass(in))
        return e;

    // 4. Face snapshot.
    std::optional<FxFaces> snap = m_face->faces();
    // A snapshot older than 1.5 s counts as no face. The strength below fades out sooner: it is
    // full up to 0.35 s after the face was seen, one half at 0.5 s and zero from 0.65 s on.
    if (snap && now - snap->seen >= 1.5)
        snap.reset();
    const std::optional<FxFaces> F = m_steady.stepFaces(snap, &m_track, now);

    // 5. Face strength.
    const float faceAlpha = F ? std::clamp(1.f - float(now - F->seen - 0.35) / 0.3f, 0.f, 1.f) : 0.f;

    // 6. Landmarks and tracking.
    const bool needFace = set.needsFace();
    std::optional<FxLandmarks> L;
    bool facePath = false;
    if (needFace && F) {
        // The landmarks are moved twice. The first move uses the tracker as the last frame left it
        // and only has to place the eye and mouth rectangles; the trackers are then updated from
        // this frame's luma, and the second move includes that update.
        if (const std::optional<FxLandmarks> L0 = fx::moveMain(*F, &m_track, now)) {
            facePath = true;
            const float aspect = float(W) / float(H);
            const FxValues eyeR = fx::eyeRect(*L0, aspect);
            const std::optional<FxValues> mouthR = fx::mouthRect(*L0, aspect);
            // The trackers read the camera's own luma: no read-back from
            // the device in the middle of the frame.
            const std::function<float(int, int)> lum = fx::uprightLuma(in, m_planes, W, H);
            // update gets this frame's luma at the tracker's previous rectangle, if it has one,
            // and at the new rectangle.
            auto follow = [&](FxTrack &tracker, const FxValues &rect) {
                std::optional<FxValues> atPrev;
                if (tracker.prevRect)
                    atPrev = fx::samplePatch(lum, W, H, *tracker.prevRect);
                tracker.update(atPrev, fx::samplePatch(lum, W, H, rect), rect, now);
            };
            follow(m_track, eyeR);
            if (mouthR)
                follow(m_mouthTrack, *mouthR);
            else
                m_mouthTrack.reset();
            // If the second move gives nothing, the first one stands.
            const std::optional<FxLandmarks> L1 = fx::moveMain(*F, &m_track, now);
            L = L1 ? L1 : L0;
        }
    }
    // Without tracking, both trackers are reset so that no old motion is applied when it resumes.
    // Landmarks are still made from a known face, unmoved by a tracker, since stickers can use
    // them.
    if (!facePath) {
        m_track.reset();
        m_mouthTrack.reset();
        if (F)
            L = fx::moveMain(*F, nullptr, now);
    }

    // 7. Landmark filtering.
    L = m_steady.fadeLandmarks(L, needFace ? &m_track : nullptr, now);
    if (needFace && F)
        L = fx::moveMouth(L, m_track, m_mouthTrack, now, *F);

    // 8. Mask and background mode (an unknown mode draws no background).
    int bgMode = 0;
    FxTex *blurTex = nullptr, *maskTex = nullptr, *photo = nullptr;
    const FxFace::Mask mask = m_face->mask();
    // Clearing m_maskHas drops the smoothing history, so a background that returns later does not
    // mix in an old mask.
    if (!mask.image || !fxKnownBackground(draw.bg) || m_guard.bgOff) {
        m_maskHas = false;
    } else {
        // Upload and smoothing run once per mask from the worker, not once per frame; frames in
        // between reuse the textures. The version is stored only after the texture could be made,
        // so a failure is tried again on the next frame.
        if (mask.version != m_maskVersion || !m_maskTex) {
            const QImage gray = mask.image->format() == QImage::Format_Grayscale8
                ? *mask.image
                : mask.image->convertToFormat(QImage::Format_Grayscale8);
            if (fit(m_maskTex, gray.width(), gray.height(), GL_R8)) {
                // QImage rows can be padded: a gray image 257 wide commonly has 260 bytes per
                // line. At one byte per texel, that count is the row length.
                m_maskTex->upload(gray.constBits(), GL_RED, GL_UNSIGNED_BYTE, int(gray.bytesPerLine()));
                m_maskVersion = mask.version;
                smoothMask(gray);
            }
        }
        // The flip index names the newest smoothed mask; the raw one serves while there is none.
        maskTex = m_maskHas ? m_maskSmooth[size_t(m_maskFlip)].get() : m_maskTex.get();
        // Mode 2 blurs at a sixteenth of the frame and modes 1 and 3 at an eighth: 80 or 160
        // texels for a width of 1280. bgMode stays 0 until the textures a mode needs are there.
        if (draw.bg >= 1 && draw.bg <= 3) {
            // Without its textures the blur is skipped, never drawn from a
            // stand-in texture.
            if (blurBackground(maskTex, W, H, draw.bg == 2 ? 16 : 8)) {
                blurTex = m_blur1.get();
                bgMode = draw.bg;
            }
        } else if (draw.bg == 5) {
            photo = spriteTexture(draw.bgImg);
            bgMode = photo ? 5 : 0;
        } else {
            // Mode 4 is the only one left here, and it binds nothing besides the mask.
            bgMode = draw.bg;
        }
    }

    // 9. Uniforms.
    std::vector<float> u = fx::mainUniforms(draw, L, bgMode, L ? faceAlpha : 0.f, float(W), float(H), m_taps,
                                            {m_guard.smoothLight, m_guard.smoothOff});

    // 10. Eyelash pre-pass.
    FxTex *lashTex = nullptr;
    const bool hasMesh = F && F->mesh;
    // Only for a face without a mesh, and only when liner or lashes have some strength.
    if (L && faceAlpha > 0 && !hasMesh && (draw.liner[3] > 0 || draw.lash[3] > 0)) {
        if (!m_lashTex[0] || !m_lashTex[1]) {
            m_lashTex[0] = FxTex::make(8, 2, GL_RGBA8);
            m_lashTex[1] = FxTex::make(8, 2, GL_RGBA8);
        }
        // Two small textures take turns: the last result is read while the other is drawn, because
        // GL does not define sampling a texture that is also the target. The opt value tells the
        // shader whether there is a last result; any frame that skips this pass clears it.
        FxTex *target = m_lashTex[size_t(1 - m_lashFlip)].get();
        if (m_lashTex[0] && m_lashTex[1] && target->bindTarget()) {
            glUseProgram(m_prog->lash->id);
            glUniform4fv(m_prog->lash->loc("U"), fx::shaders::mu::kVectors, u.data());
            glUniform4f(m_prog->lash->loc("opt"), m_lashHas ? 1.f : 0.f, 0, 0, 0);
            fx::bindTexture(0, m_texA.get(), nullptr);
            fx::bindTexture(1, m_lashTex[size_t(m_lashFlip)].get(), nullptr);
            fx::drawQuad();
            m_lashFlip = 1 - m_lashFlip;
            m_lashHas = true;
            lashTex = target;
        } else {
            m_lashHas = false;
        }
    } else {
        m_lashHas = false;
    }

    // 11. Makeup through the face mesh.
    FxTex *meshTex = nullptr;
    FxValues meshPoints;
    if (draw.hasMakeup() && faceAlpha > 0 && hasMesh && F->meshMain && L) {
        // Decoded on the first frame that needs it, then kept. While it is missing, each such
        // frame tries again.
        if (!m_atlas)
            m_atlas = decodeTexture(QStringLiteral("makeup"));
        if (m_atlas) {
            // meshMain holds the landmarks that came with the mesh, and L those of this frame;
            // carryMesh gets both, since the mesh can be older than the frame.
            meshPoints = fx::carryMesh(*F->mesh, *F->meshMain, *L, float(W) / float(H));
            const FxValues &points = meshPoints;
            meshTex = meshUV(points, W, H);
            if (meshTex) {
                std::array<float, 4> a = fx::irisCircle(468, points, float(W), float(H));
                std::array<float, 4> b = fx::irisCircle(473, points, float(W), float(H));
                // Ordered by their first value, smaller first, so the two uniform slots do not
                // depend on which iris has which index.
                if (b[0] <= a[0])
                    std::swap(a, b);
                // Overwrites three consecutive vectors of the uniforms filled above: the mesh
                // switch, then one circle per iris. This happens only once meshUV has returned a
                // texture, so the shader is not told of a mesh that was not drawn.
                float *tail = u.data() + fx::shaders::mu::mesh * 4;
                const float mesh[4] = {1, 0, 0, 0};
                std::copy(mesh, mesh + 4, tail);
                std::copy(a.begin(), a.end(), tail + 4);
                std::copy(b.begin(), b.end(), tail + 8);
            }
        }
    }

    // 12. Main pass.
    if (!m_texB->bindTarget())
        return FxError::setup;
    // The position in this array is the texture unit.
    const FxTex *bound[7] = {m_texA.get(), blurTex, maskTex, lashTex, meshTex, m_atlas.get(), photo};
    uint32_t shapes = 0;
    const FxTex *units[7];
    // Every stand-in made before any unit is bound: making one binds it.
    for (int i = 0; i < 7; ++i) {
        uint32_t &shape = m_unitShape[size_t(i)];
        if (bound[i])
            shape = fxTexShape(bound[i]->internal, bound[i]->w, bound[i]->h);
        units[i] = bound[i] ? bound[i] : standIn(shape);
        // Four bits per unit, 28 in all, so a shape has to stay below 16: shape 3 on unit 2 adds
        // 0x300.
        shapes |= shape << (4 * i);
    }
    for (int i = 0; i < 7; ++i)
        fx::bindTexture(i, units[i], nullptr);
    std::vector<uint64_t> drawn;
    if (!drawMain(u, shapes, meshTex ? &meshPoints : nullptr, W, H, drawn))
        return FxError::setup;
    // The reference draws one variant over everything: it asks for nothing.
    if (!m_exact)
        warmFor(draw, set, drawn);

    // 13. Stickers.
    if (!draw.stickers.empty())
        drawStickers(F, L, draw.stickers, faceAlpha, W, H);

    // 14. Write the result back.
    if (auto e = writeOut(out, W, H))
        return e;

    // 15. Face worker job, following the look as set.
    const bool wantMask = fxKnownBackground(set.bg) && !m_guard.bgOff;
    const bool wantFaces = needFace;
    // At most one job is out at a time, and a frame that finds the worker busy just passes. The
    // picture is read back only after these checks. Results reach a later frame through
    // m_face->faces() and m_face->mask().
    if ((wantMask || wantFaces) && !m_face->busy() && !m_face->closed()) {
        if (const QImage *upright = readUpright())
            m_face->submit(wantFaces, *upright, wantMask, now);
    }
    m_uprightNow = nullptr;
    return std::nullopt;
}

// The main pass: the face stages only where they can change a pixel, the
// eye masks only around the eyes, the rest of the frame without them. On a
// software rasteriser a stage costs its full price on every pixel, taken
// branch or not.
bool FxProcessor::drawMain(const std::vector<float> &u, uint32_t shapes, const FxValues *mesh, int W, int H,
                           std::vector<uint64_t> &drawn)
{
    namespace S = fx::shaders;
    const unsigned parts = S::mainParts(u.data());
    auto draw = [&](unsigned variant, const QRect &r) {
        if (r.isEmpty())
            return true;
        const FxVariantKey key = fxVariantKey(variant, shapes);
        // The wanted key is noted before the lookup, once per frame, whatever program compiledOn
        // answers with. warmFor receives this list.
        if (std::find(drawn.begin(), drawn.end(), key) == drawn.end())
            drawn.push_back(key);
        FxProgram *prog = m_warm->compiledOn(m_lane, key, m_exact);
        const bool compiles = !prog;
        if (compiles) {
            // Nothing compiled on this lane fits (the first frames): this
            // frame compiles it.
            prog = m_warm->program(variant);
            if (!prog) {
                auto built = FxProgram::build(S::vQuad, S::fMain(variant).c_str());
                if (!built)
                    return false;
                // Sampler units are stored in the program, so setting them once after linking is
                // enough.
                fx::bindSamplers(*built);
                prog = m_warm->adopt(variant, std::move(built));
            }
        }
        glUseProgram(prog->id);
        glUniform4fv(prog->loc("U"), S::mu::kVectors, u.data());
        // The quad covers the whole target; the scissor rectangle alone confines the draw to its
        // region.
        glScissor(r.x(), r.y(), r.width(), r.height());
        fx::drawQuad();
        // Marked only after the draw, since drivers may put off part of the compilation until a
        // program is first used.
        if (compiles)
            m_warm->compiled(m_lane, key);
        return true;
    };
    const QRect frame(0, 0, W, H);
    // With both regions equal to the frame, the two loops below have nothing left to cover, and a
    // single draw with all parts does the whole picture.
    const fx::FxMainRegions regions = m_exact || !(parts & S::mainFaceParts)
        ? fx::FxMainRegions{frame, frame}
        : fx::mainRegions(u.data(), W, H, mesh);
    glEnable(GL_SCISSOR_TEST);
    bool ok = true;
    // Subtracting an inner rectangle leaves up to four around it. Each pixel is drawn once as long
    // as the eye region lies inside the face region. After a failed draw the others are skipped,
    // but the scissor test is still switched off.
    for (const QRect &r : QRegion(frame).subtracted(regions.face))
        ok = ok && draw(parts & ~S::mainFaceParts, r);
    for (const QRect &r : QRegion(regions.face).subtracted(regions.eyes))
        ok = ok && draw(parts & ~S::mainEyeParts, r);
    ok = ok && draw(parts, regions.eyes);
    glDisable(GL_SCISSOR_TEST);
    return ok;
}

// Mixes the new mask with the previous smoothed one, writing to the texture that was not written
// last. The index flips after the draw, so m_maskFlip names the newest result.
void FxProcessor::smoothMask(const QImage &mask)
{
    const int w = mask.width(), h = mask.height();
    // A mask of another size cannot be mixed with the old ones: both textures are remade and the
    // history is dropped.
    if (!m_maskSmooth[0] || !m_maskSmooth[1] || m_maskSmooth[0]->w != w || m_maskSmooth[0]->h != h) {
        m_maskSmooth[0] = FxTex::make(w, h, GL_RGBA8);
        m_maskSmooth[1] = FxTex::make(w, h, GL_RGBA8);
        if (!m_maskSmooth[0] || !m_maskSmooth[1])
            return;
        m_maskHas = false;
    }
    FxTex *target = m_maskSmooth[size_t(1 - m_maskFlip)].get();
    if (!target->bindTarget())
        return;
    glUseProgram(m_prog->maskMix->id);
    glUniform4f(m_prog->maskMix->loc("opt"), 1.f / float(w), 1.f / float(h), m_maskHas ? 1.f : 0.f, 0);
    fx::bindTexture(0, m_maskTex.get(), nullptr);
    fx::bindTexture(1, m_maskSmooth[size_t(m_maskFlip)].get(), nullptr);
    fx::drawQuad();
    m_maskFlip = 1 - m_maskFlip;
    m_maskHas = true;
}

// Shrinks m_texA in two steps, with the mask bound in the first, then blurs the small picture. A
// 1280x720 frame with d = 16 goes to 320x180 and then 80x45. The result is in m_blur1, and false
// means it must not be used.
bool FxProcessor::blurBackground(FxTex *mask, int W, int H, int d)
{
    // At least two texels a side, however small the frame.
    const int qw = W >= 8 ? W / 4 : 2, qh = H >= 8 ? H / 4 : 2;
    if (!fit(m_quarter, qw, qh, GL_RGBA8))
        return false;
    const int bw = W / d > 2 ? W / d : 2, bh = H / d > 2 ? H / d : 2;
    if (!m_blur1 || m_blur1->w != bw || m_blur1->h != bh || !m_blur2) {
        m_blur1 = FxTex::make(bw, bh, GL_RGBA8);
        m_blur2 = FxTex::make(bw, bh, GL_RGBA8);
    }
    if (!m_blur1 || !m_blur2)
        return false;
    if (!m_quarter->bindTarget())
        return false;
    glUseProgram(m_prog->downBg->id);
    glUniform2f(m_prog->downBg->loc("texel"), 1.f / float(W), 1.f / float(H));
    fx::bindTexture(0, m_texA.get(), nullptr);
    fx::bindTexture(1, mask, m_empty.get());
    fx::drawQuad();

    if (!m_blur1->bindTarget())
        return false;
    glUseProgram(m_prog->down->id);
    // The sampling step grows with the shrink that is left: one quarter-size texel for d = 16,
    // which shrinks by four more, and half a texel for d = 8, which shrinks by two.
    glUniform2f(m_prog->down->loc("texel"), float(d) * 0.0625f / float(qw), float(d) * 0.0625f / float(qh));
    fx::bindTexture(0, m_quarter.get(), nullptr);
    fx::drawQuad();

    glUseProgram(m_prog->blur->id);
    const GLint stepLoc = m_prog->blur->loc("stepv");
    // Each round blurs across into m_blur2 and down into m_blur1, so the result ends in m_blur1
    // after any number of rounds.
    for (int i = 0; i < 3; ++i) {
        if (!m_blur2->bindTarget())
            return false;
        glUniform2f(stepLoc, 1.f / float(bw), 0);
        fx::bindTexture(0, m_blur1.get(), nullptr);
        fx::drawQuad();
        if (!m_blur1->bindTarget())
            return false;
        glUniform2f(stepLoc, 0, 1.f / float(bh));
        fx::bindTexture(0, m_blur2.get(), nullptr);
        fx::drawQuad();
    }
    return true;
}

// Draws the face mesh into a frame-sized texture that holds atlas coordinates instead of colours,
// for the main pass to look up the makeup. Needs the lane's vertex array bound, as renderFrame
// leaves it. Null means no mesh makeup this frame.
FxTex *FxProcessor::meshUV(const FxValues &points, int W, int H)
{
    if (!m_uvTex || m_uvTex->w != W || m_uvTex->h != H) {
        m_uvTex = FxTex::make(W, H, GL_RGBA16F);
        // Without half-float targets the coordinates are kept at 8 bits.
        if (m_uvTex && !m_uvTex->bindTarget())
            m_uvTex = FxTex::make(W, H, GL_RGBA8);
        // New storage has undefined contents, so the first clear has to cover all of it.
        m_uvDirty = QRect(0, 0, W, H);
    }
    if (!m_meshIndex) {
        glGenBuffers(1, &m_meshIndex);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_meshIndex);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(uint16_t) * fx::canon::kIndexCount),
                     fx::canon::kTriangles.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m_meshVbo);
        if (glGetError() != GL_NO_ERROR) {
            // With m_meshIndex back at zero this call returns null, and the next one sets the
            // buffers up again.
            glDeleteBuffers(1, &m_meshIndex);
            m_meshIndex = 0;
        }
    }
    // The buffers are shared; their layout is each lane's vertex array's own.
    FxLane &lane = m_warm->lane(m_lane);
    if (m_meshIndex && !lane.meshAttribs) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_meshIndex);
        glBindBuffer(GL_ARRAY_BUFFER, m_meshVbo);
        // Sixteen bytes per vertex: two floats for attribute 0, then two for attribute 1 at byte
        // 8. The pointer remembers the buffer bound at this moment, so refilling m_meshVbo each
        // frame needs no new setup.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void *>(8));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        lane.meshAttribs = glGetError() == GL_NO_ERROR;
        if (!lane.meshAttribs)
            return nullptr;
    }
    // The indices address the first 468 points, so at least 936 floats are needed.
    if (!m_uvTex || !m_meshIndex || points.size() < size_t(2 * fx::canon::kVertexCount))
        return nullptr;
    if (!m_uvTex->bindTarget())
        return nullptr;
    // Only what the last mesh covered needs clearing: on a software
    // rasteriser a full-frame clear of a float target is not free.
    glEnable(GL_SCISSOR_TEST);
    glScissor(m_uvDirty.x(), m_uvDirty.y(), m_uvDirty.width(), m_uvDirty.height());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Replaced only after the clear has used the old area. The margin of two pixels covers
    // rounding at the edges: a box at (100, 50) of 200x250 becomes (98, 48) of 204x254, clipped to
    // the frame.
    m_uvDirty = fx::meshBounds(points, W, H).adjusted(-2, -2, 2, 2).intersected(QRect(0, 0, W, H));
    const std::vector<float> vertices = fx::meshVertices(points);
    glBindBuffer(GL_ARRAY_BUFFER, m_meshVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
    glUseProgram(m_prog->mesh->id);
    // Rows are drawn top first (image y grows with clip y), which mirrors
    // the picture: a triangle counter-clockwise on screen is clockwise here.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // The null pointer is offset 0 in the index buffer, whose binding the lane's vertex array
    // keeps.
    glDrawElements(GL_TRIANGLES, fx::canon::kIndexCount, GL_UNSIGNED_SHORT, nullptr);
    glDisable(GL_CULL_FACE);
    return m_uvTex.get();
}

// Blends the stickers over the main pass result in m_texB, so it has to run after drawMain and
// before writeOut. Stickers are drawn in list order, later ones on top.
void FxProcessor::drawStickers(const std::optional<FxFaces> &faces, const std::optional<FxLandmarks> &landmarks,
                               const std::vector<FxSticker> &stickers, float faceAlpha, int W, int H)
{
    if (!m_texB->bindTarget())
        return;
    glUseProgram(m_prog->sprite->id);
    const GLint cornersLoc = m_prog->sprite->loc("corners"), alphaLoc = m_prog->sprite->loc("alpha");
    glEnable(GL_BLEND);
    // For colours already multiplied by their alpha: 0.3 at alpha 0.5 over 0.8 gives 0.3 + 0.8 *
    // 0.5 = 0.7.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The environment's clock wins when it is given; otherwise animations run in seconds since
    // m_start.
    const float t = m_env.animationTime ? m_env.animationTime()
                                        : std::chrono::duration<float>(std::chrono::steady_clock::now() - m_start).count();
    const fx::FxBox screen{float(W) / 2, float(H) / 2, float(W), float(H), 0};
    std::vector<fx::FxBox> faceBoxes;
    // Without a visible face the list stays empty, and stickers tied to a face draw nothing.
    if (faces && faceAlpha > 0)
        faceBoxes = fx::faceBoxes(*faces, landmarks, float(W), float(H));
    for (const FxSticker &sticker : stickers) {
        FxTex *tex = spriteTexture(sticker.img);
        if (!tex)
            continue;
        glUseProgram(m_prog->sprite->id);
        fx::bindTexture(0, tex, nullptr);
        // A screen sticker has one box, the whole frame, and does not fade with the face. Other
        // stickers repeat for each face box: two boxes and three sprites make six quads.
        const std::vector<fx::FxBox> boxes = sticker.screen ? std::vector<fx::FxBox>{screen} : faceBoxes;
        const float opacity = sticker.screen ? 1.f : faceAlpha;
        const std::vector<FxSprite> sprites = fx::spritesAt(sticker, t);
        for (const fx::FxBox &box : boxes) {
            for (const FxSprite &sp : sprites) {
                if (sp.alpha <= 0.01f)
                    continue;
                const std::array<float, 16> quad = fx::spriteQuad(box, sp, sticker, float(W), float(H));
                glUniform4fv(cornersLoc, 4, quad.data());
                glUniform1f(alphaLoc, sp.alpha * opacity);
                fx::drawQuad();
            }
        }
    }
    glDisable(GL_BLEND);
}
