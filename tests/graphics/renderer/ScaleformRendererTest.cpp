// The interface renderer over the recording driver with its buffers and textures in memory: the
// capabilities, the eleven shaders and their release when one is missing, the blend stack and the
// states of each mode, the fill styles' blending and colour constants, triangle lists drawn
// expanded or indexed, bitmap chunks, the frame's buffer budget and the stencil masks.

#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/renderer/ScaleformTexture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "platform/win32/Trace.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/InterfaceShaders.h"
#include "graphics/driver/textures/TextureManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace ScaleformRendererTestLocal
{
using Renderer::ScaleformRenderer;

// Writes the bits of a float as eight hex digits, so 1.0 becomes 3f800000. Expected shader
// constants are therefore compared bit for bit, and even a rounding difference in the last place
// fails a test. The copy through memcpy reads the bits without breaking the aliasing rules.
std::string Hex(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", word);
    return text;
}

// Builds the tail of a logged constant call: {1, 0} becomes " [3f800000 00000000]". The leading
// space belongs to the log's format, so the result can be appended directly to the text of the
// call.
std::string Words(std::initializer_list<float> values)
{
    std::string text = " [";
    bool first = true;
    for (float value : values)
    {
        text += (first ? "" : " ") + Hex(value);
        first = false;
    }
    return text + "]";
}

class InterfaceRenderer : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // Set before any renderer is made, because the renderer creates its vertex and index
        // streams while it is being made.
        driver.inMemoryResources = true;
    }
    // The eleven shaders, or all but one.
    void WriteShaders(const std::string& missing = {})
    {
        for (const auto& [name, bytes] : ShaderBlobs::InterfaceShaderFiles())
            if (name != missing)
                WriteFile(name, bytes);
    }
    void TearDown() override
    {
        // The renderer uses the driver of the base fixture, so it is released before that fixture
        // is torn down. The pointer is null when a test made no renderer or has already released
        // it.
        if (renderer)
            renderer->Release();
        renderer = nullptr;
        MaterialFixture::TearDown();
    }

    // The shader files have to exist before the renderer is created, since it loads them at that
    // point. The result can be null, which is why the tests check it first.
    ScaleformRenderer* Make()
    {
        WriteShaders();
        renderer = Renderer::CreateScaleformRenderer(&driver);
        return renderer;
    }

    // A frame and a display of 1024 x 768 pixels (in twips) onto a target of that size.
    void BeginDisplay()
    {
        // The target size goes first because the display's viewport is clipped against it.
        renderer->SetRenderTargetSize(1024, 768);
        renderer->BeginFrame();
        KitViewport viewport{1024, 768, 0, 0, 1024, 768};
        // A pixel is 20 twips, so the display runs from 0 to 20480 across and from 0 to 15360
        // down.
        renderer->BeginDisplay(0, viewport, 0, 1024 * 20, 0, 768 * 20);
        // Starting a display sets a viewport, shaders and states of its own; the tests are to see
        // only what follows.
        driver.ClearLog();
    }

    // A triangle list of `vertices` XY16i vertices and the indices.
    void DrawList(int32_t vertices, const std::vector<uint16_t>& indices)
    {
        // Two coordinates for each vertex, all 7, as only the count matters to these tests. They
        // are kept in a member so that the pointer given to the renderer stays valid after this
        // function returns.
        shapes.assign(size_t(vertices) * 2, 7);
        renderer->SetVertexData(shapes.data(), vertices, KitVertex_XY16i, nullptr);
        renderer->SetIndexData(indices.data(), int32_t(indices.size()), KitIndex_16, nullptr);
        // Base vertex 0, all the vertices and a start at index 0. The number of triangles is the
        // number of indices divided by three, so a remainder is dropped.
        renderer->DrawIndexedTriList(0, 0, vertices, 0, int32_t(indices.size() / 3));
    }

    std::vector<std::string> Draws() { return driver.Log("DrawDriverBatch"); }

    QmTest::LogCapture log;
    ScaleformRenderer* renderer = nullptr;
    std::vector<int16_t> shapes;
};

