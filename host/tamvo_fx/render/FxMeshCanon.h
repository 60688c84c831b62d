#pragma once

#include <array>
#include <cstdint>

// The canonical face model: 898 triangles over the mesh's first 468 points,
// and each point's coordinate in the makeup atlas (u right, v down).
namespace fx::canon {

inline constexpr int kVertexCount = 468;
inline constexpr int kIndexCount = 2694;

extern const std::array<uint16_t, kIndexCount> kTriangles;
extern const std::array<float, 2 * kVertexCount> kUv;

} // namespace fx::canon
