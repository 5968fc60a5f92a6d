// The particle vertex pools over the headless Direct3D 9: the two pools' buffer sizes and quad
// index pattern, one lock per frame through the front end's submission driver (the device's own,
// or the recording driver's copy with one upload recorded per pool), the share of each
// request after a frame that asked for more quads than fit, and pools that were never made or
// never locked.

#include "graphics/driver/RenderStream.h"
#include "graphics/driver/threaded/CommandBuffer.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "graphics/scene/SplatObjectVertexPool.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace ParticleVertexPoolTestLocal
{
using D3D9StandIn::Control;
using GraphicsStructures::ParticleVertexPool;

class ParticlePools : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        // The base goes first and the driver second, because the front end is handed the driver's
        // pointer.
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), driver.get());
    }
    void TearDown() override
    {
        // The pools go while the driver that made their buffers still exists, and before the
        // services are cleared. A test that has already destroyed them makes this a second call
        // that finds none.
        GraphicsStructures::DestroyParticleVertexPools();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    // Tests clear the journal before the calls they count, so that what creating the pools did on
    // the device does not add to the number.
    size_t DeviceCalls(const char* name) const { return Control::Journal(name).size(); }

    MaterialTest::DriverFrontEnd frontEnd;
};

TEST_F(ParticlePools, TheTwoPoolsHaveTheirSizesAndTheQuadIndexPattern)
{
    GraphicsStructures::CreateParticleVertexPools();
    ParticleVertexPool* compact = GraphicsStructures::GetCompactParticlePool();
    ParticleVertexPool* tangent = GraphicsStructures::GetTangentParticlePool();
    ASSERT_NE(compact, nullptr);
    ASSERT_NE(tangent, nullptr);
    // Quads times four vertices times bytes per vertex: 16383 * 4 * 32 is 2097024 bytes here, and
    // 5000 * 4 * 68 is 1360000 for the other pool.
    EXPECT_EQ(compact->GetVertexBuffer()->GetLength(), 16383u * 4 * 32);
    EXPECT_EQ(tangent->GetVertexBuffer()->GetLength(), 5000u * 4 * 68);
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::VertexBuffer).size(), 2u);

    for (ParticleVertexPool* pool : {compact, tangent})
    {
        EXPECT_EQ(pool->GetSharePercent(), 100u);
        Graphics::IndexRenderStream* indices = pool->GetIndexBuffer();
        // 256 quads of six 16-bit indices make 3072 bytes. The last quad starts at vertex 1020, so
        // the highest index is 1023.
        ASSERT_EQ(indices->GetLength(), 256u * 6 * 2);
        std::vector<uint16_t> values(256 * 6);
        std::memcpy(values.data(), indices->GetCpuCopy(), indices->GetLength());
        for (uint16_t quad : {0, 1, 255})
        {
            const uint16_t k = static_cast<uint16_t>(quad * 4);
            // Two triangles sharing the edge from k to k + 2. For quad 1, k is 4 and the six
            // indices are 4, 5, 6, 6, 7, 4.
            const std::vector<uint16_t> expected{k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 3), k};
            EXPECT_EQ(std::vector<uint16_t>(values.begin() + quad * 6, values.begin() + quad * 6 + 6), expected)
                << "quad " << quad;
        }
    }

    // One discarding lock of each whole vertex buffer per frame, however often it is asked for.
    Control::ClearJournal();
    GraphicsStructures::LockParticleVertexPools();
    // The pools are mapped already, so this second call must not reach the device: the two Lock
    // entries below are one for each pool.
    GraphicsStructures::LockParticleVertexPools();
    EXPECT_TRUE(compact->IsMapped());
    EXPECT_TRUE(tangent->IsMapped());
    ASSERT_EQ(DeviceCalls("Lock"), 2u);
    // Offset 0 with size 0 is how Direct3D 9 names the whole buffer. The discard flag gives up the
    // old contents, so the lock need not wait for the GPU to finish with them.
    EXPECT_NE(Control::Journal("Lock")[0].arguments.find(", 0, 0, " + std::to_string(D3DLOCK_DISCARD)), std::string::npos);
    GraphicsStructures::UnlockParticleVertexPools();
    // Nothing is mapped any more, so the Unlock count stays at two.
    GraphicsStructures::UnlockParticleVertexPools();
    EXPECT_EQ(DeviceCalls("Unlock"), 2u);
    EXPECT_FALSE(compact->IsMapped());

    GraphicsStructures::DestroyParticleVertexPools();
    EXPECT_EQ(GraphicsStructures::GetCompactParticlePool(), nullptr);
    EXPECT_EQ(GraphicsStructures::GetTangentParticlePool(), nullptr);
    // Null getters alone would not show that the buffers were released; the device's own list of
    // live objects does.
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::VertexBuffer).empty());
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::IndexBuffer).empty());
}

