// Streams, vertex declarations, batches, the viewport and the memory report of the Direct3D
// driver against the headless device.

#include "graphics/driver/D3DBatch.h"
#include "graphics/driver/D3DStreams.h"
#include "graphics/driver/D3DVertexDeclaration.h"
#include "graphics/driver/D3DViewport.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/VertexInput.h"
#include "tests/graphics/driver/D3DDriverFixture.h"

#include <cstring>

namespace GeometryResourcesTestLocal
{
using D3D9StandIn::Control;
using D3D9StandIn::FaultPoint;

// One FLOAT3 at offset 0, so a vertex takes 12 bytes, the stride the batches below use. The
// element with stream -1 ends the list; leaving it out would let a reader run past the array.
constexpr Graphics::VertexElement kPositionOnly[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                                     {-1, 0, 0, 0, 0, 0}};

// Gives each test a fresh driver on the headless device and short ways to make streams, read
// device memory and force a reset.
class GeometryTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since MakeDriver builds on it.
        D3DDriverFixture::SetUp();
        MakeDriver();
    }

    // Makes a vertex stream and returns it as the Direct3D type, so tests can look at its buffer
    // and copy. A failed creation stays null through the cast. The caller hands the stream back
    // with DestroyStream.
    D3DDriver::D3DVertexStreamDriver* Vertices(uint32_t size, const void* data = nullptr, uint32_t divider = 1,
                                               bool perInstance = false, bool indexed = false)
    {
        return static_cast<D3DDriver::D3DVertexStreamDriver*>(
            driver->CreateVertexStream(data, size, 0, divider, perInstance, indexed));
    }

    // The bytes the device buffer holds now.
    template <class Buffer>
    static std::vector<uint8_t> DeviceBytes(Buffer* buffer, uint32_t size)
    {
        // Locks the device buffer itself and goes around the stream, so the stream's own lock
        // state and stale flag are not changed by looking. The size must not exceed that of the
        // buffer.
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        buffer->Unlock();
        return bytes;
    }

    // Puts the device into the state that calls for a reset and lets the driver recover it.
    // Buffers may be new objects afterwards, so tests fetch them again instead of keeping old
    // pointers. A failed assertion here ends this helper but not the calling test.
    void ResetDevice()
    {
        Control::MakeNotReset(Device());
        ASSERT_TRUE(driver->RecoverLostDevice());
    }

    size_t JournalCount(std::string_view name) { return Control::Journal(name).size(); }
};

// Counts are unsigned, so a strip of 0 elements computed plainly as 0 - 2 would become 4294967294
// primitives. Lists divide and drop the remainder (7 / 3 = 2), triangle strips and fans lose two
// elements, and line strips lose one. An unknown type gives 0.
TEST(GeometryBasicsTest, PrimitiveCountsNeverWrapBelowZero)
{
    struct Case
    {
        uint32_t elements;
        D3DPRIMITIVETYPE type;
        uint32_t primitives;
    };
    const Case cases[] = {
        {7, D3DPT_TRIANGLELIST, 2}, {2, D3DPT_TRIANGLESTRIP, 0}, {9, D3DPT_POINTLIST, 9},
        {5, D3DPT_LINELIST, 2},     {4, D3DPT_LINESTRIP, 3},     {5, D3DPT_TRIANGLEFAN, 3},
        {0, D3DPT_TRIANGLESTRIP, 0}, {1, D3DPT_TRIANGLESTRIP, 0}, {0, D3DPT_TRIANGLEFAN, 0},
        {1, D3DPT_TRIANGLEFAN, 0},   {0, D3DPT_LINESTRIP, 0},      {3, static_cast<D3DPRIMITIVETYPE>(0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Graphics::PrimitiveCount(c.elements, c.type), c.primitives)
            << c.elements << " elements of type " << c.type;
    // Engine kinds run from 0 to 5. Kind 6 gives an empty result rather than some default
    // topology.
    EXPECT_EQ(Graphics::TranslatePrimitiveKind(0), D3DPT_TRIANGLELIST);
    EXPECT_EQ(Graphics::TranslatePrimitiveKind(5), D3DPT_POINTLIST);
    EXPECT_FALSE(Graphics::TranslatePrimitiveKind(6));
}

TEST(GeometryBasicsTest, InputMaskSummarisesUsagesTexcoordsAndColours)
{
    const Graphics::VertexElement elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0}, {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0}, {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, 0},
        {0, 40, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0}, {-1, 0, 0, 0, 0, 0}};
    // Starting at 7 shows that the outputs are overwritten: bits merely added to the old value
    // would give 0x42F instead of 0x429.
    uint32_t usage = 7, texcoords = 7;
    uint8_t colours = 7;
    ASSERT_TRUE(Graphics::BuildVertexInputMask(elements, usage, texcoords, colours));
    // One bit per usage number: position 0, normal 3, texcoord 5 and colour 10 give 0x1 + 0x8 +
    // 0x20 + 0x400 = 0x429. The two texcoord sets become bits 0 and 1 of their own mask.
    EXPECT_EQ(usage, 0x429u);
    EXPECT_EQ(texcoords, 0x3u);
    EXPECT_EQ(colours, 0x1u);

    // Without elements the call fails, but it still clears the three outputs, so no caller goes on
    // with old masks.
    EXPECT_FALSE(Graphics::BuildVertexInputMask(nullptr, usage, texcoords, colours));
    EXPECT_EQ(usage | texcoords | colours, 0u);

    Graphics::VertexInputMask mask;
    mask.AddColor(9); // past the colour bits: only the usage is recorded
    // 40 does not fit a 32-bit mask and must be ignored; shifting by it would be undefined.
    mask.AddUsage(40);
    EXPECT_TRUE(mask.HasUsage(D3DDECLUSAGE_COLOR));
    EXPECT_EQ(mask.colorBits, 0u);
    EXPECT_EQ(mask.usageBits, 1u << D3DDECLUSAGE_COLOR);
}

