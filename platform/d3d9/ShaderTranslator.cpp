/*
 * Translates Direct3D 9 shader tokens, vertex models 1 to 3 and pixel models 2 and 3, into GLSL
 * text and a summary of the registers, samplers and varyings used. One object handles one shader
 * in a single pass: operands become expression strings, instructions become statements, and the
 * same calls note which registers were touched. Run writes the declarations after the pass, from
 * those notes, and wraps the statements with code that loads inputs and stores outputs. The first
 * error stops the work and is returned instead of text. The text calls qmRead, qmPosition, qmPixel
 * and qmPixelTarget, which whatever is put in front of it must define.
 */
#include "platform/d3d9/ShaderTranslator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace D3D9StandIn
{
namespace
{
// Instruction opcodes (the low 16 bits of an instruction token).
enum ShaderOp : uint32_t
{
    kOpNop = 0,
    kOpMov = 1,
    kOpAdd = 2,
    kOpSub = 3,
    kOpMad = 4,
    kOpMul = 5,
    kOpRcp = 6,
    kOpRsq = 7,
    kOpDp3 = 8,
    kOpDp4 = 9,
    kOpMin = 10,
    kOpMax = 11,
    kOpSlt = 12,
    kOpSge = 13,
    kOpExp = 14,
    kOpLog = 15,
    kOpLit = 16,
    kOpDst = 17,
    kOpLrp = 18,
    kOpFrc = 19,
    kOpM4x4 = 20,
    kOpM4x3 = 21,
    kOpM3x4 = 22,
    kOpM3x3 = 23,
    kOpM3x2 = 24,
    kOpCall = 25,
    kOpCallNz = 26,
    kOpLoop = 27,
    kOpRet = 28,
    kOpEndLoop = 29,
    kOpLabel = 30,
    kOpDcl = 31,
    kOpPow = 32,
    kOpCrs = 33,
    kOpSgn = 34,
    kOpAbs = 35,
    kOpNrm = 36,
    kOpSinCos = 37,
    kOpRep = 38,
    kOpEndRep = 39,
    kOpIf = 40,
    kOpIfC = 41,
    kOpElse = 42,
    kOpEndIf = 43,
    kOpBreak = 44,
    kOpBreakC = 45,
    kOpMova = 46,
    kOpDefB = 47,
    kOpDefI = 48,
    kOpTexCoord = 64,
    kOpTexKill = 65,
    kOpTex = 66,
    kOpExpP = 78,
    kOpLogP = 79,
    kOpCnd = 80,
    kOpDef = 81,
    kOpCmp = 88,
    kOpBem = 89,
    kOpDp2Add = 90,
    kOpDsx = 91,
    kOpDsy = 92,
    kOpTexLdd = 93,
    kOpSetP = 94,
    kOpTexLdl = 95,
    kOpBreakP = 96,
    // These three sit at the top of the 16-bit range. Comments and the end token are handled by
    // Run and do not reach Instruction.
    kOpPhase = 0xFFFD,
    kOpComment = 0xFFFE,
    kOpEnd = 0xFFFF,
};

// Register types of parameter tokens.
enum ShaderRegister : uint32_t
{
    kRegTemp = 0,
    kRegInput = 1,
    kRegConst = 2,
    kRegAddr = 3, // a0 in vertex shaders, t# in pixel shaders
    kRegRastOut = 4,
    kRegAttrOut = 5,
    kRegOutput = 6, // oT# before vertex shader 3.0, o# from it
    kRegConstInt = 7,
    // Types above 7 do not fit the three low type bits of a token and need the two extra bits that
    // ShaderRegisterType adds.
    kRegColorOut = 8,
    kRegDepthOut = 9,
    kRegSampler = 10,
    kRegConstBool = 14,
    kRegLoop = 15,
    kRegMisc = 17,
    kRegLabel = 18,
    kRegPredicate = 19,
};

// Tells Instruction how many parameters to read before it looks at what the instruction does; the
// name is used in error messages.
struct ShaderOpInfo
{
    uint32_t op;
    const char* name;
    int dst;
    // Counts parameters, not tokens: a relative address may add a token to each. It is 0 for dcl
    // and the def family, whose operands Declare and Define read themselves.
    int src;
};

// The assembler's names and operand counts, for reading shader model 1 code (whose instructions
// carry no length) and for naming what the translator lacks.
constexpr ShaderOpInfo kShaderOps[] = {
    {kOpNop, "nop", 0, 0},          {kOpMov, "mov", 1, 1},          {kOpAdd, "add", 1, 2},
    {kOpSub, "sub", 1, 2},          {kOpMad, "mad", 1, 3},          {kOpMul, "mul", 1, 2},
    {kOpRcp, "rcp", 1, 1},          {kOpRsq, "rsq", 1, 1},          {kOpDp3, "dp3", 1, 2},
    {kOpDp4, "dp4", 1, 2},          {kOpMin, "min", 1, 2},          {kOpMax, "max", 1, 2},
    {kOpSlt, "slt", 1, 2},          {kOpSge, "sge", 1, 2},          {kOpExp, "exp", 1, 1},
    {kOpLog, "log", 1, 1},          {kOpLit, "lit", 1, 1},          {kOpDst, "dst", 1, 2},
    {kOpLrp, "lrp", 1, 3},          {kOpFrc, "frc", 1, 1},          {kOpM4x4, "m4x4", 1, 2},
    {kOpM4x3, "m4x3", 1, 2},        {kOpM3x4, "m3x4", 1, 2},        {kOpM3x3, "m3x3", 1, 2},
    {kOpM3x2, "m3x2", 1, 2},        {kOpCall, "call", 0, 1},        {kOpCallNz, "callnz", 0, 2},
    {kOpLoop, "loop", 0, 2},        {kOpRet, "ret", 0, 0},          {kOpEndLoop, "endloop", 0, 0},
    {kOpLabel, "label", 0, 1},      {kOpDcl, "dcl", 0, 0},          {kOpPow, "pow", 1, 2},
    {kOpCrs, "crs", 1, 2},          {kOpSgn, "sgn", 1, 3},          {kOpAbs, "abs", 1, 1},
    {kOpNrm, "nrm", 1, 1},          {kOpSinCos, "sincos", 1, 3},    {kOpRep, "rep", 0, 1},
    {kOpEndRep, "endrep", 0, 0},    {kOpIf, "if", 0, 1},            {kOpIfC, "if_comp", 0, 2},
    {kOpElse, "else", 0, 0},        {kOpEndIf, "endif", 0, 0},      {kOpBreak, "break", 0, 0},
    {kOpBreakC, "break_comp", 0, 2}, {kOpMova, "mova", 1, 1},       {kOpDefB, "defb", 0, 0},
    {kOpDefI, "defi", 0, 0},        {kOpTexCoord, "texcoord", 1, 0}, {kOpTexKill, "texkill", 1, 0},
    {kOpTex, "texld", 1, 2},        {67, "texbem", 1, 1},           {68, "texbeml", 1, 1},
    {69, "texreg2ar", 1, 1},        {70, "texreg2gb", 1, 1},        {71, "texm3x2pad", 1, 1},
    {72, "texm3x2tex", 1, 1},       {73, "texm3x3pad", 1, 1},       {74, "texm3x3tex", 1, 1},
    {76, "texm3x3spec", 1, 2},      {77, "texm3x3vspec", 1, 1},     {kOpExpP, "expp", 1, 1},
    {kOpLogP, "logp", 1, 1},        {kOpCnd, "cnd", 1, 3},          {kOpDef, "def", 0, 0},
    {82, "texreg2rgb", 1, 1},       {83, "texdp3tex", 1, 1},        {84, "texm3x2depth", 1, 1},
    {85, "texdp3", 1, 1},           {86, "texm3x3", 1, 1},          {87, "texdepth", 1, 0},
    {kOpCmp, "cmp", 1, 3},          {kOpBem, "bem", 1, 2},          {kOpDp2Add, "dp2add", 1, 3},
    {kOpDsx, "dsx", 1, 1},          {kOpDsy, "dsy", 1, 1},          {kOpTexLdd, "texldd", 1, 4},
    {kOpSetP, "setp_comp", 1, 2},   {kOpTexLdl, "texldl", 1, 2},    {kOpBreakP, "breakp", 0, 1},
    {kOpPhase, "phase", 0, 0},
};

// Returns null for an opcode that is not in the table. Finding an entry does not mean the opcode
// is translated; Instruction still rejects those it has no case for.
const ShaderOpInfo* ShaderOpOf(uint32_t op)
{
    for (const ShaderOpInfo& info : kShaderOps)
        if (info.op == op)
            return &info;
    return nullptr;
}

// Indexed by the D3DDECLUSAGE number, so the order of the names matters. The usage field has 5
// bits and can reach 31, hence the fallback.
const char* ShaderUsageName(uint32_t usage)
{
    static const char* const names[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",  "PSIZE",
                                        "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                        "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
    return usage < std::size(names) ? names[usage] : "UNKNOWN";
}

// One parameter token (and its relative-address token) read apart.
struct ShaderParam
{
    uint32_t type = 0;
    uint32_t number = 0;
    bool relative = false;
    // The register the index comes from: a0 (kRegAddr) or aL (kRegLoop), and its component.
    uint32_t relativeType = kRegAddr;
    uint32_t relativeComponent = 0;
    // Two bits per component, x lowest. 0xE4 is 11 10 01 00 in binary, which selects x, y, z, w in
    // order, so it stands for no swizzle.
    uint32_t swizzle = 0xE4;
    uint32_t modifier = 0;
    // One bit per component, x lowest; 0xF writes the whole register.
    uint32_t mask = 0xF;
    // Only bit 0, which clamps the result to 0..1, changes the generated code.
    uint32_t resultModifier = 0;
};

// The type is split in the token: bits 28 to 30 hold its low three bits, and bits 11 and 12 its
// high two. A sampler, type 10, has 2 in the first field and bit 11 set, which shifts down to 8.
uint32_t ShaderRegisterType(DWORD token)
{
    return ((token >> 28) & 0x7) | ((token >> 8) & 0x18);
}

// Gives the letters of the set bits in order: 0x5 becomes "xz", and 0 becomes an empty string.
std::string ShaderMaskText(uint32_t mask)
{
    std::string text;
    for (uint32_t i = 0; i < 4; ++i)
        if (mask & (1u << i))
            text += "xyzw"[i];
    return text;
}

// Always gives four letters, so the swizzled value remains a vec4. 0x1B becomes "wzyx" and 0
// becomes "xxxx".
std::string ShaderSwizzleText(uint32_t swizzle)
{
    std::string text;
    for (uint32_t i = 0; i < 4; ++i)
        text += "xyzw"[(swizzle >> (2 * i)) & 3];
    return text;
}

// Writes a float as GLSL. Infinities and NaN have no literal, so they are written as divisions.
std::string ShaderFloatText(float value)
{
    if (value != value)
        return "(0.0/0.0)";
    if (value == std::numeric_limits<float>::infinity())
        return "(1.0/0.0)";
    if (value == -std::numeric_limits<float>::infinity())
        return "(-1.0/0.0)";
    // Nine significant digits give back the same float.
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    std::string s = text;
    // Without a point or an exponent the text would be an integer literal: 1 has to become "1.0".
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

// Maps the comparison code in an instruction's control bits to an operator for scalars. Null for
// other codes, which the callers turn into an error.
const char* ShaderCompare(uint32_t control)
{
    switch (control)
    {
    case 1: return ">";
    case 2: return "==";
    case 3: return ">=";
    case 4: return "<";
    case 5: return "!=";
    case 6: return "<=";
    }
    return nullptr;
}

// The same codes as function names, because GLSL operators do not compare vectors component by
// component.
const char* ShaderCompareVector(uint32_t control)
{
    switch (control)
    {
    case 1: return "greaterThan";
    case 2: return "equal";
    case 3: return "greaterThanEqual";
    case 4: return "lessThan";
    case 5: return "notEqual";
    case 6: return "lessThanEqual";
    }
    return nullptr;
}

// Holds the state of one translation. Nothing is reset between runs, so an object serves for one
// call of Run.
class ShaderTranslation
{
public:
    // Keeps a reference, so the words must outlive the object.
    explicit ShaderTranslation(const std::vector<DWORD>& words) : m_words(words) {}

    TranslatedShader Run();

private:
    // The kinds of open flow control. Each closing instruction is checked against the innermost
    // entry of m_blocks.
    enum class Block
    {
        If,
        Else,
        Loop,
        Rep,
    };

    // Keeps the first message only, since later ones tend to follow from it. Returning false lets
    // callers write "return Fail(...)". Functions that return text call it too and hand back a
    // placeholder; the check of m_error at the end of Instruction then catches the error.
    bool Fail(std::string message)
    {
        if (m_error.empty())
            m_error = ShaderModelName(m_words.empty() ? 0 : m_words[0]) + ": " + std::move(message);
        return false;
    }
    // Every token after the version is read through here, apart from comment bodies, which Run
    // skips. Code without an end token therefore fails here instead of reading past the vector.
    bool Next(DWORD& token)
    {
        if (m_at >= m_words.size())
            return Fail("code ends inside an instruction");
        token = m_words[m_at++];
        return true;
    }
    bool ReadParam(ShaderParam& param, bool destination);
    bool Instruction(DWORD token);
    bool Declare();
    bool Define(uint32_t op);

    // Expressions.
    std::string Register(const ShaderParam& param, int offset = 0);
    std::string Source(const ShaderParam& param, int offset = 0);
    // Picks one component after swizzle and modifier. With a replicated swizzle such as .xxxx any
    // component gives the same value; without a swizzle the default is w.
    std::string Scalar(const ShaderParam& param, char component = 'w') { return "(" + Source(param) + ")." + component; }
    std::string Index(const ShaderParam& param, int offset);
    std::string Predicate(const ShaderParam& param);
    std::string Condition(const ShaderParam& param);
    bool Assign(const ShaderParam& dst, const std::string& value, bool addressRound = true);
    std::string Sample(uint32_t sampler, const std::string& how, const std::string& coordinates,
                       const std::string& extra, const ShaderParam& samplerParam);
    void Line(const std::string& text)
    {
        // Statements go to the subroutine being translated, if there is one. The extra indentation
        // level accounts for the enclosing GLSL function.
        std::string& out = m_function < 0 ? m_main : m_functions[static_cast<uint32_t>(m_function)];
        out.append(size_t(m_depth + 1) * 4, ' ');
        out += text;
        out += '\n';
    }
    // Checks the register against the bank of the stage and widens the uniform array to reach it:
    // reading c5 makes the array at least 6 long.
    bool UseFloat(uint32_t number)
    {
        const uint32_t bank = m_vertex ? 256u : 224u;
        if (number >= bank)
            return Fail("float constant c" + std::to_string(number) + " is outside the bank");
        // A register set by def is written as a GLSL constant and needs no place in the uniform
        // array.
        if (!m_floatDefs.count(number))
            m_floatRegisters = std::max(m_floatRegisters, number + 1);
        return true;
    }

    const std::vector<DWORD>& m_words;
    // The next word to read; word 0 is the version token.
    size_t m_at = 1;
    std::string m_error;
    bool m_vertex = false;
    uint32_t m_major = 0;
    uint32_t m_minor = 0;
    std::string m_main;
    // Subroutine text by label number.
    std::map<uint32_t, std::string> m_functions;
    // Labels that were called. They are checked after the pass, because a call comes before the
    // label it names.
    std::set<uint32_t> m_called;
    int m_function = -1; // the label being translated, -1 for the main program
    // Set by the ret that closes the main program. From then on, apart from declarations,
    // definitions and the no-ops, only a label may follow.
    bool m_mainEnded = false;
    // Open blocks in the current function, used for indentation only.
    int m_depth = 0;
    std::vector<Block> m_blocks;
    // The instruction being translated: predicated, and its predicate.
    bool m_predicated = false;
    ShaderParam m_predicate;

    // One more than the highest temporary used; all the lower ones are declared as well.
    uint32_t m_temps = 0;
    bool m_usesAddress = false;
    bool m_usesPredicate = false;
    bool m_usesLoop = false;
    uint32_t m_floatRegisters = 0;
    // Set when a float constant is read at an index known only at run time, which makes Run
    // declare the whole bank.
    bool m_floatRelative = false;
    uint32_t m_intRegisters = 0;
    uint32_t m_boolRegisters = 0;
    // Constants set inside the code. They take precedence over uniforms of the same number.
    std::map<uint32_t, std::array<float, 4>> m_floatDefs;
    std::map<uint32_t, std::array<int32_t, 4>> m_intDefs;
    std::map<uint32_t, bool> m_boolDefs;
    // Vertex inputs, vertex 3.0 outputs and pixel 3.0 inputs as declared.
    std::vector<ShaderVarying> m_inputs;
    std::vector<ShaderVarying> m_outputs;
    // Register numbers of the declared position and point size in vertex shaders 3.0, or -1 when
    // there is none.
    int m_positionOutput = -1;
    int m_pointSizeOutput = -1;
    // Vertex shaders before 3.0: the outputs written (bit 0 position, 1 fog, 2 point size, 3-4
    // colours, 8-15 texture coordinates). Pixel shaders before 3.0: the inputs read (3-4 colours,
    // 8-15 texture coordinates).
    uint32_t m_legacyVaryings = 0;
    // The declared texture kind per sampler: 0 for undeclared, 2 for 2D, 3 for cube, 4 for volume.
    std::array<uint8_t, 16> m_samplers{};
    uint8_t m_colourOutputs = 0;
    bool m_writesDepth = false;
    bool m_usesPosition = false;
    bool m_usesFace = false;
    // Outputs of vertex shaders 3.0 addressed relatively.
    bool m_outputRelative = false;
    // One bit for each v# read, so that Run can supply a default for those without a declaration.
    uint32_t m_vertexInputsRead = 0;
};

// Reads one parameter and, if it has one, its relative-address token. Destinations carry a write
// mask and a result modifier in the bits where sources carry a swizzle and a source modifier.
bool ShaderTranslation::ReadParam(ShaderParam& param, bool destination)
{
    DWORD token = 0;
    if (!Next(token))
        return false;
    // Bit 31 marks a parameter token. Its absence means that the reader and the code disagree
    // about where operands begin.
    if (!(token & 0x80000000u))
        return Fail("malformed parameter token");
    param.type = ShaderRegisterType(token);
    param.number = token & 0x7FF;
    // Bit 13 marks an index that is added at run time.
    param.relative = (token & 0x2000) != 0;
    if (destination)
    {
        param.mask = (token >> 16) & 0xF;
        param.resultModifier = (token >> 20) & 0xF;
        // A shift would scale the result, and no such scaling is generated, so it is refused
        // instead of being dropped.
        if ((token >> 24) & 0xF)
            return Fail("result shift (pixel shader 1.x) is not translated");
    }
    else
    {
        param.swizzle = (token >> 16) & 0xFF;
        param.modifier = (token >> 24) & 0xF;
    }
    if (param.relative)
    {
        // Vertex shaders 1.x index through a0.x without a token of their own.
        if (m_major < 2)
        {
            param.relativeType = kRegAddr;
            param.relativeComponent = 0;
        }
        else
        {
            DWORD relative = 0;
            if (!Next(relative))
                return false;
            param.relativeType = ShaderRegisterType(relative);
            // The address token has a full swizzle; its lowest two bits name the component that
            // supplies the index.
            param.relativeComponent = (relative >> 16) & 3;
            if (param.relativeType != kRegAddr && param.relativeType != kRegLoop)
                return Fail("relative addressing through a register other than a0 or aL");
            if (param.relativeType == kRegAddr && !m_vertex)
                return Fail("relative addressing through a0 in a pixel shader");
        }
        // Noting the use makes Run declare A0 or qm_aL.
        if (param.relativeType == kRegAddr)
            m_usesAddress = true;
        else
            m_usesLoop = true;
    }
    return true;
}

// Gives the index as text. Register 5 addressed through a0.x becomes "(A0.x + 5)", and without
// relative addressing just "5". The offset moves on to the following rows of a matrix.
std::string ShaderTranslation::Index(const ShaderParam& param, int offset)
{
    const int base = static_cast<int>(param.number) + offset;
    if (!param.relative)
        return std::to_string(base);
    const std::string index = param.relativeType == kRegLoop
                                  ? std::string("qm_aL")
                                  : std::string("A0.") + "xyzw"[param.relativeComponent];
    return "(" + index + " + " + std::to_string(base) + ")";
}

// Turns a register into a readable GLSL expression and notes its use for the declarations. On an
// error it records the failure and returns a placeholder, so that callers can go on building text
// without checking. The offset selects a later register, for matrix rows.
std::string ShaderTranslation::Register(const ShaderParam& param, int offset)
{
    const uint32_t n = param.number + static_cast<uint32_t>(offset);
    switch (param.type)
    {
    case kRegTemp:
        if (n >= 32)
        {
            Fail("temporary register r" + std::to_string(n) + " is out of range");
            return "R0";
        }
        m_temps = std::max(m_temps, n + 1);
        return "R" + std::to_string(n);
    case kRegInput:
        if (m_vertex)
        {
            // Vertex inputs become separate variables, not an array, so they cannot be indexed at
            // run time.
            if (n >= 16 || param.relative)
            {
                Fail("vertex input v" + std::to_string(n) + " cannot be read");
                return "V0";
            }
            m_vertexInputsRead |= 1u << n;
            return "V" + std::to_string(n);
        }
        if (m_major >= 3)
        {
            // Pixel 3.0 inputs are copied to an array of 10, and the clamp keeps a run-time index
            // inside it.
            if (param.relative)
                return "V[clamp(" + Index(param, offset) + ", 0, 9)]";
            if (n >= 10)
            {
                Fail("pixel input v" + std::to_string(n) + " is out of range");
                return "V[0]";
            }
            return "V[" + std::to_string(n) + "]";
        }
        if (n >= 2)
        {
            Fail("colour input v" + std::to_string(n) + " is out of range");
            return "V0";
        }
        // Colours take bits 3 and 4, and texture coordinates bits 8 to 15, in the same mask that
        // vertex shaders use for their outputs.
        m_legacyVaryings |= 1u << (3 + n);
        return "V" + std::to_string(n);
    case kRegConst:
        if (param.relative)
        {
            // Goes through a helper function instead of the array, because the index may reach a
            // register set by def, which is not in the array.
            m_floatRelative = true;
            return std::string(m_vertex ? "qmVC(" : "qmPC(") + Index(param, offset) + ")";
        }
        if (!UseFloat(n))
            return "vec4(0.0)";
        if (m_floatDefs.count(n))
            return "DC" + std::to_string(n);
        return std::string(m_vertex ? "VC[" : "PC[") + std::to_string(n) + "]";
    case kRegAddr:
        if (m_vertex)
        {
            m_usesAddress = true;
            // A0 holds integers while expressions work on floats, so it is converted on reading.
            return "vec4(A0)";
        }
        if (n >= 8)
        {
            Fail("texture coordinate input t" + std::to_string(n) + " is out of range");
            return "T0";
        }
        m_legacyVaryings |= 1u << (8 + n);
        return "T" + std::to_string(n);
    case kRegConstInt:
        if (n >= 16)
        {
            Fail("integer constant i" + std::to_string(n) + " is out of range");
            return "ivec4(0)";
        }
        if (m_intDefs.count(n))
            return "DI" + std::to_string(n);
        m_intRegisters = std::max(m_intRegisters, n + 1);
        return std::string(m_vertex ? "VI[" : "PI[") + std::to_string(n) + "]";
    case kRegConstBool:
        if (n >= 16)
        {
            Fail("boolean constant b" + std::to_string(n) + " is out of range");
            return "false";
        }
        if (m_boolDefs.count(n))
            return m_boolDefs[n] ? "true" : "false";
        m_boolRegisters = std::max(m_boolRegisters, n + 1);
        return std::string(m_vertex ? "VB[" : "PB[") + std::to_string(n) + "]";
    case kRegLoop:
        m_usesLoop = true;
        // The loop counter is a single integer; spreading it over a vec4 lets any swizzle work on
        // it.
        return "vec4(float(qm_aL))";
    case kRegMisc:
        if (m_vertex || m_major < 3 || n > 1)
        {
            Fail("misc register " + std::to_string(n) + " cannot be read here");
            return "vec4(0.0)";
        }
        // Number 0 is the pixel position and number 1 the face direction; Run fills both variables
        // before the translated code starts.
        if (n == 0)
        {
            m_usesPosition = true;
            return "VPOS";
        }
        m_usesFace = true;
        return "VFACE";
    case kRegPredicate:
        m_usesPredicate = true;
        return "vec4(P0)";
    default:
        break;
    }
    Fail("register type " + std::to_string(param.type) + " cannot be read");
    return "vec4(0.0)";
}

std::string ShaderTranslation::Source(const ShaderParam& param, int offset)
{
    std::string value = Register(param, offset);
    // Integer registers are ivec4, which GLSL would not combine with the vec4 operands around
    // them.
    if (param.type == kRegConstInt)
        value = "vec4(" + value + ")";
    if (param.swizzle != 0xE4)
        value = "(" + value + ")." + ShaderSwizzleText(param.swizzle);
    switch (param.modifier)
    {
    case 0: return value;
    case 1: return "(-" + value + ")";
    case 2: return "(" + value + " - 0.5)";
    case 3: return "(0.5 - " + value + ")";
    case 4: return "(2.0 * " + value + " - 1.0)";
    case 5: return "(1.0 - 2.0 * " + value + ")";
    case 6: return "(1.0 - " + value + ")";
    case 7: return "(2.0 * " + value + ")";
    case 8: return "(-2.0 * " + value + ")";
    case 11: return "abs(" + value + ")";
    case 12: return "(-abs(" + value + "))";
    default: break;
    }
    Fail("source modifier " + std::to_string(param.modifier) + " is not translated");
    return value;
}

// Gives a bvec with one truth value per component, for use as the selector of a mix. Modifier 13
// inverts it.
std::string ShaderTranslation::Predicate(const ShaderParam& param)
{
    m_usesPredicate = true;
    std::string value = "P0";
    if (param.swizzle != 0xE4)
        value += "." + ShaderSwizzleText(param.swizzle);
    if (param.modifier == 13)
        value = "not(" + value + ")";
    else if (param.modifier != 0)
        Fail("predicate modifier " + std::to_string(param.modifier) + " is not translated");
    return value;
}

// The condition of if, callnz and breakp: a boolean constant or a predicate component.
std::string ShaderTranslation::Condition(const ShaderParam& param)
{
    if (param.type == kRegConstBool)
        return Register(param);
    if (param.type == kRegPredicate)
    {
        m_usesPredicate = true;
        // A condition needs a single truth value, so the first component of the swizzle is taken.
        const std::string component(1, "xyzw"[param.swizzle & 3]);
        return param.modifier == 13 ? "!P0." + component : "P0." + component;
    }
    Fail("condition register type " + std::to_string(param.type) + " is not translated");
    return "false";
}

// Writes the statement that stores a vec4 expression in a register, and notes the output as used.
// Which registers can be written depends on the stage and model. addressRound matters only for a0:
// true rounds to the nearest integer, false rounds down.
bool ShaderTranslation::Assign(const ShaderParam& dst, const std::string& value, bool addressRound)
{
    std::string target;
    const uint32_t n = dst.number;
    bool integer = false;
    switch (dst.type)
    {
    case kRegTemp:
        target = Register(dst);
        break;
    case kRegAddr:
        if (!m_vertex)
            return Fail("texture coordinate register t" + std::to_string(n) + " cannot be written");
        m_usesAddress = true;
        target = "A0";
        integer = true;
        break;
    case kRegRastOut:
        if (!m_vertex || m_major >= 3 || n > 2)
            return Fail("rasteriser output " + std::to_string(n) + " cannot be written here");
        // Bits 0 to 2 of the mask follow the register numbers: position, fog, point size.
        target = n == 0 ? "OPOS" : (n == 1 ? "OFOG" : "OPTS");
        m_legacyVaryings |= 1u << n;
        break;
    case kRegAttrOut:
        if (!m_vertex || m_major >= 3 || n > 1)
            return Fail("colour output oD" + std::to_string(n) + " cannot be written here");
        target = "OD" + std::to_string(n);
        m_legacyVaryings |= 1u << (3 + n);
        break;
    case kRegOutput:
        if (!m_vertex)
            return Fail("output register o" + std::to_string(n) + " cannot be written in a pixel shader");
        if (m_major >= 3)
        {
            if (dst.relative)
            {
                // Vertex 3.0 outputs live in an array of 12, and the clamp keeps the run-time
                // index inside it.
                m_outputRelative = true;
                target = "O[clamp(" + Index(dst, 0) + ", 0, 11)]";
            }
            else if (n < 12)
            {
                target = "O[" + std::to_string(n) + "]";
            }
            else
            {
                return Fail("output register o" + std::to_string(n) + " is out of range");
            }
        }
        else
        {
            if (n >= 8)
                return Fail("texture coordinate output oT" + std::to_string(n) + " is out of range");
            target = "OT" + std::to_string(n);
            m_legacyVaryings |= 1u << (8 + n);
        }
        break;
    case kRegColorOut:
        if (m_vertex || n >= 4)
            return Fail("colour output oC" + std::to_string(n) + " cannot be written here");
        target = "OC" + std::to_string(n);
        // Only targets noted here, and target 0, get an output variable in Run.
        m_colourOutputs |= static_cast<uint8_t>(1u << n);
        break;
    case kRegDepthOut:
        if (m_vertex || n != 0)
            return Fail("depth output cannot be written here");
        target = "ODEPTH";
        m_writesDepth = true;
        break;
    case kRegPredicate:
        return Fail("the predicate is written by setp only");
    default:
        return Fail("register type " + std::to_string(dst.type) + " cannot be written");
    }
    std::string result = value;
    // Clamping comes before the conversion to integers, so it acts on the float result.
    if (dst.resultModifier & 1)
        result = "clamp(" + result + ", 0.0, 1.0)";
    // Rounding with floor(x + 0.5) turns 1.5 into 2 and -1.5 into -1. Plain floor turns -1.2 into
    // -2, where an integer cast alone would give -1.
    if (integer)
        result = addressRound ? "ivec4(floor(" + result + " + 0.5))" : "ivec4(floor(" + result + "))";
    const uint32_t mask = dst.mask;
    // An empty mask writes nothing, and a swizzle without letters would not be valid GLSL.
    if (mask == 0)
        return true;
    const std::string m = ShaderMaskText(mask);
    if (m_predicated)
    {
        const std::string p = Predicate(m_predicate);
        // Components whose predicate is false are given their old value again. The mask is applied
        // to all three operands so that their sizes agree.
        Line(target + "." + m + " = mix(" + target + "." + m + ", (" + result + ")." + m + ", (" + p + ")." + m +
             ");");
        return true;
    }
    // With mask 0x3 on r1 this writes "R1.xy = (value).xy;", so each component receives the one in
    // the same position.
    if (mask == 0xF)
        Line(target + " = " + result + ";");
    else
        Line(target + "." + m + " = (" + result + ")." + m + ";");
    return true;
}

// Builds a texture read wrapped in qmRead, which also receives the texture unit. The parameter how
// chooses the GLSL function, and extra holds further arguments such as a level, a bias or
// gradients. A projected read of t0 from 2D sampler 0 gives "qmRead(0, textureProj(PS0,
// (T0).xyw))".
std::string ShaderTranslation::Sample(uint32_t sampler, const std::string& how, const std::string& coordinates,
                                      const std::string& extra, const ShaderParam& samplerParam)
{
    // Vertex samplers use the units from 16 on. The layout binding written in Run must use the
    // same numbers.
    const uint32_t unit = m_vertex ? 16 + sampler : sampler;
    const uint8_t kind = m_samplers[sampler];
    const char* components = kind == 2 ? ".xy" : ".xyz";
    std::string call;
    // GLSL has no projected read for cube maps, so those use the plain function with xyz.
    if (how == "proj")
        call = kind == 3 ? "texture(" : "textureProj(";
    else if (how == "lod")
        call = "textureLod(";
    else if (how == "grad")
        call = "textureGrad(";
    else
        call = "texture(";
    const std::string name = (m_vertex ? "VS" : "PS") + std::to_string(sampler);
    std::string coords = "(" + coordinates + ")";
    // For 2D the divisor is w, so z is left out; a volume read passes all four components.
    if (how == "proj")
        coords += kind == 3 ? ".xyz" : (kind == 2 ? ".xyw" : "");
    else
        coords += components;
    std::string value = "qmRead(" + std::to_string(unit) + ", " + call + name + ", " + coords + extra + "))";
    // The swizzle on the sampler operand reorders the texel that was read, not the coordinates.
    if (samplerParam.swizzle != 0xE4)
        value = "(" + value + ")." + ShaderSwizzleText(samplerParam.swizzle);
    return value;
}

// Handles dcl, which has a usage token followed by a register written like a destination. The
// register type decides what the usage token means.
bool ShaderTranslation::Declare()
{
    DWORD usageToken = 0;
    if (!Next(usageToken))
        return false;
    ShaderParam dst;
    if (!ReadParam(dst, true))
        return false;
    const uint32_t usage = usageToken & 0x1F;
    const uint32_t usageIndex = (usageToken >> 16) & 0xF;
    switch (dst.type)
    {
    case kRegSampler: {
        // For samplers, bits 27 to 30 hold the texture kind in place of a usage.
        const uint32_t kind = (usageToken >> 27) & 0xF;
        // Vertex shaders have 4 samplers and pixel shaders 16. Only kinds 2, 3 and 4 have a GLSL
        // sampler type chosen in Run.
        if (dst.number >= (m_vertex ? 4u : 16u) || kind < 2 || kind > 4)
            return Fail("sampler declaration s" + std::to_string(dst.number) + " is not translated");
        m_samplers[dst.number] = static_cast<uint8_t>(kind);
        return true;
    }
    case kRegInput:
        if (m_vertex)
        {
            if (dst.number >= 16)
                return Fail("vertex input v" + std::to_string(dst.number) + " is out of range");
            m_inputs.push_back(ShaderVarying{static_cast<uint8_t>(usage), static_cast<uint8_t>(usageIndex),
                                             static_cast<uint8_t>(dst.number), static_cast<uint8_t>(dst.mask)});
            return true;
        }
        if (m_major >= 3)
        {
            if (dst.number >= 10)
                return Fail("pixel input v" + std::to_string(dst.number) + " is out of range");
            m_inputs.push_back(ShaderVarying{static_cast<uint8_t>(usage), static_cast<uint8_t>(usageIndex),
                                             static_cast<uint8_t>(dst.number), static_cast<uint8_t>(dst.mask)});
            return true;
        }
        // Colour inputs of pixel shaders 2.x carry no usage.
        if (dst.number < 2)
            m_legacyVaryings |= 1u << (3 + dst.number);
        return true;
    case kRegAddr:
        // Texture coordinates of pixel shaders 2.x.
        if (!m_vertex && dst.number < 8)
        {
            // Declaring the coordinate is enough to make it an input, even if no instruction reads
            // it.
            m_legacyVaryings |= 1u << (8 + dst.number);
            return true;
        }
        return Fail("declaration of register a/t" + std::to_string(dst.number) + " is not translated");
    case kRegOutput:
        if (m_vertex && m_major >= 3 && dst.number < 12)
        {
            // Position 0 and the point size go to built-in outputs in Run's epilogue, so they are
            // kept out of the list of varyings. A position with another index is an ordinary
            // varying.
            if (usage == D3DDECLUSAGE_POSITION && usageIndex == 0)
                m_positionOutput = static_cast<int>(dst.number);
            else if (usage == D3DDECLUSAGE_PSIZE)
                m_pointSizeOutput = static_cast<int>(dst.number);
            else
                m_outputs.push_back(ShaderVarying{static_cast<uint8_t>(usage), static_cast<uint8_t>(usageIndex),
                                                  static_cast<uint8_t>(dst.number), static_cast<uint8_t>(dst.mask)});
            return true;
        }
        return Fail("output declaration o" + std::to_string(dst.number) + " is not translated");
    case kRegMisc:
        if (!m_vertex && dst.number <= 1)
        {
            (dst.number == 0 ? m_usesPosition : m_usesFace) = true;
            return true;
        }
        return Fail("misc declaration " + std::to_string(dst.number) + " is not translated");
    default:
        break;
    }
    return Fail("declaration of register type " + std::to_string(dst.type) + " is not translated");
}

// Handles def, defi and defb. The values after the register are raw words, not parameter tokens,
// so they are read with Next and not checked for bit 31.
bool ShaderTranslation::Define(uint32_t op)
{
    ShaderParam dst;
    if (!ReadParam(dst, true))
        return false;
    if (op == kOpDefB)
    {
        DWORD value = 0;
        if (!Next(value))
            return false;
        if (dst.type != kRegConstBool || dst.number >= 16)
            return Fail("defb of a register that is no boolean constant");
        m_boolDefs[dst.number] = value != 0;
        return true;
    }
    DWORD values[4];
    for (DWORD& value : values)
        if (!Next(value))
            return false;
    if (op == kOpDefI)
    {
        if (dst.type != kRegConstInt || dst.number >= 16)
            return Fail("defi of a register that is no integer constant");
        std::array<int32_t, 4> v{};
        // Copies the bits unchanged, as the words already hold 32-bit integers.
        std::memcpy(v.data(), values, sizeof values);
        m_intDefs[dst.number] = v;
        return true;
    }
    if (dst.type != kRegConst || dst.number >= (m_vertex ? 256u : 224u))
        return Fail("def of a register that is no float constant");
    std::array<float, 4> v{};
    // The words are the bit patterns of floats: 0x3F800000 becomes 1.0. Converting by value would
    // give a different number.
    std::memcpy(v.data(), values, sizeof values);
    m_floatDefs[dst.number] = v;
    return true;
}

// Translates one instruction whose opcode token has already been read. Operands are read first, in
// token order, then the opcode picks the GLSL text. An error in any helper shows up in the final
// check, even when the case itself did not look at the result.
bool ShaderTranslation::Instruction(DWORD token)
{
    const uint32_t op = token & 0xFFFF;
    // The meaning depends on the opcode: a comparison code for if, break and setp, or projection
    // and bias flags for texld.
    const uint32_t control = (token >> 16) & 0xFF;
    const ShaderOpInfo* info = ShaderOpOf(op);
    if (!info)
        return Fail("unknown instruction " + std::to_string(op));
    if (token & 0x40000000u)
        return Fail("co-issued instructions (pixel shader 1.x) are not translated");
    // Kept to compare the tokens read with the stated length at the end. Model 1 instructions
    // state no length, so both checks apply from model 2 on.
    const size_t start = m_at;
    const size_t length = (token >> 24) & 0xF;
    if (m_major >= 2 && start + length > m_words.size())
        return Fail("instruction '" + std::string(info->name) + "' runs past the end of the code");

    switch (op)
    {
    case kOpDcl:
        if (!Declare())
            return false;
        break;
    case kOpDef:
    case kOpDefI:
    case kOpDefB:
        if (!Define(op))
            return false;
        break;
    case kOpNop:
    case kOpPhase:
        break;
    default: {
        // After the main program's ret there is no function to add statements to until a label
        // opens one.
        if (m_mainEnded && m_function < 0 && op != kOpLabel)
            return Fail("instruction '" + std::string(info->name) + "' after the end of the main program");
        ShaderParam dst;
        std::vector<ShaderParam> src;
        // Bit 28 marks a predicated instruction. Assign reads this flag, so it has to be set
        // before any case runs.
        m_predicated = (token & 0x10000000u) != 0;
        int sources = info->src;
        // sincos reads one source from shader model 3.0 on, three before.
        if (op == kOpSinCos && m_major >= 3)
            sources = 1;
        if (op == kOpTex && m_major < 2)
            return Fail("instruction 'tex' (pixel shader 1.x) is not translated");
        if (info->dst && !ReadParam(dst, true))
            return false;
        // The predicate token stands between the destination and the sources, so this order of
        // reading matters.
        if (m_predicated && !ReadParam(m_predicate, false))
            return false;
        for (int i = 0; i < sources; ++i)
        {
            src.emplace_back();
            if (!ReadParam(src.back(), false))
                return false;
        }
        // Builds the text anew on each call. Expressions have no side effects in GLSL, so a case
        // may use an operand more than once.
        auto s = [&](size_t i) { return Source(src[i]); };
        switch (op)
        {
        case kOpMov:
            // Vertex shaders 1.x load a0 by truncating toward minus infinity; mova rounds.
            Assign(dst, s(0), m_major >= 2);
            break;
        case kOpMova: Assign(dst, s(0), true); break;
        case kOpAdd: Assign(dst, "(" + s(0) + " + " + s(1) + ")"); break;
        case kOpSub: Assign(dst, "(" + s(0) + " - " + s(1) + ")"); break;
        case kOpMul: Assign(dst, "(" + s(0) + " * " + s(1) + ")"); break;
        case kOpMad: Assign(dst, "(" + s(0) + " * " + s(1) + " + " + s(2) + ")"); break;
        case kOpRcp: Assign(dst, "vec4(1.0 / " + Scalar(src[0]) + ")"); break;
        // The absolute value keeps negative input defined.
        case kOpRsq: Assign(dst, "vec4(inversesqrt(abs(" + Scalar(src[0]) + ")))"); break;
        case kOpDp3: Assign(dst, "vec4(dot((" + s(0) + ").xyz, (" + s(1) + ").xyz))"); break;
        case kOpDp4: Assign(dst, "vec4(dot(" + s(0) + ", " + s(1) + "))"); break;
        case kOpMin: Assign(dst, "min(" + s(0) + ", " + s(1) + ")"); break;
        case kOpMax: Assign(dst, "max(" + s(0) + ", " + s(1) + ")"); break;
        // Converting the truth values to vec4 gives the 1.0 and 0.0 that the instruction stores.
        case kOpSlt: Assign(dst, "vec4(lessThan(" + s(0) + ", " + s(1) + "))"); break;
        case kOpSge: Assign(dst, "vec4(greaterThanEqual(" + s(0) + ", " + s(1) + "))"); break;
        case kOpExp: Assign(dst, "vec4(exp2(" + Scalar(src[0]) + "))"); break;
        case kOpLog: Assign(dst, "vec4(qmLog(" + Scalar(src[0]) + "))"); break;
        case kOpExpP:
            if (m_vertex && m_major < 2)
                Assign(dst, "qmExpP(" + Scalar(src[0]) + ")");
            else
                Assign(dst, "vec4(exp2(" + Scalar(src[0]) + "))");
            break;
        case kOpLogP:
            if (m_vertex && m_major < 2)
                Assign(dst, "qmLogP(" + Scalar(src[0]) + ")");
            else
                Assign(dst, "vec4(qmLog(" + Scalar(src[0]) + "))");
            break;
        case kOpLit: Assign(dst, "qmLit(" + s(0) + ")"); break;
        case kOpDst:
            Assign(dst, "vec4(1.0, (" + s(0) + ").y * (" + s(1) + ").y, (" + s(0) + ").z, (" + s(1) + ").w)");
            break;
        // The factor is the first source, while mix takes it last: mix(c, b, a) is c * (1 - a) + b
        // * a.
        case kOpLrp: Assign(dst, "mix(" + s(2) + ", " + s(1) + ", " + s(0) + ")"); break;
        case kOpFrc: Assign(dst, "fract(" + s(0) + ")"); break;
        case kOpM4x4:
        case kOpM4x3:
        case kOpM3x4:
        case kOpM3x3:
        case kOpM3x2: {
            // The name gives components, then rows: m4x3 makes three dot products of four
            // components, m3x2 two of three.
            const int rows = op == kOpM4x4 || op == kOpM3x4 ? 4 : (op == kOpM3x2 ? 2 : 3);
            const bool four = op == kOpM4x4 || op == kOpM4x3;
            std::string value = "vec4(";
            for (int r = 0; r < 4; ++r)
            {
                if (r > 0)
                    value += ", ";
                if (r >= rows)
                {
                    // Rows the instruction lacks are filled with zero to complete the vec4. The
                    // write mask decides whether they are stored.
                    value += "0.0";
                    continue;
                }
                // The rows are in consecutive registers: with c4 as the matrix operand, row 2 is
                // c6.
                const std::string row = Source(src[1], r);
                value += four ? "dot(" + s(0) + ", " + row + ")"
                              : "dot((" + s(0) + ").xyz, (" + row + ").xyz)";
            }
            Assign(dst, value + ")");
            break;
        }
        case kOpPow: Assign(dst, "vec4(pow(abs(" + Scalar(src[0]) + "), " + Scalar(src[1]) + "))"); break;
        case kOpCrs: Assign(dst, "vec4(cross((" + s(0) + ").xyz, (" + s(1) + ").xyz), 0.0)"); break;
        // The two further sources of sgn are scratch registers; they are read to keep the token
        // position right but do not affect the result.
        case kOpSgn: Assign(dst, "sign(" + s(0) + ")"); break;
        case kOpAbs: Assign(dst, "abs(" + s(0) + ")"); break;
        case kOpNrm: Assign(dst, "qmNrm(" + s(0) + ")"); break;
        case kOpSinCos: {
            // Only the first source matters. The cosine goes to x and the sine to y.
            const std::string x = Scalar(src[0]);
            Assign(dst, "vec4(cos(" + x + "), sin(" + x + "), 0.0, 0.0)");
            break;
        }
        // A mix with a truth vector picks whole components without blending: the second source
        // where the first is at least 0, otherwise the third.
        case kOpCmp: Assign(dst, "mix(" + s(2) + ", " + s(1) + ", greaterThanEqual(" + s(0) + ", vec4(0.0)))"); break;
        case kOpCnd: Assign(dst, "mix(" + s(2) + ", " + s(1) + ", greaterThan(" + s(0) + ", vec4(0.5)))"); break;
        case kOpDp2Add:
            Assign(dst, "vec4(dot((" + s(0) + ").xy, (" + s(1) + ").xy) + " + Scalar(src[2], 'x') + ")");
            break;
        case kOpDsx: Assign(dst, "dFdx(" + s(0) + ")"); break;
        case kOpDsy: Assign(dst, "dFdy(" + s(0) + ")"); break;
        case kOpTex:
        case kOpTexLdl:
        case kOpTexLdd: {
            const ShaderParam& sampler = src[1];
            // The declaration supplies the texture kind, without which neither the sampler type
            // nor the number of coordinates is known.
            if (sampler.type != kRegSampler || sampler.number >= (m_vertex ? 4u : 16u) ||
                m_samplers[sampler.number] == 0)
                return Fail("texture instruction on an undeclared sampler");
            if (m_vertex && op != kOpTexLdl)
                return Fail("instruction '" + std::string(info->name) + "' in a vertex shader");
            // texldl takes its level from w of the coordinates. For texld, control bit 0 asks for
            // division by w, and bit 1 for w as a level bias.
            if (op == kOpTexLdl)
                Assign(dst, Sample(sampler.number, "lod", s(0), ", (" + s(0) + ").w", sampler));
            else if (op == kOpTexLdd)
            {
                // The gradients must have as many components as the coordinates: two for 2D, three
                // for cube and volume.
                const char* c = m_samplers[sampler.number] == 2 ? ".xy" : ".xyz";
                Assign(dst, Sample(sampler.number, "grad", s(0),
                                   ", (" + s(2) + ")" + c + ", (" + s(3) + ")" + c, sampler));
            }
            else if (control & 1)
                Assign(dst, Sample(sampler.number, "proj", s(0), "", sampler));
            else if (control & 2)
                Assign(dst, Sample(sampler.number, "", s(0), ", (" + s(0) + ").w", sampler));
            else
                Assign(dst, Sample(sampler.number, "", s(0), "", sampler));
            break;
        }
        case kOpTexKill: {
            if (m_vertex)
                return Fail("instruction 'texkill' in a vertex shader");
            // The register to test is encoded as a destination, so it is copied and given the
            // plain swizzle and modifier of a source.
            ShaderParam read = dst;
            read.swizzle = 0xE4;
            read.modifier = 0;
            // The pixel is dropped if any masked component is below 0; with an empty mask x, y and
            // z are tested.
            const std::string m = ShaderMaskText(dst.mask ? dst.mask : 0x7);
            Line("if (any(lessThan((" + Source(read) + ")." + m + ", vec4(0.0)." + m + "))) discard;");
            break;
        }
        case kOpSetP: {
            const char* compare = ShaderCompareVector(control);
            if (!compare || dst.type != kRegPredicate)
                return Fail("setp with an unknown comparison or target");
            m_usesPredicate = true;
            const std::string m = ShaderMaskText(dst.mask);
            // Written here directly, because Assign refuses the predicate register.
            Line("P0." + m + " = " + compare + "(" + s(0) + ", " + s(1) + ")." + m + ";");
            break;
        }
        case kOpIf:
            Line("if (" + Condition(src[0]) + ") {");
            ++m_depth;
            m_blocks.push_back(Block::If);
            break;
        case kOpIfC: {
            const char* compare = ShaderCompare(control);
            if (!compare)
                return Fail("if with an unknown comparison");
            Line("if (" + Scalar(src[0], 'x') + " " + compare + " " + Scalar(src[1], 'x') + ") {");
            ++m_depth;
            m_blocks.push_back(Block::If);
            break;
        }
        case kOpElse:
            if (m_blocks.empty() || m_blocks.back() != Block::If)
                return Fail("else without if");
            // Replacing the entry makes a second else for the same if fail, while endif accepts
            // either kind.
            m_blocks.back() = Block::Else;
            // The depth is lowered for the brace line, so that it lines up with the if, and raised
            // again afterwards.
            --m_depth;
            Line("} else {");
            ++m_depth;
            break;
        case kOpEndIf:
            if (m_blocks.empty() || (m_blocks.back() != Block::If && m_blocks.back() != Block::Else))
                return Fail("endif without if");
            m_blocks.pop_back();
            --m_depth;
            Line("}");
            break;
        case kOpLoop: {
            if (src[0].type != kRegLoop || src[1].type != kRegConstInt)
                return Fail("loop without aL and an integer constant");
            m_usesLoop = true;
            const std::string i = Register(src[1]);
            // The number of open blocks makes the helper names unique among nested loops. It is
            // taken before the push, and endloop takes it after the pop, so both give the same
            // number.
            const std::string level = std::to_string(m_blocks.size());
            // The loop counter of an enclosing loop comes back when the inner one ends; at most
            // 255 iterations, as the device runs them.
            Line("{ int qmSaved" + level + " = qm_aL; qm_aL = " + i + ".y;");
            // In the integer constant x is the count, y the start and z the step. With (4, 2, 3)
            // the body sees aL as 2, 5, 8 and 11.
            Line("for (int qmLoop" + level + " = 0; qmLoop" + level + " < min(" + i + ".x, 255); ++qmLoop" + level +
                 ", qm_aL += " + i + ".z) {");
            ++m_depth;
            m_blocks.push_back(Block::Loop);
            break;
        }
        case kOpEndLoop:
            if (m_blocks.empty() || m_blocks.back() != Block::Loop)
                return Fail("endloop without loop");
            m_blocks.pop_back();
            --m_depth;
            // Closes the loop, restores the outer counter and closes the extra scope that holds
            // the saved value.
            Line("} qm_aL = qmSaved" + std::to_string(m_blocks.size()) + "; }");
            break;
        case kOpRep: {
            if (src[0].type != kRegConstInt)
                return Fail("rep without an integer constant");
            const std::string level = std::to_string(m_blocks.size());
            // Unlike loop, rep only counts and leaves aL alone. It has the same limit of 255
            // iterations.
            Line("for (int qmRep" + level + " = 0; qmRep" + level + " < min(" + Register(src[0]) + ".x, 255); ++qmRep" +
                 level + ") {");
            ++m_depth;
            m_blocks.push_back(Block::Rep);
            break;
        }
        case kOpEndRep:
            if (m_blocks.empty() || m_blocks.back() != Block::Rep)
                return Fail("endrep without rep");
            m_blocks.pop_back();
            --m_depth;
            Line("}");
            break;
        case kOpBreak:
        case kOpBreakC:
        case kOpBreakP: {
            // Any enclosing loop will do, not just the innermost block, because a break usually
            // stands inside an if.
            if (std::none_of(m_blocks.begin(), m_blocks.end(),
                             [](Block b) { return b == Block::Loop || b == Block::Rep; }))
                return Fail("break outside a loop");
            if (op == kOpBreak)
                Line("break;");
            else if (op == kOpBreakP)
                Line("if (" + Condition(src[0]) + ") break;");
            else
            {
                const char* compare = ShaderCompare(control);
                if (!compare)
                    return Fail("break with an unknown comparison");
                Line("if (" + Scalar(src[0], 'x') + " " + compare + " " + Scalar(src[1], 'x') + ") break;");
            }
            break;
        }
        case kOpCall:
        case kOpCallNz: {
            if (src[0].type != kRegLabel || src[0].number >= 2048)
                return Fail("call of something that is no label");
            // The label is usually defined later, so its existence is checked at the end of Run.
            m_called.insert(src[0].number);
            const std::string call = "L" + std::to_string(src[0].number) + "();";
            if (op == kOpCall)
                Line(call);
            else
                Line("if (" + Condition(src[1]) + ") " + call);
            break;
        }
        case kOpLabel:
            if (src[0].type != kRegLabel || src[0].number >= 2048 || !m_blocks.empty())
                return Fail("label inside flow control or of no label register");
            if (m_function < 0 && !m_mainEnded)
                return Fail("label before the end of the main program");
            if (m_function >= 0)
                return Fail("label inside a subroutine");
            if (m_functions.count(src[0].number))
                return Fail("label l" + std::to_string(src[0].number) + " given twice");
            m_function = static_cast<int>(src[0].number);
            // Creates the entry even if no statement follows, so that an empty subroutine counts
            // as defined.
            m_functions[src[0].number];
            m_depth = 0;
            break;
        case kOpRet:
            // Inside flow control ret is an early return. Outside it, ret ends the current
            // function and writes nothing.
            if (!m_blocks.empty())
            {
                Line("return;");
                break;
            }
            // Going back to -1 does not reopen the main program, since m_mainEnded remains set.
            if (m_function >= 0)
                m_function = -1;
            else
                m_mainEnded = true;
            break;
        default:
            return Fail("instruction '" + std::string(info->name) + "' is not translated");
        }
        // Cleared so that the predicate does not carry over to the next instruction.
        m_predicated = false;
        break;
    }
    }
    // Reading more or fewer tokens than stated would make everything after this point be misread,
    // so it is an error even when the text looks complete.
    if (m_major >= 2 && m_at != start + length)
        return Fail("instruction '" + std::string(info->name) + "' has " + std::to_string(length) +
                    " operand tokens where " + std::to_string(m_at - start) + " were read");
    return m_error.empty();
}

// Checks the version, translates every instruction, then builds the final GLSL. The order matters:
// registers, samplers and outputs are known only after the last instruction.
TranslatedShader ShaderTranslation::Run()
{
    TranslatedShader result;
    if (m_words.size() < 2)
    {
        result.error = "shader code too short";
        return result;
    }
    const DWORD version = m_words[0];
    m_vertex = (version >> 16) == 0xFFFE;
    m_major = D3DSHADER_VERSION_MAJOR(version);
    m_minor = D3DSHADER_VERSION_MINOR(version);
    result.vertex = m_vertex;
    result.major = m_major;
    result.minor = m_minor;
    // Pixel 1.x is tested first to get its own message, since its major version would pass the
    // general check.
    if (!m_vertex && m_major < 2)
        Fail("pixel shaders 1.x are not translated");
    else if (m_major < 1 || m_major > 3)
        Fail("unknown shader model");

    while (m_error.empty())
    {
        DWORD token = 0;
        if (!Next(token))
            break;
        // The whole token is compared, not just the low 16 bits.
        if (token == kOpEnd)
            break;
        const uint32_t op = token & 0xFFFF;
        if (op == kOpComment)
        {
            // The body is skipped by its length in words, since it may hold any data.
            m_at += (token >> 16) & 0x7FFF;
            if (m_at > m_words.size())
                Fail("comment runs past the end of the code");
            continue;
        }
        Instruction(token);
    }
    // The three checks that follow can only be made at the end: blocks left open, a subroutine
    // without ret, and calls to labels that were not defined.
    if (m_error.empty() && !m_blocks.empty())
        Fail("flow control left open at the end");
    if (m_error.empty() && m_function >= 0)
        Fail("subroutine l" + std::to_string(m_function) + " has no ret");
    for (uint32_t label : m_called)
        if (m_error.empty() && !m_functions.count(label))
            Fail("call of label l" + std::to_string(label) + ", which is not defined");
    if (!m_error.empty())
    {
        result.error = m_error;
        return result;
    }

    // Pixel shaders 3.0 read their inputs by semantic; 2.x by register.
    if (!m_vertex && m_major >= 3)
        result.inputs = m_inputs;
    else if (!m_vertex)
    {
        // Model 2.x code has no semantics on these registers, so the notes made while reading are
        // turned into COLOR and TEXCOORD inputs.
        for (uint32_t n = 0; n < 2; ++n)
            if (m_legacyVaryings & (1u << (3 + n)))
                result.inputs.push_back(ShaderVarying{D3DDECLUSAGE_COLOR, static_cast<uint8_t>(n),
                                                      static_cast<uint8_t>(n), 0xF});
        for (uint32_t n = 0; n < 8; ++n)
            if (m_legacyVaryings & (1u << (8 + n)))
                result.inputs.push_back(ShaderVarying{D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(n),
                                                      static_cast<uint8_t>(n), 0xF});
    }
    else
    {
        result.inputs = m_inputs;
        if (m_major >= 3)
            result.outputs = m_outputs;
        else
        {
            // Bit 1 is fog. Position and point size go to built-in outputs and so are not listed
            // as varyings.
            if (m_legacyVaryings & 2)
                result.outputs.push_back(ShaderVarying{D3DDECLUSAGE_FOG, 0, 0, 0xF});
            for (uint32_t n = 0; n < 2; ++n)
                if (m_legacyVaryings & (1u << (3 + n)))
                    result.outputs.push_back(ShaderVarying{D3DDECLUSAGE_COLOR, static_cast<uint8_t>(n), 0, 0xF});
            for (uint32_t n = 0; n < 8; ++n)
                if (m_legacyVaryings & (1u << (8 + n)))
                    result.outputs.push_back(
                        ShaderVarying{D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(n), static_cast<uint8_t>(n), 0xF});
        }
    }

    const char* stage = m_vertex ? "V" : "P";
    const uint32_t floatBank = m_vertex ? 256 : 224;
    std::string g;
    // The banks hold the registers the code reads, so that a constant set for every draw uploads
    // no more than those (the whole float bank when it is addressed relatively).
    const uint32_t floats = m_floatRelative ? floatBank : std::max(m_floatRegisters, 1u);
    // GLSL does not allow arrays of length 0, so an unused bank is declared with one element. The
    // counts returned in result stay 0 in that case.
    g += "uniform vec4 " + std::string(stage) + "C[" + std::to_string(floats) + "];\n";
    g += "uniform ivec4 " + std::string(stage) + "I[" + std::to_string(std::max(m_intRegisters, 1u)) + "];\n";
    g += "uniform bool " + std::string(stage) + "B[" + std::to_string(std::max(m_boolRegisters, 1u)) + "];\n";
    for (uint32_t s = 0; s < 16; ++s)
    {
        if (!m_samplers[s])
            continue;
        const char* type = m_samplers[s] == 2 ? "sampler2D" : (m_samplers[s] == 3 ? "samplerCube" : "sampler3D");
        // The binding must match the unit that Sample passes to qmRead.
        g += "layout(binding = " + std::to_string(m_vertex ? 16 + s : s) + ") uniform " + type + " " + stage + "S" +
             std::to_string(s) + ";\n";
    }
    for (const auto& [n, v] : m_floatDefs)
        g += "const vec4 DC" + std::to_string(n) + " = vec4(" + ShaderFloatText(v[0]) + ", " + ShaderFloatText(v[1]) +
             ", " + ShaderFloatText(v[2]) + ", " + ShaderFloatText(v[3]) + ");\n";
    for (const auto& [n, v] : m_intDefs)
        g += "const ivec4 DI" + std::to_string(n) + " = ivec4(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) +
             ", " + std::to_string(v[2]) + ", " + std::to_string(v[3]) + ");\n";
    // Relative reads see the code's own definitions too, and 0 outside the bank.
    if (m_floatRelative)
    {
        // Writes a lookup function for run-time indices. The defined constants are tested first,
        // so they take precedence over the uniforms just as in direct reads.
        g += std::string("vec4 qm") + stage + "C(int k) {\n";
        for (const auto& [n, v] : m_floatDefs)
            g += "    if (k == " + std::to_string(n) + ") return DC" + std::to_string(n) + ";\n";
        g += "    return (k >= 0 && k < " + std::to_string(floatBank) + ") ? " + stage + "C[k] : vec4(0.0);\n}\n";
    }
    // log2 is undefined at 0, so the helper returns the lowest finite float there; negative input
    // uses its absolute value.
    g += "float qmLog(float x) { return x == 0.0 ? -3.402823466e38 : log2(abs(x)); }\n";
    // The power is limited to just under 128 either way. The specular term in z needs both x and y
    // above 0, which also keeps pow away from a non-positive base.
    g += "vec4 qmLit(vec4 s) {\n"
         "    float p = clamp(s.w, -127.9961, 127.9961);\n"
         "    return vec4(1.0, max(s.x, 0.0), (s.x > 0.0 && s.y > 0.0) ? pow(s.y, p) : 0.0, 1.0);\n}\n";
    // The length comes from x, y and z, but all four components are scaled by its inverse.
    g += "vec4 qmNrm(vec4 s) { return s * inversesqrt(dot(s.xyz, s.xyz)); }\n";
    // Written under the same condition that Instruction uses to call these two helpers.
    if (m_vertex && m_major < 2)
    {
        // For 2.5 this gives 4 (2 to the whole part), 0.5, about 5.657 (2 to the 2.5) and 1.
        g += "vec4 qmExpP(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }\n";
        // Splits a number into exponent and mantissa: 10 gives 3, 1.25, about 3.32 and 1.
        g += "vec4 qmLogP(float x) { float a = abs(x); if (a == 0.0) return vec4(-3.402823466e38, 1.0, "
             "-3.402823466e38, 1.0);\n"
             "    float e = floor(log2(a)); return vec4(e, a / exp2(e), log2(a), 1.0); }\n";
    }
    // Registers are global variables so that subroutines share them with the main program.
    // Starting at zero gives a defined value to a register read before it is written.
    for (uint32_t r = 0; r < m_temps; ++r)
        g += "vec4 R" + std::to_string(r) + " = vec4(0.0);\n";
    if (m_usesAddress)
        g += "ivec4 A0 = ivec4(0);\n";
    if (m_usesPredicate)
        g += "bvec4 P0 = bvec4(false);\n";
    if (m_usesLoop)
        g += "int qm_aL = 0;\n";

    std::string prologue, epilogue;
    if (m_vertex)
    {
        // The location is the register number, so vertex attributes have to be bound by register
        // and not by semantic.
        for (const ShaderVarying& in : m_inputs)
            g += "layout(location = " + std::to_string(in.reg) + ") in vec4 V" + std::to_string(in.reg) + ";\n";
        // Inputs read without a declaration (vertex shaders 1.x may omit some) read the default.
        for (uint32_t r = 0; r < 16; ++r)
        {
            const bool declared =
                std::any_of(m_inputs.begin(), m_inputs.end(), [r](const ShaderVarying& v) { return v.reg == r; });
            if (!declared && (m_vertexInputsRead & (1u << r)))
                g += "const vec4 V" + std::to_string(r) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
        for (const ShaderVarying& out : result.outputs)
            g += "out vec4 " + VaryingName(out.usage, out.usageIndex) + ";\n";
        if (m_major >= 3)
        {
            // An array instead of separate variables, because outputs may be addressed at run
            // time. Declared outputs are copied out of it in the epilogue.
            g += "vec4 O[12] = vec4[12](vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), "
                 "vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));\n";
            epilogue += "    qmPosition(" + (m_positionOutput >= 0 ? "O[" + std::to_string(m_positionOutput) + "]"
                                                                    : std::string("vec4(0.0)")) +
                        ");\n";
            for (const ShaderVarying& out : m_outputs)
                epilogue += "    " + VaryingName(out.usage, out.usageIndex) + " = O[" + std::to_string(out.reg) + "];\n";
            if (m_pointSizeOutput >= 0)
                epilogue += "    gl_PointSize = O[" + std::to_string(m_pointSizeOutput) + "].x;\n";
            result.writesPointSize = m_pointSizeOutput >= 0;
        }
        else
        {
            // Declared even when the code does not write a position, because the epilogue passes
            // it on regardless.
            g += "vec4 OPOS = vec4(0.0);\n";
            if (m_legacyVaryings & 2)
                g += "vec4 OFOG = vec4(0.0);\n";
            if (m_legacyVaryings & 4)
                g += "vec4 OPTS = vec4(0.0);\n";
            for (uint32_t n = 0; n < 2; ++n)
                if (m_legacyVaryings & (1u << (3 + n)))
                    g += "vec4 OD" + std::to_string(n) + " = vec4(0.0);\n";
            for (uint32_t n = 0; n < 8; ++n)
                if (m_legacyVaryings & (1u << (8 + n)))
                    g += "vec4 OT" + std::to_string(n) + " = vec4(0.0);\n";
            epilogue += "    qmPosition(OPOS);\n";
            // The names written here by hand must agree with VaryingName, which declares the
            // outputs above. Fog uses only x, spread over the vector.
            if (m_legacyVaryings & 2)
                epilogue += "    qm_FOG0 = vec4(OFOG.x);\n";
            if (m_legacyVaryings & 4)
                epilogue += "    gl_PointSize = OPTS.x;\n";
            for (uint32_t n = 0; n < 2; ++n)
                if (m_legacyVaryings & (1u << (3 + n)))
                    epilogue += "    qm_COLOR" + std::to_string(n) + " = OD" + std::to_string(n) + ";\n";
            for (uint32_t n = 0; n < 8; ++n)
                if (m_legacyVaryings & (1u << (8 + n)))
                    epilogue += "    qm_TEXCOORD" + std::to_string(n) + " = OT" + std::to_string(n) + ";\n";
            result.writesPointSize = (m_legacyVaryings & 4) != 0;
        }
    }
    else
    {
        if (m_major >= 3)
        {
            g += "vec4 V[10] = vec4[10](vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0), "
                 "vec4(0.0), vec4(0.0), vec4(0.0), vec4(0.0));\n";
            for (const ShaderVarying& in : m_inputs)
            {
                // Only the declared components are copied, so two semantics can share a register,
                // for example one in xy and another in zw. An empty mask counts as all four.
                const std::string m = ShaderMaskText(in.mask ? in.mask : 0xF);
                prologue += "    V[" + std::to_string(in.reg) + "]." + m + " = " +
                            VaryingName(in.usage, in.usageIndex) + "." + m + ";\n";
            }
        }
        else
        {
            // Colours reach pixel shaders 2.x clamped to 0..1.
            for (uint32_t n = 0; n < 2; ++n)
                if (m_legacyVaryings & (1u << (3 + n)))
                {
                    g += "vec4 V" + std::to_string(n) + ";\n";
                    prologue += "    V" + std::to_string(n) + " = clamp(qm_COLOR" + std::to_string(n) +
                                ", 0.0, 1.0);\n";
                }
            for (uint32_t n = 0; n < 8; ++n)
                if (m_legacyVaryings & (1u << (8 + n)))
                {
                    // The qm_ names read in the prologue are not declared in this text;
                    // result.inputs lists them for whoever assembles the full shader.
                    g += "vec4 T" + std::to_string(n) + ";\n";
                    prologue += "    T" + std::to_string(n) + " = qm_TEXCOORD" + std::to_string(n) + ";\n";
                }
        }
        if (m_usesPosition)
        {
            // Pixel centres lie on whole coordinates.
            g += "vec4 VPOS;\n";
            // gl_FragCoord puts the centre of the first pixel at 0.5, so half is taken off: 10.5
            // becomes 10.
            prologue += "    VPOS = vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0);\n";
        }
        if (m_usesFace)
        {
            g += "vec4 VFACE;\n";
            // Front faces give 1 and back faces -1, in every component.
            prologue += "    VFACE = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
        }
        for (uint32_t n = 0; n < 4; ++n)
        {
            g += "vec4 OC" + std::to_string(n) + " = vec4(0.0);\n";
            // Target 0 always has an output variable, because the epilogue always writes it; the
            // others only when the code does.
            if (n == 0 || (m_colourOutputs & (1u << n)))
                g += "layout(location = " + std::to_string(n) + ") out vec4 qm_OC" + std::to_string(n) + ";\n";
        }
        if (m_writesDepth)
            g += "vec4 ODEPTH = vec4(0.0);\n";
        // Target 0 passes through qmPixel and the other targets through qmPixelTarget, so the two
        // can be treated differently.
        epilogue += "    qm_OC0 = qmPixel(OC0);\n";
        for (uint32_t n = 1; n < 4; ++n)
            if (m_colourOutputs & (1u << n))
                epilogue += "    qm_OC" + std::to_string(n) + " = qmPixelTarget(OC" + std::to_string(n) + ");\n";
        if (m_writesDepth)
            epilogue += "    gl_FragDepth = clamp(ODEPTH.x, 0.0, 1.0);\n";
    }

    std::string body = g;
    // Prototypes come first because the main program and the subroutines may call labels whose
    // bodies are written further down.
    for (const auto& [label, text] : m_functions)
        body += "void L" + std::to_string(label) + "();\n";
    // The translated program has its own function, so that an early return inside it still lets
    // main run the epilogue that stores the outputs.
    body += "void qmMain() {\n" + m_main + "}\n";
    for (const auto& [label, text] : m_functions)
        body += "void L" + std::to_string(label) + "() {\n" + text + "}\n";
    body += "void main() {\n" + prologue + "    qmMain();\n" + epilogue + "}\n";

    result.body = std::move(body);
    result.samplers = m_samplers;
    result.floatRegisters = m_floatRelative ? floatBank : m_floatRegisters;
    result.intRegisters = m_intRegisters;
    result.boolRegisters = m_boolRegisters;
    // Bit 0 is always set, in line with the output variable that is always declared for target 0.
    result.colourOutputs = static_cast<uint8_t>(m_colourOutputs | 1);
    result.writesDepth = m_writesDepth;
    return result;
}
}

// Gives names such as "vs_3_0" for 0xFFFE0300. Anything without the vertex marker counts as pixel,
// so the 0 that Fail passes for empty code gives "ps_0_0".
std::string ShaderModelName(DWORD versionToken)
{
    const bool vertex = (versionToken >> 16) == 0xFFFE;
    return std::string(vertex ? "vs_" : "ps_") + std::to_string(D3DSHADER_VERSION_MAJOR(versionToken)) + "_" +
           std::to_string(D3DSHADER_VERSION_MINOR(versionToken));
}

// Both stages build their names here, for example "qm_TEXCOORD2". Equal semantics therefore get
// equal names, which is how outputs and inputs can be matched.
std::string VaryingName(uint32_t usage, uint32_t usageIndex)
{
    return std::string("qm_") + ShaderUsageName(usage) + std::to_string(usageIndex);
}

TranslatedShader TranslateShader(const std::vector<DWORD>& words)
{
    // A fresh translator for each call, so no state passes from one shader to the next; it is gone
    // before the caller's words can be.
    return ShaderTranslation(words).Run();
}
}
