#pragma once

#include <string>

// The renderer's GLSL ES 3.00 programs, held as source and compiled at run
// time (when a processor is made; main-pass variants on first use). Texture rows are stored top row first everywhere, so the
// vertex stage puts v = 0 at clip y = -1: what is drawn reads back top first.
namespace fx::shaders {

// Vertex stages.
extern const char *const vQuad;
extern const char *const vSprite;
extern const char *const vMesh;

// Fragment stages.
extern const char *const fUprightNV12;
extern const char *const fUprightBGRA;
extern const char *const fDownBg;
extern const char *const fDown;
extern const char *const fBlur;
extern const char *const fMaskMix;
extern const char *const fMesh;
extern const char *const fSprite;
extern const char *const fY;
extern const char *const fUV;
// The lash-root search and the main pass share the face functions; their
// sources are put together on first use.
const char *fLashPrep();

// The main pass is built per combination of the stages a look uses, so a
// stage that is off is not in the program at all: on the software
// rasteriser a large program is slow even where its branches are not taken.
// Bits in the order of the stages.
namespace part {
inline constexpr unsigned shape = 1u << 0, eyes = 1u << 1, smooth = 1u << 2, whiten = 1u << 3, sharpen = 1u << 4,
                          mesh = 1u << 5, cbh = 1u << 6, flush = 1u << 7, freck = 1u << 8, iris = 1u << 9,
                          shadow = 1u << 10, lashes = 1u << 11, brow = 1u << 12, lips = 1u << 13, bg = 1u << 14,
                          filter = 1u << 15, eyeDetail = 1u << 16;
} // namespace part
inline constexpr unsigned mainMakeupParts = part::cbh | part::flush | part::freck | part::iris | part::shadow
                                          | part::lashes | part::brow | part::lips;
// Stages that change nothing far from the face, and far from the eyes (the
// eye masks and the concealer).
inline constexpr unsigned mainFaceParts = part::shape | part::eyes | part::eyeDetail | part::mesh | mainMakeupParts;
inline constexpr unsigned mainEyeParts = part::eyeDetail;
std::string fMain(unsigned parts);
// The stages a filled uniform block uses.
unsigned mainParts(const float *u);

// Index of each field of the main uniform block (vectors of four floats).
namespace mu {
inline constexpr int a = 0, eyeL = 1, eyeR = 2, b = 3, eyeSpan = 4, geo = 5, c = 6, lipsBox = 7, d = 8, lip = 9,
                     blush = 10, shadow = 11, f0 = 12, f1 = 13, f2 = 14, e = 15, bgA = 16, bgB = 17, lipsO = 18,
                     lipsI = 27, taps = 34, eyePL = 42, eyePR = 49, browL = 56, browR = 59, mk0 = 62, noseG = 63,
                     liner = 64, brow = 65, contour = 66, highlight = 67, lash = 68, nose = 69, flush = 70,
                     freck = 71, iris = 72, browS = 73, browOL = 74, browOR = 77, mesh = 80, irisL = 81, irisR = 82;
inline constexpr int kVectors = 83;
inline constexpr int kFloats = 4 * kVectors;
} // namespace mu

} // namespace fx::shaders
