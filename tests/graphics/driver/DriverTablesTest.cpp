/*
 * Checks the lookups that turn engine ids and values into Direct3D 9 states, the gamma and colour
 * arithmetic, and the default answers of the driver base class. The first tests call free
 * functions and compare their results with fixed tables, so a change to a lookup list or a
 * rounding rule shows up here as a wrong number. The GraphicsDriver tests go through a NullDriver
 * that records the ramps it is given. Two of them also touch objects reached through global
 * accessors, the graphics front end and the driver manager, and put the first back to valid and
 * shut the second down before they end.
 */
#include "graphics/driver/DriverTables.h"
#include "tests/graphics/driver/DriverTestSupport.h"

#include "base/app/services/AppServices.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "base/app/services/IGraphicsInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace Graphics;

TEST(DriverTables, EngineIdsAndValuesTranslateToDirect3D)
{
    // One render state call: the engine's id and value go in, the Direct3D state and value are
    // expected back. Most values are positions in one list shared by the states. Compare
    // functions, for example, run from 26 (NEVER, 1) to 33 (ALWAYS, 8) for both the depth and the
    // stencil test, and blend operations from 46 (ADD, 1) to 50 (MAX, 5). Raw states skip the list
    // and pass the value through unchanged.
    struct Case
    {
        uint32_t id;
        uint32_t value;
        DWORD state;
        DWORD d3dValue;
    };
    const Case cases[] = {
        {0, 2, D3DRS_ZENABLE, 2},                    // depth USEW
        {1, 4, D3DRS_FILLMODE, 2},                   // wireframe
        {5, 12, D3DRS_SRCBLEND, 5},                  // blend SRCALPHA
        {6, 19, D3DRS_DESTBLEND, 0},                 // BOTHSRCALPHA sets 0
        {6, 20, D3DRS_DESTBLEND, 0},
        {6, 22, D3DRS_DESTBLEND, 15},                // INVBLENDFACTOR
        {7, 24, D3DRS_CULLMODE, 2},                  // cull CW
        {8, 33, D3DRS_ZFUNC, 8},                     // ALWAYS
        {9, 0x80, D3DRS_ALPHAREF, 0x80},             // raw
        {14, 37, D3DRS_FOGTABLEMODE, 3},             // fog LINEAR
        {23, 26, D3DRS_STENCILFUNC, 1},              // NEVER
        {24, 0x1234, D3DRS_STENCILREF, 0x1234},      // raw
        {25, 0xFFFFFFFF, D3DRS_STENCILMASK, 0xFFFFFFFF},
        {26, 0x0F, D3DRS_STENCILWRITEMASK, 0x0F},
        {32, 0x7, D3DRS_COLORWRITEENABLE, 0x7},      // raw
        {33, 50, D3DRS_BLENDOP, 5},                  // MAX
        {35, 0x3F800000, D3DRS_SLOPESCALEDEPTHBIAS, 0x3F800000},
        {36, 1, D3DRS_TWOSIDEDSTENCILMODE, 1},
        {45, 0, D3DRS_SRGBWRITEENABLE, 0},
        {46, 0xBF000000, D3DRS_DEPTHBIAS, 0xBF000000},
        {50, 46, D3DRS_BLENDOPALPHA, 1},
        {51, 1, D3DRS_WRAP0, 1},
        {58, 0, D3DRS_WRAP7, 0},
        {59, 1, D3DRS_WRAP8, 1},
        {66, 0, D3DRS_WRAP15, 0},
        {3, 61, D3DRS_ZWRITEENABLE, D3DTEXF_GAUSSIANQUAD},  // the last list entry
    };
    // State 3 with value 61 gives a filter constant for a depth write state. The lookup goes by
    // position alone and does not check that an entry suits its state.
    for (const Case& c : cases)
    {
        const auto translated = TranslateRenderState(c.id, c.value);
        // The assertion has to stop the test here, because the next lines dereference the result.
        ASSERT_TRUE(translated) << c.id;
        EXPECT_EQ(translated->state, c.state) << c.id;
        EXPECT_EQ(translated->value, c.d3dValue) << c.id << " " << c.value;
    }

    // Sampler values count from their own zero but end at the same last list entry. Value 10 is
    // entry 61, so the offset is 51, and value 7 (linear) is entry 58. The LOD bias, anisotropy
    // and border colour are passed through raw.
    struct SamplerCase
    {
        uint32_t id;
        uint32_t value;
        DWORD state;
        DWORD d3dValue;
    };
    const SamplerCase samplerCases[] = {
        {0, 0, D3DSAMP_ADDRESSU, 1},          // WRAP
        {1, 2, D3DSAMP_ADDRESSV, 3},          // CLAMP
        {2, 4, D3DSAMP_ADDRESSW, 5},          // MIRRORONCE
        {3, 7, D3DSAMP_MAGFILTER, 2},         // linear
        {4, 8, D3DSAMP_MINFILTER, 3},         // anisotropic
        {5, 5, D3DSAMP_MIPFILTER, 0},         // none
        {5, 10, D3DSAMP_MIPFILTER, 7},        // the last entry
        {6, 0xBF800000, D3DSAMP_MIPMAPLODBIAS, 0xBF800000},
        {7, 6, D3DSAMP_MAXMIPLEVEL, 1},
        {8, 16, D3DSAMP_MAXANISOTROPY, 16},
        {9, 5, D3DSAMP_SRGBTEXTURE, 0},
        {10, 6, D3DSAMP_ELEMENTINDEX, 1},
        {11, 0xFF00FF00, D3DSAMP_BORDERCOLOR, 0xFF00FF00},
    };
    for (const SamplerCase& c : samplerCases)
    {
        const auto translated = TranslateSamplerState(c.id, c.value);
        ASSERT_TRUE(translated) << c.id;
        EXPECT_EQ(translated->state, c.state) << c.id;
        EXPECT_EQ(translated->value, c.d3dValue) << c.id << " " << c.value;
    }
    // Takes the same numbering as the sampler filters above: 7 is linear there too.
    EXPECT_EQ(TranslateFilter(7), D3DTEXF_LINEAR);
    // Bits that are no known clear flag, here 0xF0, must not leak into the Direct3D flags.
    EXPECT_EQ(ToD3DClearFlags(ClearColourTarget | ClearStencil | 0xF0), D3DCLEAR_TARGET | D3DCLEAR_STENCIL);
    EXPECT_EQ(ToD3DClearFlags(ClearDepth), D3DCLEAR_ZBUFFER);
}

