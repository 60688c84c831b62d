#pragma once

#include <vector>

// Index sets of the published face-mesh topology (478 points with the irises)
// that the landmark builder reads. The tables are never destroyed: a face
// worker may still be reading them while the program exits.
namespace fx::topology {

inline constexpr int kMeshPoints = 478;
inline constexpr int kMeshValues = 2 * kMeshPoints;
inline constexpr int kFacePoints = 468; // points after these are the irises
inline constexpr int kEyeCornerA = 33;
inline constexpr int kEyeCornerB = 263;

// Contour of the eye whose outer corner is point 33 (the image-left eye of a facing subject).
inline const std::vector<int> &kEyeA = *new std::vector<int>{33, 7, 163, 144, 145, 153, 154, 155, 133, 246, 161, 160, 159, 158, 157, 173};
// Contour of the eye whose outer corner is point 263.
inline const std::vector<int> &kEyeB = *new std::vector<int>{263, 249, 390, 373, 374, 380, 381, 382, 362, 466, 388, 387, 386, 385, 384, 398};
inline const std::vector<int> &kLipsOuter = *new std::vector<int>{61, 146, 91, 181, 84, 17, 314, 405, 321, 375,
                                            291, 185, 40, 39, 37, 0, 267, 269, 270, 409};
inline const std::vector<int> &kLipsInner = *new std::vector<int>{78, 95, 88, 178, 87, 14, 317, 402, 318, 324,
                                            308, 191, 80, 81, 82, 13, 312, 311, 310, 415};
inline const std::vector<int> &kBrowA = *new std::vector<int>{46, 53, 52, 65, 55, 70, 63, 105, 66, 107};
inline const std::vector<int> &kBrowB = *new std::vector<int>{276, 283, 282, 295, 285, 300, 293, 334, 296, 336};
inline const std::vector<int> &kNose = *new std::vector<int>{2, 98, 327, 64, 294};

// Iris points: centre then four edge points, for the eye of kEyeA and of kEyeB.
inline constexpr int kIrisA = 468;
inline constexpr int kIrisB = 473;

// Where the refining outputs of the mesh model with attention land in the
// mesh: its lips (80 points) and each eye's region (71 points).
inline const std::vector<int> &kRefineLips = *new std::vector<int>{
    61,  146, 91,  181, 84,  17,  314, 405, 321, 375, 291, 185, 40,  39,  37,  0,   267, 269, 270, 409,
    78,  95,  88,  178, 87,  14,  317, 402, 318, 324, 308, 191, 80,  81,  82,  13,  312, 311, 310, 415,
    76,  77,  90,  180, 85,  16,  315, 404, 320, 307, 306, 184, 74,  73,  72,  11,  302, 303, 304, 408,
    62,  96,  89,  179, 86,  15,  316, 403, 319, 325, 292, 183, 42,  41,  38,  12,  268, 271, 272, 407};
inline const std::vector<int> &kRefineEyeA = *new std::vector<int>{
    33,  7,   163, 144, 145, 153, 154, 155, 133, 246, 161, 160, 159, 158, 157, 173, 130, 25,
    110, 24,  23,  22,  26,  112, 243, 247, 30,  29,  27,  28,  56,  190, 226, 31,  228, 229,
    230, 231, 232, 233, 244, 113, 225, 224, 223, 222, 221, 189, 35,  124, 46,  53,  52,  65,
    143, 111, 117, 118, 119, 120, 121, 128, 245, 156, 70,  63,  105, 66,  107, 55,  193};
inline const std::vector<int> &kRefineEyeB = *new std::vector<int>{
    263, 249, 390, 373, 374, 380, 381, 382, 362, 466, 388, 387, 386, 385, 384, 398, 359, 255,
    339, 254, 253, 252, 256, 341, 463, 467, 260, 259, 257, 258, 286, 414, 446, 261, 448, 449,
    450, 451, 452, 453, 464, 342, 445, 444, 443, 442, 441, 413, 265, 353, 276, 283, 282, 295,
    372, 340, 346, 347, 348, 349, 350, 357, 465, 383, 300, 293, 334, 296, 336, 285, 417};

} // namespace fx::topology
