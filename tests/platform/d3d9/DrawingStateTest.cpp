// The device's states drawn: depth, stencil, blending, alpha test, culling, fill mode, scissor,
// write masks, depth bias, viewport and sRGB writes; the sampler states; the texture and target
// formats; the vertex declaration types. Each row's pixels are read back and compared with values
// worked out by hand (within 1/255 where the format keeps 8 bits).

#include "tests/platform/d3d9/DrawingFixture.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace DrawingStateTestLocal
{
using namespace ShaderTokens;
using D3D9Test::Hex;
using D3D9Test::Near;

// Render and sampler states travel as DWORD, so a float state has to be passed as its bit pattern.
// A plain conversion would lose the value: 5.0f must arrive as 0x40A00000, not as 5.
DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Adds shader and texture builders to the fixture. What they create can come back null, so a test
// asserts on the pointer before it draws with it.
class DrawingStates : public D3D9Test::DrawingFixture
{
protected:
    // A ps_3_0 shader of the body; null when refused.
    IDirect3DPixelShader9* Pixel30(const std::function<void(Code&)>& body)
    {
        // The version token comes first and the two inputs are declared before the body is
        // appended. A body can therefore read the colour as input 0 and texture coordinate 0 as
        // input 1 without declaring them, and must not declare them again.
        Code code(D3DPS_VERSION(3, 0));
        code.Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 0)).Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 1));
        body(code);
        return PixelShader(code.End());
    }

    // A shader sampling sampler 0 at the pixel constant c0.
    IDirect3DPixelShader9* SampleAtConstant()
    {
        // The coordinate comes from a constant and not from the vertices, so every covered pixel
        // takes the same sample and reading one pixel is enough. SampleAt supplies the constant.
        return Pixel30([](Code& c) {
            c.DclSampler(2, 0).Op(kTex, {Dst(kColorOut, 0), Src(kConst, 0), Src(kSampler, 0)});
        });
    }

    // Creates a managed texture and fills level 0 only; a caller asking for more levels has to
    // fill the others itself. The source must hold rowBytes for each row, or for each row of
    // blocks in the DXT formats. Returns null when creation or locking fails.
    IDirect3DTexture9* Texture(UINT width, UINT height, D3DFORMAT format, const void* bytes, UINT rowBytes,
                               UINT levels = 1)
    {
        IDirect3DTexture9* texture = nullptr;
        if (device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
            return nullptr;
        // Recorded before the lock, so that a texture whose lock fails is still held in the list
        // and the early return does not lose the pointer.
        made.push_back(texture);
        D3DLOCKED_RECT locked{};
        if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
            return nullptr;
        const bool block = format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
        // DXT data is stored in 4x4 blocks, so one copied row covers four pixel rows. A height of
        // 4 gives (4 + 3) / 4 = 1 row, and a height of 5 would give 2.
        const UINT rows = block ? (height + 3) / 4 : height;
        // Rows are copied one at a time because the locked pitch may be larger than rowBytes; a
        // single copy of the whole image would then shift every row after the first.
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        static_cast<const uint8_t*>(bytes) + y * rowBytes, rowBytes);
        texture->UnlockRect(0);
        return texture;
    }

    // Sets the coordinate that the SampleAtConstant shader reads from c0. It has to be called
    // before the draw; the tests call it after Reset. The last argument of the constant call
    // counts registers of four floats, not floats.
    void SampleAt(float u, float v)
    {
        const float at[4] = {u, v, 0.0f, 0.0f};
        device->SetPixelShaderConstantF(0, at, 1);
    }
};

TEST_F(DrawingStates, DepthFunctionsCompareWithTheClearedDepth)
{
    // The three flags say whether a quad at depth 0.25, 0.5 or 0.75 is expected to be drawn over a
    // buffer cleared to 0.5.
    struct Row
    {
        D3DCMPFUNC func;
        bool near, same, far;
    };
    const Row rows[] = {
        {D3DCMP_NEVER, false, false, false},     {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},      {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},    {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    for (const Row& row : rows)
    {
        Reset();
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // With depth writes off the buffer stays at the cleared 0.5, so each quad is compared with
        // that value and never with a depth left by another quad.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_ZFUNC, row.func);
        // The incoming depth is the left operand of the comparison. For D3DCMP_LESS, 0.25 < 0.5
        // draws the first strip, while 0.5 < 0.5 and 0.75 < 0.5 reject the other two. Gaps of two
        // pixels keep the strips apart.
        Quad(0, 0, 20, 64, 0xFFFFFFFF, 0.25f);
        Quad(22, 0, 42, 64, 0xFFFFFFFF, 0.5f);
        Quad(44, 0, 64, 64, 0xFFFFFFFF, 0.75f);
        EXPECT_EQ(Pixel(10, 32) == 0xFFFFFFFF, row.near) << "function " << row.func << ", nearer";
        EXPECT_EQ(Pixel(32, 32) == 0xFFFFFFFF, row.same) << "function " << row.func << ", same depth";
        EXPECT_EQ(Pixel(54, 32) == 0xFFFFFFFF, row.far) << "function " << row.func << ", farther";
    }

    // Depth writes: a near quad written hides a farther one; unwritten it does not.
    for (const BOOL write : {TRUE, FALSE})
    {
        Reset();
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, write);
        FullQuad(0xFF00FF00, 0.25f);
        // When the green quad wrote its depth, 0.5 < 0.25 fails and green stays. Without the write
        // the buffer still holds its earlier, larger depth, so the red quad passes and covers the
        // green one.
        FullQuad(0xFFFF0000, 0.5f);
        EXPECT_EQ(Hex(Pixel(32, 32)), write ? "FF00FF00" : "FFFF0000");
    }

    // Depth bias moves a quad in front of an equal depth; the slope bias of a flat quad is nothing.
    Reset();
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // The slope bias is multiplied by the depth slope of the triangle, which is 0 for a quad of
    // constant depth. The left quad therefore stays at 0.5 and fails 0.5 < 0.5.
    device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(-1.0f));
    Quad(0, 0, 32, 64, 0xFFFFFFFF, 0.5f);
    // The constant bias is added to the depth: 0.5 - 0.01 = 0.49 is less than 0.5, so the right
    // quad passes where the left one failed.
    device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(-0.01f));
    Quad(32, 0, 64, 64, 0xFFFFFFFF, 0.5f);
    device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    EXPECT_EQ(Hex(Pixel(16, 32)), "FF000000");
    EXPECT_EQ(Hex(Pixel(48, 32)), "FFFFFFFF");
}

