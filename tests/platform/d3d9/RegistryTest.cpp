/*
 * Tests the bookkeeping behind the Direct3D 9 device: records of objects and their reference
 * counts, leak and error lists, the call journal, the check for threads colliding in a device, and
 * how much memory released objects keep. The tests drive the device through its normal interface
 * and read the results back through Control. Several switch the journal off before long loops, and
 * the memory tests compare two heap readings taken around the loop. Leaks are read after the
 * device's last release, because live objects are not listed as leaks while their device exists.
 */
#include "tests/platform/d3d9/D3D9Fixture.h"

#include "base/memory/Allocation.h"
#include "platform/d3d9/Objects.h"
#include "platform/win32/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <malloc.h>
#include <thread>

using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class D3D9Registry : public D3D9Test::DeviceFixture
{
};

// Bytes the process has allocated: the engine pools', or the C heap's in a system-heap build.
uint64_t RegistryTestHeapInUse()
{
    uint32_t used = 0;
    uint32_t size = 0;
    if (YDPrivate::GetPoolStatistics(&used, &size, nullptr, -1))
        return used;
    // Reached when the pools give no statistics. The callers compare two readings with each other,
    // so the absolute figure does not matter.
    return mallinfo2().uordblks;
}
}

TEST_F(D3D9Registry, RecordsObjectsListsLeaksAndReportsCountsBelowZero)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 32, 3, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    std::optional<D3D9StandIn::ObjectRecord> record = Control::Record(Control::IdOf(texture));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, ObjectKind::Texture);
    EXPECT_EQ(record->width, 64u);
    EXPECT_EQ(record->height, 32u);
    EXPECT_EQ(record->levels, 3u);
    EXPECT_EQ(record->format, D3DFMT_DXT5);
    EXPECT_EQ(record->pool, D3DPOOL_MANAGED);
    EXPECT_EQ(record->refCount, 1u);
    EXPECT_EQ(record->deviceId, Control::IdOf(device));

    // A level shares its texture's count.
    IDirect3DSurface9* level = nullptr;
    // The level has no count of its own: getting it raises the texture from 1 to 2, and releasing
    // it returns the texture's remaining 1. The pointer therefore stays usable while the texture
    // lives, and the test releases through it again further down.
    texture->GetSurfaceLevel(1, &level);
    EXPECT_EQ(Control::Record(Control::IdOf(texture))->refCount, 2u);
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(Control::LiveObjects(ObjectKind::Texture).size(), 1u);
    // The one vertex buffer is in the default pool, so the pool filter leaves it out.
    EXPECT_EQ(Control::LiveObjects(ObjectKind::VertexBuffer, D3DPOOL_MANAGED).size(), 0u);
    EXPECT_TRUE(Control::Leaks().empty());

    // Reaches zero with two resources still alive, so they hold no reference on the device. They
    // now count as leaks, listed in order of creation.
    EXPECT_EQ(device->Release(), 0u);
    const std::vector<D3D9StandIn::ObjectRecord> leaks = Control::Leaks();
    ASSERT_EQ(leaks.size(), 2u);
    EXPECT_EQ(leaks[0].kind, ObjectKind::Texture);
    EXPECT_EQ(leaks[1].kind, ObjectKind::VertexBuffer);

    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_TRUE(Control::Errors().empty());
    // One release too many: the call still returns 0 and the count stays there, but an error is
    // recorded. This relies on the released object's shell being kept for a while.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(level->Release(), 0u); // the texture's last reference
    const std::vector<std::string> errors = Control::Errors();
    ASSERT_EQ(errors.size(), 1u);
    // The id can still be asked for after the release, as can the record, which is then marked as
    // not alive.
    EXPECT_EQ(errors[0], "Release of vertex buffer #" + std::to_string(Control::IdOf(buffer)) +
                             " would drop its count below zero");
    EXPECT_FALSE(Control::Record(Control::IdOf(buffer))->alive);
    EXPECT_TRUE(Control::Leaks().empty());
}