TEST(GeometryBasicsTest, CollectorCountsEachDeviceObjectOnceInItsCategory)
{
    // The flags in force when an object is added choose the counter it goes to: 100 lands in
    // counter 2 under the first flags, 10 in counter 4 after they change.
    Graphics::DeviceMemoryCollector collector(0x04 | 0x01);
    // Only the addresses matter, as the identity of a device object. Adding the same address again
    // or a null one changes nothing, so the total is 100 + 10.
    int a = 0, b = 0;
    collector.Add(&a, 100);
    collector.Add(&a, 100);
    collector.Add(nullptr, 50);
    collector.SetFlags(0);
    collector.Add(&b, 10);
    EXPECT_EQ(collector.GetCounter(2), 100u);
    EXPECT_EQ(collector.GetCounter(4), 10u);
    EXPECT_EQ(collector.GetTotal(), 110u);
}

TEST_F(GeometryTest, StreamWithoutDataHasAZeroStaleCopyAndAResetRestoresZeros)
{
    auto* stream = Vertices(16);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetKind(), 9);
    // With no initial data the copy is filled with zeros but marked stale, as nothing has made it
    // match the device buffer.
    EXPECT_TRUE(stream->cpuCopyStale);
    EXPECT_EQ(std::vector<uint8_t>(stream->GetCpuCopy(), stream->GetCpuCopy() + 16), std::vector<uint8_t>(16, 0));

    // Offset 0 with size 0 locks the whole stream. The flags are 0, so the pointer leads to the
    // device buffer and the copy does not see what is written.
    auto* written = static_cast<uint8_t*>(driver->LockStream(stream, 0, 0, 0));
    ASSERT_NE(written, nullptr);
    std::memset(written, 0xAB, 16);
    driver->UnlockStream(stream);
    EXPECT_EQ(DeviceBytes(stream->GetBuffer(), 16), std::vector<uint8_t>(16, 0xAB));

    // The reset refills the buffer from the copy, so the 0xAB bytes written to the device alone
    // are lost and zeros come back. Buffer and copy then agree, which is why the stale flag is
    // cleared.
    ResetDevice();
    ASSERT_NE(stream->GetBuffer(), nullptr);
    EXPECT_FALSE(stream->cpuCopyStale);
    EXPECT_EQ(DeviceBytes(stream->GetBuffer(), 16), std::vector<uint8_t>(16, 0));
    driver->DestroyStream(stream);
}

