// The frame store: handles, pages, reference counts and iteration, as one script run on a single
// store, then the incoming store shared by a storing and an iterating thread.
#include "online/net/CNetFrameStore.h"
#include "online/net/CNetLayer.h"
#include "online/net/CNetSocketLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Runs a table of steps in order against one store, so a step starts from the state the earlier
// ones left and its expected value holds only at its place in the table. A handle carries the page
// in its high byte and the frame number, 0 to 63, in its low byte: 0x0100 is frame 0 of page 1.
// Two further tests follow: one stores two frames and looks them up, the other lets a thread queue
// datagrams while the test thread takes them out, with an atomic flag telling the reader that no
// more will come.
enum class StoreOp
{
    First,    // GetFirstHandle == expected
    Allocate, // Allocate == expected
    Ref,      // AddRef(handle, value) == expected
    Store,    // Store(handle, value bytes) == expected
    Next,     // Lookup(handle) gives next == expected
    Pages,    // page count == expected, and page `value` exists when handle is 1
    Fill,     // allocates and references frames until `value` are in use; frames in use == expected
    Drop,     // drops the reference of every frame of page `value`; frames in use == expected
};

// The op decides how `handle` and `value` are read. In a Pages row `handle` is a switch rather
// than a frame, and `value` counts only when the switch is 1.
struct StoreStep
{
    StoreOp op;
    uint16_t handle;
    int32_t value;
    int32_t expected;
    const char* what;
};

// In the int32_t `expected` column this stays the same non-negative number, so it compares equal
// to the uint16_t handle the store returns.
constexpr uint16_t None = CNetFrameStore::NoFrame;

// Rows can't be moved or dropped alone, as nothing resets the store between them. The reference
// that takes the last free frame already adds the next page, so 64 frames in use mean 2 pages.
// Deleting page 1 leaves a hole that the walk steps over, from 0x003F to 0x0200. The end fills 256
// * 64 = 16384 frames, so the one handle that can be given again is the one let go, 0xFF3F: page
// 255, frame 63.
const StoreStep StoreScript[] = {
    {StoreOp::First, 0, 0, None, "a new store has no frame in use"},
    {StoreOp::Pages, 1, 0, 1, "page 0 comes with the store"},
    {StoreOp::Allocate, 0, 0, 0x0000, "the first frame"},
    {StoreOp::Allocate, 0, 0, 0x0000, "an allocation without a reference reserves nothing"},
    {StoreOp::Ref, 0x0000, 1, 1, ""},
    {StoreOp::First, 0, 0, 0x0000, ""},
    {StoreOp::Allocate, 0, 0, 0x0001, "the next frame once the first is referenced"},
    {StoreOp::Fill, 0, 63, 63, ""},
    {StoreOp::Pages, 0, 1, 1, "63 frames fit page 0"},
    {StoreOp::Fill, 0, 64, 64, ""},
    {StoreOp::Pages, 1, 1, 2, "the 64th reference makes page 1"},
    {StoreOp::Allocate, 0, 0, 0x0100, ""},
    {StoreOp::Ref, 0x0100, 1, 1, ""},
    {StoreOp::Next, 0x0003, 0, 0x0004, "the next frame of the same page"},
    {StoreOp::Next, 0x003F, 0, 0x0100, "the walk crosses into page 1"},
    {StoreOp::Next, 0x0100, 0, None, "the last frame in use"},
    {StoreOp::Ref, 0x0100, -1, 0, "page 1 loses its only frame"},
    {StoreOp::Pages, 0, 0, 1, "and goes with it"},
    {StoreOp::Store, 0x0100, 10, 0, "a deleted page takes nothing"},
    {StoreOp::Next, 0x003F, 0, None, ""},
    {StoreOp::Fill, 0, 129, 129, "page 0 and page 1 full, one frame on page 2"},
    {StoreOp::Pages, 1, 2, 3, ""},
    {StoreOp::Drop, 0, 1, 65, "every frame of page 1 let go"},
    {StoreOp::Pages, 0, 1, 2, "page 1 went with its last frame"},
    {StoreOp::Next, 0x003F, 0, 0x0200, "the walk skips the deleted page"},
    {StoreOp::Drop, 0, 0, 1, "every frame of page 0 let go"},
    {StoreOp::Pages, 1, 0, 2, "page 0 is never deleted"},
    {StoreOp::First, 0, 0, 0x0200, "the lowest frame in use is on page 2"},
    {StoreOp::Ref, 0x0200, 2000, 1024, "a count stops at 1024"},
    {StoreOp::Ref, 0x0200, 1, 1024, ""},
    {StoreOp::Ref, 0x0200, -1021, 3, ""},
    {StoreOp::Ref, 0x0200, -5, 0, "a count never goes below 0"},
    {StoreOp::First, 0, 0, None, ""},
    {StoreOp::Store, 0x0005, 961, 0, "961 bytes do not fit a frame"},
    {StoreOp::Store, 0x0005, -1, 0, ""},
    {StoreOp::Store, 0x0005, 960, 1, ""},
    {StoreOp::Store, 0x0040, 10, 0, "frame number 64 does not exist"},
    {StoreOp::Ref, 0x0040, 1, 0, ""},
    {StoreOp::Ref, None, 1, 0, ""},
    {StoreOp::Fill, 0, 16384, 16384, "every frame of 256 pages"},
    {StoreOp::Allocate, 0, 0, None, "a full store has no frame to give"},
    {StoreOp::Pages, 1, 255, 256, ""},
    {StoreOp::Ref, 0xFF3F, -1, 0, "a frame of the last page let go"},
    {StoreOp::Allocate, 0, 0, 0xFF3F, "is the one frame to give"},
};

