// The stream thread beside the update thread: what the update thread reads of a stream while the
// thread is still reading the stream's header. Run under the thread sanitizer, this shows a read
// of the thread's own fields.

#include "platform/fmod/KitState.h"
#include "tests/platform/fmod/SoundKitFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace SoundKitTestLocal
{
namespace
{
// Set (relaxed, so that it orders nothing for the sanitizer) when the stream thread first seeks
// the bank, that is after it has opened the file and before it has read the header.
std::atomic<bool> g_seeking{false};

FMOD::Result SlowSeek(void* handle, uint32_t position, void* userData)
{
    if (!g_seeking.exchange(true, std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return SoundMemoryFiles::OnSeek(handle, position, userData);
}

class StreamThread : public SoundKit
{
};

TEST_F(StreamThread, TheUpdateThreadWaitsForTheHeaderWithoutReadingWhatTheThreadWritesOutsideTheLock)
{
    SoundMemoryFiles::Put("slow.fsb", Fixtures::SoundBankFile({Fixtures::SoundTone(440.0, 500, 0.5f, 48000)}));
    g_seeking.store(false, std::memory_order_relaxed);
    const FmodKit::FileCallbacks files{SoundMemoryFiles::OnOpen, SoundMemoryFiles::OnClose, SoundMemoryFiles::OnRead,
                                       SlowSeek};
    // Without a source the thread reads the wave and queues nothing.
    FmodKit::StreamRec* stream = FmodKit::StartStream(files, FmodKit::String("slow.fsb"), 0, false, 0);
    while (!g_seeking.load(std::memory_order_relaxed))
        std::this_thread::yield();
    // The thread sleeps in the seek with the file open and the header not read: the wait looks
    // at the stream now and returns once the header is in.
    FmodKit::WaitStreamAhead(stream, 0);
    EXPECT_FALSE(FmodKit::StreamStarving(stream));
    FmodKit::StopStream(stream);
    FmodKit::StopStreamThread();
}
}
}
