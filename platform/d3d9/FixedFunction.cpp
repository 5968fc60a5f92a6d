/*
 * Builds GLSL source text for draws that use Direct3D's fixed pipeline, one generator per shader
 * stage. Each generator turns its key into declarations and a main function kept in two strings,
 * then joins them as the body and lists the varyings and samplers that body uses. The choices held
 * in a key are resolved while the text is built, so a different key gives different source,
 * whereas matrices, colours and the lighting switch stay uniforms. The pixel side nests its
 * helpers: argument text goes into operation text, which goes into one assignment per stage.
 */
#include "platform/d3d9/FixedFunction.h"

#include <algorithm>

namespace D3D9StandIn
{
namespace
{
// The input name for a packed semantic: the three-character prefix of the varying name is swapped
// for "a_", so 0x0A01 (colour, index 1) becomes a_COLOR1. FixedVertexShader spells such names out
// by hand in its main function, so both spellings must stay the same.
std::string FixedAttribute(uint16_t semantic)
{
    return "a_" + VaryingName(semantic >> 8, semantic & 0xFF).substr(3);
}

bool FixedHas(const FixedVertexKey& key, uint32_t usage, uint32_t index)
{
    // The shift binds tighter than the or, so texture coordinate set 2 is looked up as 0x0502, the
    // packing the key uses.
    return std::find(key.semantics.begin(), key.semantics.end(), static_cast<uint16_t>(usage << 8 | index)) !=
           key.semantics.end();
}

// One argument of a stage: its register, then the complement and alpha-replicate modifiers.
std::string FixedArgument(DWORD arg, uint32_t stage, bool alpha)
{
    std::string value;
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: value = "qm_ffTextureFactor"; break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = "qm_ffStageConstant[" + std::to_string(stage) + "]"; break;
    default: value = "vec4(0.0)"; break;
    }
    // Complement comes before replication, so the alpha that is spread is already inverted: a
    // complemented texture argument of stage 1 in an alpha operation gives vec4(((vec4(1.0) -
    // tex1)).a). What is returned is a plain name, an indexed name, a call or a parenthesised
    // term, which lets FixedOperation append ".a" or put operators around it.
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    if ((arg & D3DTA_ALPHAREPLICATE) || alpha)
        value = "vec4((" + value + ").a)";
    return value;
}

// The result of a texture operation on its arguments, as a vec4 expression.
std::string FixedOperation(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                           uint32_t stage)
{
    const std::string t = "tex" + std::to_string(stage);
    // Results may leave the range 0 to 1, as with a 4X modulate or a subtraction; FixedPixelShader
    // clamps them when it stores the stage's result.
    switch (op)
    {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return "(" + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE2X: return "(2.0 * " + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE4X: return "(4.0 * " + a1 + " * " + a2 + ")";
    case D3DTOP_ADD: return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED: return "(" + a1 + " + " + a2 + " - 0.5)";
    case D3DTOP_ADDSIGNED2X: return "(2.0 * (" + a1 + " + " + a2 + " - 0.5))";
    case D3DTOP_SUBTRACT: return "(" + a1 + " - " + a2 + ")";
    case D3DTOP_ADDSMOOTH: return "(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ")";
    // In the blends argument 1 gets the weight and argument 2 the remainder, hence the swapped
    // order in mix: an alpha of 0.25 gives 0.25 * a1 + 0.75 * a2.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", qm_ffTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return "(" + a1 + " + " + a2 + " * (1.0 - " + t + ".a))";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "(" + a1 + " + " + a1 + ".a * " + a2 + ")";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return "(" + a1 + " * " + a2 + " + " + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "((1.0 - " + a1 + ".a) * " + a2 + " + " + a1 + ")";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "((vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".a)";
    // Colours hold signed vectors as 0 to 1 with 0.5 as zero. Two arguments of (1.0, 0.5, 0.5)
    // give 4 * 0.25 = 1.0, copied to all four components.
    case D3DTOP_DOTPRODUCT3:
        return "vec4(clamp(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return "(" + a0 + " + " + a1 + " * " + a2 + ")";
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;
    }
}
}