TEST_F(ParticlePools, WhileFramesAreRecordedThePoolsWriteTheStreamCopiesAndRecordTheirUploads)
{
    Renderer::ThreadedGraphicsDriver recorder(
        driver.get(), Renderer::ThreadedGraphicsDriver::ThreadQueries{[] { return -1; }, [] { return false; }});
    ASSERT_NE(recorder.GetCommandBuffer(), nullptr);
    // The recorder takes the second place, where the fixture had put the device driver itself. The
    // pools are created after this so that they work through the recorder.
    frontEnd.Install(driver.get(), &recorder);
    GraphicsStructures::CreateParticleVertexPools();
    ParticleVertexPool* compact = GraphicsStructures::GetCompactParticlePool();
    ASSERT_NE(compact, nullptr);
    Control::ClearJournal();

    GraphicsStructures::LockParticleVertexPools();
    uint32_t quads = 1;
    uint32_t first = 0;
    // The first request of a frame starts at the front of the buffer, so the pointer must equal
    // the start of the stream's copy in memory, not an address the device mapped.
    EXPECT_EQ(compact->Allocate(quads, first), compact->GetVertexBuffer()->GetCpuCopy());
    GraphicsStructures::UnlockParticleVertexPools();
    EXPECT_EQ(DeviceCalls("Lock"), 0u);
    EXPECT_EQ(recorder.GetCommandBuffer()->PendingCount(), 2);

    // Destroyed straight on the device: nothing replays what this test records.
    frontEnd.Install(driver.get(), driver.get());
    // The recorder is a local and is gone before TearDown runs, so the pools are destroyed here,
    // once the device driver is back in its place.
    GraphicsStructures::DestroyParticleVertexPools();
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::VertexBuffer).empty());
}

TEST_F(ParticlePools, AFrameThatAsksForMoreThanFitsGrantsTheNextFrameAShare)
{
    // A small pool whose sums can be followed by hand: 32 bytes per vertex, room for 10 quads, at
    // most 8 quads in one request.
    ParticleVertexPool pool(32, 10, 8, driver.get());
    ASSERT_TRUE(pool.IsValid());
    uint32_t quads = 4;
    uint32_t first = 99;
    // Nothing is handed out while the buffer is not mapped.
    EXPECT_EQ(pool.Allocate(quads, first), nullptr);
    // Begins the counts afresh, so that nothing of the request refused above can enter the sum of
    // 16 checked below.
    pool.Reset();

    auto* base = static_cast<uint8_t*>(pool.BeginFrame());
    ASSERT_NE(base, nullptr);
    quads = 8;
    EXPECT_EQ(pool.Allocate(quads, first), base);
    EXPECT_EQ(quads, 8u);
    EXPECT_EQ(first, 0u);
    quads = 2;
    // Eight quads lie in front: 8 * 4 vertices of 32 bytes, so the range starts 1024 bytes in. The
    // first value counts vertices, not quads, hence 32.
    EXPECT_EQ(pool.Allocate(quads, first), base + 8 * 4 * 32);
    EXPECT_EQ(first, 32u);
    // Full: refused, but the request counts.
    quads = 6;
    EXPECT_EQ(pool.Allocate(quads, first), nullptr);
    // Larger than one request may be: refused and not counted.
    quads = 9;
    EXPECT_EQ(pool.Allocate(quads, first), nullptr);
    // Counted are 8, 2 and the refused 6, which makes 16; the 9 is over the limit of 8 and left
    // out. Used stays at the 10 quads handed out.
    EXPECT_EQ(pool.GetRequested(), 16u);
    EXPECT_EQ(pool.GetUsed(), 10u);
    ASSERT_TRUE(pool.EndFrame());
    // 10 quads of room for 16 asked is 62.5 percent, cut down to 62.
    EXPECT_EQ(pool.GetSharePercent(), 62u);

    // The next frame grants 62 % of each request, at least one quad.
    pool.Reset();
    pool.BeginFrame();
    quads = 8;
    EXPECT_NE(pool.Allocate(quads, first), nullptr);
    // 62 percent of 8 is 4.96, cut down to 4. The caller must fill the count written back, not the
    // one it asked for.
    EXPECT_EQ(quads, 4u);
    EXPECT_EQ(first, 0u);
    quads = 1;
    EXPECT_NE(pool.Allocate(quads, first), nullptr);
    // 62 percent of 1 would be cut to 0, so the lower bound of one quad applies.
    EXPECT_EQ(quads, 1u);
    pool.EndFrame();
    // Even the full requests, 8 and 1, come to 9 and fit into 10 quads, so the share returns to
    // 100.
    EXPECT_EQ(pool.GetSharePercent(), 100u);
}