TEST_F(DrawingStates, StencilTestsAndOperationsOnBothFaces)
{
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // Write 5 where the first quad lies, then draw only where the stencil holds 5.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // REPLACE stores the reference value, so the reference of 5 set below is what the marking quad
    // leaves in the stencil.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_STENCILREF, 5);
    // Drawn in black over black: the quad leaves its mark in the stencil only, and the white that
    // is checked later can come only from the second draw.
    Quad(0, 0, 32, 64, 0xFF000000);
    // Back to KEEP before the test draw, so that comparing against the mark does not change it.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    FullQuad(0xFFFFFFFF);
    EXPECT_EQ(Hex(Pixel(16, 32)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(48, 32)), "FF000000");

    // Two-sided: clockwise (front) quads increment, counter-clockwise ones decrement the cleared 1.
    Reset();
    // The last argument is the stencil value. Starting from 1 leaves room to count down as well as
    // up, so the two faces end on different values, 2 and 0.
    device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 1);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // In this mode the CCW states apply to counter-clockwise triangles and the plain ones to
    // clockwise triangles. Without it both quads would be incremented to 2.
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    Quad(0, 0, 32, 64, 0xFF000000);
    // Left and right are swapped, which reverses the winding while covering columns 32 to 63. This
    // needs culling to be off, because a culled triangle never reaches the stencil.
    Quad(64, 0, 32, 64, 0xFF000000);
    // The check that follows uses one set of stencil states for whatever it draws, so two-sided
    // mode goes off and the pass operation returns to KEEP before the full quads are drawn.
    device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The left half holds 1 + 1 = 2 and takes the green quad; the right half holds 1 - 1 = 0 and
    // takes the red one. Each full quad is rejected on the other half.
    device->SetRenderState(D3DRS_STENCILREF, 2);
    FullQuad(0xFF00FF00);
    device->SetRenderState(D3DRS_STENCILREF, 0);
    FullQuad(0xFFFF0000);
    EXPECT_EQ(Hex(Pixel(16, 32)), "FF00FF00");
    EXPECT_EQ(Hex(Pixel(48, 32)), "FFFF0000");
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