TEST_F(GeometryTest, VertexStreamLocksOnceAndIndexStreamLocksAgain)
{
    auto* stream = Vertices(32);
    ASSERT_NE(stream, nullptr);
    // An unlock without a lock must not reach the device; the journal shows that no call was made.
    stream->Unlock(); // without a lock: nothing
    EXPECT_EQ(JournalCount("Unlock"), 0u);
    void* first = stream->Lock(0, 8, 0);
    ASSERT_NE(first, nullptr);
    // Refused even though bytes 8 to 15 do not overlap the first lock: a vertex stream allows one
    // open lock at a time, whatever the range.
    EXPECT_EQ(stream->Lock(8, 8, 0), nullptr);
    stream->Unlock();
    EXPECT_NE(stream->Lock(8, 8, 0), nullptr);
    stream->Unlock();

    Graphics::IndexRenderStream* indices = driver->CreateIndexStream(nullptr, 12, 0, 1);
    ASSERT_NE(indices, nullptr);
    // The last creation argument picks the index width. 1 gives 32-bit indices here, while the
    // indexed batch test passes 0 with 16-bit data.
    EXPECT_EQ(static_cast<D3DDriver::D3DIndexStreamDriver*>(indices)->GetIndexFormat(), D3DFMT_INDEX32);
    EXPECT_NE(indices->Lock(0, 4, 0), nullptr);
    // Unlike the vertex stream, the index stream grants a second lock while the first is still
    // open.
    EXPECT_NE(indices->Lock(4, 4, 0), nullptr);
    indices->Unlock();
    driver->DestroyStream(indices);
    driver->DestroyStream(stream);
}

TEST_F(GeometryTest, LockRangesOutsideTheStreamAreRefusedOnEveryPath)
{
    const std::vector<uint8_t> data(32, 7);
    auto* stream = Vertices(32, data.data());
    ASSERT_NE(stream, nullptr);
    // Initial data goes into both the copy and the buffer, so they start out equal.
    EXPECT_FALSE(stream->cpuCopyStale);
    // Filling the buffer at creation locks it too. Clearing the journal leaves only the locks the
    // loop below might cause.
    Control::ClearJournal();
    struct Case
    {
        uint32_t offset;
        uint32_t size;
        bool fits;
    };
    // The offset must lie inside the stream even for size 0, which means the rest of the stream:
    // 16 with size 0 fits, 32 with size 0 does not. In the last case offset plus size wraps to 0
    // in 32 bits, so a check on the plain sum would let it through.
    const Case cases[] = {{0, 0, true}, {0, 32, true}, {31, 1, true}, {16, 0, true},  {32, 0, false},
                          {31, 2, false}, {40, 0, false}, {1, 0xFFFFFFFF, false}};
    for (const Case& c : cases)
    {
        // Read-only locks of the current copy are served from it.
        void* copy = driver->LockStream(stream, c.offset, c.size, Graphics::LockReadOnly);
        EXPECT_EQ(copy != nullptr, c.fits) << c.offset << "+" << c.size << " from the copy";
        if (copy)
        {
            // The pointer leads straight into the copy at the requested offset, with no temporary
            // buffer between.
            EXPECT_EQ(copy, stream->GetCpuCopy() + c.offset);
            driver->UnlockStream(stream);
        }
    }
    // The read-only locks were served without touching the device, which spares a wait on the
    // buffer.
    EXPECT_EQ(JournalCount("Lock"), 0u);
    for (const Case& c : cases)
    {
        void* direct = driver->LockStream(stream, c.offset, c.size, 0);
        EXPECT_EQ(direct != nullptr, c.fits) << c.offset << "+" << c.size << " on the device";
        // Also runs after a refused lock, where there is nothing to unlock.
        driver->UnlockStream(stream);
    }
    // The locks without the read-only flag may have changed the buffer, so the copy no longer
    // counts as current.
    EXPECT_TRUE(stream->cpuCopyStale);
    // 30 + 4 = 34 runs past the 32 bytes and is refused. Offset and size 0 upload the whole copy,
    // after which both sides agree and the stale flag is cleared.
    EXPECT_FALSE(stream->UploadCopyRange(30, 4, 0));
    EXPECT_TRUE(stream->UploadCopyRange(0, 0, 0));
    EXPECT_FALSE(stream->cpuCopyStale);
    driver->DestroyStream(stream);
}

