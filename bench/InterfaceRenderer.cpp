// The interface renderer's frame and its textures: one display of 2,000 glyph quads, 200 indexed
// shapes of 40 vertices and 300 shapes of 20 vertices copied out vertex by vertex, into a driver
// that does nothing but hands out real buffers, beside the same frame made the plain way (plain
// structs and loops, the same calls to the same driver), and beside two floors: a memcpy of the
// same vertex and index bytes, and that memcpy with as many empty virtual calls as the frame's
// driver calls;
// a 1024 x 1024 RGBA image made a texture (red and blue swapped) and a 1024 x 1024 alpha image with
// its mip chain, beside memcpy of 4 MiB and 1 MiB; all in the same run.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/text/YDString.h"
#include "bench/EmptyVirtualCall.h"
#include "bench/FigureReporter.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Viewport.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/renderer/ScaleformTexture.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/InterfaceShaders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Builds one shared rig and times an interface frame and two texture uploads on it against plainer
// work. The rig's front end hands out one of two drivers: the recording one, used while the
// renderer is created and whenever driver calls are counted, and the do-nothing one, used for all
// timing. Renderer and plain frame both draw the rig's glyphs and shapes, and the plain frame is
// timed only if its driver calls equal the renderer's in number. Rig and plain frame are built on
// first use and kept to the end of the process, so setup stays outside the timed loops.
constexpr int kGlyphs = 2000;
constexpr int kIndexedShapes = 200;
// The two vertex counts are chosen to fall on either side of the renderer's kIndexedDrawMinimum:
// 40 vertices take the indexed path and 20 are copied out. The byte totals of the rig count on
// that.
constexpr int kIndexedVertices = 40;
constexpr int kExpandedShapes = 300;
constexpr int kExpandedVertices = 20;

// Nothing is drawn, but buffers, batches, viewports and textures are memory the renderer writes.
class InterfaceBenchDriver final : public DriverTest::NullDriver
{
public:
    Graphics::VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t, uint32_t, bool,
                                                     bool) override
    {
        // Streams, batches, viewports and textures come from new here and are deleted in the
        // matching Destroy method, so whoever creates one must hand it back to this driver.
        return new QmTest::RecordingStream<Graphics::VertexRenderStream>(Graphics::RenderStream::kVertexStreamKind,
                                                                         size, data);
    }
    Graphics::IndexRenderStream* CreateIndexStream(const void* data, uint32_t size, uint32_t, uint32_t) override
    {
        return new QmTest::RecordingStream<Graphics::IndexRenderStream>(Graphics::RenderStream::kIndexStreamKind,
                                                                        size, data);
    }
    void DestroyStream(Graphics::RenderStream* stream) override { delete stream; }
    Graphics::Batch* CreateIndexedBatch(Graphics::IndexRenderStream*, const Graphics::StreamEntry* streams,
                                        uint32_t elements, uint32_t kind, int32_t, uint32_t, uint32_t,
                                        const Graphics::VertexElement*, uint32_t vertices, uint32_t,
                                        bool driverDrawn) override
    {
        // Only the first stream entry is passed on, by dereferencing, so the list must hold at
        // least one.
        return new QmTest::RecordingBatch(true, kind, elements, vertices, *streams, driverDrawn);
    }
    Graphics::Batch* CreateDriverBatch(const Graphics::StreamEntry* streams, uint32_t elements, uint32_t kind, uint32_t,
                                       uint32_t, const Graphics::VertexElement*, uint32_t) override
    {
        // Without indices each element is a vertex, so the element count serves as the vertex
        // count too.
        return new QmTest::RecordingBatch(false, kind, elements, elements, *streams, true);
    }
    void DestroyBatch(Graphics::Batch* batch) override { delete batch; }
    Graphics::IViewport* CreateViewport() override { return new QmTest::RecordingViewport; }
    void DestroyViewport(Graphics::IViewport* viewport) override { delete viewport; }
    Graphics::TextureInternal* CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels, uint32_t, uint32_t format,
                                               uint32_t) override
    {
        // Format 5 gets one byte per texel and any other format four, which sets how much memory
        // an upload writes.
        return new QmTest::RecordingTexture(0, width, height, levels, format, format == 5 ? 1 : 4);
    }
    void DestroyTexture(Graphics::TextureInternal* texture) override { delete texture; }
};

// Owns both drivers and decides which one is in use. Code that asks here anew for each frame
// follows a change of current at once, which is what makes counting possible; code that keeps a
// driver pointer does not.
class InterfaceBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return current; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return current; }
    QmTest::RecordingGraphicsDriver recorder;
    InterfaceBenchDriver driver;
    Graphics::GraphicsDriver* current = &recorder;
};