TEST_F(DrawingStates, BlendFactorsAndOperations)
{
    // Destination D = (0.2, 0.4, 0.6, 0.8), source S = (0.4, 0.2, 0.2, 0.6); the factors are
    // worked out per channel (r, g, b, a) and packed as ARGB.
    struct Row
    {
        // The name only labels a failure. The expected value is the whole blended pixel, alpha
        // included, since the factors act on alpha too.
        const char* name;
        DWORD src, dst, op;
        DWORD expected;
    };
    // To follow a row, scale each channel by 255, round it and pack it. For srccolor, 0.36 gives
    // 91.8 -> 0x5C, 0.16 gives 40.8 -> 0x29 and 0.04 gives 10.2 -> 0x0A. BOTHSRCALPHA replaces the
    // destination factor given in its row, and MIN and MAX compare the unscaled colours whatever
    // the factors are.
    const Row rows[] = {
        {"zero", D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x00000000},
        {"one", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x99663333},
        // S * S = (0.16, 0.04, 0.04, 0.36)
        {"srccolor", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x5C290A0A},
        // S * (1 - S) = (0.24, 0.16, 0.16, 0.24)
        {"invsrccolor", D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x3D3D2929},
        // S * 0.6 = (0.24, 0.12, 0.12, 0.36)
        {"srcalpha", D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x5C3D1F1F},
        // S * 0.4 = (0.16, 0.08, 0.08, 0.24)
        {"invsrcalpha", D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x3D291414},
        // S * 0.8 = (0.32, 0.16, 0.16, 0.48)
        {"destalpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x7A522929},
        // S * 0.2 = (0.08, 0.04, 0.04, 0.12)
        {"invdestalpha", D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x1F140A0A},
        // S * D = (0.08, 0.08, 0.12, 0.48)
        {"destcolor", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x7A14141F},
        // S * (1 - D) = (0.32, 0.12, 0.08, 0.12)
        {"invdestcolor", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x1F521F14},
        // min(As, 1 - Ad) = 0.2 for colour, 1 for alpha: (0.08, 0.04, 0.04, 0.6)
        {"srcalphasat", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x99140A0A},
        // S * F with F = (0.6, 0.2, 0.4, 0.4): (0.24, 0.04, 0.08, 0.24)
        {"blendfactor", D3DBLEND_BLENDFACTOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x3D3D0A14},
        // S * (1 - F) = (0.16, 0.16, 0.12, 0.36)
        {"invblendfactor", D3DBLEND_INVBLENDFACTOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0x5C29291F},
        // As destination factors: D * S = (0.08, 0.08, 0.12, 0.48)
        {"dest srccolor", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0x7A14141F},
        // D * (1 - As) = D * 0.4 = (0.08, 0.16, 0.24, 0.32)
        {"dest invsrcalpha", D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0x5214293D},
        // S * 0.6 + D * 0.4 = (0.32, 0.28, 0.36, 0.68)
        {"bothsrcalpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xAD52475C},
        // S + D = (0.6, 0.6, 0.8, 1.4 -> 1)
        {"add", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, 0xFF9999CC},
        // S - D = (0.2, 0, 0, 0)
        {"subtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x00330000},
        // D - S = (0, 0.2, 0.4, 0.2)
        {"revsubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x33003366},
        {"min", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, 0x99333333},
        {"max", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, 0xCC666699},
    };
    for (const Row& row : rows)
    {
        Reset();
        // Puts D into the target. A clear is not blended, so the destination is exact in each pass
        // and does not depend on the row before.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xCC336699, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, row.src);
        device->SetRenderState(D3DRS_DESTBLEND, row.dst);
        device->SetRenderState(D3DRS_BLENDOP, row.op);
        // The factor F as ARGB: alpha 0.4, red 0.6, green 0.2, blue 0.4. It is set for each row
        // but enters the result only in the two blendfactor rows.
        device->SetRenderState(D3DRS_BLENDFACTOR, 0x66993366);
        // The source S as ARGB: 0x99 is 0.6, 0x66 is 0.4 and 0x33 is 0.2.
        FullQuad(0x99663333);
        EXPECT_TRUE(Near(Pixel(32, 32), row.expected)) << row.name << ": " << Hex(Pixel(32, 32));
    }
    // Separate alpha: colour takes the source, alpha keeps the destination's.
    Reset();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xCC336699, 1.0f, 0);
    // The check below holds only while blending is on, which the loop switched on and this block
    // does not set again. With blending off, alpha would be the source's 0x99 and not the
    // destination's 0xCC.
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // From here the two alpha factors replace the general ones for the alpha channel: 0.6 * 0 +
    // 0.8 * 1 = 0.8, which is 0xCC. Colour still uses ONE and ZERO.
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    FullQuad(0x99663333);
    EXPECT_EQ(Hex(Pixel(32, 32)), "CC663333");
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

TEST_F(DrawingStates, AlphaTestCompareWithTheReference)
{
    struct Row
    {
        D3DCMPFUNC func;
        DWORD reference;
        bool drawn;
    };
    // The pixel's alpha is the left operand and the reference the right one. The first eight rows
    // compare 0x99 with itself; the last two use unequal values, 0x99 > 0x80 and 0x99 < 0xC0,
    // which would fail if the operands were swapped.
    const Row rows[] = {
        {D3DCMP_NEVER, 0x99, false},   {D3DCMP_LESS, 0x99, false},        {D3DCMP_EQUAL, 0x99, true},
        {D3DCMP_LESSEQUAL, 0x99, true}, {D3DCMP_GREATER, 0x99, false},     {D3DCMP_NOTEQUAL, 0x99, false},
        {D3DCMP_GREATEREQUAL, 0x99, true}, {D3DCMP_ALWAYS, 0x99, true},    {D3DCMP_GREATER, 0x80, true},
        {D3DCMP_LESS, 0xC0, true},
    };
    for (const Row& row : rows)
    {
        Reset();
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, row.func);
        device->SetRenderState(D3DRS_ALPHAREF, row.reference);
        FullQuad(0x99FFFFFF);
        // A rejected pixel keeps the background, so equality with the full colour tells drawn from
        // rejected. Alpha is part of that colour and must reach the target unchanged.
        EXPECT_EQ(Pixel(32, 32) == 0x99FFFFFF, row.drawn) << "function " << row.func << ", reference " << row.reference;
    }
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

TEST_F(DrawingStates, RasterStatesCullFillScissorMasksAndViewport)
{
    // Cull modes: the left quad is clockwise on the screen, the right one counter-clockwise.
    const struct
    {
        // The mode names the winding that is thrown away, not the one that is kept: D3DCULL_CW
        // removes the clockwise quad and leaves the other.
        D3DCULL cull;
        bool clockwise, counter;
    } culls[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const auto& row : culls)
    {
        Reset();
        device->SetRenderState(D3DRS_CULLMODE, row.cull);
        Quad(0, 0, 32, 64, 0xFFFFFFFF);
        // Swapping left and right turns the winding round; the quad covers columns 32 to 63.
        Quad(64, 0, 32, 64, 0xFFFFFFFF);
        EXPECT_EQ(Pixel(16, 32) == 0xFFFFFFFF, row.clockwise) << "cull " << row.cull;
        EXPECT_EQ(Pixel(48, 32) == 0xFFFFFFFF, row.counter) << "cull " << row.cull;
    }

    // Wireframe: the edges (through the centres of rows and columns 8 and 55), not the inside.
    Reset();
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // Quad counts pixel n as running from n to n + 1, so the half puts each line on pixel centres.
    // On whole numbers the lines would run between two rows or columns, and which one is lit would
    // depend on rounding.
    Quad(8.5f, 8.5f, 55.5f, 55.5f, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    EXPECT_EQ(Hex(Pixel(32, 32)), "FF000000");
    EXPECT_EQ(Hex(Pixel(32, 8)), "FFFFFFFF");

    // Scissor.
    Reset();
    // Right and bottom are exclusive. The rectangle keeps columns 10 to 29 and rows 20 to 39, and
    // the four reads below sit on both sides of those limits.
    const RECT scissor{10, 20, 30, 40};
    device->SetScissorRect(&scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    FullQuad(0xFFFFFFFF);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    EXPECT_EQ(Hex(Pixel(10, 20)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(29, 39)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(30, 20)), "FF000000");
    EXPECT_EQ(Hex(Pixel(10, 40)), "FF000000");

    // Colour write mask: red and alpha only, over transparent black.
    Reset();
    // With every channel at 0 beforehand, a written channel can be told from a masked one: red
    // becomes FF and alpha CC, while green and blue stay 00 although the quad is white.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA);
    FullQuad(0xCCFFFFFF);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    EXPECT_EQ(Hex(Pixel(32, 32)), "CCFF0000");

    // A clip plane keeps x >= 0 of the clip space: the right half.
    Reset();
    // A point is kept when its dot product with the plane is not negative. For (1, 0, 0, 0) that
    // is x >= 0, and x = 0 falls in the middle of the target, at column 32.
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    device->SetClipPlane(0, plane);
    // The state is a bit mask with one bit per plane, so 1 enables plane 0, the one just set.
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    FullQuad(0xFFFFFFFF);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    EXPECT_EQ(Hex(Pixel(16, 32)), "FF000000");
    EXPECT_EQ(Hex(Pixel(48, 32)), "FFFFFFFF");

    // Viewport: the whole clip square lands in the top-right quarter, depth range kept.
    Reset();
    const D3DVIEWPORT9 quarter{32, 0, 32, 32, 0.0f, 1.0f};
    device->SetViewport(&quarter);
    // The corners are given directly in clip space, so the viewport alone decides where they land:
    // columns 32 to 64 and rows 0 to 32. Pixel centres on the left and top edges count as inside
    // and those on the right and bottom do not, so the last pixel drawn is (63, 31).
    const D3D9Test::DrawVertex corners[4] = {{-1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                             {-1, -1, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1, -1, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corners, sizeof corners[0]);
    EXPECT_EQ(Hex(Pixel(32, 0)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(63, 31)), "FFFFFFFF");
    EXPECT_EQ(Hex(Pixel(31, 10)), "FF000000");
    EXPECT_EQ(Hex(Pixel(40, 32)), "FF000000");
}

TEST_F(DrawingStates, SrgbWritesAndReads)
{
    // Written: (0.2, 0.4, 0.6) encoded to (124, 170, 203); alpha stays.
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
    FullQuad(0xCC336699);
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    // Encoding changes the colour channels only, so alpha is still CC. In hex the encoded 124, 170
    // and 203 are 7C, AA and CB.
    EXPECT_TRUE(Near(Pixel(32, 32), 0xCC7CAACB)) << Hex(Pixel(32, 32));

    // Read: (124, 153, 102) decoded to (51, 81, 34).
    const DWORD texel = 0xFF7C9966;
    // With a single texel, the coordinate and the filter cannot affect the result; only the
    // decoding can.
    IDirect3DTexture9* texture = Texture(1, 1, D3DFMT_A8R8G8B8, &texel, 4);
    ASSERT_NE(texture, nullptr);
    IDirect3DPixelShader9* sample = SampleAtConstant();
    ASSERT_NE(sample, nullptr);
    Reset();
    device->SetPixelShader(sample);
    device->SetTexture(0, texture);
    SampleAt(0.5f, 0.5f);
    // sRGB writes were switched off above, so the decoded values are stored as they are. With both
    // conversions on, the encoding would undo the decoding and the texel would come back
    // unchanged.
    device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, TRUE);
    FullQuad();
    device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, FALSE);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFF335122)) << Hex(Pixel(32, 32));
}

TEST_F(DrawingStates, VertexFogBlendsTowardTheFogColour)
{
    // vs_2_0 writes the fog factor 0.25; ps_2_0 draws the colour, which fog takes three quarters
    // of the way to the fog colour: 0.25 * (0.6, 0.6, 0.6) + 0.75 * (0.4, 0, 0) = (0.45, 0.15, 0.15).
    const float factor[4] = {0.25f, 0.0f, 0.0f, 0.0f};
    // This is a vertex shader constant. The shader copies its x component into the fog factor,
    // where 1 would mean no fog and 0 fog only.
    device->SetVertexShaderConstantF(0, factor, 1);
    // Rasteriser output 0 is the position and output 1 the fog factor. The fog write is masked to
    // x because the factor is a single value.
    IDirect3DVertexShader9* fogged = VertexShader(Code(D3DVS_VERSION(2, 0))
                                                      .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
                                                      .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 1))
                                                      .Op(kMov, {Dst(kRastOut, 0), Src(kInput, 0)})
                                                      .Op(kMov, {Dst(kAttrOut, 0), Src(kInput, 1)})
                                                      .Op(kMov, {Dst(kRastOut, 1, 0x1), Src(kConst, 0, Replicate(0))})
                                                      .End());
    // The fixed fog stage is not applied to ps_3_0 shaders, so Pixel30 cannot be used here. In
    // ps_2_0 a colour input has no usage, which is why the declaration is written by hand with a
    // usage token that has only its top bit set.
    IDirect3DPixelShader9* colour = PixelShader(Code(D3DPS_VERSION(2, 0))
                                                    .Op(kDcl, {0x80000000u, Dst(kInput, 0)})
                                                    .Op(kMov, {Dst(kColorOut, 0), Src(kInput, 0)})
                                                    .End());
    ASSERT_NE(fogged, nullptr);
    ASSERT_NE(colour, nullptr);
    device->SetVertexShader(fogged);
    device->SetPixelShader(colour);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF660000);
    FullQuad(0xFF999999);
    // Scaled to bytes, 0.45 gives 114.75 -> 0x73 and 0.15 gives 38.25 -> 0x26. Alpha is not
    // fogged.
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFF732626)) << Hex(Pixel(32, 32));
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // The same shaders still write the factor 0.25, but with fog disabled it has no effect and the
    // colour arrives unchanged.
    FullQuad(0xFF999999);
    EXPECT_EQ(Hex(Pixel(32, 32)), "FF999999");
}

