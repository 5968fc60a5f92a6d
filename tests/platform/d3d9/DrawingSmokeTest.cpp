/*
 * Draws flat quads through the fixture and reads single pixels back as hex, checking just inside
 * and just outside the edges to pin down which pixels a quad covers.
 */
#include "tests/platform/d3d9/DrawingFixture.h"

namespace DrawingSmokeTestLocal
{
class DrawingSmoke : public D3D9Test::DrawingFixture
{
};

TEST_F(DrawingSmoke, ClearAndQuad)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
    EXPECT_EQ(D3D9Test::Hex(Pixel(5, 5)), "FF336699");
    // The right and bottom limits are exclusive: 16 to 48 fills pixels 16 to 47.
    Quad(16, 16, 48, 48, 0xFFCC6633);
    EXPECT_EQ(D3D9Test::Hex(Pixel(20, 20)), "FFCC6633");
    EXPECT_EQ(D3D9Test::Hex(Pixel(16, 16)), "FFCC6633");
    EXPECT_EQ(D3D9Test::Hex(Pixel(47, 47)), "FFCC6633");
    EXPECT_EQ(D3D9Test::Hex(Pixel(15, 15)), "FF336699");
    EXPECT_EQ(D3D9Test::Hex(Pixel(48, 48)), "FF336699");
}
}
namespace DrawingSmokeTestLocal
{
TEST_F(DrawingSmoke, EdgesOnPixelCentresFollowTheTopLeftRule)
{
    // Edges through the centres of columns/rows 16 and 48.
    const float a = 16.0f / 64 * 2 - 1, b = 48.0f / 64 * 2 - 1;
    // Here a is -0.5 and b is 0.5, and y is negated because clip space points up while rows run
    // down. Centres on the left or top edge are drawn, those on the right or bottom edge are not.
    const D3D9Test::DrawVertex v[4] = {
        {a, -a, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
        {b, -a, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
        {a, -b, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
        {b, -b, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
    };
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    EXPECT_EQ(D3D9Test::Hex(Pixel(16, 16)), "FFFFFFFF");
    EXPECT_EQ(D3D9Test::Hex(Pixel(47, 47)), "FFFFFFFF");
    EXPECT_EQ(D3D9Test::Hex(Pixel(48, 30)), "FF000000");
    EXPECT_EQ(D3D9Test::Hex(Pixel(30, 48)), "FF000000");
    EXPECT_EQ(D3D9Test::Hex(Pixel(15, 30)), "FF000000");
}
}