TEST(NetFrameStore, TheScriptOfHandlesPagesCountsAndWalks)
{
    CNetFrameStore store;
    std::vector<uint16_t> held;
    // As long as the largest length the script passes, so the row with 961 bytes names a buffer
    // that really has them.
    const std::vector<uint8_t> bytes(961, 0x5A);
    for (const StoreStep& step : StoreScript)
    {
        SCOPED_TRACE(testing::Message() << "step \"" << step.what << "\", handle 0x" << std::hex << step.handle);
        switch (step.op)
        {
        case StoreOp::First:
            EXPECT_EQ(store.GetFirstHandle(false), step.expected);
            break;
        case StoreOp::Allocate:
            EXPECT_EQ(store.Allocate(false), step.expected);
            break;
        case StoreOp::Ref:
            EXPECT_EQ(store.AddRef(step.handle, step.value, false), step.expected);
            break;
        case StoreOp::Store:
            EXPECT_EQ(store.Store(step.handle, bytes.data(), step.value, 7, 0, false) ? 1 : 0, step.expected);
            break;
        case StoreOp::Next:
        {
            // No row expects 0, so a Lookup that left `next` unwritten would fail the step.
            uint16_t next = 0;
            store.Lookup(step.handle, nullptr, nullptr, nullptr, &next, false);
            EXPECT_EQ(next, step.expected);
            break;
        }
        case StoreOp::Pages:
            EXPECT_EQ(store.GetPageCount(), step.expected);
            if (step.handle == 1)
            {
                EXPECT_TRUE(store.HasPage(step.value));
            }
            break;
        case StoreOp::Fill:
            // The reference inside the loop is what makes progress: without it Allocate would give
            // the same handle again and the count would stand still. Frames already in use count
            // towards the target, so Fill 63 after one referenced frame adds 62.
            while (store.GetFramesInUse() < step.value)
            {
                const uint16_t handle = store.Allocate(false);
                // ASSERT leaves the whole test here, since a full store would otherwise keep the
                // loop running and the later rows build on the count reached.
                ASSERT_NE(handle, None);
                ASSERT_EQ(store.AddRef(handle, 1, false), 1);
            }
            EXPECT_EQ(store.GetFramesInUse(), step.expected);
            break;
        case StoreOp::Drop:
            for (int32_t frame = 0; frame < CNetFramePage::FrameCount; ++frame)
            {
                // Page 1, frame 63 gives (1 << 8) | 63 = 0x013F.
                const uint16_t handle = static_cast<uint16_t>((step.value << 8) | frame);
                // AddRef returns the count that is left, so a frame with several references is let
                // go one by one. One without any gives 0 at once, which ends the loop after a
                // single call.
                while (store.AddRef(handle, -1, false) > 0)
                {
                }
            }
            EXPECT_EQ(store.GetFramesInUse(), step.expected);
            break;
        }
    }
}