TEST_F(DrawingStates, SamplerAddressModesFiltersAndLevels)
{
    // Texels: (0, 0) black, (1, 0) red, (0, 1) green, (1, 1) blue.
    const DWORD texels[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    IDirect3DTexture9* texture = Texture(2, 2, D3DFMT_A8R8G8B8, texels, 8);
    ASSERT_NE(texture, nullptr);
    IDirect3DPixelShader9* sample = SampleAtConstant();
    ASSERT_NE(sample, nullptr);
    // Draws the whole target with one sample at (u, v) and returns a pixel. Callers set sampler
    // states before calling it, so those states must survive the Reset inside.
    auto at = [&](float u, float v) {
        Reset();
        device->SetPixelShader(sample);
        device->SetTexture(0, texture);
        SampleAt(u, v);
        FullQuad();
        return Pixel(32, 32);
    };
    // u = -0.25 and u = 1.25 on the top row, point sampled.
    const struct
    {
        D3DTEXTUREADDRESS mode;
        DWORD before, after;
    } modes[] = {
        {D3DTADDRESS_WRAP, 0xFFFF0000, 0xFF000000},  {D3DTADDRESS_MIRROR, 0xFF000000, 0xFFFF0000},
        {D3DTADDRESS_CLAMP, 0xFF000000, 0xFFFF0000}, {D3DTADDRESS_BORDER, 0x80123456, 0x80123456},
        {D3DTADDRESS_MIRRORONCE, 0xFF000000, 0xFFFF0000},
    };
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x80123456);
    for (const auto& row : modes)
    {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, row.mode);
        EXPECT_EQ(Hex(at(-0.25f, 0.25f)), Hex(row.before)) << "address mode " << row.mode << " before 0";
        EXPECT_EQ(Hex(at(1.25f, 0.25f)), Hex(row.after)) << "address mode " << row.mode << " after 1";
    }
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    // Mirrored, v = -0.25 reads like 0.25, the top row, and u = 0.75 picks its red texel. Wrapping
    // would give v = 0.75 and the blue texel below it.
    EXPECT_EQ(Hex(at(0.75f, -0.25f)), "FFFF0000");
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);

    // Point and linear filtering where the four texels meet: one texel, or a quarter of each.
    EXPECT_EQ(Hex(at(0.75f, 0.75f)), "FF0000FF");
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // The point (0.5, 0.5) is equally far from all four texel centres. Red, green and blue are
    // each full in one texel only, so each gives 255 / 4 = 63.75, about 0x40, while alpha is full
    // in all four.
    EXPECT_TRUE(Near(at(0.5f, 0.5f), 0xFF404040, 1)) << Hex(at(0.5f, 0.5f));
    device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 8);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    // The coordinate does not change from pixel to pixel, so no direction is stretched and the
    // result is the same mix of four quarters.
    EXPECT_TRUE(Near(at(0.5f, 0.5f), 0xFF404040, 1)) << Hex(at(0.5f, 0.5f));

    // Levels: a magnified draw reads level 0; the maximum mip level 1 or a LOD bias of 5 take
    // level 1 (blue).
    const DWORD level0[16] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                              0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                              0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    // The helper fills level 0 of the two levels with red; level 1 is 2x2 and is filled by the
    // loop below, using the blue texel.
    IDirect3DTexture9* levels = Texture(4, 4, D3DFMT_A8R8G8B8, level0, 16, 2);
    ASSERT_NE(levels, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(levels->LockRect(1, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texels[3], 4);
    levels->UnlockRect(1);
    // The level is chosen from how fast the coordinate changes between pixels, so this shader
    // samples at the interpolated texture coordinate instead of a constant.
    IDirect3DPixelShader9* interpolated = Pixel30([](Code& c) {
        c.DclSampler(2, 0).Op(kTex, {Dst(kColorOut, 0), Src(kInput, 1), Src(kSampler, 0)});
    });
    ASSERT_NE(interpolated, nullptr);
    auto drawn = [&] {
        Reset();
        device->SetPixelShader(interpolated);
        device->SetTexture(0, levels);
        FullQuad();
        return Hex(Pixel(32, 32));
    };
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // The mip filter has to be something other than NONE, or the sampler would not choose between
    // levels and the LOD bias below would have no effect.
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    EXPECT_EQ(drawn(), "FFFF0000");
    // The state gives the most detailed level the sampler may use, so 1 shuts out the red level 0.
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 1);
    EXPECT_EQ(drawn(), "FF0000FF");
    // Put back to 0 so that the bias alone has to bring the sampler to level 1.
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    // If the 4 texels span the 64 pixels once, the computed level is log2(4 / 64) = -4, and a bias
    // of 5 raises it to 1.
    device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, FloatBits(5.0f));
    EXPECT_EQ(drawn(), "FF0000FF");
    device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, 0);
}