// Render state ids end at 66 and list entries at 61, so 67 and 62 are the first refused ones. A
// refused call returns an empty result instead of a default the caller might set on the device.
TEST(DriverTables, InputsOutsideTheTablesTranslateToNothingWithOneLogLineEach)
{
    // Has to exist before the first refused call so that its line is captured.
    DriverTest::LogCapture log;
    EXPECT_FALSE(TranslateRenderState(67, 0));
    EXPECT_FALSE(TranslateRenderState(0, 62));
    EXPECT_FALSE(TranslateSamplerState(12, 0));
    EXPECT_FALSE(TranslateSamplerState(0, 11));  // entry 62
    EXPECT_FALSE(TranslateFilter(11));
    // The raw ids take any value.
    EXPECT_TRUE(TranslateRenderState(9, 1000));
    // Neither raw call may log. The exact count of five below would catch an extra line.
    EXPECT_TRUE(TranslateSamplerState(8, 1000));
    const auto lines = log.GraphicsLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Render state 67 is not an engine render state; the call is ignored");
    EXPECT_EQ(lines[1], "Render state 0: value 62 is not in the state value list; the call is ignored");
}

// The sizes are bytes for the whole element, which offsets and strides depend on. Packed types
// count once: DEC3N holds three components in one DWORD, so it takes 4 bytes, not 12. UNUSED, the
// type of the end marker, takes none.
TEST(DriverTables, VertexElementSizesAreThePublishedOnes)
{
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_FLOAT1), 4u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_FLOAT3), 12u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_FLOAT4), 16u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_D3DCOLOR), 4u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_SHORT4), 8u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_USHORT2N), 4u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_DEC3N), 4u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_FLOAT16_2), 4u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_FLOAT16_4), 8u);
    EXPECT_EQ(GetVertexElementSize(D3DDECLTYPE_UNUSED), 0u);
}