YDBase::YDString InterfaceBenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// Everything the benchmarks share: the renderer, the input of a frame, the source images for the
// uploads and the byte totals for the memcpy floors. The raw pointers are not released, since the
// rig lasts as long as the process.
struct InterfaceBenchRig
{
    InterfaceBenchFrontEnd frontEnd;
    Renderer::ScaleformRenderer* renderer = nullptr;
    GTexture* glyphTexture = nullptr;
    std::vector<KitBitmapDesc> glyphs;
    std::vector<int16_t> indexedVertices;
    std::vector<uint16_t> indexedIndices;
    std::vector<int16_t> expandedVertices;
    std::vector<uint16_t> expandedIndices;
    KitImage* colourImage = nullptr;
    KitImage* alphaImage = nullptr;
    size_t vertexBytes = 0;
    size_t indexBytes = 0;
};

InterfaceBenchRig& GetInterfaceBenchRig()
{
    // The function-local static runs the lambda once, on the first call, and later calls return
    // the same rig. It is deliberately held by pointer, so no destructor runs at exit while
    // services may still refer to the front end.
    static InterfaceBenchRig* rig = []
    {
        auto* made = new InterfaceBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        // The services keep a way to the front end inside the rig, so they must be registered
        // before the renderer is created and the rig must not move or die afterwards.
        Ydrin::RegisterAppServices(services);

        std::string folder = (std::filesystem::temp_directory_path() / "qmbenchguiXXXXXX").string();
        if (!::mkdtemp(folder.data()))
            std::abort();
        // Each stream closes at the end of its statement, so the shader files are complete before
        // the resource manager is pointed at the folder.
        for (const auto& [name, bytes] : ShaderBlobs::InterfaceShaderFiles())
            std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(InterfaceBenchWide("BENCHGUI"), InterfaceBenchWide(folder + "/"));
        manager.AddSource(InterfaceBenchWide("BENCHGUI:"), YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });

        // The shaders come from the recording driver; everything else from the one that draws nothing.
        made->renderer = Renderer::CreateScaleformRenderer(&made->frontEnd.driver);
        if (!made->renderer)
            std::abort();
        // From here on the renderer's calls go to the driver that does nothing. CountDriverCalls
        // puts this same driver back after a count.
        made->frontEnd.current = &made->frontEnd.driver;
        // The shader files were needed only while the renderer was created. Any setup that reads
        // from the folder has to stay above this line.
        std::filesystem::remove_all(folder);

        KitImage* glyphImage = KitImage::Create(KitImage_A8, 256, 256);
        made->glyphTexture = made->renderer->CreateTexture();
        if (!glyphImage || !made->glyphTexture->InitFromImage(glyphImage, 0, 0))
            std::abort();
        // The texture has taken what it needs from the image by now. The colour and alpha images
        // below are kept instead, because they are uploaded again in each iteration.
        glyphImage->Release();
        made->glyphs.resize(kGlyphs);
        for (int i = 0; i < kGlyphs; ++i)
        {
            // A grid of 100 columns and 20 rows in cells of 200 x 300. The last glyph ends at x
            // 19,980 and y 5,960, inside the display's 20,480 x 15,360 units.
            const float x = float(i % 100) * 200.0f, y = float(i / 100) * 300.0f;
            made->glyphs[size_t(i)].coords = KitRect{x, y, x + 180.0f, y + 260.0f};
            // All glyphs show the same corner of the texture; only their places differ.
            made->glyphs[size_t(i)].textureCoords = KitRect{0.0f, 0.0f, 0.05f, 0.05f};
        }
        // A zigzag: even vertices at y 0, odd ones at y 50, each 10 further right, stored as x and
        // y one after the other.
        for (int i = 0; i < kIndexedVertices; ++i)
            made->indexedVertices.insert(made->indexedVertices.end(), {int16_t(i * 10), int16_t(i % 2 ? 50 : 0)});
        // Every three neighbouring vertices form a triangle, so 40 vertices give 38 triangles and
        // 114 indices. The 20-vertex shape below gives 18 triangles and 54 indices in the same
        // way.
        for (uint16_t i = 0; i + 2 < kIndexedVertices; ++i)
            made->indexedIndices.insert(made->indexedIndices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
        for (int i = 0; i < kExpandedVertices; ++i)
            made->expandedVertices.insert(made->expandedVertices.end(), {int16_t(i * 10), int16_t(i % 2 ? 50 : 0)});
        for (uint16_t i = 0; i + 2 < kExpandedVertices; ++i)
            made->expandedIndices.insert(made->expandedIndices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
        // Glyphs 2,000 x 6 x 20 = 240,000 bytes, indexed shapes 200 x 40 x 4 = 32,000, copied-out
        // shapes 300 x 54 x 4 = 64,800, together 336,800. The copied-out shapes count one vertex
        // per index, not their 20 stored ones.
        made->vertexBytes = size_t(kGlyphs) * 6 * 20 + size_t(kIndexedShapes) * kIndexedVertices * 4 +
                            size_t(kExpandedShapes) * made->expandedIndices.size() * 4;
        // 200 x 114 x 2 = 45,600 bytes. The copied-out shapes add nothing, as they are drawn
        // without indices.
        made->indexBytes = size_t(kIndexedShapes) * made->indexedIndices.size() * 2;

        made->colourImage = KitImage::Create(KitImage_RGBA, 1024, 1024);
        made->alphaImage = KitImage::Create(KitImage_A8, 1024, 1024);
        if (!made->colourImage || !made->alphaImage)
            std::abort();
        // A varying pattern that wraps at 256, so the image is not one flat value.
        for (size_t i = 0; i < made->colourImage->DataSize(); ++i)
            made->colourImage->data[i] = uint8_t(i * 7);
        for (size_t i = 0; i < made->alphaImage->DataSize(); ++i)
            made->alphaImage->data[i] = uint8_t(i * 13);
        return made;
    }();
    return *rig;
}

// One interface frame through the renderer into the driver the rig's front end hands out.
void InterfaceBenchFrame(InterfaceBenchRig& rig)
{
    Renderer::ScaleformRenderer& r = *rig.renderer;
    const KitViewport viewport{1024, 768, 0, 0, 1024, 768};
    r.BeginFrame();
    // The display is 1024 x 768 pixels with 20 units to the pixel. The matrix set next scales the
    // shapes by the same 20, while the glyphs are given in units already and pass their own
    // matrix.
    r.BeginDisplay(0, viewport, 0, 1024 * 20, 0, 768 * 20);
    r.SetMatrix(KitMatrix::Scale(20, 20));
    r.DrawBitmaps(rig.glyphs.data(), kGlyphs, 0, kGlyphs, rig.glyphTexture, KitMatrix{}, nullptr);
    r.FillStyleColor(0xFF336699u);
    for (int i = 0; i < kIndexedShapes; ++i)
    {
        // Vertex and index data are set anew for every shape although they are the same arrays, so
        // that each shape is work of its own, as in the plain frame.
        r.SetVertexData(rig.indexedVertices.data(), kIndexedVertices, KitVertex_XY16i, nullptr);
        r.SetIndexData(rig.indexedIndices.data(), int32_t(rig.indexedIndices.size()), KitIndex_16, nullptr);
        r.DrawIndexedTriList(0, 0, kIndexedVertices, 0, int32_t(rig.indexedIndices.size() / 3));
    }
    for (int i = 0; i < kExpandedShapes; ++i)
    {
        r.SetVertexData(rig.expandedVertices.data(), kExpandedVertices, KitVertex_XY16i, nullptr);
        r.SetIndexData(rig.expandedIndices.data(), int32_t(rig.expandedIndices.size()), KitIndex_16, nullptr);
        r.DrawIndexedTriList(0, 0, kExpandedVertices, 0, int32_t(rig.expandedIndices.size() / 3));
    }
    r.EndDisplay();
    // Reading the statistics belongs to the timed frame, and passing them to DoNotOptimize keeps
    // the read alive.
    KitRenderStatsRecord stats;
    r.GetRenderStats(&stats, true);
    benchmark::DoNotOptimize(stats);
}

// The driver calls a frame makes, counted on the recording driver.
template <class Frame>
size_t CountDriverCalls(InterfaceBenchRig& rig, Frame frame)
{
    // The log is emptied before the frame, so that calls from setup are not counted, and after it,
    // so that they do not pile up. The frame has to fetch its driver from the front end, or its
    // calls miss the recorder and the count comes out too low.
    rig.frontEnd.current = &rig.frontEnd.recorder;
    rig.frontEnd.recorder.ClearLog();
    frame();
    const size_t counted = rig.frontEnd.recorder.Log().size();
    rig.frontEnd.recorder.ClearLog();
    // This puts back the do-nothing driver, not whatever was current before, so a count must not
    // be started while the rig is still being built.
    rig.frontEnd.current = &rig.frontEnd.driver;
    return counted;
}

// The driver calls one frame of the renderer makes, counted once.
size_t InterfaceBenchDriverCalls(InterfaceBenchRig& rig)
{
    // Counting runs one whole frame, so callers do it before their timed loop. The static makes
    // later calls free.
    static const size_t calls = CountDriverCalls(rig, [&rig] { InterfaceBenchFrame(rig); });
    return calls;
}

void BM_InterfaceFrame(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    for (auto _ : state)
        InterfaceBenchFrame(rig);
}

// The fair baseline: the same frame made the plain way. Plain structs and loops make the same
// vertices and indices (each glyph's six corners from its boxes, each short shape's vertices
// copied out by index, each shape's indices checked against its vertices); the same states,
// samplers, shaders and constants go to the same do-nothing driver through the same calls, with
// the same buffer locks, batch numbers and draws. Its driver calls are counted on the recording
// driver beside the renderer's, so that the two frames stay the same work.
struct PlainInterfaceFrame
{
    // Four floats and a colour make 20 bytes, the stride of the quad batch and the 20 in the rig's
    // byte total. A change to the fields has to change all of them.
    struct QuadVertex
    {
        float x, y, u, v;
        uint32_t colour;
    };
    // With the renderer's own buffer sizes the plain frame wraps round its buffers under the same
    // limits.
    static constexpr uint32_t kVertexBytes = Renderer::ScaleformRenderer::kVertexBufferBytes;
    static constexpr uint32_t kIndexBytes = Renderer::ScaleformRenderer::kIndexBufferBytes;

    Graphics::VertexRenderStream* vertices = nullptr;
    Graphics::IndexRenderStream* indices = nullptr;
    Graphics::Batch* quadBatch = nullptr;
    Graphics::Batch* indexedBatch = nullptr;
    Graphics::Batch* plainBatch = nullptr;
    Graphics::IViewport* viewport = nullptr;
    Graphics::TextureInternal* glyphTexture = nullptr;
    Multithreading::TypedSynchSafePointer<Graphics::MaterialVertexShader> stripHandle, glyphHandle;
    Multithreading::TypedSynchSafePointer<Graphics::MaterialPixelShader> solidHandle, textHandle;
    Graphics::Shader* strip = nullptr;
    Graphics::Shader* glyph = nullptr;
    Graphics::Shader* solid = nullptr;
    Graphics::Shader* text = nullptr;
    Graphics::ShaderParameter stripMvp = nullptr, glyphMvp = nullptr, solidColour = nullptr, textColour = nullptr,
                              textAdd = nullptr, textAtlas = nullptr;
    // Write positions in bytes. They carry on from frame to frame and return to 0 only when a
    // request no longer fits.
    uint32_t vertexAt = 0, indexAt = 0;

    // The renderer's own shaders (the library holds them) and buffers of its sizes on the driver.
    PlainInterfaceFrame(Graphics::GraphicsDriver& driver, GTexture* texture)
    {
        using Renderer::ScaleformRenderer;
        Graphics::MaterialShaderManager& library = Graphics::MaterialShaderManager::GetInstance();
        // The handles stay members beside the raw shader pointers taken from them below. A missing
        // shader ends the run here instead of giving a frame with less work.
        stripHandle = library.GetVertexShader(YDBase::YDString(ScaleformRenderer::kVertexShaderNames[0]));
        glyphHandle = library.GetVertexShader(YDBase::YDString(ScaleformRenderer::kVertexShaderNames[1]));
        solidHandle = library.GetPixelShader(YDBase::YDString(ScaleformRenderer::kPixelShaderNames[1]));
        textHandle = library.GetPixelShader(YDBase::YDString(ScaleformRenderer::kPixelShaderNames[4]));
        if (!stripHandle.Get() || !glyphHandle.Get() || !solidHandle.Get() || !textHandle.Get())
            std::abort();
        strip = stripHandle->GetDriverShader();
        glyph = glyphHandle->GetDriverShader();
        solid = solidHandle->GetDriverShader();
        text = textHandle->GetDriverShader();
        stripMvp = driver.GetShaderParameter(strip, "mvp");
        glyphMvp = driver.GetShaderParameter(glyph, "mvp");
        solidColour = driver.GetShaderParameter(solid, "cmul");
        textColour = driver.GetShaderParameter(text, "cmul");
        textAdd = driver.GetShaderParameter(text, "cadd");
        textAtlas = driver.GetShaderParameter(text, "cAtlasOffsetScale0");
        vertices = driver.CreateVertexStream(nullptr, kVertexBytes, 3, 1, false, false);
        indices = driver.CreateIndexStream(nullptr, kIndexBytes, 3, 0);
        // One stream per list, with a null entry after it. The stride is 20 for the quads and 4
        // for the shapes, whose vertices are two 16-bit numbers.
        const Graphics::StreamEntry quads[2] = {{vertices, 0, 0, 20}, {nullptr, 0, 0, 0}};
        const Graphics::StreamEntry shapes[2] = {{vertices, 0, 0, 4}, {nullptr, 0, 0, 0}};
        // The element counts of 3 are only starting values; Draw sets the real ones before each
        // draw, so three batches serve the whole frame.
        quadBatch = driver.CreateDriverBatch(quads, 3, 0, 0, 0, nullptr, 0);
        indexedBatch = driver.CreateIndexedBatch(indices, shapes, 3, 0, 0, 0, 0, nullptr, 3, 0, true);
        plainBatch = driver.CreateDriverBatch(shapes, 3, 0, 0, 0, nullptr, 0);
        viewport = driver.CreateViewport();
        glyphTexture = static_cast<Renderer::GTextureD3D9Impl*>(texture)->GetDriverTexture();
        if (!vertices || !indices || !quadBatch || !indexedBatch || !plainBatch || !viewport || !glyphTexture)
            std::abort();
    }

    // Append locks, a discard lock at the start when the rest of the buffer is too short.
    static void* Lock(Graphics::GraphicsDriver& driver, Graphics::RenderStream* stream, uint32_t& at, uint32_t size,
                      uint32_t bytes, uint32_t& offset)
    {
        uint32_t flags = Graphics::LockNoOverwrite;
        // A request that would end exactly at the buffer's end also starts over: with 120 bytes
        // left, a request for 120 goes to offset 0. After that the size is not tested again, so a
        // single request must be smaller than the buffer.
        if (at + bytes >= size)
        {
            at = 0;
            flags = Graphics::LockDiscard;
        }
        // The caller gets the place of its data in offset, while at already points behind it for
        // the next request. Starting over changes only the flag, not the number of driver calls,
        // so a count made once holds for later frames.
        offset = at;
        at += bytes;
        return driver.LockStream(stream, offset, bytes, flags);
    }

    // Places one draw in a reused batch. All five values are written each time, because the batch
    // still holds those of the draw before. at is the byte offset that Lock returned, which is why
    // the start vertex stays 0.
    static void Draw(Graphics::GraphicsDriver& driver, Graphics::Batch* batch, uint32_t at, uint32_t elements,
                     uint32_t vertexCount, uint32_t startIndex)
    {
        batch->SetElementCount(elements);
        batch->SetStartVertex(0);
        batch->SetMinIndex(0);
        batch->SetVertexCount(vertexCount);
        batch->SetStartIndex(startIndex);
        driver.DrawBatch(batch, 1, at, nullptr, nullptr);
    }

    // Sends all four states on each call, even if they already have these values, since each one
    // counts as a driver call in the comparison with the renderer.
    static void BlendNormal(Graphics::GraphicsDriver& driver)
    {
        driver.SetRenderState(33, 46);
        driver.SetRenderState(5, 12);
        driver.SetRenderState(6, 13);
        driver.SetRenderState(47, 0);
    }

    // view x shape as the four rows of "mvp".
    static void Mvp(const float (&view)[2][3], const KitMatrix& shape, float (&rows)[16])
    {
        float c[2][3];
        for (int i = 0; i < 2; ++i)
        {
            // Both matrices have two rows of three, with an implied last row of 0, 0, 1. That is
            // why only the third column adds the view's own offset.
            c[i][0] = view[i][0] * shape.m[0][0] + view[i][1] * shape.m[1][0];
            c[i][1] = view[i][0] * shape.m[0][1] + view[i][1] * shape.m[1][1];
            c[i][2] = view[i][0] * shape.m[0][2] + view[i][1] * shape.m[1][2] + view[i][2];
        }
        // The offset goes into the fourth place of each row, to be multiplied by a point's 1. For
        // a shape scaled by 20, x becomes 20 x 2 / 20,480 = 1/512, so a vertex at 390 lands near
        // -0.239.
        const float made[16] = {c[0][0], c[0][1], 0, c[0][2], c[1][0], c[1][1], 0, c[1][2], 0, 0, 1, 0, 0, 0, 0, 1};
        std::copy(made, made + 16, rows);
    }

    void Shape(Graphics::GraphicsDriver& driver, const float (&view)[2][3], const KitMatrix& shape,
               const float (&colour)[4], bool& shadersBound, const std::vector<int16_t>& shapeVertices,
               const std::vector<uint16_t>& shapeIndices)
    {
        // The glyphs leave other shaders bound, so the first shape of a frame binds its own. The
        // caller's flag spares the following 499 shapes these two calls.
        if (!shadersBound)
        {
            driver.SetVertexShader(static_cast<Graphics::VertexShader*>(strip));
            driver.SetPixelShader(static_cast<Graphics::PixelShader*>(solid));
            shadersBound = true;
        }
        BlendNormal(driver);
        driver.SetRenderState(11, 0);
        driver.SetShaderValue(solid, solidColour, colour, 16);
        float rows[16];
        Mvp(view, shape, rows);
        driver.SetShaderValue(strip, stripMvp, rows, 64);
        const uint32_t count = uint32_t(shapeVertices.size() / 2);
        // The largest index has to stay below the vertex count, 39 below 40 for the larger shape,
        // or the copy below would read past the array. The index list must not be empty, as the
        // result of max_element is dereferenced.
        const uint32_t highest = *std::max_element(shapeIndices.begin(), shapeIndices.end());
        if (highest >= count)
            std::abort();
        uint32_t at = 0;
        // The indexed path copies each vertex once and the indices beside them: 160 and 228 bytes
        // for the 40-vertex shape.
        if (count >= uint32_t(Renderer::ScaleformRenderer::kIndexedDrawMinimum))
        {
            void* to = Lock(driver, vertices, vertexAt, kVertexBytes, count * 4, at);
            std::memcpy(to, shapeVertices.data(), count * 4);
            driver.UnlockStream(vertices);
            uint32_t indexOffset = 0;
            void* toIndices = Lock(driver, indices, indexAt, kIndexBytes, uint32_t(shapeIndices.size()) * 2, indexOffset);
            std::memcpy(toIndices, shapeIndices.data(), shapeIndices.size() * 2);
            driver.UnlockStream(indices);
            // The index position is in bytes and the batch wants it in indices of two bytes each,
            // hence the division by 2.
            Draw(driver, indexedBatch, at, uint32_t(shapeIndices.size()), count, indexOffset / 2);
            return;
        }
        // The copied-out path writes one vertex per index: the 20-vertex shape becomes 54
        // vertices, or 216 bytes, and touches no index buffer.
        const uint32_t elements = uint32_t(shapeIndices.size());
        auto* to = static_cast<uint32_t*>(Lock(driver, vertices, vertexAt, kVertexBytes, elements * 4, at));
        const auto* from = reinterpret_cast<const uint32_t*>(shapeVertices.data());
        // A vertex is two 16-bit numbers, so it moves as one 32-bit value.
        for (uint32_t i = 0; i < elements; ++i)
            to[i] = from[shapeIndices[i]];
        driver.UnlockStream(vertices);
        Draw(driver, plainBatch, at, elements, elements, 0);
    }

    void Frame(InterfaceBenchRig& rig)
    {
        // Asked for in every frame and not kept, so that CountDriverCalls can send this frame to
        // the recorder.
        Graphics::GraphicsDriver& driver = *Ydrin::GetGraphics().GetDriverForCurrentThread();
        driver.SetRenderState(46, 0);

        // The display: its viewport, its view matrix and the states every display starts from.
        int32_t width = 0, height = 0;
        bool windowed = true;
        // The three results are not used further on; the call itself is part of the driver calls
        // being compared.
        driver.GetDisplaySize(width, height, windowed);
        viewport->Set(0, 0, 1024, 768, 0.0f, 1.0f);
        driver.SetViewport(viewport);
        // Maps 0 to 20,480 onto a width of 2, which the offset of -1 moves to -1 to 1; y is
        // negated because it runs downwards here. A pixel is 2/1024 wide in that range, so the
        // extra 1/1024 and 1/768 shift everything by half a pixel left and up.
        const float scaleX = 2.0f / (1024 * 20), scaleY = -2.0f / (768 * 20);
        const float view[2][3] = {{scaleX, 0, -1.0f - 1.0f / 1024}, {0, scaleY, 1.0f + 1.0f / 768}};
        driver.SetRenderState(11, 1);
        BlendNormal(driver);
        driver.SetRenderState(4, 0);
        for (uint32_t sampler = 0; sampler < 2; ++sampler)
        {
            driver.SetSamplerState(sampler, 4, 7);
            driver.SetSamplerState(sampler, 3, 7);
            driver.SetSamplerState(sampler, 5, 7);
        }
        const float bias = -0.5f;
        uint32_t biasBits = 0;
        // The sampler state takes a 32-bit integer but means a float, so the bits are copied
        // unchanged: -0.5 becomes 0xBF000000. A cast would convert the number instead.
        std::memcpy(&biasBits, &bias, 4);
        driver.SetSamplerState(0, 6, biasBits);
        for (const auto& [state, value] : {std::pair<uint32_t, uint32_t>{3, 0}, {0, 0}, {29, 0}, {34, 0}, {32, 15},
                                           {19, 0}, {7, 23}, {8, 33}})
            driver.SetRenderState(state, value);
        // Each display starts with this pair of shaders. The glyphs replace both, which is why the
        // shapes have to bind them again.
        driver.SetVertexShader(static_cast<Graphics::VertexShader*>(strip));
        driver.SetPixelShader(static_cast<Graphics::PixelShader*>(solid));

        // The glyphs: six corners each from the glyph's box, in chunks of 192.
        BlendNormal(driver);
        driver.SetRenderState(11, 1);
        driver.SetPixelShader(static_cast<Graphics::PixelShader*>(text));
        const float white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
        driver.SetShaderValue(text, textColour, white, 16);
        driver.SetShaderValue(text, textAdd, none, 16);
        driver.SetTexture(glyphTexture, 0);
        const float atlas[4] = {0, 0, 1, 1};
        driver.SetShaderValue(text, textAtlas, atlas, 16);
        driver.SetSamplerState(0, 0, 2);
        driver.SetSamplerState(0, 1, 2);
        driver.SetVertexShader(static_cast<Graphics::VertexShader*>(glyph));
        float rows[16];
        // The glyph corners are already in display units, so the view is combined with a default
        // matrix and not with the scale of 20.
        Mvp(view, KitMatrix{}, rows);
        driver.SetShaderValue(glyph, glyphMvp, rows, 64);
        // 2,000 glyphs make ten chunks of 192 and a last one of 80, so eleven locks and eleven
        // draws.
        for (size_t first = 0; first < rig.glyphs.size(); first += 192)
        {
            const size_t count = std::min<size_t>(rig.glyphs.size() - first, 192);
            uint32_t at = 0;
            // 120 bytes are six corners of 20 bytes; a full chunk locks 23,040.
            auto* q = static_cast<QuadVertex*>(Lock(driver, vertices, vertexAt, kVertexBytes, uint32_t(count) * 120, at));
            for (size_t i = 0; i < count; ++i, q += 6)
            {
                const KitBitmapDesc& d = rig.glyphs[first + i];
                const KitRect& p = d.coords;
                const KitRect& t = d.textureCoords;
                // Two triangles per glyph: top left, top right, bottom left, then bottom left, top
                // right, bottom right. The shared corners are written twice because the quads have
                // no indices.
                q[0] = {p.left, p.top, t.left, t.top, d.colour};
                q[1] = {p.right, p.top, t.right, t.top, d.colour};
                q[2] = {p.left, p.bottom, t.left, t.bottom, d.colour};
                q[3] = {p.left, p.bottom, t.left, t.bottom, d.colour};
                q[4] = {p.right, p.top, t.right, t.top, d.colour};
                q[5] = {p.right, p.bottom, t.right, t.bottom, d.colour};
            }
            driver.UnlockStream(vertices);
            Draw(driver, quadBatch, at, uint32_t(count) * 6, uint32_t(count) * 6, 0);
        }

        // The shapes in one colour under the display's scale.
        const uint32_t c = 0xFF336699u;
        // Alpha sits in the top byte but goes last in the constant. 0xFF336699 gives 51/255 = 0.2,
        // 102/255 = 0.4, 153/255 = 0.6 and an alpha of 1.
        const float colour[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                 float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
        const KitMatrix shape = KitMatrix::Scale(20, 20);
        bool shadersBound = false;
        // The same order as in InterfaceBenchFrame: all indexed shapes first, then the copied-out
        // ones.
        for (int i = 0; i < kIndexedShapes; ++i)
            Shape(driver, view, shape, colour, shadersBound, rig.indexedVertices, rig.indexedIndices);
        for (int i = 0; i < kExpandedShapes; ++i)
            Shape(driver, view, shape, colour, shadersBound, rig.expandedVertices, rig.expandedIndices);
    }
};

PlainInterfaceFrame& GetPlainInterfaceFrame(InterfaceBenchRig& rig)
{
    // Built once from the rig of the first call. Its buffers and batches come straight from the
    // do-nothing driver, also when a count is about to run on the recorder.
    static PlainInterfaceFrame* plain = new PlainInterfaceFrame(rig.frontEnd.driver, rig.glyphTexture);
    return *plain;
}

// The driver calls the plain frame makes, counted once.
size_t PlainInterfaceFrameDriverCalls(InterfaceBenchRig& rig)
{
    // The plain frame is fetched before the count starts, so that the calls of its constructor
    // stay out of it.
    PlainInterfaceFrame& plain = GetPlainInterfaceFrame(rig);
    static const size_t calls = CountDriverCalls(rig, [&rig, &plain] { plain.Frame(rig); });
    return calls;
}

void BM_PlainStructsAndLoopsInterfaceFrame(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    PlainInterfaceFrame& plain = GetPlainInterfaceFrame(rig);
    const size_t calls = PlainInterfaceFrameDriverCalls(rig);
    // An unequal count means the two frames have drifted apart, and then a time would compare
    // different work. The benchmark reports an error instead of a figure.
    if (calls != InterfaceBenchDriverCalls(rig))
    {
        state.SkipWithError("the plain frame makes another number of driver calls than the renderer's");
        return;
    }
    for (auto _ : state)
        plain.Frame(rig);
    state.counters["driver_calls_per_frame"] = static_cast<double>(calls);
}

// A second floor: the frame's vertex and index bytes copied once and as many empty virtual calls
// as the frame makes driver calls (state, constants, textures, locks and draws), which shows what
// the calls themselves cost; the glyph quads' corners and the copied-out shapes' vertices are
// not worked out here.
void BM_SameBytesAndAsManyDriverCalls(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    // The count comes from a real frame and is taken before the loop, so it follows the renderer
    // when that changes and costs no timed work.
    const size_t calls = InterfaceBenchDriverCalls(rig);
    std::vector<uint8_t> from(rig.vertexBytes + rig.indexBytes, 3), to(rig.vertexBytes + rig.indexBytes);
    std::unique_ptr<BenchSupport::EmptyStep> driver = std::make_unique<BenchSupport::EmptyStep>();
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), rig.vertexBytes + rig.indexBytes);
        for (size_t call = 0; call < calls; ++call)
        {
            BenchSupport::Opaque(driver.get())->Run();
        }
        // Tells the compiler that memory may be read here, so it cannot drop a copy whose result
        // nobody uses.
        benchmark::ClobberMemory();
    }
    state.counters["driver_calls_per_frame"] = static_cast<double>(calls);
}

