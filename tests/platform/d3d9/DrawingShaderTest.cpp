// Compiled shaders drawn: one row per instruction, modifier and flow-control form, each a pixel
// shader (or a vertex shader feeding the colour) over a quad, its result read back and compared
// with the value worked out by hand. The constants are chosen so that every expected channel is a
// whole multiple of 1/255 away from a rounding edge.

#include "tests/platform/d3d9/DrawingFixture.h"

#include <cmath>
#include <functional>

namespace DrawingShaderTestLocal
{
using namespace ShaderTokens;
using D3D9Test::Hex;

// The pixel constants every row may read.
const float kConstants[][4] = {
    /* c0 */ {0.2f, 0.4f, 0.6f, 0.8f},
    /* c1 */ {0.4f, 0.2f, 0.2f, 0.2f},
    /* c2 */ {5.0f, 25.0f, 0.04f, 1.4f},
    /* c3 */ {-0.6f, 0.5f, 2.0f, 1.0f},
    /* c4 */ {0.6f, 0.8f, 0.0f, 0.927295218f},
    /* c5 */ {0.3f, 0.4f, 0.0f, 0.0f},
    /* c6 */ {-1.321928095f, 1.515716566f, 12.8f, 1.0f / 255.0f},
    /* c7 */ {0.4f, 0.36f, 0.0f, 0.5f},
    /* c8 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /* c9 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /* c10 */ {0.0f, 1.0f, 0.0f, 0.0f},
    /* c11 */ {1.0f, 0.0f, 0.0f, 0.0f},
    /* c12 */ {0.0f, 0.0f, 0.0f, 1.0f},
    /* c13 */ {0.0f, 0.0f, 1.0f, 0.0f},
    /* c14 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /* c15 */ {0.7f, 0.9f, 1.1f, 1.3f},
    /* c16 */ {0.6f, 0.7f, 0.8f, 0.9f},
    /* c17 */ {0.8f, 0.6f, 0.4f, 0.2f},
    /* c18 */ {0.1f, 0.2f, 0.3f, 0.4f},
    /* c19 */ {1.0f, 1.0f, 1.0f, 1.0f},
    /* c20 */ {1.0f, 1.0f, 1.0f, 1.0f},
    /* c21 */ {0.2f, 0.0f, 0.0f, 0.0f},
    /* c22 */ {0.0f, 0.4f, 0.0f, 0.0f},
    /* c23 */ {0.0f, 0.0f, 0.6f, 0.8f},
};

// Shorthand for a source token naming float constant n. The swizzle defaults to x, y, z, w in
// order, and the modifier number goes into the token as it stands: the rows pass 1 to negate, 11
// for the absolute value, 13 for "not" on a predicate.
DWORD C(DWORD n, DWORD swizzle = kXYZW, DWORD modifier = 0)
{
    return Src(kConst, n, swizzle, modifier);
}
DWORD R(DWORD n, DWORD swizzle = kXYZW, DWORD modifier = 0)
{
    return Src(kTemp, n, swizzle, modifier);
}
// Destination form of R. The mask has one bit per channel: 0x1 is x, 0x2 is y, 0x4 is z and 0x8 is
// w, so 0x7 keeps w and 0xA writes y and w. A modifier of 1 saturates the result.
DWORD DR(DWORD n, DWORD mask = 0xF, DWORD modifier = 0)
{
    return Dst(kTemp, n, mask, modifier);
}
// The colour output oC0 with its default mask. A row that writes it twice keeps the later write,
// which the if_lt row and the vPos shader rely on.
const DWORD kOut = Dst(kColorOut, 0);
// Swizzles that spread one channel over all four. Scalar instructions such as rcp, rsq and pow
// take their operand this way, which is why their expected colours repeat one byte.
const DWORD X = Replicate(0), Y = Replicate(1), Z = Replicate(2), W = Replicate(3);

// The body appends instructions to a shader whose version and input declarations are already in
// place, and must leave the end token to Drawn. The expected colour reads as alpha, red, green,
// blue: c0 = (0.2, 0.4, 0.6, 0.8) comes out as 0xCC336699.
struct ShaderRow
{
    const char* name;
    std::function<void(Code&)> body;
    DWORD expected;
};

// Holds the draw-and-read-back loop that the tests share. The float constants are uploaded once
// per test, and Drawn calls Reset before every draw, so the rows depend on constants, textures and
// sampler states outliving Reset.
class DrawingShaders : public D3D9Test::DrawingFixture
{
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // A skip or fatal failure in the base set-up still returns here normally, so it has to be
        // tested before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The count is in registers of four floats, not in floats. std::size gives the number of
        // rows, 24, which fills c0 to c23; the texture test puts its own values from c24 up.
        device->SetPixelShaderConstantF(0, &kConstants[0][0], std::size(kConstants));
    }