TEST(NetFrameStore, AFrameKeepsItsBytesLengthAndTag)
{
    CNetFrameStore store;
    const uint16_t first = store.Allocate(false);
    const char text[] = "frame";
    ASSERT_TRUE(store.Store(first, text, 5, -3, 0, false));
    // The reference must come before the next Allocate, which would otherwise give `first` again
    // and let the second Store overwrite it.
    store.AddRef(first, 1, false);
    const uint16_t second = store.Allocate(false);
    ASSERT_TRUE(store.Store(second, text, 3, 42, 0, false));
    store.AddRef(second, 1, false);

    uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t tag = 0;
    uint16_t next = 0;
    ASSERT_TRUE(store.Lookup(first, &data, &length, &tag, &next, false));
    // Five bytes were stored without the closing zero of `text`, so the string has to be built
    // from the length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length)), "frame");
    EXPECT_EQ(tag, -3);
    EXPECT_EQ(next, second);
    ASSERT_TRUE(store.Lookup(second, &data, &length, &tag, &next, false));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(tag, 42);
    EXPECT_EQ(next, None);
    EXPECT_EQ(store.GetFrame(second, false), data);
    // 0x40 is frame number 64, one past the last frame of page 0; 0x0300 below names a page this
    // store never made.
    EXPECT_EQ(store.GetFrame(0x0040, false), nullptr);
    EXPECT_FALSE(store.Lookup(0x0300, &data, &length, &tag, &next, false));
}

// The receive task stores under the store's lock while the update thread walks the store,
// letting the lock go while it looks at each datagram. Every datagram arrives once, whole.
TEST(NetFrameStore, OneThreadStoresWhileAnotherWalksTheIncomingStore)
{
    CNetLayer owner;
    CNetSocketLayer sockets(owner);
    constexpr int32_t Datagrams = 6000;
    std::atomic<bool> stored{false};
    std::thread receiver([&] {
        std::vector<uint8_t> datagram(CNetSocketLayer::DatagramBytes);
        for (int32_t i = 0; i < Datagrams; ++i)
        {
            // The length, the fill byte and the sender all follow from the index, so the reader
            // can check a datagram from its first four bytes. Index 1000 gives length 4 + 100 =
            // 104, fill byte 0xE8 and sender 0.
            const int32_t length = 4 + i % 900;
            std::memcpy(datagram.data(), &i, 4);
            std::memset(datagram.data() + 4, i & 0xFF, static_cast<size_t>(length - 4));
            sockets.QueueDatagram(datagram.data(), length, i % 5);
        }
        stored = true;
    });
    std::vector<bool> seen(Datagrams, false);
    int32_t count = 0;
    int32_t damaged = 0;
    while (count < Datagrams)
    {
        // Read before the walk, not after it: if it is already true, the walk that follows can see
        // every datagram. Read afterwards, it could be true for datagrams queued behind the walk's
        // back.
        const bool last = stored.load();
        sockets.BeginIncoming();
        int32_t sender = 0;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        while (sockets.NextIncoming(sender, data, length))
        {
            int32_t index = -1;
            std::memcpy(&index, data, 4);
            // The range is tested before `seen[index]` is read, as a damaged index could lie
            // outside the vector. A datagram that arrives twice counts as damaged too.
            bool whole = index >= 0 && index < Datagrams && !seen[index] && length == 4 + index % 900 &&
                         sender == index % 5;
            for (int32_t b = 4; whole && b < length; ++b)
                whole = data[b] == (index & 0xFF);
            if (whole)
                seen[index] = true;
            else
                ++damaged;
            // Damaged datagrams count as well, so they can't keep the outer loop from ending.
            ++count;
            // Comes after the last look at `data`, which points to the datagram being released.
            sockets.ReleaseIncoming();
        }
        sockets.EndIncoming();
        // If everything was queued before this walk and the store is now empty, the missing
        // datagrams are lost. Leaving the loop makes the count check fail instead of waiting
        // forever.
        if (last && count < Datagrams)
        {
            sockets.GetIncomingStore().Lock();
            const int32_t left = sockets.GetIncomingStore().GetFramesInUse();
            sockets.GetIncomingStore().Unlock();
            if (left == 0)
                break;
        }
    }
    // Must be reached on every path, as destroying a thread that is still joinable ends the
    // process. It also means that the last count of frames in use is read with no other thread
    // storing.
    receiver.join();
    EXPECT_EQ(count, Datagrams);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(sockets.GetIncomingStore().GetFramesInUse(), 0);
}
}