// The floor: the frame's vertex and index bytes copied once.
void BM_MemcpyInterfaceFrameBytes(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    std::vector<uint8_t> from(rig.vertexBytes + rig.indexBytes, 3), to(rig.vertexBytes + rig.indexBytes);
    for (auto _ : state)
    {
        // Two copies, 336,800 and 45,600 bytes, laid one behind the other in the same buffers.
        std::memcpy(to.data(), from.data(), rig.vertexBytes);
        std::memcpy(to.data() + rig.vertexBytes, from.data() + rig.vertexBytes, rig.indexBytes);
        benchmark::ClobberMemory();
    }
}

void BM_InitTextureRGBA1024(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    GTexture* texture = rig.renderer->CreateTexture();
    // The same texture object is initialised again in each iteration, so the time also covers what
    // it does with the contents from the iteration before.
    for (auto _ : state)
        benchmark::DoNotOptimize(texture->InitFromImage(rig.colourImage, 0, 0));
    texture->Release();
}

void BM_InitTextureA8MipChain1024(benchmark::State& state)
{
    InterfaceBenchRig& rig = GetInterfaceBenchRig();
    GTexture* texture = rig.renderer->CreateTexture();
    for (auto _ : state)
        benchmark::DoNotOptimize(texture->InitFromImage(rig.alphaImage, 0, 0));
    texture->Release();
}

// Both buffers are filled before the loop, so their first use does not fall into the timing.
void MemcpyBytes(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 5), to(bytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}
void BM_Memcpy4MiB(benchmark::State& state) { MemcpyBytes(state, size_t(4) << 20); }
void BM_Memcpy1MiB(benchmark::State& state) { MemcpyBytes(state, size_t(1) << 20); }
}

BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStructsAndLoopsInterfaceFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyInterfaceFrameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameBytesAndAsManyDriverCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitTextureRGBA1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy4MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitTextureA8MipChain1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy1MiB)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The frame appears three times, first beside the plain frame as the fair comparison and then
    // beside the two floors. The names must be spelled as the functions registered above.
    BenchSupport::PairReporter reporter({{"BM_InterfaceFrame", "BM_PlainStructsAndLoopsInterfaceFrame"},
                                         {"BM_InterfaceFrame", "BM_SameBytesAndAsManyDriverCalls"},
                                         {"BM_InterfaceFrame", "BM_MemcpyInterfaceFrameBytes"},
                                         {"BM_InitTextureRGBA1024", "BM_Memcpy4MiB"},
                                         {"BM_InitTextureA8MipChain1024", "BM_Memcpy1MiB"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