    // The colour a ps_3_0 shader of the body draws over the whole target, read at its centre.
    DWORD Drawn(const std::function<void(Code&)>& body)
    {
        // The declarations must precede the body's instructions. They make v0 the vertex colour
        // and v1 the texture coordinate for every row, whether the body reads them or not.
        Code code(D3DPS_VERSION(3, 0));
        code.Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 0)).Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 1));
        body(code);
        IDirect3DPixelShader9* shader = PixelShader(code.End());
        // A shader that could not be created yields a value that no row expects, so the comparison
        // in the caller fails with the row's name instead of drawing with a null shader.
        if (!shader)
            return 0xBAD0BAD0;
        Reset();
        device->SetPixelShader(shader);
        FullQuad();
        // The target keeps the drawn picture after this read, so a caller may go on to look at
        // other pixels, as the texkill check does.
        return Pixel(32, 32);
    }

    void Check(const std::vector<ShaderRow>& rows)
    {
        // Expectations rather than assertions, so one wrong instruction does not hide the results
        // of the rows after it.
        for (const ShaderRow& row : rows)
        {
            const DWORD got = Drawn(row.body);
            EXPECT_TRUE(D3D9Test::Near(got, row.expected)) << row.name << ": " << Hex(got) << ", not " << Hex(row.expected);
        }
    }
};

// For the matrix rows, c10 to c13 pick out y, x, w and z in turn, so m4x4 turns c0 into (0.4, 0.2,
// 0.8, 0.6), or 0x996633CC. The three-component forms ignore w: m3x3 gets 0 from c12, where m4x3
// gets 0.8. Distinct picks make a swapped row or a transposed matrix show up.
TEST_F(DrawingShaders, ArithmeticInstructionsGiveTheirPublishedResults)
{
    // Results outside 0..1 are clamped by the target: sub gives red 0.2 - 0.4 = -0.2, read back as
    // 0. Boundary cases are included on purpose in c3: its y of exactly 0.5 is not greater than
    // 0.5 for cnd, while cmp takes c0 wherever c3 is at least 0.
    const std::vector<ShaderRow> rows = {
        {"mov", [](Code& c) { c.Op(kMov, {kOut, C(0)}); }, 0xCC336699},
        {"add", [](Code& c) { c.Op(kAdd, {kOut, C(0), C(1)}); }, 0xFF9999CC},
        {"sub", [](Code& c) { c.Op(kSub, {kOut, C(0), C(1)}); }, 0x99003366},
        {"mul", [](Code& c) { c.Op(kMul, {kOut, C(0), C(1)}); }, 0x2914141F},
        {"mad", [](Code& c) { c.Op(kMad, {kOut, C(0), C(1), C(0)}); }, 0xF5477AB8},
        {"rcp", [](Code& c) { c.Op(kRcp, {kOut, C(2, X)}); }, 0x33333333},
        {"rsq", [](Code& c) { c.Op(kRsq, {kOut, C(2, Y)}); }, 0x33333333},
        {"dp3", [](Code& c) { c.Op(kDp3, {kOut, C(0), C(1)}); }, 0x47474747},
        {"dp4", [](Code& c) { c.Op(kDp4, {kOut, C(0), C(1)}); }, 0x70707070},
        {"min", [](Code& c) { c.Op(kMin, {kOut, C(0), C(1)}); }, 0x33333333},
        {"max", [](Code& c) { c.Op(kMax, {kOut, C(0), C(1)}); }, 0xCC666699},
        {"slt", [](Code& c) { c.Op(kSlt, {kOut, C(0), C(1)}); }, 0x00FF0000},
        {"sge", [](Code& c) { c.Op(kSge, {kOut, C(0), C(1)}); }, 0xFF00FFFF},
        {"exp", [](Code& c) { c.Op(kExp, {kOut, C(6, X)}); }, 0x66666666},
        {"log", [](Code& c) { c.Op(kLog, {kOut, C(6, Y)}); }, 0x99999999},
        {"lit", [](Code& c) { c.Op(kLit, {kOut, C(7)}); }, 0xFFFF6699},
        {"dst", [](Code& c) { c.Op(kDst, {kOut, C(0), C(1)}); }, 0x33FF1499},
        {"lrp", [](Code& c) { c.Op(kLrp, {kOut, C(1, Y), C(0), C(1)}); }, 0x525C3D47},
        {"frc", [](Code& c) { c.Op(kFrc, {kOut, C(2, W)}); }, 0x66666666},
        {"pow", [](Code& c) { c.Op(kPow, {kOut, C(2, Z), C(3, Y)}); }, 0x33333333},
        {"crs",
         [](Code& c) {
             // crs writes x, y and z only, so alpha is loaded from c0 first. The cross product is
             // (-0.04, 0.2, -0.12); the negative channels clamp to 0 and green stays at 0x33.
             c.Op(kMov, {DR(0, 0x8), C(0)}).Op(kCrs, {DR(0, 0x7), C(0), C(1)}).Op(kMov, {kOut, R(0)});
         },
         0xCC003300},
        {"abs", [](Code& c) { c.Op(kAbs, {kOut, C(3, X)}); }, 0x99999999},
        {"nrm", [](Code& c) { c.Op(kNrm, {kOut, C(5)}); }, 0x0099CC00},
        {"sincos",
         [](Code& c) {
             // sincos puts the cosine in x and the sine in y. For the angle in c4.w these are 0.6
             // and 0.8, giving red 0x99 and green 0xCC, while blue and alpha still hold what the
             // first mov took from c0.
             c.Op(kMov, {DR(0), C(0)}).Op(kSinCos, {DR(0, 0x3), C(4, W)}).Op(kMov, {kOut, R(0)});
         },
         0xCC99CC99},
        {"cmp", [](Code& c) { c.Op(kCmp, {kOut, C(3), C(0), C(1)}); }, 0xCC666699},
        // c3 > 0.5 takes c0, else c1: (-0.6, 0.5, 2, 1) gives (c1.x, c1.y, c0.z, c0.w).
        {"cnd", [](Code& c) { c.Op(kCnd, {kOut, C(3), C(0), C(1)}); }, 0xCC663399},
        {"dp2add", [](Code& c) { c.Op(kDp2Add, {kOut, C(0), C(1), C(3, Y)}); }, 0xA8A8A8A8},
        {"m4x4", [](Code& c) { c.Op(kM4x4, {kOut, C(0), C(10)}); }, 0x996633CC},
        {"m3x3",
         [](Code& c) { c.Op(kMov, {DR(0), C(0)}).Op(kM3x3, {DR(0, 0x7), C(0), C(10)}).Op(kMov, {kOut, R(0)}); },
         0xCC663300},
        {"m3x2",
         [](Code& c) { c.Op(kMov, {DR(0), C(0)}).Op(kM3x2, {DR(0, 0x3), C(0), C(10)}).Op(kMov, {kOut, R(0)}); },
         0xCC663399},
        {"m4x3",
         [](Code& c) { c.Op(kMov, {DR(0), C(1)}).Op(kM4x3, {DR(0, 0x7), C(0), C(10)}).Op(kMov, {kOut, R(0)}); },
         0x336633CC},
        {"m3x4", [](Code& c) { c.Op(kM3x4, {kOut, C(0), C(10)}); }, 0x99663300},
        {"def",
         [](Code& c) { c.Def(20, 0.2f, 0.4f, 0.6f, 0.8f).Op(kMov, {kOut, C(20)}); },
         0xCC336699},
    };
    // The def row defines c20 as c0's values, while the device holds 1.0 in all of c20. White here
    // would mean that the uploaded constant had won over the one in the shader.
    Check(rows);
}

