#pragma once

#include "FxFaceTypes.h"
#include "FxGeometry.h"
#include "FxMeshTopology.h"

#include <cmath>

// Synthetic faces for the geometry tables.

// A ring of n points around (cx, cy) with radii rx, ry, starting at angle a0.
inline FxPoints ring(float cx, float cy, float rx, float ry, int n, float a0 = 0.3f)
{
    FxPoints p;
    for (int i = 0; i < n; ++i) {
        const float a = a0 + 2 * 3.14159265f * float(i) / float(n);
        p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
}

// A mesh whose landmark sets form a plausible face (eyes at x 0.4 and 0.6,
// y 0.4); the other points lie on a grid over the face.
inline FxValues synthMesh()
{
    using namespace fx::topology;
    FxValues m(kMeshValues, 0.f);
    for (int k = 0; k < kMeshPoints; ++k) {
        m[2 * k] = 0.3f + 0.4f * float(k % 22) / 21.f;
        m[2 * k + 1] = 0.25f + 0.5f * float(k / 22) / 21.f;
    }
    auto put = [&](const std::vector<int> &idx, const FxPoints &pts) {
        for (size_t i = 0; i < idx.size(); ++i) {
            m[2 * idx[i]] = pts[i][0];
            m[2 * idx[i] + 1] = pts[i][1];
        }
    };
    put(kEyeA, ring(0.4f, 0.4f, 0.04f, 0.015f, 16));
    put(kEyeB, ring(0.6f, 0.4f, 0.04f, 0.015f, 16));
    put(kLipsOuter, ring(0.5f, 0.62f, 0.07f, 0.03f, 20));
    put(kLipsInner, ring(0.5f, 0.62f, 0.05f, 0.01f, 20));
    FxPoints browA, browB;
    for (int i = 0; i < 10; ++i) {
        const float t = float(i % 5) / 4.f;
        const float thick = i < 5 ? 0.f : 0.008f;
        browA.push_back({0.35f + 0.1f * t, 0.35f - 0.01f * std::sin(3.14159f * t) + thick});
        browB.push_back({0.55f + 0.1f * t, 0.35f - 0.01f * std::sin(3.14159f * t) + thick});
    }
    put(kBrowA, browA);
    put(kBrowB, browB);
    put(kNose, {{0.5f, 0.55f}, {0.47f, 0.54f}, {0.53f, 0.54f}, {0.46f, 0.52f}, {0.54f, 0.52f}});
    return m;
}