TEST_F(D3D9Registry, JournalNamesCallsArgumentsAndThreads)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    IDirect3DIndexBuffer9* indices = nullptr;
    device->CreateIndexBuffer(60, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
    // Drops the creation calls, so that the six calls that follow are the whole journal.
    Control::ClearJournal();
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->SetIndices(indices);
    device->SetIndices(nullptr);
    // Joining at once fixes this call's place as the fourth entry, ahead of the lock.
    std::thread([&] { device->SetSamplerState(3, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); }).join();
    void* data = nullptr;
    indices->Lock(4, 8, &data, 0);
    indices->Unlock();
    const std::vector<D3D9StandIn::JournalEntry> journal = Control::Journal();
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[0].name, "SetRenderState");
    // Enum arguments are written as plain numbers: D3DRS_ZFUNC is 23 and D3DCMP_LESS is 2.
    EXPECT_EQ(journal[0].arguments, "23, 2");
    EXPECT_EQ(journal[0].threadId, Win32::GetCurrentThreadId());
    EXPECT_EQ(journal[0].deviceId, Control::IdOf(device));
    EXPECT_EQ(journal[1].arguments, "#" + std::to_string(Control::IdOf(indices)));
    EXPECT_EQ(journal[2].arguments, "null");
    EXPECT_EQ(journal[3].name, "SetSamplerState");
    EXPECT_NE(journal[3].threadId, journal[0].threadId);
    EXPECT_EQ(journal[4].name, "Lock");
    // A call on a resource lists that resource's id first, then offset, size and flags; the result
    // pointer is left out.
    EXPECT_EQ(journal[4].arguments, "#" + std::to_string(Control::IdOf(indices)) + ", 4, 8, 0");
    // Numbers run on without gaps across both threads.
    for (size_t i = 1; i < journal.size(); ++i)
        EXPECT_EQ(journal[i].sequence, journal[i - 1].sequence + 1);
    EXPECT_EQ(Control::Journal("SetIndices").size(), 2u);

    Control::SetJournalEnabled(false);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // Switching the journal off stops new entries but keeps the six already there.
    EXPECT_EQ(Control::Journal().size(), 6u);
    Control::SetJournalEnabled(true);
    Control::ClearJournal();
    EXPECT_TRUE(Control::Journal().empty());
    indices->Release();
    device->Release();
}

TEST_F(D3D9Registry, TwoThreadsInADeviceWithoutTheMultithreadedFlagAreReported)
{
    IDirect3DDevice9* device = MakeDevice(D3DCREATE_HARDWARE_VERTEXPROCESSING);
    ASSERT_NE(device, nullptr);
    // The main thread stays inside Clear until the second thread has been caught entering.
    std::promise<void> inside;
    // The thread blocks until the hook fires inside Clear, so it can be started before the hook is
    // set.
    std::thread other([&] {
        inside.get_future().wait();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    });
    Control::SetCallHook([&](std::string_view name) {
        // A promise can be fulfilled once only, so the other thread's SetRenderState must not
        // reach set_value.
        if (name == "Clear")
        {
            inside.set_value();
            // Holds Clear open until the collision is recorded; without it, Clear could finish
            // before the other thread enters.
            Control::WaitForErrors(1);
        }
    });
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // Joined before the hook is removed, as the second thread may still be inside a call.
    other.join();
    Control::SetCallHook(nullptr);
    const std::vector<std::string> errors = Control::Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("two threads inside the device"), std::string::npos);
    // Starts as TRUE, so FALSE must come from the device: the colliding call is reported but still
    // carried out.
    DWORD lighting = TRUE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(FALSE));
    device->Release();
}