// The bias, sign, complement and x2 rows each read a constant prepared so that the modifier brings
// it back to c0. For red: 0.7 - 0.5, 2 * (0.6 - 0.5), 1 - 0.8 and 2 * 0.1 are all 0.2. A modifier
// that is ignored leaves a visibly different colour.
TEST_F(DrawingShaders, ModifiersMasksSwizzlesAndSaturate)
{
    const std::vector<ShaderRow> rows = {
        {"negate", [](Code& c) { c.Op(kAdd, {kOut, C(0), C(3, kXYZW, 1)}); }, 0x00CC0000},
        {"abs modifier", [](Code& c) { c.Op(kMov, {kOut, C(3, X, 11)}); }, 0x99999999},
        {"bias", [](Code& c) { c.Op(kMov, {kOut, C(15, kXYZW, 2)}); }, 0xCC336699},
        {"sign", [](Code& c) { c.Op(kMov, {kOut, C(16, kXYZW, 4)}); }, 0xCC336699},
        {"complement", [](Code& c) { c.Op(kMov, {kOut, C(17, kXYZW, 6)}); }, 0xCC336699},
        {"x2", [](Code& c) { c.Op(kMov, {kOut, C(18, kXYZW, 7)}); }, 0xCC336699},
        {"write mask", [](Code& c) { c.Op(kMov, {DR(0), C(1)}).Op(kMov, {DR(0, 0xA), C(0)}).Op(kMov, {kOut, R(0)}); },
         0xCC666633},
        {"swizzle", [](Code& c) { c.Op(kMov, {kOut, C(0, Swizzle(3, 2, 1, 0))}); }, 0x33CC9966},
        {"saturate",
         [](Code& c) {
             // The target clamps by itself, so saturation has to be observed before the final
             // write. c0 + c0 = (0.4, 0.8, 1.2, 1.6) saturates to (0.4, 0.8, 1, 1), and taking 0.2
             // off leaves (0.2, 0.6, 0.8, 0.8). Without the clamp, blue would be 1.0 instead of
             // 0.8.
             c.Op(kAdd, {DR(0, 0xF, 1), C(0), C(0)}).Op(kAdd, {kOut, R(0), C(1, Y, 1)});
         },
         0xCC3399CC},
    };
    Check(rows);
}