TEST_F(GeometryTest, BatchesBindStreamsWithTheirFrequencies)
{
    // 36 bytes at stride 12 are three vertices, one triangle. The other two streams differ in how
    // often they advance: one is marked per instance, one has divider 3.
    auto* geometry = Vertices(36, nullptr, 1);
    auto* instances = Vertices(64, nullptr, 1, true);
    auto* divided = Vertices(36, nullptr, 3);
    ASSERT_TRUE(geometry && instances && divided);
    // Each entry holds the stream, its slot, its offset and its stride; a null stream ends the
    // list.
    const Graphics::StreamEntry streams[] = {{geometry, 0, 0, 12}, {instances, 1, 0, 16}, {nullptr, 0, 0, 0}};
    Graphics::Batch* batch = driver->CreateBatch(streams, 3, 0, 0, kPositionOnly, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->GetKind(), 4);
    EXPECT_EQ(batch->GetPrimitiveCount(), 1u);
    const auto& elements = static_cast<D3DDriver::D3DBatch*>(batch)->GetVertexDeclaration()->GetElements();
    ASSERT_EQ(elements.size(), 2u);
    // The declaration keeps Direct3D's own end marker, stream 0xFF with type UNUSED, in place of
    // the -1 of the engine's list. It counts as an element, hence two.
    EXPECT_EQ(elements.back().Stream, 0xFF);
    EXPECT_EQ(elements.back().Type, D3DDECLTYPE_UNUSED);

    driver->BeginScene();
    // Clearing after BeginScene leaves only the calls of the draw itself in the journal.
    Control::ClearJournal();
    driver->DrawBatch(batch, 1, UINT32_MAX, nullptr, nullptr);
    const auto frequencies = Control::Journal("SetStreamSourceFreq");
    ASSERT_EQ(frequencies.size(), 1u);
    // 0x80000001 is Direct3D's instance data flag combined with the divider 1. Slot 0 stays at
    // frequency 1, so no second call is expected for it.
    EXPECT_NE(frequencies[0].arguments.find(std::to_string(0x80000001u)), std::string::npos);
    EXPECT_EQ(Control::DrawCount(Device()), 1u);

    // Ordinary geometry drawn instanced is indexed data; a divider other than 1 is set as it is.
    const Graphics::StreamEntry single{divided, 2, 0, 12};
    Control::ClearJournal();
    driver->DrawBatch(batch, 4, 24, &single, nullptr);
    const auto divider = Control::Journal("SetStreamSourceFreq");
    ASSERT_EQ(divider.size(), 1u);
    EXPECT_EQ(divider[0].arguments, "2, " + std::to_string(D3DSTREAMSOURCE_INDEXEDDATA | 4u));
    const auto sources = Control::Journal("SetStreamSource");
    ASSERT_EQ(sources.size(), 1u);
    // Slot, buffer, offset and stride: the offset 24 comes from the draw call, while the entry
    // itself says 0.
    EXPECT_EQ(sources[0].arguments, "2, #" + std::to_string(Control::IdOf(divided->GetBuffer())) + ", 24, 12");
    driver->EndScene();

    auto* d3dBatch = static_cast<D3DDriver::D3DBatch*>(batch);
    EXPECT_EQ(d3dBatch->GetStreamBuffer(1), instances->GetBuffer());
    // The stream passed to the draw above was bound to slot 2 for that draw alone and is not added
    // to the batch. Asking past the batch's own streams gives null and stride 0.
    EXPECT_EQ(d3dBatch->GetStreamBuffer(2), nullptr);
    EXPECT_EQ(d3dBatch->GetStride(2), 0u);
    // The final true makes the new stream replace the list instead of extending it, so one stream
    // is left and index 1 has no stride any more.
    batch->AddStream(divided, 0, 0, 12, true);
    EXPECT_EQ(d3dBatch->GetStreamCount(), 1u);
    EXPECT_EQ(d3dBatch->GetStride(0), 12u);
    EXPECT_EQ(d3dBatch->GetStride(1), 0u);

    driver->DestroyBatch(batch);
    for (auto* stream : {geometry, instances, divided})
        driver->DestroyStream(stream);
}