TEST_F(D3D9Registry, MultithreadedDeviceSerialisesCallsWithoutErrors)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    std::atomic<int> failures{0};
    // The argument serves as both stream and sampler number. The threads use 1 and 2, so they
    // contend for the device but never for the same slot.
    auto work = [&](DWORD sampler) {
        for (int i = 0; i < 2000; ++i)
        {
            IDirect3DVertexBuffer9* buffer = nullptr;
            // The chain stops at the first failing call, so a round adds at most one failure.
            if (device->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr) != D3D_OK ||
                device->SetStreamSource(sampler, buffer, 0, 16) != D3D_OK ||
                device->SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, i) != D3D_OK)
                ++failures;
            if (buffer)
                buffer->Release();
        }
    };
    Control::SetJournalEnabled(false);
    std::thread a(work, 1), b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(Control::Errors().empty());
    UINT offset = 0, stride = 0;
    IDirect3DVertexBuffer9* bound = nullptr;
    device->GetStreamSource(1, &bound, &offset, &stride);
    EXPECT_EQ(bound, nullptr); // released buffers are unbound
    device->Release();
}

TEST_F(D3D9Registry, ReleasedObjectsGoSoThatMemoryFollowsTheLiveOnes)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // The journal would keep a million calls: it is not what is measured here.
    Control::SetJournalEnabled(false);
    IDirect3DTexture9* kept = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &kept, nullptr), D3D_OK);
    // Counts the device and the kept texture, the base for the limit checked at the end.
    const size_t recordsHeld = Control::RecordCount();
    uint32_t firstId = 0;
    const auto makeAndRelease = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            IDirect3DTexture9* texture = nullptr;
            if (device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK)
                return false;
            // Remembers just the very first id, that of the texture which should be forgotten
            // soonest.
            firstId = firstId ? firstId : Control::IdOf(texture);
            texture->Release();
        }
        return true;
    };
    // Fills the kept released shells first, so that what follows only replaces them.
    ASSERT_TRUE(makeAndRelease(int(D3D9StandIn::World::kReleasedKept)));
    // Read after the filling round, so the shells that are kept anyway are already in the
    // baseline.
    const uint64_t heapBefore = RegistryTestHeapInUse();
    ASSERT_TRUE(makeAndRelease(1'000'000));
    // The limit below is 4 MiB over a million textures, so even five bytes left behind by each
    // would fail. It is added to the first reading rather than subtracting the two, as unsigned
    // values would wrap if the heap had shrunk.
    const uint64_t heapAfter = RegistryTestHeapInUse();

    EXPECT_EQ(Control::LiveObjects(ObjectKind::Texture).size(), 1u);
    EXPECT_LE(Control::RecordCount(), recordsHeld + D3D9StandIn::World::kReleasedKept);
    EXPECT_FALSE(Control::Record(firstId)) << "the oldest released texture is gone";
    // Kept before, a texture with its two levels came to some hundred bytes: 300 MB for these.
    EXPECT_LT(heapAfter, heapBefore + (4u << 20)) << heapBefore << " bytes before, " << heapAfter << " after";
    EXPECT_TRUE(Control::Errors().empty());
    // The kept texture must go before the device, or it would show up as a leak.
    EXPECT_EQ(kept->Release(), 0u);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_TRUE(Control::Leaks().empty());
}

TEST_F(D3D9Registry, AReleasedBuffersBytesGoAtOnceThoughItsRecordStays)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    Control::SetJournalEnabled(false);
    constexpr UINT kBytes = 1u << 20;
    const uint64_t heapBefore = RegistryTestHeapInUse();
    // Two buffers of 1 MiB per round, released within the round, so no more than 2 MiB is live at
    // a time.
    for (int i = 0; i < 64; ++i)
    {
        IDirect3DVertexBuffer9* vertices = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(kBytes, 0, 0, D3DPOOL_DEFAULT, &vertices, nullptr), D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(kBytes, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr), D3D_OK);
        EXPECT_EQ(vertices->Release(), 0u);
        EXPECT_EQ(indices->Release(), 0u);
    }
    // The 8 MiB allowed below leaves 64 KiB for each of the 128 records, far less than the 1 MiB
    // that each buffer held.
    const uint64_t heapAfter = RegistryTestHeapInUse();
    // The 128 records are kept; had their bytes stayed with them, that would be 128 MiB.
    EXPECT_LT(heapAfter, heapBefore + (8u << 20)) << heapBefore << " bytes before, " << heapAfter << " after";
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_TRUE(Control::Leaks().empty());
}