TEST_F(DrawingShaders, FlowControlRunsAsTheCodeSays)
{
    // b0 is true and b1 false; the branch and callnz rows use the pair to cover both outcomes.
    const BOOL bools[4] = {TRUE, FALSE, FALSE, FALSE};
    device->SetPixelShaderConstantB(0, bools, 4);
    // A loop reads these as count, start and step: i0 runs three times with aL at 21, 22 and 23. A
    // rep uses just the count, so i1 repeats twice and i2 up to ten times, enough that a missing
    // break is noticed.
    const int ints[3][4] = {{3, 21, 1, 0}, {2, 0, 0, 0}, {10, 0, 0, 0}};
    device->SetPixelShaderConstantI(0, &ints[0][0], 3);
    const DWORD b0 = Src(kConstBool, 0), b1 = Src(kConstBool, 1), aL = Src(kLoop, 0);
    const std::vector<ShaderRow> rows = {
        {"if b (taken)",
         [&](Code& c) {
             c.Op(kIf, {b0}).Op(kMov, {kOut, C(0)}).Op(kElse, {}).Op(kMov, {kOut, C(1)}).Op(kEndIf, {});
         },
         0xCC336699},
        {"if b (else)",
         [&](Code& c) {
             c.Op(kIf, {b1}).Op(kMov, {kOut, C(0)}).Op(kElse, {}).Op(kMov, {kOut, C(1)}).Op(kEndIf, {});
         },
         0x33663333},
        {"if_lt",
         [](Code& c) {
             // The output is first set to c1 and overwritten if c0.x < c1.x, that is 0.2 < 0.4.
             // Seeing c0 therefore proves that the branch ran.
             c.Op(kMov, {kOut, C(1)}).Op(kIfC, {C(0, X), C(1, X)}, kLt).Op(kMov, {kOut, C(0)}).Op(kEndIf, {});
         },
         0xCC336699},
        {"loop with aL addressing",
         [&](Code& c) {
             // r0 must start at zero because the loop accumulates into it. The address token for
             // aL follows the relative constant, so the passes add c21, c22 and c23, which hold
             // red, then green, then blue and alpha of c0. A wrong start or a lost pass leaves
             // channels black.
             c.Op(kMov, {DR(0), C(8)})
                 .Op(kLoopOp, {aL, Src(kConstInt, 0)})
                 .Op(kAdd, {DR(0), R(0), Relative(C(0)), Src(kLoop, 0)})
                 .Op(kEndLoop, {})
                 .Op(kMov, {kOut, R(0)});
         },
         0xCC336699},
        {"rep",
         [](Code& c) {
             // Two passes add c1 twice: (0.8, 0.4, 0.4, 0.4).
             c.Op(kMov, {DR(0), C(8)})
                 .Op(kRep, {Src(kConstInt, 1)})
                 .Op(kAdd, {DR(0), R(0), C(1)})
                 .Op(kEndRep, {})
                 .Op(kMov, {kOut, R(0)});
         },
         0x66CC6666},
        {"break_gt",
         [](Code& c) {
             // The sum grows by 0.2 a pass. After two passes 0.4 is not greater than c1.x = 0.4,
             // so a third runs and the break leaves 0.6, or 0x99. All ten passes would clamp to
             // 0xFF.
             c.Op(kMov, {DR(0), C(8)})
                 .Op(kRep, {Src(kConstInt, 2)})
                 .Op(kAdd, {DR(0), R(0), C(1, Y)})
                 .Op(kBreakC, {R(0, X), C(1, X)}, kGt)
                 .Op(kEndRep, {})
                 .Op(kMov, {kOut, R(0)});
         },
         0x99999999},
        {"setp and breakp",
         [](Code& c) {
             // The same sum, but with "greater or equal" against c0.y = 0.4, so it stops a pass
             // earlier, at 0.4. This relies on 0.2f + 0.2f being exactly 0.4f. The setp writes
             // p0.x alone, and breakp reads that channel through the replicated swizzle.
             c.Op(kMov, {DR(0), C(8)})
                 .Op(kRep, {Src(kConstInt, 2)})
                 .Op(kAdd, {DR(0), R(0), C(1, Y)})
                 .Op(kSetP, {Dst(kPredicate, 0, 0x1), R(0, X), C(0, Y)}, kGe)
                 .Op(kBreakP, {Src(kPredicate, 0, X)})
                 .Op(kEndRep, {})
                 .Op(kMov, {kOut, R(0)});
         },
         0x66666666},
        {"predicated mov",
         [](Code& c) {
             // c0 < c1 holds for x alone, so red is replaced by 0.2 and the other channels keep
             // c17: (0.2, 0.6, 0.4, 0.2). The predicate token sits between destination and source,
             // and the last argument marks the instruction as predicated.
             c.Op(kMov, {DR(0), C(17)})
                 .Op(kSetP, {Dst(kPredicate, 0), C(0), C(1)}, kLt)
                 .Op(kMov, {DR(0), Src(kPredicate, 0), C(0)}, 0, true)
                 .Op(kMov, {kOut, R(0)});
         },
         0x33339966},
        {"predicated mov, not",
         [](Code& c) {
             // Modifier 13 inverts the predicate, so now x keeps c17's 0.8 and y, z and w come
             // from c0. Together with the row before, this shows that the predicate acts per
             // channel.
             c.Op(kMov, {DR(0), C(17)})
                 .Op(kSetP, {Dst(kPredicate, 0), C(0), C(1)}, kLt)
                 .Op(kMov, {DR(0), Src(kPredicate, 0, kXYZW, 13), C(0)}, 0, true)
                 .Op(kMov, {kOut, R(0)});
         },
         0xCCCC6699},
        {"call and label",
         [](Code& c) {
             // The main part ends at the first ret; the subroutine follows under its label.
             // Registers are shared between them, so r0 set by the subroutine is what the mov
             // after the call reads.
             c.Op(kCall, {Src(kLabel, 0)})
                 .Op(kMov, {kOut, R(0)})
                 .Op(kRet, {})
                 .Op(kLabelOp, {Src(kLabel, 0)})
                 .Op(kMov, {DR(0), C(0)})
                 .Op(kRet, {});
         },
         0xCC336699},
        {"callnz",
         [&](Code& c) {
             // b1 is false, so label 1 is passed over and r0 keeps c1; b0 is true, so label 2 adds
             // c1 once more, giving (0.8, 0.4, 0.4, 0.4). Had label 1 run, r0 would start from c17
             // and the sum would differ.
             c.Op(kMov, {DR(0), C(1)})
                 .Op(kCallNz, {Src(kLabel, 1), b1})
                 .Op(kCallNz, {Src(kLabel, 2), b0})
                 .Op(kMov, {kOut, R(0)})
                 .Op(kRet, {})
                 .Op(kLabelOp, {Src(kLabel, 1)})
                 .Op(kMov, {DR(0), C(17)})
                 .Op(kRet, {})
                 .Op(kLabelOp, {Src(kLabel, 2)})
                 .Op(kAdd, {DR(0), R(0), C(1)})
                 .Op(kRet, {});
         },
         0x66CC6666},
        {"defi and defb",
         [](Code& c) {
             // i3 and b4 lie outside the registers uploaded above, so both the branch and the
             // count of 2 must come from the shader's own definitions. A lost defb would skip the
             // loop and leave black.
             c.DefI(3, 2, 0, 0, 0)
                 .DefB(4, true)
                 .Op(kMov, {DR(0), C(8)})
                 .Op(kIf, {Src(kConstBool, 4)})
                 .Op(kRep, {Src(kConstInt, 3)})
                 .Op(kAdd, {DR(0), R(0), C(1)})
                 .Op(kEndRep, {})
                 .Op(kEndIf, {})
                 .Op(kMov, {kOut, R(0)});
         },
         0x66CC6666},
    };
    Check(rows);
}