TEST_F(DrawingStates, TextureFormatsSampleAsTheirTexelsSay)
{
    IDirect3DPixelShader9* sample = SampleAtConstant();
    ASSERT_NE(sample, nullptr);
    // Converts to a 16-bit float by moving the exponent bias from 127 to 15 and cutting the
    // mantissa to 10 bits without rounding: 0.4f becomes 0x3666, about 0.3999. It works only for
    // values that are normal numbers in the half format; 0 would give a negative exponent.
    auto half = [](float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        const uint32_t exponent = ((bits >> 23) & 0xFF) - 127 + 15;
        return static_cast<uint16_t>(((bits >> 16) & 0x8000) | (exponent << 10) | ((bits & 0x7FFFFF) >> 13));
    };
    // DXT colour block: colour 0 red (0xF800), colour 1 blue, every index 0.
    const uint8_t dxtColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    struct Row
    {
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> texel;
        DWORD expected;
    };
    // Copies a value's bytes as they lie in memory, so on a little-endian machine the 16- and
    // 32-bit texels start with their low byte, the order the texture formats use.
    auto bytes = [](const void* data, size_t size) {
        return std::vector<uint8_t>(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    // The second value has an alpha byte of 0, yet its row expects FF: an X8 format must ignore
    // the stored byte and read alpha as 1.
    const DWORD argb = 0xCC336699, xrgb = 0x00336699;
    // Each field is scaled by its own maximum. For R5G6B5, 21 / 63 gives 0x55 and 10 / 31 gives
    // 0x52; a 4-bit field repeats its digit, so 0x4C8F becomes 44, CC, 88 and FF.
    const uint16_t r5g6b5 = (31 << 11) | (21 << 5) | 10, a1 = 0x83E0, a4 = 0x4C8F;
    const uint16_t halfR = half(0.4f), halfRG[2] = {half(0.2f), half(0.6f)};
    const uint16_t halfRGBA[4] = {half(0.2f), half(0.4f), half(0.6f), half(0.8f)};
    const float r32 = 0.4f, rg32[2] = {0.2f, 0.6f}, rgba32[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    std::vector<uint8_t> dxt1 = bytes(dxtColour, 8);
    // A DXT3 block is 8 bytes of alpha, 4 bits per texel, followed by the colour block. Filling
    // all 16 bytes and then overwriting the second half leaves every alpha at 8 / 15, which is
    // 0x88.
    std::vector<uint8_t> dxt3(16, 0x88);
    std::memcpy(dxt3.data() + 8, dxtColour, 8);
    // A DXT5 block starts with two alpha end points and then 3-bit indices. All indices are 0, so
    // every texel takes the first end point, 0x99.
    std::vector<uint8_t> dxt5 = {0x99, 0x00, 0, 0, 0, 0, 0, 0};
    dxt5.insert(dxt5.end(), dxtColour, dxtColour + 8);
    const std::vector<Row> rows = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, bytes(&argb, 4), 0xCC336699},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, bytes(&xrgb, 4), 0xFF336699},
        // (31, 21, 10) of (31, 63, 31): 1, 1/3, 10/31.
        {"R5G6B5", D3DFMT_R5G6B5, bytes(&r5g6b5, 2), 0xFFFF5552},
        {"A1R5G5B5", D3DFMT_A1R5G5B5, bytes(&a1, 2), 0xFF00FF00},
        // (4, 12, 8, 15) of 15.
        {"A4R4G4B4", D3DFMT_A4R4G4B4, bytes(&a4, 2), 0x44CC88FF},
        {"L8", D3DFMT_L8, {0x66}, 0xFF666666},
        {"A8", D3DFMT_A8, {0x99}, 0x99000000},
        {"A8L8", D3DFMT_A8L8, {0x33, 0xCC}, 0xCC333333},
        {"DXT1", D3DFMT_DXT1, dxt1, 0xFFFF0000},
        {"DXT3", D3DFMT_DXT3, dxt3, 0x88FF0000},
        {"DXT5", D3DFMT_DXT5, dxt5, 0x99FF0000},
        // Missing channels read 1.
        {"R16F", D3DFMT_R16F, bytes(&halfR, 2), 0xFF66FFFF},
        {"G16R16F", D3DFMT_G16R16F, bytes(halfRG, 4), 0xFF3399FF},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, bytes(halfRGBA, 8), 0xCC336699},
        {"R32F", D3DFMT_R32F, bytes(&r32, 4), 0xFF66FFFF},
        {"G32R32F", D3DFMT_G32R32F, bytes(rg32, 8), 0xFF3399FF},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, bytes(rgba32, 16), 0xCC336699},
    };
    for (const Row& row : rows)
    {
        // Block formats need a 4x4 texture for one whole block; the others use a single texel. In
        // both cases the data is one row, which is why its full size also serves as rowBytes.
        const bool block = row.format == D3DFMT_DXT1 || row.format == D3DFMT_DXT3 || row.format == D3DFMT_DXT5;
        IDirect3DTexture9* texture = block ? Texture(4, 4, row.format, row.texel.data(), UINT(row.texel.size()))
                                           : Texture(1, 1, row.format, row.texel.data(), UINT(row.texel.size()));
        ASSERT_NE(texture, nullptr) << row.name;
        Reset();
        device->SetPixelShader(sample);
        device->SetTexture(0, texture);
        SampleAt(0.5f, 0.5f);
        FullQuad();
        EXPECT_TRUE(Near(Pixel(32, 32), row.expected)) << row.name << ": " << Hex(Pixel(32, 32));
    }
}