TEST_F(ParticlePools, RangesTakenFromSeveralThreadsAtOnceNeverOverlap)
{
    constexpr int kThreads = 8;
    constexpr int kRequests = 1000;
    // Room for exactly what the threads ask: 8 * 1000 requests of 2 quads are 16000 quads. Each
    // request must therefore succeed, and a range lost or given twice shows in the checks.
    ParticleVertexPool pool(32, kThreads * kRequests * 2, 256, driver.get());
    ASSERT_TRUE(pool.IsValid());
    ASSERT_NE(pool.BeginFrame(), nullptr);
    // One list per thread, sized before the threads start. A thread appends to its own list alone,
    // so the lists need no lock.
    std::vector<std::vector<uint32_t>> firsts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&pool, &firsts, t] {
            for (int i = 0; i < kRequests; ++i)
            {
                uint32_t quads = 2;
                uint32_t first = 0;
                // A refused or reduced request is not noted down; the size check after the join
                // then fails.
                if (pool.Allocate(quads, first) && quads == 2)
                    firsts[size_t(t)].push_back(first);
            }
        });
    // The lists may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<uint32_t> all;
    for (const std::vector<uint32_t>& list : firsts)
        all.insert(all.end(), list.begin(), list.end());
    // Which thread gets which range depends on scheduling, so the starts are compared in sorted
    // order.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(kThreads * kRequests));
    // Two quads are 8 vertices, so the sorted starts must be 0, 8, 16 and so on up to 63992.
    // Equality rules out gaps as well as overlaps.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], uint32_t(i) * 8) << "each range of two quads follows the one before";
    EXPECT_EQ(pool.GetUsed(), uint32_t(kThreads * kRequests * 2));
    EXPECT_TRUE(pool.EndFrame());
    // 16000 asked of 16000 available is a full pool but not an overrun, so the share stays whole.
    EXPECT_EQ(pool.GetSharePercent(), 100u);
}

TEST_F(ParticlePools, PoolsThatWereNotMadeOrNotLockedAreLeftAlone)
{
    // Never locked: closing does nothing, on the device or to the share.
    GraphicsStructures::CreateParticleVertexPools();
    // Cleared after creation, so that an Unlock made while the pools were being built is not
    // counted.
    Control::ClearJournal();
    GraphicsStructures::UnlockParticleVertexPools();
    EXPECT_EQ(DeviceCalls("Unlock"), 0u);
    EXPECT_FALSE(GraphicsStructures::GetCompactParticlePool()->EndFrame());
    GraphicsStructures::ClearParticleVertexPools();
    GraphicsStructures::DestroyParticleVertexPools();

    // The device refuses the first vertex buffer: that pool is missing, the other works.
    Control::FailNext(D3D9StandIn::FaultPoint::CreateVertexBuffer, 1);
    // One failure is armed and the compact pool's buffer is the first to be created, so that pool
    // takes the failure and the tangent pool is still made.
    GraphicsStructures::CreateParticleVertexPools();
    EXPECT_EQ(GraphicsStructures::GetCompactParticlePool(), nullptr);
    ASSERT_NE(GraphicsStructures::GetTangentParticlePool(), nullptr);
    Control::ClearJournal();
    GraphicsStructures::LockParticleVertexPools();
    // Just the tangent pool locks; the missing one is passed over.
    EXPECT_EQ(DeviceCalls("Lock"), 1u);
    GraphicsStructures::UnlockParticleVertexPools();
    GraphicsStructures::ClearParticleVertexPools();
    GraphicsStructures::DestroyParticleVertexPools();

    // Without graphics there is no driver: no pools, and every operation passes over them.
    Ydrin::RegisterAppServices({});
    GraphicsStructures::CreateParticleVertexPools();
    EXPECT_EQ(GraphicsStructures::GetCompactParticlePool(), nullptr);
    EXPECT_EQ(GraphicsStructures::GetTangentParticlePool(), nullptr);
    // No checks follow: the four calls pass by returning while both pools are null.
    GraphicsStructures::LockParticleVertexPools();
    GraphicsStructures::UnlockParticleVertexPools();
    GraphicsStructures::ClearParticleVertexPools();
    GraphicsStructures::DestroyParticleVertexPools();
}
}