TEST_F(DrawingShaders, PixelPositionFaceAndDerivatives)
{
    // vPos: the pixel's whole coordinates, scaled by 1/255 into red and green.
    const DWORD vPos = Src(kMisc, 0);
    // This shader is built by hand because it needs its own declaration for vPos. The output is
    // cleared from c8 first, since the mul writes only red and green. With c6.w = 1/255 a
    // coordinate becomes the byte of the same value.
    IDirect3DPixelShader9* position = PixelShader(Code(D3DPS_VERSION(3, 0))
                                                      .Op(kDcl, {0x80000000u, Dst(kMisc, 0)})
                                                      .Op(kMov, {kOut, C(8)})
                                                      .Op(kMul, {Dst(kColorOut, 0, 0x3), vPos, C(6, W)})
                                                      .End());
    ASSERT_NE(position, nullptr);
    device->SetPixelShader(position);
    FullQuad();
    // Column 40 is 0x28 in red and row 20 is 0x14 in green. The second reading, in the bottom left
    // corner, shows that rows count downwards from the top.
    EXPECT_EQ(Hex(Pixel(40, 20)), "00281400");
    EXPECT_EQ(Hex(Pixel(0, 63)), "00003F00");

    // vFace: front faces are clockwise on the screen.
    const DWORD vFace = Src(kMisc, 1);
    // cmp takes c0 where vFace is zero or positive, which is the front, and c1 where it is
    // negative, the back.
    IDirect3DPixelShader9* face = PixelShader(Code(D3DPS_VERSION(3, 0))
                                                  .Op(kDcl, {0x80000000u, Dst(kMisc, 1)})
                                                  .Op(kCmp, {kOut, vFace, C(0), C(1)})
                                                  .End());
    ASSERT_NE(face, nullptr);
    Reset();
    device->SetPixelShader(face);
    // The arguments are two opposite corners, so passing 64 before 32 for x mirrors the second
    // quad over the right half. Both windings must reach the target, so the test needs culling
    // off; Direct3D 9's default would drop counter-clockwise triangles.
    Quad(0, 0, 32, 64, 0xFFFFFFFF);
    // The same quad mirrored: its corners now run counter-clockwise.
    Quad(64, 0, 32, 64, 0xFFFFFFFF);
    EXPECT_EQ(Hex(Pixel(10, 10)), "CC336699");
    EXPECT_EQ(Hex(Pixel(50, 10)), "33663333");

    // dsx / dsy of the texture coordinate, which runs 0..1 over 64 pixels: 1/64 per pixel, times
    // 12.8 is 0.2.
    const DWORD t = Src(kInput, 1);
    // Red takes the horizontal change of u and green the vertical change of v. The other two
    // derivatives are 0 on this quad, so mixing up dsx and dsy would turn the result black rather
    // than go unnoticed.
    IDirect3DPixelShader9* derivatives =
        PixelShader(Code(D3DPS_VERSION(3, 0))
                        .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 1))
                        .Op(kMov, {DR(0), C(8)})
                        .Op(kDsx, {DR(1), t})
                        .Op(kDsy, {DR(2), t})
                        .Op(kMov, {DR(0, 0x1), R(1, X)})
                        .Op(kMov, {DR(0, 0x2), R(2, Y)})
                        .Op(kMul, {kOut, R(0), C(6, Z)})
                        .End());
    ASSERT_NE(derivatives, nullptr);
    Reset();
    device->SetPixelShader(derivatives);
    FullQuad();
    EXPECT_TRUE(D3D9Test::Near(Pixel(32, 32), 0x00333300)) << Hex(Pixel(32, 32));
}

