#pragma once
// Compiled Direct3D 9 shader code (vertex shaders 1.1 to 3.0, pixel shaders 2.0 to 3.0) into the
// body of a GLSL 4.50 shader. The translation is done once per shader object, on the thread that
// creates it; the renderer completes the body into a whole shader when it links a vertex shader
// with a pixel shader (the inputs of one stage are the outputs of the other, matched by usage and
// index), so nothing here touches OpenGL.
//
// Names in the body: temporaries R<n>, vertex inputs V<n>, pixel inputs V[<n>] (3.0) or V<n> and
// T<n> (2.x), the constant banks VC/VI/VB (vertex) and PC/PI/PB (pixel) as uniform arrays, the
// samplers VS<n>/PS<n>, and the varyings qm_<USAGE><index> (qm_TEXCOORD0, qm_COLOR1, ...). The
// vertex body ends its main by handing the position to qmPosition(vec4) and the pixel body by
// handing colour output 0 to qmPixel(vec4); the renderer supplies both (pixel-centre offset, clip
// planes, alpha test, fog and sRGB writes belong to the device's states, not to the code).

#include "platform/d3d9/D3D9.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace D3D9StandIn
{
// One register of a stage's interface: the register number, the components it carries and the
// semantic it stands for.
struct ShaderVarying
{
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
    uint8_t reg = 0;
    uint8_t mask = 0xF;
};

struct TranslatedShader
{
    bool vertex = false;
    uint32_t major = 0;
    uint32_t minor = 0;
    // Empty when the code was translated; else one line naming what is missing.
    std::string error;
    std::string body;
    // Vertex shaders: the input registers with their declared semantics. Pixel shaders: the
    // varyings read.
    std::vector<ShaderVarying> inputs;
    // Vertex shaders: the varyings written (position excluded).
    std::vector<ShaderVarying> outputs;
    // The texture kind each sampler is declared with: 0 unused, 2 two-dimensional, 3 cube, 4 volume.
    std::array<uint8_t, 16> samplers{};
    // Float, integer and boolean registers the code reads from the device (one past the highest;
    // the whole bank when it is addressed relatively).
    uint32_t floatRegisters = 0;
    uint32_t intRegisters = 0;
    uint32_t boolRegisters = 0;
    // Pixel shaders: colour outputs written (bit per target) and whether the depth is written.
    uint8_t colourOutputs = 0;
    bool writesDepth = false;
    // Vertex shaders: whether the point size is written.
    bool writesPointSize = false;
};

// The shader model name of a version token, e.g. "vs_2_0".
std::string ShaderModelName(DWORD versionToken);

// `words` holds the code up to and including its end token (CheckShaderCode).
TranslatedShader TranslateShader(const std::vector<DWORD>& words);

// The GLSL name of a varying: "qm_TEXCOORD3".
std::string VaryingName(uint32_t usage, uint32_t usageIndex);
}