TEST_F(GeometryTest, IndexedBatchDrawsTheOverrideAndUnbindsAfterwards)
{
    auto* vertices = Vertices(48);
    // Six 16-bit indices form two triangles over the four vertices that 48 bytes hold at stride
    // 12.
    const uint16_t indexData[] = {0, 1, 2, 2, 1, 3};
    Graphics::IndexRenderStream* own = driver->CreateIndexStream(indexData, sizeof indexData, 0, 0);
    Graphics::IndexRenderStream* other = driver->CreateIndexStream(indexData, sizeof indexData, 0, 0);
    ASSERT_TRUE(vertices && own && other);
    const Graphics::StreamEntry streams[] = {{vertices, 0, 0, 12}, {nullptr, 0, 0, 0}};
    Graphics::Batch* batch = driver->CreateIndexedBatch(own, streams, 6, 0, 0, 0, 0, kPositionOnly, 4, 0, true);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->GetKind(), 23);
    EXPECT_TRUE(batch->IsIndexed());
    EXPECT_EQ(batch->GetPrimitiveCount(), 2u);

    driver->BeginScene();
    Control::ClearJournal();
    // The index stream given to the draw takes the place of the batch's own for this call.
    driver->DrawBatch(batch, 1, UINT32_MAX, nullptr, other);
    const auto bound = Control::Journal("SetIndices");
    ASSERT_EQ(bound.size(), 1u);
    const auto* otherBuffer = static_cast<D3DDriver::D3DIndexStreamDriver*>(other)->GetBuffer();
    // The journal names objects by number, so the bound buffer is recognised by its id rather than
    // by its address.
    EXPECT_EQ(bound[0].arguments, "#" + std::to_string(Control::IdOf(otherBuffer)));
    // Afterwards no index buffer and stream frequency 1 are requested for the next flush.
    EXPECT_EQ(driver->GetStateCache().GetRequested().indices, nullptr);
    EXPECT_EQ(driver->GetStateCache().GetRequested().frequencies[0], 1u);
    EXPECT_EQ(Control::DrawCount(Device()), 1u);
    driver->EndScene();

    // Both batches draw the same vertex buffer: the report counts it once.
    Graphics::Batch* second = driver->CreateIndexedBatch(own, streams, 6, 0, 0, 0, 0, kPositionOnly, 4, 0, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetKind(), 2);
    Graphics::DeviceMemoryCollector collector;
    batch->ReportDeviceMemory(collector);
    second->ReportDeviceMemory(collector);
    // The shared vertex buffer and the shared index buffer are the two objects, 48 + 12 = 60
    // bytes. The stream used as an override belongs to neither batch and is not reported.
    EXPECT_EQ(collector.GetObjectCount(), 2u);
    EXPECT_EQ(collector.GetTotal(), 48u + sizeof indexData);

    // Video starts at 1 so that the check below shows the call really writes the 0. Buffers are
    // left to the collector and do not appear in this footprint.
    uint32_t system = 0, video = 1;
    second->GetMemoryFootprint(system, video);
    uint32_t declarationSystem = 0, declarationVideo = 0;
    static_cast<D3DDriver::D3DBatch*>(second)->GetVertexDeclaration()->GetMemoryFootprint(declarationSystem,
                                                                                        declarationVideo);
    EXPECT_EQ(system, declarationSystem + 4 * 4 + 16);
    EXPECT_EQ(video, 0u);

    driver->DestroyBatch(second);
    driver->DestroyBatch(batch);
    // The list type is spelled out because vertex and index streams have different pointer types
    // and need their common base.
    for (Graphics::RenderStream* stream : std::initializer_list<Graphics::RenderStream*>{vertices, own, other})
        driver->DestroyStream(stream);
}