TEST_F(DrawingShaders, UntranslatableCodeIsRefusedAtCreation)
{
    // texbem (pixel shader 1.x), and a pixel shader 1.4 as a whole.
    const std::vector<DWORD> texbem =
        Code(D3DPS_VERSION(2, 0)).Op(67, {Dst(kTexture, 1), Src(kTexture, 0)}).End();
    IDirect3DPixelShader9* shader = nullptr;
    // The calls go straight to the device so that the exact error code can be compared, and the
    // pointer must still be null after the refusal.
    EXPECT_EQ(device->CreatePixelShader(texbem.data(), &shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(shader, nullptr);
    const std::vector<DWORD> ps14 = Code(D3DPS_VERSION(1, 4)).Op(kMov, {Dst(kTemp, 0), Src(kTemp, 1)}).End();
    EXPECT_EQ(device->CreatePixelShader(ps14.data(), &shader), D3DERR_INVALIDCALL);
    // An instruction whose tokens do not add up to its length.
    std::vector<DWORD> cut = Code(D3DVS_VERSION(2, 0)).Op(kAdd, {Dst(kTemp, 0), Src(kTemp, 1)}).End();
    IDirect3DVertexShader9* vertex = nullptr;
    // add needs a destination and two sources, but the stream holds one source, so the parameters
    // end too early for the instruction.
    EXPECT_EQ(device->CreateVertexShader(cut.data(), &vertex), D3DERR_INVALIDCALL);
}
}

namespace DrawingShaderTestLocal
{
// A 4 x 4 A8R8G8B8 texture with two levels: level 0 texel (x, y) has red x * 0x33 and green
// y * 0x33, level 1 is blue throughout.
IDirect3DTexture9* TwoLevelTexture(IDirect3DDevice9* device)
{
    // Returns null if creation fails; otherwise the caller takes over the reference, and the test
    // adds it to made.
    IDirect3DTexture9* texture = nullptr;
    if (device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
        return nullptr;
    for (UINT level = 0; level < 2; ++level)
    {
        D3DLOCKED_RECT locked{};
        texture->LockRect(level, &locked, nullptr, 0);
        // Level 0 is 4 texels wide and level 1 is 2.
        const UINT size = 4 >> level;
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
            {
                // Level 0 encodes the texel's position in its colour, so a reading tells where the
                // sample landed: texel (1, 2) is 0xFF336600. Blue is never set there, which makes
                // any reading of level 1 unmistakable.
                const DWORD texel = level == 0 ? 0xFF000000u | ((x * 0x33) << 16) | ((y * 0x33) << 8) : 0xFF0000FFu;
                // Rows are stepped by the locked pitch, which may be larger than the width times
                // four bytes.
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
            }
        texture->UnlockRect(level);
    }
    return texture;
}

TEST_F(DrawingShaders, TextureInstructionsSampleWhereTheyAreTold)
{
    IDirect3DTexture9* texture = TwoLevelTexture(device);
    ASSERT_NE(texture, nullptr);
    made.push_back(texture);
    device->SetTexture(0, texture);
    // Mip filtering is off by default in Direct3D 9, and the rows that aim at level 1 would then
    // read level 0. Point filtering picks a single level, with no blend between red-green and
    // blue.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // c24: a projected coordinate for texel (1, 2); c25: lod 1; c26: gradients of two texels.
    const float extra[][4] = {{0.75f, 1.25f, 0.0f, 2.0f}, {0.375f, 0.625f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 0.0f},
                              {0.0f, 0.5f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f, 0.0f}};
    // These five registers are c24 to c28, just above the shared table. Dividing c24 by its w of 2
    // gives (0.375, 0.625), which is 1.5 and 2.5 in texels and so the centre of texel (1, 2).
    // c28.x is the bias for texldb.
    device->SetPixelShaderConstantF(24, &extra[0][0], 5);
    const DWORD s0 = Src(kSampler, 0), t = Src(kInput, 1);
    // Wraps a body so that the sampler is declared before its instructions. The body is captured
    // by value because the returned function is called later, when the parameter no longer exists.
    auto sampled = [&](const std::function<void(Code&)>& body) {
        return [body](Code& c) {
            c.DclSampler(2, 0);
            body(c);
        };
    };
    const std::vector<ShaderRow> rows = {
        {"texld", sampled([&](Code& c) { c.Op(kTex, {kOut, t, s0}); }), 0},
        {"texldp", sampled([&](Code& c) { c.Op(kTex, {kOut, C(24), s0}, 1); }), 0xFF336600},
        {"texldb", sampled([&](Code& c) {
             // Four texels over 64 pixels are 1/16 texel per pixel, a level of detail of -4. The
             // bias of 5 in w brings it to 1, the blue level. The last argument of the tex
             // instruction selects the variant: 1 projects, 2 biases.
             c.Op(kMov, {DR(0), t}).Op(kMov, {DR(0, 0x8), C(28, X)}).Op(kTex, {kOut, R(0), s0}, 2);
         }),
         0xFF0000FF},
        {"texldl", sampled([&](Code& c) { c.Op(kTexLdl, {kOut, C(25), s0}); }), 0xFF0000FF},
        {"texldd", sampled([&](Code& c) { c.Op(kTexLdd, {kOut, C(25), s0, C(26), C(27)}); }), 0xFF0000FF},
        {"sampler swizzle", sampled([&](Code& c) { c.Op(kTex, {kOut, C(25), Src(kSampler, 0, Swizzle(1, 0, 2, 3))}); }),
         0xFF663300},
    };
    // texld at the target's centre reads texel (2, 2) of level 0.
    const DWORD centre = Drawn(rows[0].body);
    EXPECT_EQ(Hex(centre), "FF666600");
    // The loop starts at 1 because row 0 has been compared above, exactly; the 0 in its expected
    // field is a filler that is not read.
    for (size_t i = 1; i < rows.size(); ++i)
    {
        const DWORD got = Drawn(rows[i].body);
        EXPECT_TRUE(D3D9Test::Near(got, rows[i].expected)) << rows[i].name << ": " << Hex(got);
    }

    // texkill of t - 0.5 leaves the pixels left of or above the centre as cleared.
    const DWORD killed = Drawn([&](Code& c) {
        c.Op(kAdd, {DR(0), t, C(3, Y, 1)}).Op(kTexKill, {DR(0, 0x3)}).Op(kMov, {kOut, C(0)});
    });
    // The centre survives because texkill drops a pixel only when a tested channel is below zero.
    // The mask limits the test to x and y. Of the two dropped pixels, (10, 40) fails in x and (40,
    // 10) in y, so each channel is shown to count by itself.
    EXPECT_EQ(Hex(killed), "CC336699");
    EXPECT_EQ(Hex(Pixel(10, 40)), "FF000000");
    EXPECT_EQ(Hex(Pixel(40, 10)), "FF000000");
    EXPECT_EQ(Hex(Pixel(50, 50)), "CC336699");
}

// Vertex shaders of each model feed the colour; pixel shaders 2.0 read it through v0 and t0.
TEST_F(DrawingShaders, VertexShadersOfEveryModelFeedThePixels)
{
    const float vc[][4] = {
        /* c0 */ {2.0f, 2.6f, 1.5f, 1.5f},
        /* c1 */ {0.1f, 0.4f, 0.0f, 0.8f},
        /* c2 */ {1.0f, 0.0f, 0.0f, 0.0f},
        /* c3 */ {0.0f, 1.0f, 0.0f, 0.0f},
        /* c4 */ {0.0f, 0.0f, 1.0f, 0.0f},
        /* c5 */ {0.0f, 0.0f, 0.0f, 1.0f},
        /* c6 */ {-3.0f, 0.0f, 5.0f, 2.0f},
        /* c7 */ {-0.2f, 0.4f, 0.6f, 0.8f},
        /* c8 */ {0.0f, 0.0f, 0.0f, 0.0f},
        /* c9 */ {0.0f, 0.0f, 0.0f, 0.0f},
        /* c10 */ {0.0f, 0.0f, 0.0f, 0.0f},
        /* c11 */ {0.0f, 0.0f, 0.0f, 0.0f},
        /* c12 */ {0.2f, 0.4f, 0.6f, 0.8f},
        /* c13 */ {0.4f, 0.2f, 0.2f, 0.2f},
        /* c14 */ {0.0f, 0.2f, 0.0f, 0.0f},
    };
    device->SetVertexShaderConstantF(0, &vc[0][0], std::size(vc));
    const DWORD v0 = Src(kInput, 0);
    // Models 1.1 and 2.0 write to these fixed outputs, oPos and oD0; the 3.0 row declares its own
    // outputs instead.
    const DWORD position = Dst(kRastOut, 0), colour = Dst(kAttrOut, 0);
    // ps_2_0: v0 + t0.
    IDirect3DPixelShader9* sum = PixelShader(Code(D3DPS_VERSION(2, 0))
                                                 .Op(kDcl, {0x80000000u, Dst(kInput, 0)})
                                                 .Op(kDcl, {0x80000000u, Dst(kTexture, 0)})
                                                 .Op(kAdd, {DR(0), Src(kInput, 0), Src(kTexture, 0)})
                                                 .Op(kMov, {kOut, R(0)})
                                                 .End());
    ASSERT_NE(sum, nullptr);
    struct VertexRow
    {
        const char* name;
        // A complete token stream, from version token to end token; the draw loop reads the model
        // from its first element.
        std::vector<DWORD> code;
        DWORD expected;
    };
    // Relative addressing is encoded differently by model: vs_1_1 implies a0.x, while vs_2_0 adds
    // a token naming the address register. The z of c1 is 0 so that the third channel of expp and
    // logp, an approximation, cannot affect the colour.
    const std::vector<VertexRow> rows = {
        // mov a0.x truncates 2.0; c[a0.x + 10] is c12.
        {"vs_1_1 with relative addressing",
         Code(D3DVS_VERSION(1, 1))
             .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
             .Op(kMov, {position, v0})
             .Op(kMov, {Dst(kAddr, 0, 0x1), Src(kConst, 0, X)})
             .Op(kMov, {colour, Relative(Src(kConst, 10))})
             .End(),
         0xCC336699},
        // mova rounds 2.6 to 3: c13; oT0 adds c14.
        {"vs_2_0 with mova and a texture coordinate",
         Code(D3DVS_VERSION(2, 0))
             .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
             .Op(kMov, {position, v0})
             .Op(kMova, {Dst(kAddr, 0, 0x1), Src(kConst, 0, Y)})
             .Op(kMov, {colour, Relative(Src(kConst, 10)), Src(kAddr, 0, X)})
             .Op(kMov, {Dst(kOutput, 0), Src(kConst, 14)})
             .End(),
         0x33666633},
        // m4x4 with the identity; sgn(c6) * c7 = (0.2, 0, 0.6, 0.8).
        {"vs_3_0 with m4x4 and sgn",
         Code(D3DVS_VERSION(3, 0))
             .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
             .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kOutput, 0))
             .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kOutput, 1))
             .Op(kM4x4, {Dst(kOutput, 0), v0, Src(kConst, 2)})
             .Op(kSgn, {DR(0), Src(kConst, 6), R(1), R(2)})
             .Op(kMul, {Dst(kOutput, 1), R(0), Src(kConst, 7)})
             .End(),
         0xCC330099},
        // expp of 1.5: (2, 0.5, 2.83, 1) times c1 = (0.2, 0.2, 0, 0.8).
        {"vs_1_1 expp",
         Code(D3DVS_VERSION(1, 1))
             .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
             .Op(kMov, {position, v0})
             .Op(kExpP, {DR(0), Src(kConst, 0, W)})
             .Op(kMul, {colour, R(0), Src(kConst, 1)})
             .End(),
         0xCC333300},
        // logp of 1.5: (exponent 0, mantissa 1.5, log2 0.585, 1) times c1 = (0, 0.6, 0, 0.8).
        {"vs_1_1 logp",
         Code(D3DVS_VERSION(1, 1))
             .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
             .Op(kMov, {position, v0})
             .Op(kLogP, {DR(0), Src(kConst, 0, W)})
             .Op(kMul, {colour, R(0), Src(kConst, 1)})
             .End(),
         0xCC009900},
    };
    for (const VertexRow& row : rows)
    {
        IDirect3DVertexShader9* shader = VertexShader(row.code);
        ASSERT_NE(shader, nullptr) << row.name;
        Reset();
        device->SetVertexShader(shader);
        // The major version is in bits 8 to 15 of the version token. A 3.0 vertex shader has to be
        // paired with a 3.0 pixel shader, so that row uses colourShader in place of the 2.0 sum.
        const bool model3 = ((row.code[0] >> 8) & 0xFF) == 3;
        device->SetPixelShader(model3 ? colourShader : sum);
        FullQuad();
        const DWORD got = Pixel(32, 32);
        EXPECT_TRUE(D3D9Test::Near(got, row.expected)) << row.name << ": " << Hex(got);
    }
}