TEST_F(InterfaceRenderer, ReportsItsCapabilitiesAndLoadsItsElevenShadersByFileName)
{
    ASSERT_NE(Make(), nullptr);
    KitRenderCaps caps;
    EXPECT_TRUE(renderer->GetRenderCaps(&caps));
    EXPECT_EQ(caps.capBits, 0x13304u);
    EXPECT_EQ(caps.vertexFormats, 27u);
    EXPECT_EQ(caps.blendModes, 875u);
    EXPECT_EQ(caps.maxTextureSize, 4096u);
    // Five vertex and six pixel shaders make the eleven.
    EXPECT_EQ(driver.Log("CreateVertexShader").size(), 5u);
    EXPECT_EQ(driver.Log("CreatePixelShader").size(), 6u);
    // This size in bytes is also the limit on what one frame may write, which the budget test
    // below runs into.
    EXPECT_EQ(driver.Log("CreateVertexStream"), std::vector<std::string>{"CreateVertexStream(786432)"});
    EXPECT_EQ(driver.Log("CreateIndexStream"), std::vector<std::string>{"CreateIndexStream(196608)"});
    const std::vector<std::string> lines = log.Lines("Graphics");
    ASSERT_EQ(lines.size(), 1u);
    // One line names all the shaders in loading order; checking the first name here and the last
    // one below shows both ends of the list.
    EXPECT_NE(lines[0].find("Interface renderer: 11 shaders loaded (scaleform_strip.vsh"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("scaleform_textcolormult.psh)"), std::string::npos) << lines[0];
}

TEST_F(InterfaceRenderer, AMissingShaderReleasesEveryShaderAndMakesNoRenderer)
{
    // One vertex shader and one pixel shader, so a failure in either group is covered.
    for (const char* missing : {"scaleform_glyph.vsh", "scaleform_textcolor.psh"})
    {
        SCOPED_TRACE(missing);
        // The managers of the round before are ended first, so that each round starts afresh with
        // its own folder, which lacks one file.
        MaterialTest::EndMaterialManagers();
        QmTest::ScriptFolder partial;
        for (const auto& [name, bytes] : ShaderBlobs::InterfaceShaderFiles())
            if (name != std::string(missing) + ".fxo")
                partial.Add(name, bytes);
        // The log runs on through both rounds, so each round counts from where it found the log.
        const size_t before = log.Lines("Error").size();
        // The constructor itself cannot return failure: it leaves an object without shaders, which
        // still has to be released. The create function below makes the same attempt and returns
        // null instead.
        auto* plain = new ScaleformRenderer(&driver);
        EXPECT_FALSE(plain->HasShaders());
        plain->Release();
        EXPECT_EQ(Renderer::CreateScaleformRenderer(&driver), nullptr);
        // Released shaders may wait in the deferred queue; it is flushed before the live ones are
        // counted, or the count could still include them.
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        EXPECT_EQ(driver.LiveShaderCount(), 0u);
        const std::vector<std::string> errors = log.Lines("Error");
        // Two attempts, the direct one and the one through the create function, give one error
        // each.
        ASSERT_EQ(errors.size(), before + 2);
        EXPECT_EQ(errors[before], "Interface renderer: the shader \"" + std::string(missing) +
                                 "\" could not be loaded; the interface is not drawn");
    }
}

TEST_F(InterfaceRenderer, ADisplayClipsItsViewportToTheTargetOrKeepsToTheLetterbox)
{
    ASSERT_NE(Make(), nullptr);
    renderer->SetRenderTargetSize(800, 600);
    KitViewport viewport{800, 600, -100, 0, 1000, 600};
    renderer->BeginDisplay(0, viewport, 0, 20000, 0, 12000);
    // The viewport reaches from -100 to 900 across; cut to the target's 0 to 800 it becomes 800
    // wide at 0.
    EXPECT_EQ(driver.Log("SetViewport"), std::vector<std::string>{"SetViewport(0, 0, 800, 600)"});
    // Clipping does not change the display's own width: it stays 20000 twips, which is 1000
    // pixels, not 800.
    EXPECT_FLOAT_EQ(renderer->GetDisplayWidth(), 20000.0f);
    renderer->SetLetterbox(true, Renderer::ScreenRect{10, 0, 780, 600});
    driver.ClearLog();
    renderer->BeginDisplay(0, viewport, 0, 20000, 0, 12000);
    // With a letterbox set its rectangle is taken as it is, although the display asks for the same
    // viewport as before.
    EXPECT_EQ(driver.Log("SetViewport"), std::vector<std::string>{"SetViewport(10, 0, 780, 600)"});
    // A display starts with vertex shader 0 and the solid pixel shader.
    EXPECT_EQ(driver.Log("SetVertexShader"), std::vector<std::string>{"SetVertexShader(VS1)"});
    // The recording driver numbers shaders through both kinds: the five vertex shaders are 1 to 5,
    // so the first pixel shader is 6.
    EXPECT_EQ(driver.Log("SetPixelShader"), std::vector<std::string>{"SetPixelShader(PS6)"});
}

TEST_F(InterfaceRenderer, PushedModesAboveTwoBecomeCurrentAndPopsFallBackToTheTopmostOne)
{
    ASSERT_NE(Make(), nullptr);
    BeginDisplay();
    std::vector<int32_t> modes;
    for (int32_t mode : {1, 8, 2})
    {
        renderer->PushBlendMode(mode);
        modes.push_back(renderer->GetBlendMode());
    }
    for (int i = 0; i < 3; ++i)
    {
        renderer->PopBlendMode();
        modes.push_back(renderer->GetBlendMode());
    }
    // Pushing 1 leaves the mode at 0, pushing 8 makes it 8, and pushing 2 does not displace the 8.
    // The first pop removes the 2 and leaves 8; the second removes the 8, and with only the 1
    // below it the mode is 0 again.
    EXPECT_EQ(modes, (std::vector<int32_t>{0, 8, 8, 8, 0, 0}));
    // A pop too many finds the stack empty and leaves the mode at 0.
    renderer->PopBlendMode();
    EXPECT_EQ(renderer->GetBlendMode(), 0);
}

TEST_F(InterfaceRenderer, EachBlendModeSetsItsOperationAndFactorsAndModeFifteenActsAsNone)
{
    ASSERT_NE(Make(), nullptr);
    struct Case
    {
        int32_t mode;
        uint32_t operation, source, destination;
        // The calls expected after the first three: either a single one that switches state 47
        // off, or one that switches it on followed by its three settings.
        std::vector<std::string> alpha;
    };
    // Modes 11 and 12 are the two here that need state 47 on; the others have to switch it off, or
    // the setting of an earlier mode would stay in force.
    const std::vector<Case> cases = {
        {3, 46, 16, 8, {"SetRenderState(47, 0)"}},
        {5, 50, 12, 9, {"SetRenderState(47, 0)"}},
        {9, 48, 12, 9, {"SetRenderState(47, 0)"}},
        {11, 46, 14, 15,
         {"SetRenderState(47, 1)", "SetRenderState(48, 8)", "SetRenderState(49, 9)", "SetRenderState(50, 46)"}},
        {12, 46, 8, 9,
         {"SetRenderState(47, 1)", "SetRenderState(48, 14)", "SetRenderState(49, 8)", "SetRenderState(50, 46)"}},
        {15, 46, 12, 13, {"SetRenderState(47, 0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Clears the log for each mode. The modes are not popped between rounds, which does no
        // harm, as each is above 2 and becomes current as soon as it is pushed.
        BeginDisplay();
        renderer->PushBlendMode(c.mode);
        std::vector<std::string> expected = {"SetRenderState(33, " + std::to_string(c.operation) + ")",
                                             "SetRenderState(5, " + std::to_string(c.source) + ")",
                                             "SetRenderState(6, " + std::to_string(c.destination) + ")"};
        expected.insert(expected.end(), c.alpha.begin(), c.alpha.end());
        EXPECT_EQ(driver.Log("SetRenderState"), expected);
    }
    // Drawn into a texture the alpha keeps the separate blending of the display.
    renderer->SetDrawingToScreen(false);
    BeginDisplay();
    renderer->PushBlendMode(12);
    // The same mode 12 now gives only its three blending calls. States 47 to 50 are left alone.
    EXPECT_EQ(driver.Log("SetRenderState"),
              (std::vector<std::string>{"SetRenderState(33, 46)", "SetRenderState(5, 8)", "SetRenderState(6, 9)"}));
    renderer->EndDisplay();
    // State 47 is switched off when the display ends, and this is its only change since the
    // display began, so the push did not touch it.
    EXPECT_EQ(driver.Log("SetRenderState(47"), (std::vector<std::string>{"SetRenderState(47, 0)"}));
}

TEST_F(InterfaceRenderer, OpaqueColourFillsDrawWithoutBlendingAndMultiplyFadesTheColourTowardsWhite)
{
    ASSERT_NE(Make(), nullptr);
    // Pixel shaders are PS6 (solid) to PS11; "cmul" is their register 0.
    struct Case
    {
        int32_t mode;
        uint32_t colour;
        std::string blending;
        std::string cmul;
    };
    // Worked out with the same float division as a colour byte, because the constants are compared
    // bit for bit.
    const float half = float(0x80) / 255.0f;
    // Colours are written alpha first, then red, green and blue. In mode 3 each channel moves from
    // white towards the colour by the alpha: with 128 / 255, about 0.502, red stays 1 while green
    // and blue become about 0.498. In mode 1 the channels stay as they are and only the alpha is
    // passed on.
    const std::vector<Case> cases = {
        {1, 0xFFFF0000u, "SetRenderState(11, 0)", Words({1, 0, 0, 1})},
        {1, 0x80FF0000u, "SetRenderState(11, 1)", Words({1, 0, 0, half})},
        {3, 0x80FF0000u, "SetRenderState(11, 1)", Words({1, 1 - half, 1 - half, half})},
    };
    const std::vector<uint16_t> indices{0, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colour);
        BeginDisplay();
        renderer->PushBlendMode(c.mode);
        renderer->FillStyleColor(c.colour);
        // Cleared after the mode and the fill are set, so the blending switch and the colour
        // constant found below come from the draw itself.
        driver.ClearLog();
        DrawList(3, indices);
        const std::vector<std::string> blending = driver.Log("SetRenderState(11,");
        ASSERT_EQ(blending.size(), 1u);
        EXPECT_EQ(blending[0], c.blending);
        EXPECT_EQ(driver.Log("SetShaderValue(PS6, r0"),
                  std::vector<std::string>{"SetShaderValue(PS6, r0, 16)" + c.cmul});
        EXPECT_EQ(Draws().size(), 1u);
    }
}

TEST_F(InterfaceRenderer, ListsBelowThirtyTwoVerticesAreCopiedOutAndLargerOnesDrawnIndexed)
{
    ASSERT_NE(Make(), nullptr);
    BeginDisplay();
    renderer->FillStyleColor(0xFFFFFFFFu);
    // Index 30 names the last of 31 vertices, so both lists are valid as a whole and differ only
    // in their length.
    const std::vector<uint16_t> indices{0, 1, 2, 2, 1, 30};
    DrawList(31, indices);
    DrawList(32, indices);
    // The short list is written out as one vertex for each of its six indices and drawn without an
    // index buffer. The longer one keeps its 32 vertices and is drawn through its indices,
    // starting at byte 24 behind the first.
    EXPECT_EQ(Draws(), (std::vector<std::string>{
                           "DrawDriverBatch(plain, kind 0, 6 elements at 0, base 0, min 0, 6 vertices, first index 0)",
                           "DrawDriverBatch(indexed, kind 0, 6 elements at 24, base 0, min 0, 32 vertices, first index 0)"}));
    // Sizes in bytes: six copied vertices of 4 bytes take 24, the 32 vertices take 128, and six
    // indices of 2 bytes take 12.
    EXPECT_EQ(driver.Log("LockStream"), (std::vector<std::string>{"LockStream(V, 0, 24, 16)", "LockStream(V, 24, 128, 16)",
                                                                  "LockStream(I, 0, 12, 16)"}));
    // Each lock has to be closed again, also on the path that locks both streams.
    EXPECT_EQ(driver.OpenLockCount(), 0);
    KitRenderStatsRecord stats;
    // Passing true sets the counters back after reading, which is why the second read finds none.
    // Two lists of two triangles gave the 4.
    renderer->GetRenderStats(&stats, true);
    EXPECT_EQ(stats.triangles, 4u);
    EXPECT_EQ(stats.primitives, 2u);
    renderer->GetRenderStats(&stats, false);
    EXPECT_EQ(stats.triangles, 0u);
}

TEST_F(InterfaceRenderer, AShortListsTrianglesAreCopiedOutAndOneNamingAVertexOutsideTheDataIsLeftOut)
{
    ASSERT_NE(Make(), nullptr);
    // The renderer has one vertex stream, so its bytes can be read directly to see what the draws
    // wrote.
    const std::vector<Graphics::RenderStream*> streams = driver.LiveStreams(Graphics::RenderStream::kVertexStreamKind);
    ASSERT_EQ(streams.size(), 1u);
    // Vertex n is the point (n, n), so each pair of numbers in the stream tells which vertex was
    // copied there.
    const std::vector<int16_t> vertices{0, 0, 1, 1, 2, 2, 3, 3};
    struct Case
    {
        int32_t base;
        std::vector<uint16_t> indices;
        int32_t triangles;
        uint32_t at;
        std::vector<int16_t> written;
    };
    // The offsets grow by 36 although each draw uses only 24 bytes: room for all three triangles,
    // nine vertices of 4 bytes, is taken before one is dropped. The five triangles asked for in
    // the first case do not count, as 15 vertices would have moved the second case to 60. The
    // position also runs on over the new frame that each round begins.
    const std::vector<Case> cases = {
        // Five triangles asked for: only the three the indices hold count, and one names vertex 40000.
        {0, {0, 1, 2, 1, 2, 40000, 3, 2, 1}, 5, 0, {0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 1, 1}},
        // From base -1 the first triangle names a vertex before the data.
        {-1, {0, 1, 2, 3, 2, 1, 4, 3, 2}, 3, 36, {2, 2, 1, 1, 0, 0, 3, 3, 2, 2, 1, 1}},
        // Every vertex given: all are copied.
        {1, {0, 1, 2, 2, 1, 0}, 2, 72, {1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.base);
        BeginDisplay();
        renderer->FillStyleColor(0xFFFFFFFFu);
        renderer->SetVertexData(vertices.data(), 4, KitVertex_XY16i, nullptr);
        renderer->SetIndexData(c.indices.data(), int32_t(c.indices.size()), KitIndex_16, nullptr);
        // The base is added to each index before the check. With -1 the triangles 0 1 2, 3 2 1 and
        // 4 3 2 become -1 0 1, 2 1 0 and 3 2 1, and only the first is dropped.
        renderer->DrawIndexedTriList(c.base, 0, 4, 0, c.triangles);
        EXPECT_EQ(Draws(), std::vector<std::string>{"DrawDriverBatch(plain, kind 0, 6 elements at " +
                                                    std::to_string(c.at) + ", base 0, min 0, 6 vertices, first index 0)"});
        std::vector<int16_t> written(c.written.size());
        // Read from where this draw began, since the bytes of the earlier rounds are still in
        // front of it.
        std::memcpy(written.data(), driver.StreamBytes(streams[0]) + c.at, written.size() * 2);
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(InterfaceRenderer, AnIndexPastTheVerticesOfALongListIsNeverHandedToTheDevice)
{
    ASSERT_NE(Make(), nullptr);
    BeginDisplay();
    renderer->FillStyleColor(0xFFFFFFFFu);
    // Forty vertices: long enough to be drawn indexed when the indices stay within them.
    std::vector<int16_t> vertices(80, 3);
    // Three triangles: 0 1 2 is valid, 1 2 40000 is not, and 3 2 39 just reaches the last of the
    // forty vertices.
    const std::vector<uint16_t> indices{0, 1, 2, 1, 2, 40000, 3, 2, 39};
    struct Case
    {
        const char* name;
        int32_t base;
        int32_t start;
        int32_t triangles;
        std::string draw;
    };
    // Only the indices a draw uses decide how it is drawn. With all three triangles the bad one
    // forces the copied form, long as the list is. The first triangle alone is drawn indexed, from
    // byte 36, behind the room taken for nine vertices. In the last case base 1 turns 39 into 40,
    // one past the end, and no triangle is left.
    const Case cases[] = {
        {"one index past the vertices: that triangle is left out", 0, 0, 3,
         "DrawDriverBatch(plain, kind 0, 6 elements at 0, base 0, min 0, 6 vertices, first index 0)"},
        {"the draw's own indices stay within", 0, 0, 1,
         "DrawDriverBatch(indexed, kind 0, 3 elements at 36, base 0, min 0, 40 vertices, first index 0)"},
        {"the base vertex moves the last index past them", 1, 6, 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        driver.ClearLog();
        renderer->SetVertexData(vertices.data(), 40, KitVertex_XY16i, nullptr);
        renderer->SetIndexData(indices.data(), int32_t(indices.size()), KitIndex_16, nullptr);
        renderer->DrawIndexedTriList(c.base, 0, 40, c.start, c.triangles);
        // An empty text stands for no draw call at all, not for a call without elements.
        EXPECT_EQ(Draws(), c.draw.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.draw});
    }
}

TEST_F(InterfaceRenderer, BitmapListsGoInChunksOfElevenHundredFiftyTwoVertices)
{
    ASSERT_NE(Make(), nullptr);
    KitImage* image = KitImage::Create(KitImage_A8, 8, 8);
    ASSERT_NE(image, nullptr);
    GTexture* texture = renderer->CreateTexture();
    ASSERT_TRUE(texture->InitFromImage(image, 0, 0));
    BeginDisplay();
    // One bitmap more than fits into a chunk: 1152 vertices at six each hold 192 bitmaps, so the
    // last one goes alone.
    std::vector<KitBitmapDesc> bitmaps(193);
    renderer->DrawBitmaps(bitmaps.data(), 193, 0, 193, texture, KitMatrix{}, nullptr);
    // The second chunk starts at byte 23040, which is 1152 vertices of 20 bytes.
    EXPECT_EQ(Draws(), (std::vector<std::string>{
                           "DrawDriverBatch(plain, kind 0, 1152 elements at 0, base 0, min 0, 1152 vertices, first index 0)",
                           "DrawDriverBatch(plain, kind 0, 6 elements at 23040, base 0, min 0, 6 vertices, first index 0)"}));
    // An alpha-only texture takes the text shader (PS9).
    EXPECT_EQ(driver.Log("SetPixelShader"), std::vector<std::string>{"SetPixelShader(PS9)"});
    KitRenderStatsRecord stats;
    renderer->GetRenderStats(&stats, false);
    // Two triangles for each of the 193 bitmaps, counted over both chunks.
    EXPECT_EQ(stats.triangles, 386u);
    texture->Release();
    image->Release();
}

TEST_F(InterfaceRenderer, DrawsAfterTheFramesVertexBudgetFailUntilTheNextFrame)
{
    ASSERT_NE(Make(), nullptr);
    BeginDisplay();
    renderer->FillStyleColor(0xFFFFFFFFu);
    // 20,000 vertices of 4 bytes: the ninth list passes the 786,432 bytes of the frame.
    std::vector<int16_t> vertices(20000 * 2, 1);
    const std::vector<uint16_t> indices{0, 1, 2};
    // Each list takes 80,000 bytes. Nine come to 720,000 and are drawn; a tenth would need 800,000
    // and is refused.
    for (int i = 0; i < 10; ++i)
    {
        renderer->SetVertexData(vertices.data(), 20000, KitVertex_XY16i, nullptr);
        renderer->SetIndexData(indices.data(), 3, KitIndex_16, nullptr);
        renderer->DrawIndexedTriList(0, 0, 20000, 0, 1);
    }
    // Even a small list fails for the rest of the frame.
    DrawList(3, indices);
    // The small list needs only 12 bytes and 66,432 are left, but after one refusal nothing more
    // is drawn in this frame.
    EXPECT_EQ(Draws().size(), 9u);
    // A new frame lifts the refusal, and the same small list is drawn.
    renderer->BeginFrame();
    driver.ClearLog();
    DrawList(3, indices);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(InterfaceRenderer, TheTwoHundredFirstNewMaskClearsTheStencilAndStartsAgainAtOne)
{
    ASSERT_NE(Make(), nullptr);
    BeginDisplay();
    std::vector<std::string> references;
    // Each new mask takes the next reference value. The log is cleared every round, so the values
    // and clears noted belong to a single mask.
    for (int i = 0; i < 201; ++i)
    {
        driver.ClearLog();
        renderer->BeginSubmitMask(KitMask_New);
        renderer->EndSubmitMask();
        // The first mask, the last one before the limit and the one after it.
        if (i == 0 || i == 199 || i == 200)
        {
            const std::vector<std::string> stencil = driver.Log("SetRenderState(24,");
            // The first setting of state 24 in the round is the reference the mask is written
            // with.
            references.push_back(stencil.front());
            references.push_back(std::to_string(driver.Log("Clear(").size()));
        }
    }
    // References run from 1 to 200 without a clear. The 201st mask clears once and starts again at
    // 1, so values left by the masks before cannot match the new ones.
    EXPECT_EQ(references, (std::vector<std::string>{"SetRenderState(24, 1)", "0", "SetRenderState(24, 200)", "0",
                                                    "SetRenderState(24, 1)", "1"}));
    // The log still holds the last round alone, and its clear names only the stencil, not colour
    // or depth.
    EXPECT_EQ(driver.Log("Clear("), std::vector<std::string>{"Clear(4)"});
    // Nested masks count up and down from the current one.
    driver.ClearLog();
    // The loop left the current reference at 1, and the calls below count on from it.
    renderer->BeginSubmitMask(KitMask_Nested);
    renderer->BeginSubmitMask(KitMask_Remove);
    renderer->EndSubmitMask();
    // The shortened text catches states 20 to 25 in their order. The nested mask is written
    // against reference 1 and the removing one against 2, so the first has raised the count. They
    // also differ in state 22, 44 against 45. Ending the mask leaves reference 1 in force, the
    // level before the nesting.
    EXPECT_EQ(driver.Log("SetRenderState(2"),
              (std::vector<std::string>{"SetRenderState(25, 255)", "SetRenderState(20, 38)", "SetRenderState(21, 38)",
                                        "SetRenderState(24, 1)", "SetRenderState(23, 28)", "SetRenderState(22, 44)",
                                        "SetRenderState(25, 255)", "SetRenderState(20, 38)", "SetRenderState(21, 38)",
                                        "SetRenderState(24, 2)", "SetRenderState(23, 28)", "SetRenderState(22, 45)",
                                        "SetRenderState(23, 28)", "SetRenderState(22, 38)", "SetRenderState(24, 1)",
                                        "SetRenderState(25, 255)"}));
}

TEST_F(InterfaceRenderer, AnOutlineIsOneLineStripOfFiveCornersInItsColour)
{
    ASSERT_NE(Make(), nullptr);
    // A frame but no display: the outline has to set its viewport and shaders by itself.
    renderer->BeginFrame();
    driver.ClearLog();
    renderer->DrawOutline(Renderer::ScreenRect{10, 20, 100, 50}, 0xFFFFCC00u, 1024, 768);
    // Four corners and the first one again, which closes the strip into four lines.
    EXPECT_EQ(Draws(), std::vector<std::string>{
                           "DrawDriverBatch(plain, kind 4, 5 elements at 0, base 0, min 0, 5 vertices, first index 0)"});
    // 0xCC is 204, and 204 / 255 gives the 0.8 of the green channel.
    EXPECT_EQ(driver.Log("SetShaderValue(PS6, r0"),
              std::vector<std::string>{"SetShaderValue(PS6, r0, 16)" + Words({1, 0.8f, 0, 1})});
    EXPECT_EQ(driver.Log("SetViewport"), std::vector<std::string>{"SetViewport(0, 0, 1024, 768)"});
    // Nothing to draw for an empty rectangle.
    driver.ClearLog();
    // A width of 0 is enough to make the rectangle empty, although its height is 50.
    renderer->DrawOutline(Renderer::ScreenRect{10, 20, 0, 50}, 0xFFFFCC00u, 1024, 768);
    EXPECT_TRUE(Draws().empty());
}

// A test of the running program reads what the interface drew from the trace; each frame that
// drew something else than the one before gives one line, an unchanged frame none.
TEST_F(InterfaceRenderer, AFrameThatDrawsSomethingElseThanTheOneBeforeIsTracedOnce)
{
    QmTest::ScratchFolder folder;
    // The variable is set before the renderer is made, so the trace covers everything it draws.
    const std::string trace = folder / "trace.txt";
    ::setenv("QM_PLATFORM_TRACE", trace.c_str(), 1);
    ASSERT_NE(Make(), nullptr);
    // Five by three is no power of two, so the driver's texture is larger than the image; the
    // traced text has to show the image's own size.
    KitImage* icon = KitImage::Create(KitImage_RGBA, 5, 3);
    KitImage* glyphs = KitImage::Create(KitImage_A8, 8, 8);
    ASSERT_TRUE(icon && glyphs);
    GTexture* iconTexture = renderer->CreateTexture();
    GTexture* glyphTexture = renderer->CreateTexture();
    ASSERT_TRUE(iconTexture->InitFromImage(icon, 0, 0) && glyphTexture->InitFromImage(glyphs, 0, 0));
    std::vector<KitBitmapDesc> bitmaps(3);
    const std::vector<int16_t> strip{0, 0, 10, 0, 10, 10};
    // Draws one frame in a fixed order: a list of two triangles, a strip of two lines, three glyph
    // bitmaps and, if asked, one icon. Leaving the icon out is the only difference between frames.
    const auto frame = [&](bool withIcon) {
        BeginDisplay();
        renderer->FillStyleColor(0xFFFFFFFFu);
        DrawList(4, {0, 1, 2, 2, 1, 3});
        renderer->LineStyleColor(0xFF000000u);
        renderer->SetVertexData(strip.data(), 3, KitVertex_XY16i, nullptr);
        renderer->DrawLineStrip(0, 2);
        renderer->DrawBitmaps(bitmaps.data(), 3, 0, 3, glyphTexture, KitMatrix{}, nullptr);
        if (withIcon)
            renderer->DrawBitmaps(bitmaps.data(), 3, 0, 1, iconTexture, KitMatrix{}, nullptr);
        renderer->EndDisplay();
    };
    frame(true);
    frame(true);
    // A frame is summed up when the next one begins. After two calls this is the first of the two,
    // as the second is still open.
    const ScaleformRenderer::FrameDrawing& drawn = renderer->GetLastFrameDrawing();
    EXPECT_EQ(drawn.displays, 1u);
    EXPECT_EQ(drawn.draws, 4u);
    // Two from the list, six from the three glyphs and two from the icon.
    EXPECT_EQ(drawn.triangles, 10u) << "two of the list and two for each bitmap";
    EXPECT_EQ(drawn.lines, 2u);
    EXPECT_EQ(drawn.bitmaps, 4u);
    const std::string both = "1 displays, 4 draws, 10 triangles, 2 lines, 4 bitmaps; textures 5x3 8x8";
    EXPECT_EQ(ScaleformRenderer::DescribeFrameDrawing(drawn), both) << "the kit's sizes, smallest first";
    frame(false);
    // The first call closes the frame without the icon, and the second closes a frame in which
    // nothing was drawn. Each differs from the one before and so gives a line.
    renderer->BeginFrame();
    renderer->BeginFrame();
    ::unsetenv("QM_PLATFORM_TRACE");
    // The trace is reset once the variable is gone, so its file is finished before it is read and
    // later tests write nothing to it.
    Win32::ResetTrace();
    std::vector<std::string> lines;
    std::istringstream text(folder.ReadBytes("trace.txt"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // The two equal frames share the first line. The start of the very first frame gives no line,
    // although nothing had been drawn before it.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"interface drawn: " + both,
                                        "interface drawn: 1 displays, 3 draws, 8 triangles, 2 lines, 3 bitmaps; textures 8x8",
                                        "interface drawn: 0 displays, 0 draws, 0 triangles, 0 lines, 0 bitmaps; textures none"}));
    iconTexture->Release();
    glyphTexture->Release();
    icon->Release();
    glyphs->Release();
}

// ---- Textures

class RecordingHandler final : public KitTextureChangeHandler
{
public:
    // The list of events is held by reference, so several handlers can write to one list and the
    // order in which they were told can be seen. It has to outlive them.
    explicit RecordingHandler(std::string name, std::vector<std::string>& events) : m_name(std::move(name)), m_events(events) {}
    // Writes the name and the event's number together, such as A0.
    void OnTextureChange(GTexture*, int32_t event) override { m_events.push_back(m_name + std::to_string(event)); }
    // Answers that nothing was restored, so the texture has a reason to ask the next handler as
    // well.
    bool RecreateTexture(GTexture*, GRenderer*) override
    {
        m_events.push_back(m_name + " restore");
        return false;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_events;
};

using InterfaceTextures = InterfaceRenderer;

// The renderer returns the kit's base type; the cast gives the tests access to the driver's
// texture and the atlas numbers. The caller owns the texture and has to release it.
Renderer::GTextureD3D9Impl* NewTexture(ScaleformRenderer* renderer)
{
    return static_cast<Renderer::GTextureD3D9Impl*>(renderer->CreateTexture());
}

TEST_F(InterfaceTextures, ImagesBecomePowerOfTwoTexturesWithTheLevelsOfTheirFormat)
{
    ASSERT_NE(Make(), nullptr);
    struct Case
    {
        KitImageFormat format;
        uint32_t width, height;
        int32_t targetWidth, targetHeight;
        std::string created;
        uint32_t seenWidth, seenHeight;
    };
    // Sides are rounded up to powers of two, so 100 x 60 becomes 128 x 64. A target size changes
    // only the size the texture reports, not the one created. The alpha image gets 6 levels, one
    // fewer than the seven from 64 down to 1, while the colour formats get a single one.
    const std::vector<Case> cases = {
        {KitImage_RGBA, 100, 60, 0, 0, "CreateTexture2D(128, 64, 1, 1, 3, 1)", 100, 60},
        {KitImage_RGBA, 100, 60, 50, 30, "CreateTexture2D(128, 64, 1, 1, 3, 1)", 50, 30},
        {KitImage_A8, 64, 16, 0, 0, "CreateTexture2D(64, 16, 6, 1, 5, 1)", 64, 16},
        {KitImage_RGB, 64, 64, 0, 0, "CreateTexture2D(64, 64, 1, 1, 3, 1)", 64, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.created);
        KitImage* image = KitImage::Create(c.format, c.width, c.height);
        ASSERT_NE(image, nullptr);
        // The bytes repeat 1, 2, 3, so in the three-byte format every pixel is the same and a
        // swapped channel shows at once.
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width * KitImage::BytesPerPixel(c.format); ++x)
                image->Row(y)[x] = uint8_t(x % 3 + 1);
        Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
        driver.ClearLog();
        ASSERT_TRUE(texture->InitFromImage(image, c.targetWidth, c.targetHeight));
        const std::vector<std::string> created = driver.Log("CreateTexture2D");
        ASSERT_EQ(created.size(), 1u);
        // The log line goes on with an arrow and the result, which is cut off before comparing.
        EXPECT_EQ(created[0].substr(0, created[0].find(" ->")), c.created);
        EXPECT_EQ(texture->GetWidth(), c.seenWidth);
        EXPECT_EQ(texture->GetHeight(), c.seenHeight);
        QmTest::RecordingTexture* own = driver.OwnTexture(texture->GetDriverTexture());
        ASSERT_NE(own, nullptr);
        if (c.format == KitImage_RGB)
        {
            // Red and blue swapped, alpha added: 1 2 3 becomes 3 2 1 255.
            const std::vector<uint8_t>& level = own->levelBytes[0];
            EXPECT_EQ(std::vector<uint8_t>(level.begin(), level.begin() + 4), (std::vector<uint8_t>{3, 2, 1, 255}));
            bool opaque = true;
            // Looks at the fourth byte of each pixel over the whole level, as the source has no
            // alpha to copy.
            for (size_t i = 3; i < level.size(); i += 4)
                opaque = opaque && level[i] == 255;
            EXPECT_TRUE(opaque);
        }
        texture->Release();
        image->Release();
    }
    EXPECT_EQ(driver.LiveTextureCount(), 0u);
}

TEST_F(InterfaceTextures, MipLevelsAverageTwoByTwoBlocksAndThenPairsAlongTheLongerSide)
{
    ASSERT_NE(Make(), nullptr);
    // 8 x 2: levels 8 x 2, 4 x 1 and 2 x 1 (one fewer than the chain of 8).
    KitImage* image = KitImage::Create(KitImage_A8, 8, 2);
    ASSERT_NE(image, nullptr);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            image->Row(y)[x] = uint8_t(10 * x + 100 * y);
    // Copied before the fill, because building the smaller levels in place would change the image
    // itself.
    const std::vector<uint8_t> before(image->Row(0), image->Row(0) + 8);
    Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
    ASSERT_TRUE(texture->InitFromImage(image, 0, 0));
    QmTest::RecordingTexture* own = driver.OwnTexture(texture->GetDriverTexture());
    ASSERT_NE(own, nullptr);
    // The full chain for a side of 8 is 8, 4, 2 and 1; the last step is left out, which makes
    // three levels.
    ASSERT_EQ(own->levelBytes.size(), 3u);
    // Byte 9 is the second pixel of the second row, 10 + 100, which also shows that the rows lie
    // directly behind each other.
    EXPECT_EQ(own->levelBytes[0][9], 110);
    // (0 + 10 + 100 + 110) / 4 = 55, then 75, 95 and 115 (bytes of the sum shifted right by 2).
    EXPECT_EQ(own->levelBytes[1], (std::vector<uint8_t>{55, 75, 95, 115}));
    // The level above is only one row high, so pairs are averaged: (55 + 75) / 2 = 65 and (95 +
    // 115) / 2 = 105.
    EXPECT_EQ(own->levelBytes[2], (std::vector<uint8_t>{65, 105}));
    // The kit's own image is not filtered.
    EXPECT_EQ(std::vector<uint8_t>(image->Row(0), image->Row(0) + 8), before);
    texture->Release();
    image->Release();
}

TEST_F(InterfaceTextures, AnImageSetAgainAtTheSameSizeIsWrittenIntoTheTextureItHasWithItsBytesSwapped)
{
    ASSERT_NE(Make(), nullptr);
    // Each pixel's red and blue trade places, in rows long and short.
    const auto fill = [](KitImage* image, uint8_t base) {
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width * 4; ++x)
                image->Row(y)[x] = uint8_t(base + y * 64 + x);
    };
    // Works out the expected bytes pixel by pixel, apart from the code under test: the first and
    // third byte change places, the alpha stays.
    const auto swapped = [](const KitImage* image) {
        std::vector<uint8_t> bytes;
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x)
            {
                const uint8_t* p = image->Row(y) + x * 4;
                bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
            }
        return bytes;
    };
    // Rows of 64 pixels go in several wide steps; 8 pixels take the narrow step, 1 pixel none.
    KitImage* first = KitImage::Create(KitImage_RGBA, 64, 2);
    KitImage* second = KitImage::Create(KitImage_RGBA, 64, 2);
    ASSERT_TRUE(first && second);
    // Different base values, so bytes left from the first image would show in the comparison after
    // the second.
    fill(first, 1);
    fill(second, 100);
    Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
    driver.ClearLog();
    ASSERT_TRUE(texture->InitFromImage(first, 0, 0));
    Graphics::TextureInternal* kept = texture->GetDriverTexture();
    ASSERT_TRUE(texture->InitFromImage(second, 0, 0));
    // The same size keeps the driver's texture, so only its contents are written anew.
    EXPECT_EQ(texture->GetDriverTexture(), kept);
    EXPECT_EQ(driver.Log("CreateTexture2D").size(), 1u) << "the second image needs no new texture";
    ASSERT_NE(driver.OwnTexture(kept), nullptr);
    EXPECT_EQ(driver.OwnTexture(kept)->levelBytes[0], swapped(second));
    // Another size: a texture of its size, the old one let go.
    size_t made = 1;
    for (const uint32_t width : {8u, 1u})
    {
        SCOPED_TRACE(width);
        KitImage* other = KitImage::Create(KitImage_RGBA, width, 1);
        ASSERT_NE(other, nullptr);
        fill(other, 200);
        ASSERT_TRUE(texture->InitFromImage(other, 0, 0));
        // The counter goes up inside the check: the 8 pixel image has to bring the number of
        // textures created to 2, the single pixel to 3.
        EXPECT_EQ(driver.Log("CreateTexture2D").size(), ++made);
        // The texture replaced is already gone here, without waiting for the release at the end.
        EXPECT_EQ(driver.LiveTextureCount(), 1u);
        ASSERT_NE(driver.OwnTexture(texture->GetDriverTexture()), nullptr);
        EXPECT_EQ(driver.OwnTexture(texture->GetDriverTexture())->levelBytes[0], swapped(other));
        other->Release();
    }
    texture->Release();
    EXPECT_EQ(driver.LiveTextureCount(), 0u);
    first->Release();
    second->Release();
}

TEST_F(InterfaceTextures, FillsAndBindsTellEveryHandlerOnceAndBadImagesLeaveTheTextureEmpty)
{
    ASSERT_NE(Make(), nullptr);
    std::vector<std::string> events;
    RecordingHandler a("A", events), b("B", events);
    Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
    texture->AddChangeHandler(&a);
    texture->AddChangeHandler(&b);
    KitImage* image = KitImage::Create(KitImage_RGBA, 4, 4);
    ASSERT_TRUE(texture->InitFromImage(image, 0, 0));
    // Event 0 tells of changed contents; each handler gets it once, in the order in which they
    // were added.
    EXPECT_EQ(events, (std::vector<std::string>{"A0", "B0"}));
    // No image: nothing held, still a change.
    events.clear();
    // A null image is a valid request to empty the texture, so the call succeeds, unlike the
    // refused fills below.
    EXPECT_TRUE(texture->InitFromImage(nullptr, 0, 0));
    EXPECT_FALSE(texture->IsDataValid());
    EXPECT_EQ(texture->GetWidth(), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"A0", "B0"}));
    // Over 4096 on a side, and a name no texture has: refused, empty, nobody told.
    events.clear();
    // One more than the largest texture size the renderer reports in its capabilities.
    KitImage* wide = KitImage::Create(KitImage_A8, 4097, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(texture->InitFromImage(wide, 0, 0));
    EXPECT_FALSE(texture->InitFromName("qm_no_such_texture", 0, 0));
    EXPECT_FALSE(texture->IsDataValid());
    EXPECT_TRUE(events.empty());
    // An update of a texture without data asks the handlers to restore it first.
    KitUpdateRect rect{0, 0, 0, 0, 2, 2};
    texture->UpdateRects(0, 1, &rect, image);
    // Both handlers answer false, so both are asked. No change event follows, as nothing was
    // written.
    EXPECT_EQ(events, (std::vector<std::string>{"A restore", "B restore"}));
    // The handlers are locals and the texture keeps their addresses, so they are taken off before
    // they go.
    texture->RemoveChangeHandler(&a);
    texture->RemoveChangeHandler(&b);
    texture->Release();
    wide->Release();
    image->Release();
}

TEST_F(InterfaceTextures, UpdateRectanglesAreClippedToTheImageAndTheTexture)
{
    ASSERT_NE(Make(), nullptr);
    KitImage* image = KitImage::Create(KitImage_A8, 4, 4);
    // Numbers the pixels 1 to 16 by rows, so each value tells where it came from and none equals
    // the blank texture's 0.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            image->Row(y)[x] = uint8_t(1 + x + 4 * y);
    KitImage* blank = KitImage::Create(KitImage_A8, 4, 4);
    Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
    ASSERT_TRUE(texture->InitFromImage(blank, 0, 0));
    // Source 2..10 x 2..10 of a 4 x 4 image at (3, 3) of a 4 x 4 texture: one texel.
    const KitUpdateRect rects[2] = {{3, 3, 2, 2, 10, 10}, {-1, 0, 0, 0, 2, 1}};
    texture->UpdateRects(0, 2, rects, image);
    QmTest::RecordingTexture* own = driver.OwnTexture(texture->GetDriverTexture());
    ASSERT_NE(own, nullptr);
    // From the first rectangle only source pixel (2, 2), 1 + 2 + 8 = 11, fits, in the last texel.
    // The second starts one column left of the texture: its first pixel is lost and its second,
    // with the value 2, lands in the first texel.
    const std::vector<uint8_t> expected{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11};
    EXPECT_EQ(own->levelBytes[0], expected);
    texture->Release();
    blank->Release();
    image->Release();
}

TEST_F(InterfaceTextures, AFillByNameWithoutAWidthTakesBothSizesOfTheEngineTexture)
{
    ASSERT_NE(Make(), nullptr);
    TexManager::TexturePointer engine = TexManager::TextureManager::GetInstance()->CreateNamedTexture(
        YDBase::YDString(u"qm_gui_named"), 32, 16, 1, 0, 3);
    ASSERT_NE(engine.Get(), nullptr);
    Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
    texture->SetAtlasNumbers(Renderer::TextureAtlasNumbers{0.5f, 0.25f, 0.5f, 0.5f});
    // A width of 0 means the size is taken from the engine texture, so the height of 7 is ignored
    // too.
    ASSERT_TRUE(texture->InitFromName("qm_gui_named", 0, 7));
    EXPECT_EQ(texture->GetWidth(), 32u);
    EXPECT_EQ(texture->GetHeight(), 16u);
    EXPECT_TRUE(texture->IsEngineTexture());
    // The texture manager's device texture is used directly, not copied.
    EXPECT_EQ(texture->GetDriverTexture(), engine->GetDeviceTexture());
    // The atlas numbers were set before the fill and have to survive it.
    EXPECT_FLOAT_EQ(texture->GetAtlasNumbers().offsetX, 0.5f);
    ASSERT_TRUE(texture->InitFromName("qm_gui_named", 20, 10));
    // With a width given, the requested size is reported although the engine texture still
    // measures 32 x 16.
    EXPECT_EQ(texture->GetWidth(), 20u);
    // Released, the engine texture stays the texture manager's.
    const size_t live = driver.LiveTextureCount();
    texture->Release();
    EXPECT_EQ(driver.LiveTextureCount(), live);
}

TEST_F(InterfaceTextures, TexturesOutlivingTheirRendererAreDetachedAndRefuseFills)
{
    ASSERT_NE(Make(), nullptr);
    std::vector<std::string> events;
    RecordingHandler a("A", events);
    Renderer::GTextureD3D9Impl* texture = NewTexture(renderer);
    texture->AddChangeHandler(&a);
    KitImage* image = KitImage::Create(KitImage_RGBA, 4, 4);
    ASSERT_TRUE(texture->InitFromImage(image, 0, 0));
    renderer->Release();
    // Set to null so that TearDown does not release the renderer a second time.
    renderer = nullptr;
    // A0 came from the fill; A2 is sent when the renderer goes and the texture loses its data.
    EXPECT_EQ(events, (std::vector<std::string>{"A0", "A2"}));
    EXPECT_EQ(texture->GetRenderer(), nullptr);
    EXPECT_FALSE(texture->IsDataValid());
    EXPECT_EQ(texture->GetWidth(), 0u);
    // A fill needs the renderer's driver, so a detached texture refuses even the image it accepted
    // before.
    EXPECT_FALSE(texture->InitFromImage(image, 0, 0));
    EXPECT_FALSE(texture->InitEmpty(4, 4, KitImage_RGBA, 0, 0, 0));
    // The driver's texture is gone although the object is still held, and the refused fills have
    // made no new one.
    EXPECT_EQ(driver.LiveTextureCount(), 0u);
    texture->RemoveChangeHandler(&a);
    texture->Release();
    image->Release();
}
}
