#pragma once
// Compiled shader code written token by token for the drawing tests: the published layout of
// instruction, destination, source and declaration tokens. Only what the tests' shaders need.

#include "platform/d3d9/D3D9.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace ShaderTokens
{
// Register types.
enum : DWORD
{
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddr = 3,
    kTexture = 3,
    kRastOut = 4,
    kAttrOut = 5,
    kOutput = 6,
    kConstInt = 7,
    kColorOut = 8,
    kDepthOut = 9,
    kSampler = 10,
    kConstBool = 14,
    kLoop = 15,
    kMisc = 17,
    kLabel = 18,
    kPredicate = 19,
};

// Opcodes (D3DSHADER_INSTRUCTION_OPCODE_TYPE).
enum : DWORD
{
    kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9, kMin = 10,
    kMax = 11, kSlt = 12, kSge = 13, kExp = 14, kLog = 15, kLit = 16, kDst = 17, kLrp = 18, kFrc = 19,
    kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24, kCall = 25, kCallNz = 26, kLoopOp = 27,
    kRet = 28, kEndLoop = 29, kLabelOp = 30, kDcl = 31, kPow = 32, kCrs = 33, kSgn = 34, kAbs = 35,
    kNrm = 36, kSinCos = 37, kRep = 38, kEndRep = 39, kIf = 40, kIfC = 41, kElse = 42, kEndIf = 43,
    kBreak = 44, kBreakC = 45, kMova = 46, kDefB = 47, kDefI = 48, kTexKill = 65, kTex = 66, kExpP = 78,
    kLogP = 79, kCnd = 80, kDef = 81, kCmp = 88, kBem = 89, kDp2Add = 90, kDsx = 91, kDsy = 92, kTexLdd = 93,
    kSetP = 94, kTexLdl = 95, kBreakP = 96,
};

// Comparisons of if_comp, break_comp and setp (instruction controls).
enum : DWORD
{
    kGt = 1,
    kEq = 2,
    kGe = 3,
    kLt = 4,
    kNe = 5,
    kLe = 6,
};

constexpr DWORD kXYZW = 0xE4;
constexpr DWORD Swizzle(int x, int y, int z, int w)
{
    return DWORD(x | (y << 2) | (z << 4) | (w << 6));
}
constexpr DWORD Replicate(int c)
{
    return Swizzle(c, c, c, c);
}

constexpr DWORD Register(DWORD type, DWORD number)
{
    return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | number;
}
// Destination: write mask (bit per component) and result modifier (1 saturate).
constexpr DWORD Dst(DWORD type, DWORD number, DWORD mask = 0xF, DWORD modifier = 0)
{
    return Register(type, number) | (mask << 16) | (modifier << 20);
}
// Source: swizzle and modifier (1 negate, 2 bias, 4 sign, 6 complement, 7 x2, 11 abs, 13 not).
constexpr DWORD Src(DWORD type, DWORD number, DWORD swizzle = kXYZW, DWORD modifier = 0)
{
    return Register(type, number) | (swizzle << 16) | (modifier << 24);
}
// Relative addressing: the source token gets bit 13 and, from shader model 2, the address token.
constexpr DWORD Relative(DWORD source)
{
    return source | 0x2000;
}

class Code
{
public:
    explicit Code(DWORD version) { words.push_back(version); }

    // An instruction: its operand tokens follow, counted in the instruction token (shader model 2
    // and up; model 1 code carries no count).
    Code& Op(DWORD op, std::initializer_list<DWORD> operands, DWORD controls = 0, bool predicated = false)
    {
        const bool counted = ((words[0] >> 8) & 0xFF) >= 2;
        words.push_back(op | (controls << 16) | (counted ? DWORD(operands.size()) << 24 : 0) |
                        (predicated ? 0x10000000u : 0));
        words.insert(words.end(), operands);
        return *this;
    }
    // dcl_<usage><index> of an input or output register.
    Code& Dcl(BYTE usage, BYTE index, DWORD dst) { return Op(kDcl, {0x80000000u | usage | (DWORD(index) << 16), dst}); }
    // dcl_2d (2), dcl_cube (3), dcl_volume (4) of a sampler.
    Code& DclSampler(DWORD kind, DWORD sampler)
    {
        return Op(kDcl, {0x80000000u | (kind << 27), Dst(kSampler, sampler)});
    }
    Code& Def(DWORD number, float x, float y, float z, float w)
    {
        const float v[4] = {x, y, z, w};
        DWORD bits[4];
        std::memcpy(bits, v, sizeof bits);
        return Op(kDef, {Dst(kConst, number), bits[0], bits[1], bits[2], bits[3]});
    }
    Code& DefI(DWORD number, int x, int y, int z, int w)
    {
        return Op(kDefI, {Dst(kConstInt, number), DWORD(x), DWORD(y), DWORD(z), DWORD(w)});
    }
    Code& DefB(DWORD number, bool value) { return Op(kDefB, {Dst(kConstBool, number), value ? 1u : 0u}); }
    std::vector<DWORD> End()
    {
        std::vector<DWORD> done = words;
        done.push_back(D3DSIO_END);
        return done;
    }

    std::vector<DWORD> words;
};
}