namespace SplatPoolTestLocal
{
using GraphicsStructures::SplatObjectVertexPool;

TEST(SplatPool, GridCountsChequerboardIndicesAndTheLiveRange)
{
    // A grid of 3 by 2 vertices has 6 vertices and 2 * 1 cells. Two triangles per cell make 12
    // indices per splat, and five splats make 60.
    SplatObjectVertexPool pool(3, 2, 5);
    EXPECT_EQ(pool.GetVerticesPerBlock(), 6);
    EXPECT_EQ(pool.GetIndicesPerSplat(), 12);
    const std::vector<uint16_t> indices = pool.BuildIndices();
    ASSERT_EQ(indices.size(), 5u * 12);
    // Cell (0, 0) is even, cell (0, 1) odd: the diagonals alternate; slot 1 starts at vertex 6.
    const std::vector<uint16_t> firstSlot = {0, 3, 1, 1, 3, 4, 1, 5, 2, 1, 4, 5};
    // Vertices 0, 1, 2 form one row and 3, 4, 5 the next. The first cell is cut from 1 to 3, the
    // second from 1 to 5.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12), firstSlot);
    EXPECT_EQ(indices[12], 6u);

    EXPECT_EQ(pool.GetDrawRange().indexCount, 0u) << "nothing lives";
    int32_t blocks[5];
    for (int32_t& block : blocks)
        block = pool.AcquireBlock();
    EXPECT_EQ(pool.AcquireBlock(), -1) << "a sixth splat with five live gets none";
    pool.GetBlockVertices(blocks[1])[0].position[0] = 7.0f;
    pool.ReleaseBlock(blocks[0]);
    pool.ReleaseBlock(blocks[1]);
    // Releasing a free block again, or an index outside the pool, must be ignored. If the second
    // release counted, the same block could later be handed to two splats.
    pool.ReleaseBlock(blocks[1]);
    pool.ReleaseBlock(99);
    pool.ReleaseBlock(-1);
    // Blocks 2 to 4 live; the freed block in front is outside the range.
    const SplatObjectVertexPool::DrawRange range = pool.GetDrawRange();
    // Two blocks lie in front of the range and three in it: 2 * 6 and 3 * 6 vertices, 2 * 12 and 3
    // * 12 indices.
    EXPECT_EQ(range.firstVertex, 12u);
    EXPECT_EQ(range.vertexCount, 18u);
    EXPECT_EQ(range.startIndex, 24u);
    EXPECT_EQ(range.indexCount, 36u);
    // Unknown and twice-freed blocks changed nothing: exactly two blocks are free again, and a
    // freed block comes back cleared.
    const int32_t again = pool.AcquireBlock();
    EXPECT_EQ(pool.GetBlockVertices(again)[0].position[0], 0.0f);
    EXPECT_GE(pool.AcquireBlock(), 0);
    EXPECT_EQ(pool.AcquireBlock(), -1);
}

TEST(SplatPool, EachFrameRefillsTheDrawnBlocksAndFadesVerticesByTheirWeight)
{
    using GraphicsStructures::SplatVertex;
    QmTest::RecordingGraphicsDriver driver;
    SplatObjectVertexPool pool(3, 2, 5);
    ASSERT_TRUE(pool.CreateBuffers(&driver));
    const auto* indices = reinterpret_cast<const uint16_t*>(driver.StreamBytes(pool.GetIndexBuffer()));
    ASSERT_NE(indices, nullptr);
    const std::vector<uint16_t> built = pool.BuildIndices();
    EXPECT_TRUE(std::equal(built.begin(), built.end(), indices)) << "every block's triangles, built once";

    const int32_t a = pool.AcquireBlock();
    const int32_t b = pool.AcquireBlock();
    const int32_t c = pool.AcquireBlock();
    const float weights[6] = {1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (const int32_t block : {a, b, c})
        for (int i = 0; i < 6; ++i)
        {
            // Block + 1 is never 0, so a copied block can be told from a cleared one.
            pool.GetBlockVertices(block)[i].position[0] = static_cast<float>(block + 1);
            pool.GetBlockVertices(block)[i].texture[3] = weights[i];
        }
    pool.ReleaseBlock(b);
    // What the buffer held before it was discarded.
    auto* buffer = static_cast<SplatVertex*>(driver.LockStream(pool.GetVertexBuffer(), 0, 0, 0));
    ASSERT_NE(buffer, nullptr);
    // Filled with a byte that no check expects, so the zeros found after BeginFrame must have been
    // written by it. The pointer is kept beyond the unlock, because the later checks read the
    // driver's memory through it.
    std::memset(static_cast<void*>(buffer), 0xAB, 5 * 6 * sizeof(SplatVertex));
    driver.UnlockStream(pool.GetVertexBuffer());

    // The live range runs from a to c and so includes the freed b. Its vertices are still drawn,
    // which is why they have to be zeroed rather than skipped.
    pool.BeginFrame();
    ASSERT_TRUE(pool.IsMapped());
    // The freed block between two live ones draws nothing: it comes back cleared.
    EXPECT_EQ(buffer[b * 6].position[0], 0.0f);
    EXPECT_EQ(buffer[b * 6].colour, 0u);
    EXPECT_EQ(buffer[c * 6].position[0], static_cast<float>(c + 1));
    pool.UpdateSplat(a, 0x80FF2000u, 0.25f);
    pool.UpdateSplat(b, 0xFFFFFFFFu, 0.5f);
    // The weight in texture[3] scales the top byte, the alpha: 0x80 becomes 0x40 at 0.5 and 0x00
    // at 0. The colour below it stays as it is.
    const uint32_t colours[6] = {0x80FF2000u, 0x40FF2000u, 0x00FF2000u, 0x80FF2000u, 0x80FF2000u, 0x80FF2000u};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(buffer[a * 6 + i].colour, colours[i]) << i;
        EXPECT_EQ(buffer[a * 6 + i].texture[2], 0.25f);
        EXPECT_EQ(buffer[a * 6 + i].position[0], static_cast<float>(a + 1));
    }
    EXPECT_EQ(buffer[b * 6].colour, 0u) << "a freed block is not written";
    EXPECT_EQ(pool.GetBlockVertices(a)[0].colour, 0u) << "the blocks in memory keep their own colour";
    EXPECT_TRUE(pool.EndFrame());
    // The first call closed the frame, so the second has nothing to close and says so.
    EXPECT_FALSE(pool.EndFrame());
    EXPECT_EQ(driver.OpenLockCount(), 0);
    pool.UpdateSplat(c, 0x12345678u, 1.0f);
    EXPECT_NE(buffer[c * 6].colour, 0x12345678u) << "nothing is written while the pool is closed";

    SplatObjectVertexPool none(1, 5, 5);
    EXPECT_FALSE(none.CreateBuffers(&driver));
    none.BeginFrame();
    EXPECT_FALSE(none.IsMapped());
    // A pool that has no buffers reports true here, unlike the closed pool above, which has
    // buffers and reports false.
    EXPECT_TRUE(none.EndFrame());
}

TEST(SplatPool, GridsBelowTwoByTwoOrPastSixteenBitIndicesHaveNoBlocks)
{
    struct Case
    {
        int32_t w;
        int32_t h;
        int32_t splats;
        bool blocks;
    };
    // A 16-bit index reaches 65536 vertices. 128 * 128 * 4 and 256 * 256 are exactly that and
    // pass; 128 * 128 * 5 is 81920 and 256 * 257 is 65792, so both get no blocks. A side below two
    // has no cell to draw.
    const Case cases[] = {{1, 5, 5, false}, {5, 0, 5, false}, {128, 128, 4, true}, {128, 128, 5, false},
                          {256, 256, 1, true}, {256, 257, 1, false}};
    for (const Case& c : cases)
    {
        SplatObjectVertexPool pool(c.w, c.h, c.splats);
        EXPECT_EQ(pool.GetBlockCount() > 0, c.blocks) << c.w << " x " << c.h << " x " << c.splats;
        if (!c.blocks)
        {
            EXPECT_EQ(pool.AcquireBlock(), -1);
            EXPECT_TRUE(pool.BuildIndices().empty());
        }
    }
}
}