TranslatedShader FixedVertexShader(const FixedVertexKey& key)
{
    TranslatedShader shader;
    shader.vertex = true;
    shader.major = 3;
    std::string g;
    // An element's place in the key is its attribute location, and the input entry repeats that
    // number, so the order of the semantics is part of the contract with whoever binds the vertex
    // data.
    for (size_t i = 0; i < key.semantics.size(); ++i)
    {
        const uint16_t semantic = key.semantics[i];
        g += "layout(location = " + std::to_string(i) + ") in vec4 " + FixedAttribute(semantic) + ";\n";
        shader.inputs.push_back(ShaderVarying{static_cast<uint8_t>(semantic >> 8), static_cast<uint8_t>(semantic & 0xFF),
                                              static_cast<uint8_t>(i), 0xF});
    }
    g += "uniform mat4 qm_ffWorldViewProj;\n"
         "uniform vec4 qm_ffMaterial[4];\n"
         "uniform vec4 qm_ffAmbient;\n"
         "uniform int qm_ffLighting;\n"
         "uniform ivec4 qm_ffSources;\n"
         "uniform vec4 qm_ffViewport;\n"
         "uniform vec2 qm_ffDepthRange;\n";
    const bool transformed = FixedHas(key, D3DDECLUSAGE_POSITIONT, 0);
    // These become literal true or false inside qmSource, so a material source naming a colour the
    // vertex lacks falls back to the material, not to the defaults of c0 and c1.
    const bool colour0 = FixedHas(key, D3DDECLUSAGE_COLOR, 0), colour1 = FixedHas(key, D3DDECLUSAGE_COLOR, 1);
    // Both colours are written whatever the layout holds, because the pixel stage reads both
    // unconditionally.
    g += "out vec4 qm_COLOR0;\nout vec4 qm_COLOR1;\n";
    shader.outputs.push_back(ShaderVarying{D3DDECLUSAGE_COLOR, 0, 0, 0xF});
    shader.outputs.push_back(ShaderVarying{D3DDECLUSAGE_COLOR, 1, 0, 0xF});
    for (uint32_t t = 0; t < 8; ++t)
        if (FixedHas(key, D3DDECLUSAGE_TEXCOORD, t))
        {
            g += "out vec4 qm_TEXCOORD" + std::to_string(t) + ";\n";
            shader.outputs.push_back(ShaderVarying{D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(t), 0, 0xF});
        }
    // The colour a material source names: the material's own, or a vertex colour when the vertex
    // has it.
    g += "vec4 qmSource(int source, int which, vec4 c0, vec4 c1) {\n"
         "    if (source == 1 && " + std::string(colour0 ? "true" : "false") + ") return c0;\n"
         "    if (source == 2 && " + std::string(colour1 ? "true" : "false") + ") return c1;\n"
         "    return qm_ffMaterial[which];\n}\n";
    std::string m = "void main() {\n";
    // Undoes the viewport mapping, then multiplies by w so that the later perspective divide
    // restores the position while interpolation stays perspective-correct. With an 800 x 600
    // viewport at the origin, x = 200, y = 150 and 1/w = 0.5 give w = 2, ndc (-0.5, 0.5) and p.xy
    // = (-1, 1). A zero fourth component or an empty depth range would divide by zero, so they
    // yield w = 1 and depth 0.
    if (transformed)
    {
        // Screen positions of the target, with 1/w in the fourth component.
        m += "    vec4 s = a_POSITIONT0;\n"
             "    float w = s.w != 0.0 ? 1.0 / s.w : 1.0;\n"
             "    float span = qm_ffDepthRange.y - qm_ffDepthRange.x;\n"
             "    vec4 ndc = vec4((s.x - qm_ffViewport.x) / qm_ffViewport.z * 2.0 - 1.0,\n"
             "                    1.0 - (s.y - qm_ffViewport.y) / qm_ffViewport.w * 2.0,\n"
             "                    span != 0.0 ? (s.z - qm_ffDepthRange.x) / span : 0.0, 1.0);\n"
             "    vec4 p = vec4(ndc.xyz * w, w);\n";
    }
    else if (FixedHas(key, D3DDECLUSAGE_POSITION, 0))
    {
        m += "    vec4 p = qm_ffWorldViewProj * vec4(a_POSITION0.xyz, 1.0);\n";
    }
    else
    {
        m += "    vec4 p = vec4(0.0);\n";
    }
    // A missing diffuse colour is opaque white, which leaves a modulate unchanged; a missing
    // specular colour is zero, which adds nothing.
    m += std::string("    vec4 c0 = ") + (colour0 ? "a_COLOR0" : "vec4(1.0)") + ";\n";
    m += std::string("    vec4 c1 = ") + (colour1 ? "a_COLOR1" : "vec4(0.0)") + ";\n";
    // Pre-transformed vertices keep their colours unlit. For the others, all sources are read
    // before c0 and c1 are overwritten, since a source may name either one. Ambient light 0.5 on a
    // material ambient of 0.8 with emissive 0.1 gives 0.5; alpha comes from the diffuse source
    // alone.
    if (!transformed)
    {
        // Lighting without lights: the emissive colour and the ambient light on the material.
        m += "    if (qm_ffLighting != 0) {\n"
             "        vec4 d = qmSource(qm_ffSources.x, 0, c0, c1);\n"
             "        vec4 a = qmSource(qm_ffSources.y, 1, c0, c1);\n"
             "        vec4 e = qmSource(qm_ffSources.w, 3, c0, c1);\n"
             "        c0 = vec4(e.rgb + qm_ffAmbient.rgb * a.rgb, d.a);\n"
             "        c1 = vec4(0.0);\n"
             "    }\n";
    }
    m += "    qm_COLOR0 = clamp(c0, 0.0, 1.0);\n    qm_COLOR1 = clamp(c1, 0.0, 1.0);\n";
    // Must test the same condition as the declaration loop above, or the text would use undeclared
    // names.
    for (uint32_t t = 0; t < 8; ++t)
        if (FixedHas(key, D3DDECLUSAGE_TEXCOORD, t))
            m += "    qm_TEXCOORD" + std::to_string(t) + " = a_TEXCOORD" + std::to_string(t) + ";\n";
    m += "    qmPosition(p);\n}\n";
    shader.body = g + m;
    return shader;
}