TEST_F(GeometryTest, CreationFailuresGiveNullAndLostRecreationsSkipDraws)
{
    struct Case
    {
        const char* what;
        FaultPoint point;
    };
    const std::vector<uint8_t> data(16, 1);
    // The second case fails the lock that copies the initial data in, after the buffer itself was
    // made. Creation must then give null as well, not a stream with undefined contents.
    for (const Case& c : {Case{"vertex buffer", FaultPoint::CreateVertexBuffer}, Case{"fill lock", FaultPoint::Lock}})
    {
        Control::FailNext(c.point, 1);
        EXPECT_EQ(driver->CreateVertexStream(data.data(), 16, 0, 1, false, false), nullptr) << c.what;
    }
    Control::FailNext(FaultPoint::CreateIndexBuffer, 1);
    EXPECT_EQ(driver->CreateIndexStream(nullptr, 16, 0, 0), nullptr);
    // No fault is set here: a stream of size 0 is refused on its own account.
    EXPECT_EQ(driver->CreateVertexStream(nullptr, 0, 0, 1, false, false), nullptr);

    auto* stream = Vertices(36);
    const Graphics::StreamEntry streams[] = {{stream, 0, 0, 12}, {nullptr, 0, 0, 0}};
    Control::FailNext(FaultPoint::CreateVertexDeclaration, 1);
    EXPECT_EQ(driver->CreateBatch(streams, 3, 0, 0, kPositionOnly, 0), nullptr);
    // The injected failure was used up by the call before, so this one fails because 9 is no
    // primitive kind, and the next because 40 is no declaration type.
    EXPECT_EQ(driver->CreateBatch(streams, 3, 9, 0, kPositionOnly, 0), nullptr);
    const Graphics::VertexElement badType[] = {{0, 0, 40, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}};
    EXPECT_EQ(driver->CreateBatch(streams, 3, 0, 0, badType, 0), nullptr);

    Graphics::Batch* batch = driver->CreateBatch(streams, 3, 0, 0, kPositionOnly, 0);
    ASSERT_NE(batch, nullptr);
    // The reset makes the stream's buffer again but fails to: it stays released.
    Control::FailNext(FaultPoint::CreateVertexBuffer, 1);
    // Recovery still reports success although one buffer could not be made again; the loss stays
    // with that stream.
    ResetDevice();
    EXPECT_TRUE(stream->IsReleased());
    EXPECT_EQ(stream->GetBuffer(), nullptr);
    // A released stream has no buffer, so a lock gives null and the draw that needs it is skipped
    // instead of reaching the device with a missing source.
    EXPECT_EQ(driver->LockStream(stream, 0, 0, 0), nullptr);
    driver->BeginScene();
    driver->DrawBatch(batch, 1, UINT32_MAX, nullptr, nullptr);
    EXPECT_EQ(Control::DrawCount(Device()), 0u);
    driver->EndScene();

    // The next reset makes it again.
    ResetDevice();
    EXPECT_FALSE(stream->IsReleased());
    driver->BeginScene();
    driver->DrawBatch(batch, 1, UINT32_MAX, nullptr, nullptr);
    // The batch was not rebuilt: it finds the stream's new buffer at draw time.
    EXPECT_EQ(Control::DrawCount(Device()), 1u);
    driver->EndScene();
    driver->DestroyBatch(batch);
    driver->DestroyStream(stream);
    // None of the failed paths made a call the headless device counts as an error.
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(GeometryTest, ViewportAppliesItsValuesToTheDevice)
{
    Graphics::IViewport* viewport = driver->CreateViewport();
    ASSERT_NE(viewport, nullptr);
    // A new viewport is empty until Set is called.
    EXPECT_EQ(viewport->GetWidth(), 0u);
    viewport->Set(10, 20, 300, 200, 0.25f, 0.75f);
    driver->SetViewport(viewport);
    D3DVIEWPORT9 applied{};
    // Read from the device itself, so the test sees what was applied and not just what the
    // viewport object stores.
    Device()->GetViewport(&applied);
    EXPECT_EQ(applied.X, 10u);
    EXPECT_EQ(applied.Height, 200u);
    EXPECT_EQ(applied.MaxZ, 0.75f);
    driver->DestroyViewport(viewport);
    driver->DestroyViewport(nullptr);
}

TEST_F(GeometryTest, DestroyingTheDriverFirstLeavesNoLeakedObject)
{
    auto* stream = Vertices(36);
    const Graphics::StreamEntry streams[] = {{stream, 0, 0, 12}, {nullptr, 0, 0, 0}};
    Graphics::Batch* batch = driver->CreateBatch(streams, 3, 0, 0, kPositionOnly, 0);
    ASSERT_NE(batch, nullptr);
    // The driver goes away while a batch and a stream it made are still alive, so their
    // destructors have to manage without it. Plain delete is used because DestroyBatch and
    // DestroyStream are calls on the driver.
    driver.reset();
    delete batch;
    delete stream;
    // The device objects behind the declaration and the buffer must have been released exactly
    // once, whether by the driver or by the two deletes: too few would show as a leak, too many as
    // an error.
    EXPECT_TRUE(Control::Leaks().empty());
    EXPECT_TRUE(Control::Errors().empty());
}
}
