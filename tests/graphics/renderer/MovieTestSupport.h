#pragma once
// What the movie tests read back of the headless Direct3D device after the player drew.

#include "platform/d3d9/D3D9.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace MovieTest
{
// The four vertices (x, y, z, w, u, v) of the quad in the vertex buffer bound at stream 0; empty
// when none is bound.
inline std::vector<float> QuadVertices(IDirect3DDevice9* device)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0, stride = 0;
    if (!device || device->GetStreamSource(0, &buffer, &offset, &stride) != D3D_OK || !buffer)
        return {};
    std::vector<float> vertices(24);
    void* bytes = nullptr;
    if (buffer->Lock(0, 96, &bytes, D3DLOCK_READONLY) == D3D_OK && bytes)
    {
        std::memcpy(vertices.data(), bytes, 96);
        buffer->Unlock();
    }
    buffer->Release();
    return vertices;
}

// Whether the quad's vertices span the screen rectangle with the whole picture (u, v 0 to 1),
// z 0 and w 1, each within a hundredth of a pixel.
inline ::testing::AssertionResult QuadSpans(const std::vector<float>& vertices, float left, float top, float right,
                                            float bottom)
{
    if (vertices.size() != 24)
        return ::testing::AssertionFailure() << "no quad is bound";
    const float expected[4][6] = {
        {left, top, 0, 1, 0, 0}, {right, top, 0, 1, 1, 0}, {left, bottom, 0, 1, 0, 1}, {right, bottom, 0, 1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 6; ++k)
            if (std::fabs(vertices[i * 6 + k] - expected[i][k]) > 1e-2f)
                return ::testing::AssertionFailure() << "vertex " << i << " value " << k << " is "
                                                     << vertices[i * 6 + k] << ", not " << expected[i][k];
    return ::testing::AssertionSuccess();
}
}