// The expected entries were computed apart from this code, in double precision, from
// k = tan(contrast x 0.5235988 + 0.7853982), v = k((i/255)^(1/gamma) - 0.5) + 0.5 + brightness,
// clamped to 0..1, x 65535 truncated.
TEST(DriverTables, GammaRampMatchesTheReferenceAndStaysFiniteForAnyGamma)
{
    // Seven sampled entries plus the sum of all 256, so that a deviation between the samples is
    // noticed as well.
    struct Case
    {
        float brightness, contrast, gamma;
        uint16_t at[7];  // entries 0, 1, 64, 128, 200, 254, 255
        uint32_t sum;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the first row k comes out a hair above 1, because 0.7853982 is slightly more than a
    // quarter of pi. Entry 64 would be 64 x 257 = 16448, but it lies below the midpoint, is pushed
    // down a little and truncates to 16447. Entry 128 lies above the midpoint and stays at 32896.
    // Rounding instead of truncating would therefore fail here.
    const Case cases[] = {
        {0, 0, 1, {0, 256, 16447, 32896, 51400, 65278, 65535}, 8388353},
        {0, 0, 2.25f, {0, 5583, 35452, 48243, 58827, 65420, 65535}, 11600819},
        {0.125f, 0.5f, 0.75f, {0, 0, 2174, 29486, 65535, 65535, 65535}, 8039143},
        {-0.25f, -0.375f, 1.5f, {0, 0, 11912, 22146, 31730, 38163, 38278}, 5338602},
        // Gamma 0 or below is taken as 0.01; not a number as 1.
        {0, 0, 0, {0, 0, 0, 0, 0, 44241, 65535}, 200347},
        {0, 0, -3, {0, 0, 0, 0, 0, 44241, 65535}, 200347},
        {0, 0, nan, {0, 256, 16447, 32896, 51400, 65278, 65535}, 8388353},
    };
    // Parallel to the at array of each case: at[k] is the expected value of ramp[indices[k]].
    const int indices[7] = {0, 1, 64, 128, 200, 254, 255};
    for (const Case& c : cases)
    {
        const GammaRamp ramp = BuildGammaRamp(c.brightness, c.contrast, c.gamma);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(ramp[indices[k]], c.at[k]) << c.gamma << " entry " << indices[k];
        // The unsigned start value makes the sum 32 bits wide. The largest possible total, 256 x
        // 65535, fits.
        EXPECT_EQ(std::accumulate(ramp.begin(), ramp.end(), 0u), c.sum) << c.gamma;
    }
    // A brightness that is not a number ends at 0 rather than at an undefined conversion.
    const GammaRamp broken = BuildGammaRamp(nan, 0, 1);
    // Entries are unsigned and the total cannot wrap, so a sum of 0 proves that each entry is 0.
    EXPECT_EQ(std::accumulate(broken.begin(), broken.end(), 0u), 0u);
}

TEST(DriverTables, ColoursAreTruncatedAndClamped)
{
    // Set (1, 0.5, 0, 1) reads back (255, 127, 0, 255).
    const D3DCOLOR clear = MakeClearColour(1.0f, 0.5f, 0.0f, 1.0f);
    // Arguments come as red, green, blue, alpha, while the packed colour has alpha in the top
    // byte, then red, green and blue. 0.5 x 255 = 127.5 is cut to 127, or 0x7F.
    EXPECT_EQ(clear, 0xFFFF7F00u);
    // Reading back gives channels in 0..255, not the 0..1 that went in.
    EXPECT_EQ(ReadClearColour(clear), (std::array<float, 4>{255, 127, 0, 255}));
    // Outside 0..1 clamps instead of wrapping into the neighbouring channel or byte.
    EXPECT_EQ(MakeClearColour(1.5f, -0.25f, 2.0f, 0.2f), 0x33FF00FFu);
    // Red that is not a number becomes 0 and leaves the other channels alone.
    EXPECT_EQ(MakeClearColour(std::nanf(""), 0, 0, 1), 0xFF000000u);

    const float channels[4] = {12.9f, 255.0f, 0.5f, 128.7f};
    // These channels are already in 0..255: 12.9 is cut to 0x0C, 0.5 to 0 and 128.7 to 0x80, with
    // alpha again moved to the top byte.
    EXPECT_EQ(PackColourChannels(channels), 0x800CFF00u);
    const float outside[4] = {300.0f, -5.0f, 256.0f, 1000.0f};
    // 256 has to become 0xFF. Keeping just its low byte would turn full blue into 0.
    EXPECT_EQ(PackColourChannels(outside), 0xFFFF00FFu);
}

TEST(GraphicsDriver, BaseBodiesAnswerAsADriverWithoutThoseFeatures)
{
    DriverTest::NullDriver driver;
    Graphics::GraphicsDriver& base = driver;
    EXPECT_FALSE(base.ToggleFullScreen());
    int32_t width = 800, height = 600;
    EXPECT_FALSE(base.SetDisplayMode(width, height, true));
    EXPECT_EQ(base.GetWrappedDriver(), &base);
    // The qualified name calls the base body directly, even if the driver's class overrides the
    // method.
    EXPECT_EQ(base.GraphicsDriver::GetMaxAnisotropy(), 1u);
    EXPECT_EQ(base.GetPixelAspectRatio(), 1.0f);
    EXPECT_EQ(base.GetDevice(), nullptr);
    EXPECT_TRUE(base.RecoverLostDevice());
    EXPECT_EQ(base.GetOcclusionRenderer(), nullptr);
    // These have no result to check. The test only needs the calls to return, the last one with a
    // null argument.
    base.ShutdownHook();
    base.SpareHook();
    base.DestroyFontRenderer(nullptr);
}

TEST(GraphicsDriver, SetGammaSetsOneRampOnAllThreeChannels)
{
    DriverTest::NullDriver driver;
    driver.SetGamma(0.0f, 0.0f, 2.25f);
    ASSERT_EQ(driver.ramps.size(), 1u);
    const auto& set = driver.ramps[0];
    // Entry 64 of the gamma 2.25 row in the ramp test above, so SetGamma has to go through the
    // same formula.
    EXPECT_EQ(set.red[64], 35452);
    EXPECT_EQ(set.red, set.green);
    EXPECT_EQ(set.red, set.blue);
}

TEST(GraphicsDriver, APresentResultReachesTheFrontEndAndIsReadBack)
{
    // Without a registered front end the shared stand-in keeps the value.
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    EXPECT_TRUE(graphics.IsDeviceValid());
    DriverTest::NullDriver::Report(false);
    EXPECT_FALSE(graphics.IsDeviceValid());
    // Also puts the shared state back to valid, which the first expectation of this test relies on
    // when it is run again in one process.
    DriverTest::NullDriver::Report(true);
    EXPECT_TRUE(graphics.IsDeviceValid());
}

TEST(GraphicsDriver, TheFramesDriverManagerKeepsTheDriversRamp)
{
    // The options hand any gamma on, a bad ini value too.
    D3DDriver::D3DGraphicsDriverManager& manager = *D3DDriver::D3DGraphicsDriverManager::GetInstance();
    DriverTest::NullDriver driver;
    // -4.5 takes the path where a gamma of 0 or below is replaced, so both sides must apply the
    // same replacement.
    for (float gamma : {1.0f, 2.25f, -4.5f})
    {
        manager.SetGammaRamp(0.0f, 0.0f, gamma);
        driver.SetGamma(0.0f, 0.0f, gamma);
        // The manager's ramp is copied into a vector because the recorded channel is one, and the
        // two are then compared entry by entry.
        EXPECT_EQ(std::vector<uint16_t>(manager.GetGammaRamp().begin(), manager.GetGammaRamp().end()),
                  driver.ramps.back().red)
            << gamma;
    }
    manager.Shutdown();
}
