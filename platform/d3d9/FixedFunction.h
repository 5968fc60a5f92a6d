#pragma once
// The fixed-function pipeline as generated GLSL, for draws without a vertex or pixel shader: the
// world, view and projection transforms (or pre-transformed positions), the material and ambient
// light, and the texture stages' colour and alpha operations. Each generated stage has the shape
// of a translated shader (ShaderTranslator.h), so that the renderer links either kind the same way.

#include "platform/d3d9/ShaderTranslator.h"

#include <array>
#include <string>
#include <vector>

namespace D3D9StandIn
{
// What the vertex stage depends on: the semantics the vertex layout supplies.
struct FixedVertexKey
{
    // (usage << 8 | usage index) of each element, ascending.
    std::vector<uint16_t> semantics;
    bool operator==(const FixedVertexKey&) const = default;
};

// What the pixel stage depends on: the active stages' operations and the textures' kinds.
struct FixedPixelKey
{
    struct Stage
    {
        DWORD colourOp = 0, colourArg0 = 0, colourArg1 = 0, colourArg2 = 0;
        DWORD alphaOp = 0, alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
        DWORD resultArg = 0, texCoordIndex = 0;
        // 0 no texture, 2 two-dimensional, 3 cube, 4 volume.
        uint8_t texture = 0;
        bool operator==(const Stage&) const = default;
    };
    std::vector<Stage> stages;
    bool specular = false;
    bool operator==(const FixedPixelKey&) const = default;
};

// Uniforms of the generated vertex stage: qm_ffWorldViewProj (mat4), qm_ffMaterial[4] (diffuse,
// ambient, specular, emissive), qm_ffAmbient (vec4), qm_ffLighting (int), qm_ffSources (ivec4:
// the diffuse, ambient, specular and emissive sources), qm_ffViewport (x, y, width, height) and
// qm_ffDepthRange (min, max) for pre-transformed positions.
TranslatedShader FixedVertexShader(const FixedVertexKey& key);
// Uniforms of the generated pixel stage: qm_ffTextureFactor (vec4), qm_ffStageConstant[8].
TranslatedShader FixedPixelShader(const FixedPixelKey& key);
}