// Unrolls the stages into straight-line code over two registers, current and temp. The key may
// hold at most eight stages, the size of qm_ffStageConstant.
TranslatedShader FixedPixelShader(const FixedPixelKey& key)
{
    TranslatedShader shader;
    shader.vertex = false;
    shader.major = 2;
    std::string g = "uniform vec4 qm_ffTextureFactor;\nuniform vec4 qm_ffStageConstant[8];\n"
                    "layout(location = 0) out vec4 qm_OC0;\n";
    shader.inputs.push_back(ShaderVarying{D3DDECLUSAGE_COLOR, 0, 0, 0xF});
    shader.inputs.push_back(ShaderVarying{D3DDECLUSAGE_COLOR, 1, 1, 0xF});
    std::string m = "void main() {\n"
                    "    vec4 diffuse = clamp(qm_COLOR0, 0.0, 1.0);\n"
                    "    vec4 specular = clamp(qm_COLOR1, 0.0, 1.0);\n"
                    "    vec4 current = diffuse;\n"
                    "    vec4 temp = vec4(0.0);\n";
    // Marks the coordinate sets that get sampled, so two textured stages sharing a set still list
    // it as one input.
    std::vector<bool> coordinates(8, false);
    for (size_t s = 0; s < key.stages.size(); ++s)
    {
        const FixedPixelKey::Stage& stage = key.stages[s];
        const std::string n = std::to_string(s);
        // Direct3D keeps coordinate-generation flags in the high half of this state; the mask
        // leaves an index of 0 to 7, which also keeps `coordinates` in bounds.
        const uint32_t coordinate = stage.texCoordIndex & 0x7;
        // A stage without a texture reads opaque white.
        if (stage.texture)
        {
            const char* type = stage.texture == 2 ? "sampler2D" : (stage.texture == 3 ? "samplerCube" : "sampler3D");
            const char* c = stage.texture == 2 ? ".xy" : ".xyz";
            g += "layout(binding = " + n + ") uniform " + type + " PS" + n + ";\n";
            shader.samplers[s] = stage.texture;
            m += "    vec4 tex" + n + " = qmRead(" + n + ", texture(PS" + n + ", qm_TEXCOORD" +
                 std::to_string(coordinate) + c + "));\n";
            coordinates[coordinate] = true;
        }
        else
        {
            m += "    vec4 tex" + n + " = vec4(1.0);\n";
        }
        const std::string c = FixedOperation(stage.colourOp, FixedArgument(stage.colourArg0, uint32_t(s), false),
                                             FixedArgument(stage.colourArg1, uint32_t(s), false),
                                             FixedArgument(stage.colourArg2, uint32_t(s), false), uint32_t(s));
        // A disabled alpha operation passes the alpha of the stage before.
        const std::string a =
            stage.alphaOp == D3DTOP_DISABLE
                ? std::string("current")
                : FixedOperation(stage.alphaOp, FixedArgument(stage.alphaArg0, uint32_t(s), true),
                                 FixedArgument(stage.alphaArg1, uint32_t(s), true),
                                 FixedArgument(stage.alphaArg2, uint32_t(s), true), uint32_t(s));
        // Only an explicit temp selects the temporary register; a zero resultArg writes current.
        const std::string result = (stage.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "current";
        // Both operations are evaluated before the register changes, so the alpha operation still
        // sees the previous stage's value. The braces let each stage reuse the names c and a.
        m += "    { vec4 c = " + c + "; vec4 a = " + a + "; " + result + " = clamp(vec4(c.rgb, a.a), 0.0, 1.0); }\n";
    }
    for (uint32_t t = 0; t < 8; ++t)
        if (coordinates[t])
            shader.inputs.push_back(ShaderVarying{D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(t), 0, 0xF});
    // Added after the last stage and to rgb only, so the stages' alpha reaches the output
    // unchanged.
    if (key.specular)
        m += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    m += "    qm_OC0 = qmPixel(current);\n}\n";
    shader.body = g + m;
    shader.colourOutputs = 1;
    return shader;
}
}