TEST_F(DrawingStates, TargetFormatsKeepWhatWasDrawn)
{
    // (0.2, 0.4, 0.6, 0.8) drawn into a target of each format, read back through a system-memory
    // surface: the bytes of the fixed-point formats, the channels of the floating-point ones.
    struct Row
    {
        // A row fills either bytes or channels and leaves the other empty. The empty one makes its
        // comparison loop do nothing, and a non-empty channels list marks a floating-point format.
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> bytes;
        std::vector<float> channels;
    };
    // Bytes are listed in memory order, low byte first. For A1R5G5B5, the alpha bit with 6, 12 and
    // 19 packs to 0x9993, stored as 93 99. The unused byte of X8R8G8B8 is expected to read FF.
    const std::vector<Row> rows = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x99, 0x66, 0x33, 0xCC}, {}},
        {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x99, 0x66, 0x33, 0xFF}, {}},
        // (6, 25, 19) of (31, 63, 31).
        {"R5G6B5", D3DFMT_R5G6B5, {0x33, 0x33}, {}},
        // alpha 1, (6, 12, 19) of 31.
        {"A1R5G5B5", D3DFMT_A1R5G5B5, {0x93, 0x99}, {}},
        {"R16F", D3DFMT_R16F, {}, {0.2f}},
        {"G16R16F", D3DFMT_G16R16F, {}, {0.2f, 0.4f}},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, {}, {0.2f, 0.4f, 0.6f, 0.8f}},
        {"R32F", D3DFMT_R32F, {}, {0.2f}},
        {"A32B32G32R32F", D3DFMT_A32B32G32R32F, {}, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    // Decodes positive normal halves only: the sign bit is ignored, and 0 would not come back as
    // 0. For 0x3266 the exponent is 12 and the mantissa 614, so the value is 1.5996 / 8, about
    // 0.2.
    auto halfValue = [](uint16_t h) {
        const int exponent = (h >> 10) & 0x1F;
        return std::ldexp(1.0f + float(h & 0x3FF) / 1024.0f, exponent - 15);
    };
    for (const Row& row : rows)
    {
        IDirect3DSurface9* drawnInto = nullptr;
        IDirect3DSurface9* copy = nullptr;
        ASSERT_EQ(device->CreateRenderTarget(8, 8, row.format, D3DMULTISAMPLE_NONE, 0, FALSE, &drawnInto, nullptr),
                  D3D_OK)
            << row.name;
        // GetRenderTargetData copies only into a system-memory surface with the size and format of
        // the target, so both surfaces are created with the same arguments.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, row.format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
        // Setting target 0 also sets the viewport to the whole of the new surface, so the full
        // quad covers the 8x8 pixels without further setup.
        device->SetRenderTarget(0, drawnInto);
        device->SetDepthStencilSurface(nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        FullQuad(0xCC336699);
        ASSERT_EQ(device->GetRenderTargetData(drawnInto, copy), D3D_OK);
        const std::vector<uint8_t> got = D3D9StandIn::Control::SurfaceBytes(copy);
        const bool floats = !row.channels.empty();
        const bool halves = row.format == D3DFMT_R16F || row.format == D3DFMT_G16R16F || row.format == D3DFMT_A16B16G16R16F;
        // Bytes per pixel: two per channel for halves, four for full floats, otherwise the length
        // of the expected bytes. G16R16F gives 2 * 2 = 4 and A32B32G32R32F gives 4 * 4 = 16.
        const size_t texel = floats ? row.channels.size() * (halves ? 2 : 4) : row.bytes.size();
        // The bytes must be 8 x 8 pixels with no padding between rows, because the offset below
        // counts whole rows of 8 pixels.
        ASSERT_EQ(got.size(), 64 * texel) << row.name;
        // Pixel (4, 4), well inside the quad: 4 rows of 8 plus 4 is pixel 36.
        const uint8_t* at = got.data() + (4 * 8 + 4) * texel;
        // The 32-bit formats hold one channel per byte and may differ by 1 from rounding. In the
        // 16-bit formats a byte mixes bits of several channels, so a tolerance on it would mean
        // nothing and the match must be exact.
        for (size_t i = 0; i < row.bytes.size(); ++i)
            EXPECT_NEAR(int(at[i]), int(row.bytes[i]), row.bytes.size() == 4 ? 1 : 0) << row.name << " byte " << i;
        for (size_t i = 0; i < row.channels.size(); ++i)
        {
            float value = 0.0f;
            if (halves)
            {
                uint16_t h = 0;
                std::memcpy(&h, at + 2 * i, 2);
                value = halfValue(h);
            }
            else
            {
                std::memcpy(&value, at + 4 * i, 4);
            }
            // Near 0.8 two neighbouring halves are about 0.0005 apart, so the tolerance of 0.001
            // covers rounding either way in the 16-bit formats.
            EXPECT_NEAR(value, row.channels[i], 1e-3f) << row.name << " channel " << i;
        }
        // The fixture's own target and depth surface go back before the local surfaces are
        // released. The next row and any later draw start from the bound pair, and setting the
        // target restores its full viewport.
        device->SetRenderTarget(0, target);
        device->SetDepthStencilSurface(depth);
        copy->Release();
        drawnInto->Release();
    }
}

TEST_F(DrawingStates, DepthFormatsTestDepth)
{
    for (const D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
    {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, format, D3DMULTISAMPLE_NONE, 0, FALSE, &surface,
                                                    nullptr),
                  D3D_OK);
        // Bound before the clear, so that the 0.5 goes into the surface under test and not into
        // the fixture's own depth buffer.
        device->SetDepthStencilSurface(surface);
        Reset();
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        // Both depths lie 0.25 away from the cleared value, far more than one step of a 16-bit
        // buffer, so rounding in any of the formats cannot change the outcome.
        Quad(0, 0, 32, 64, 0xFFFFFFFF, 0.25f);
        Quad(32, 0, 64, 64, 0xFFFFFFFF, 0.75f);
        EXPECT_EQ(Hex(Pixel(16, 32)), "FFFFFFFF") << "format " << format;
        EXPECT_EQ(Hex(Pixel(48, 32)), "FF000000") << "format " << format;
        // The fixture's depth surface is bound again before the reference to the local one is
        // given up.
        device->SetDepthStencilSurface(depth);
        surface->Release();
    }
}