TEST_F(DrawingShaders, VertexShadersFetchTextures)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    made.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const float texel[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // This format stores red first, so the four floats land in red, green, blue and alpha in that
    // order.
    std::memcpy(locked.pBits, texel, sizeof texel);
    texture->UnlockRect(0);
    // Vertex samplers have their own stage numbers on the device: the shader's s0 is
    // D3DVERTEXTEXTURESAMPLER0 here, not stage 0, which belongs to the pixel shader.
    device->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture);
    // The centre of the single texel, with level of detail 0 in w. texldl takes the level from
    // there, as a vertex shader has no neighbouring pixels to derive one from.
    const float at[4] = {0.5f, 0.5f, 0.0f, 0.0f};
    device->SetVertexShaderConstantF(0, at, 1);
    IDirect3DVertexShader9* shader = VertexShader(Code(D3DVS_VERSION(3, 0))
                                                      .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
                                                      .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kOutput, 0))
                                                      .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kOutput, 1))
                                                      .DclSampler(2, 0)
                                                      .Op(kMov, {Dst(kOutput, 0), Src(kInput, 0)})
                                                      .Op(kTexLdl, {Dst(kOutput, 1), Src(kConst, 0), Src(kSampler, 0)})
                                                      .End());
    ASSERT_NE(shader, nullptr);
    device->SetVertexShader(shader);
    FullQuad();
    EXPECT_TRUE(D3D9Test::Near(Pixel(32, 32), 0xCC336699)) << Hex(Pixel(32, 32));
}
}
