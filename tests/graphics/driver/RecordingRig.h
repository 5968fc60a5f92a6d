#pragma once
// A recording driver over a driver of the test's, with its render command processor, the front
// end's drain wired to it, and a render thread started on demand (or a replay on the test's own
// thread).

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/Thread.h"
#include "graphics/driver/threaded/CommandBuffer.h"
#include "graphics/driver/threaded/RenderCommandProcessorTask.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace DriverTest
{
// The front end's wait, reaching the processor's drain as the program's front end does.
class DrainingFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    void WaitForRenderCommands() override
    {
        ++waits;
        if (task)
            task->WaitUntilDrained();
    }
    Renderer::RenderCommandProcessorTask* task = nullptr;
    int waits = 0;
};

// A recording driver over `wrapped`, its processor and a render thread that runs the processor
// until it finishes, as the render thread's worker does.
class RecordingRig
{
public:
    explicit RecordingRig(Graphics::GraphicsDriver* wrapped)
        : recorder(wrapped,
                   Renderer::ThreadedGraphicsDriver::ThreadQueries{[this] { return renderThreadId.load(); },
                                                         [this] { return stopping.load(); }}),
          task(&recorder)
    {
        frontEnd.task = &task;
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
    }
    ~RecordingRig()
    {
        StopRenderThread();
        Ydrin::RegisterAppServices({});
    }

    void StartRenderThread()
    {
        std::atomic<bool> started{false};
        renderThread = std::thread(
            [this, &started]
            {
                renderThreadId = static_cast<int32_t>(Multithreading::GetCurrentThreadId());
                started = true;
                started.notify_one();
                while (task.Run(0.0f) == Multithreading::TaskResultRunAgain)
                {
                }
            });
        started.wait(false);
    }
    void StopRenderThread()
    {
        if (!renderThread.joinable())
            return;
        stopping = true;
        task.WakeForStop();
        renderThread.join();
    }

    Renderer::CommandBuffer& Buffer() { return *recorder.GetCommandBuffer(); }
    // The words written so far.
    std::vector<uint32_t> Words()
    {
        Renderer::CommandBuffer& buffer = Buffer();
        std::vector<uint32_t> words((buffer.write - buffer.space) / 4);
        if (!words.empty())
            std::memcpy(words.data(), buffer.space, words.size() * 4);
        return words;
    }
    // Replays everything pending on this thread.
    void ReplayHere()
    {
        while (Buffer().PendingCount() > 0)
            task.ExecuteCommand(Buffer());
    }

    std::atomic<int32_t> renderThreadId{-1};
    std::atomic<bool> stopping{false};
    Renderer::ThreadedGraphicsDriver recorder;
    Renderer::RenderCommandProcessorTask task;
    DrainingFrontEnd frontEnd;
    std::thread renderThread;
};

}