TEST_F(DrawingStates, DeclarationTypesReachTheShaderAsTheirValues)
{
    // Texture coordinate 0 in the row's type at offset 16 of a 32-byte vertex; the pixel shader
    // draws t * c1 + c2.
    IDirect3DPixelShader9* scaled = Pixel30([](Code& c) {
        // The multiply lets integer types be checked: UBYTE4 and the plain SHORT types deliver 51
        // as 51.0, which c1 brings down to 0.2 so that it can be seen in an 8-bit target.
        c.Op(kMad, {Dst(kColorOut, 0), Src(kInput, 1), Src(kConst, 1), Src(kConst, 2)});
    });
    ASSERT_NE(scaled, nullptr);
    struct Row
    {
        const char* name;
        BYTE type;
        std::vector<uint8_t> value;
        float scale;
        DWORD expected;
    };
    // Writes the low bytes of each value, lowest first: 51 and 102 with a width of 2 become 33 00
    // 66 00. Bits above the width are dropped.
    auto bytes = [](std::initializer_list<int> values, size_t width) {
        std::vector<uint8_t> out;
        for (int v : values)
            for (size_t i = 0; i < width; ++i)
                out.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
        return out;
    };
    auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> out(values.size() * 4);
        std::memcpy(out.data(), values.begin(), out.size());
        return out;
    };
    // With this scale 51, 102, 153 and 204 become 0.2, 0.4, 0.6 and 0.8, the channels of
    // 0xCC336699.
    const float k = 1.0f / 255.0f;
    // Normalised types divide by their own maximum, so the same 0.2 is written as 51 of 255, 6554
    // of 32767 or 13107 of 65535. Components a type lacks read as 0 for y and z and 1 for w:
    // FLOAT1 shows red 0x33, no green or blue, and full alpha.
    const std::vector<Row> rows = {
        // Bytes B, G, R, A in memory.
        {"D3DCOLOR", D3DDECLTYPE_D3DCOLOR, {0x99, 0x66, 0x33, 0xCC}, 1.0f, 0xCC336699},
        {"UBYTE4", D3DDECLTYPE_UBYTE4, {51, 102, 153, 204}, k, 0xCC336699},
        {"UBYTE4N", D3DDECLTYPE_UBYTE4N, {51, 102, 153, 204}, 1.0f, 0xCC336699},
        // Two components: z 0, w 1.
        {"SHORT2", D3DDECLTYPE_SHORT2, bytes({51, 102}, 2), k, 0x00336600},
        {"SHORT4", D3DDECLTYPE_SHORT4, bytes({51, 102, 153, 204}, 2), k, 0xCC336699},
        {"SHORT2N", D3DDECLTYPE_SHORT2N, bytes({6554, 13107}, 2), 1.0f, 0xFF336600},
        {"SHORT4N", D3DDECLTYPE_SHORT4N, bytes({6554, 13107, 19661, 26214}, 2), 1.0f, 0xCC336699},
        {"USHORT2N", D3DDECLTYPE_USHORT2N, bytes({13107, 26214}, 2), 1.0f, 0xFF336600},
        {"USHORT4N", D3DDECLTYPE_USHORT4N, bytes({13107, 26214, 39321, 52428}, 2), 1.0f, 0xCC336699},
        {"FLOAT16_2", D3DDECLTYPE_FLOAT16_2, bytes({0x3266, 0x3666}, 2), 1.0f, 0xFF336600},
        {"FLOAT16_4", D3DDECLTYPE_FLOAT16_4, bytes({0x3266, 0x3666, 0x38CD, 0x3A66}, 2), 1.0f, 0xCC336699},
        {"FLOAT1", D3DDECLTYPE_FLOAT1, floats({0.2f}), 1.0f, 0xFF330000},
        {"FLOAT3", D3DDECLTYPE_FLOAT3, floats({0.2f, 0.4f, 0.6f}), 1.0f, 0xFF336699},
    };
    for (const Row& row : rows)
    {
        // The position takes the first 16 bytes and the value starts right after it, so a row's
        // value may be at most 16 bytes long to fit the 32-byte vertex.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 16, row.type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END_ELEMENT,
        };
        IDirect3DVertexDeclaration9* layout = nullptr;
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &layout), D3D_OK) << row.name;
        // The declaration joins the other objects in the list, so the loop does not release it
        // itself.
        made.push_back(layout);
        uint8_t vertices[4][32] = {};
        const float corners[4][4] = {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}, {-1, -1, 0.5f, 1}, {1, -1, 0.5f, 1}};
        for (int i = 0; i < 4; ++i)
        {
            // All four vertices carry the same value, so interpolation leaves it constant over the
            // quad and any pixel shows it. Bytes beyond a short value stay 0.
            std::memcpy(vertices[i], corners[i], 16);
            std::memcpy(vertices[i] + 16, row.value.data(), row.value.size());
        }
        // Three- and two-component rows read w as 1: the bias takes the alpha back to 0 for SHORT2
        // so that the scaled 1/255 shows as 0.
        const float constants[2][4] = {{row.scale, row.scale, row.scale, row.type == D3DDECLTYPE_SHORT2 ? 0.0f : row.scale},
                                       {0.0f, 0.0f, 0.0f, 0.0f}};
        Reset();
        device->SetVertexDeclaration(layout);
        device->SetPixelShader(scaled);
        // Starts at register 1 and sends two registers, the scale into c1 and the bias into c2.
        device->SetPixelShaderConstantF(1, &constants[0][0], 2);
        // The stride must equal the 32-byte rows of the vertex array, or the second and later
        // vertices would be read from the wrong place.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 32), D3D_OK);
        EXPECT_TRUE(Near(Pixel(32, 32), row.expected)) << row.name << ": " << Hex(Pixel(32, 32));
    }
}
}
