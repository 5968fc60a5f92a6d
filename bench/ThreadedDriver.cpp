// The recording driver and the render thread. In one run, with the headless device's journal off:
// - ns per recorded command for opcodes 13 (packed render state), 17 (self-drawn batch), 22 with
//   64 bytes (a matrix) and 23 with four inline registers, each beside a memcpy of the same bytes
//   into a preallocated buffer, kept as the floor (the least any recording can cost);
// - commands replayed per second against a driver that does nothing, beside the same frame kept as
//   a vector of plain records and replayed by a switch onto the same driver;
// - one frame of 20,000 mixed commands recorded on this thread while a render thread replays it
//   against the Direct3D driver, beside the same frame issued straight to the Direct3D driver;
// - the CPU time an idle render thread spends in one second, beside a thread spinning on
//   sched_yield for the same second (a ceiling, not a baseline: the idle thread should spend far
//   less).
// The table after the run sets the recordings and the replay beside their baselines (processor
// time); the frame pair and the idle pair are read from their real times above it.
#include "bench/EmptyVirtualCall.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/threaded/CommandBuffer.h"
#include "graphics/driver/threaded/RenderCommandProcessorTask.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/Thread.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"
#include "tests/support/NullGraphicsDriver.h"

#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Renderer::CommandBuffer;
using Renderer::RenderCommandProcessorTask;
using Renderer::ThreadedGraphicsDriver;

// Every operation does nothing: what is measured is the recording and the replay's dispatch.
using IdleDriver = DriverTest::NullDriver;

ThreadedGraphicsDriver::ThreadQueries NoRenderThread()
{
    return {[] { return -1; }, [] { return false; }};
}

// Replays and rewinds on this thread, outside the timing, when the space runs low.
void DrainWhenLow(benchmark::State& state, ThreadedGraphicsDriver& recorder, RenderCommandProcessorTask& task)
{
    CommandBuffer& buffer = *recorder.GetCommandBuffer();
    if (buffer.remaining > 64 * 1024)
        return;
    state.PauseTiming();
    while (buffer.PendingCount() > 0)
        task.ExecuteCommand(buffer);
    task.WaitUntilDrained();
    state.ResumeTiming();
}

constexpr int kBatch = 1000;

template <class Record>
void RecordCommands(benchmark::State& state, Record record)
{
    IdleDriver idle;
    ThreadedGraphicsDriver recorder(&idle, NoRenderThread());
    RenderCommandProcessorTask task(&recorder);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            record(recorder, i);
        DrainWhenLow(state, recorder, task);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void CopyBytes(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> source(bytes, 7);
    std::vector<uint8_t> space(Renderer::kCommandSpaceBytes);
    size_t at = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            if (at + bytes > space.size())
                at = 0;
            std::memcpy(space.data() + at, source.data(), bytes);
            at += bytes;
        }
        benchmark::DoNotOptimize(space.data());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

const float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void BM_Record13_RenderState(benchmark::State& state)
{
    RecordCommands(state, [](ThreadedGraphicsDriver& d, int i) { d.SetRenderState(7, static_cast<uint32_t>(i & 3)); });
}
void BM_Memcpy13_8Bytes(benchmark::State& state)
{
    CopyBytes(state, 8);
}
void BM_Record17_DrawBatch(benchmark::State& state)
{
    RecordCommands(state, [](ThreadedGraphicsDriver& d, int i) { d.DrawBatch(nullptr, 1, static_cast<uint32_t>(i), nullptr, nullptr); });
}
void BM_Memcpy17_Bytes(benchmark::State& state)
{
    CopyBytes(state, 3 * 4 + 3 * sizeof(void*));
}
void BM_Record22_Matrix64(benchmark::State& state)
{
    RecordCommands(state, [](ThreadedGraphicsDriver& d, int) { d.SetShaderMatrix(nullptr, nullptr, kMatrix); });
}
void BM_Memcpy22_Bytes(benchmark::State& state)
{
    CopyBytes(state, 2 * 4 + 2 * sizeof(void*) + 64);
}
void BM_Record23_FourRegisters(benchmark::State& state)
{
    RecordCommands(state, [](ThreadedGraphicsDriver& d, int i) { d.SetVertexShaderConstantF(static_cast<uint32_t>(i & 63), kMatrix, 4); });
}
void BM_Memcpy23_Bytes(benchmark::State& state)
{
    CopyBytes(state, 5 * 4 + 64);
}

// A frame's mix: states, samplers, scissor, constants, draws, clears.
void RecordFrame(Graphics::GraphicsDriver& driver, int commands)
{
    driver.BeginScene();
    driver.Clear(7);
    for (int i = 0; i < commands; ++i)
    {
        switch (i % 8)
        {
        case 0: driver.SetRenderState(static_cast<uint32_t>(i % 20), static_cast<uint32_t>(i % 3)); break;
        case 1: driver.SetRenderState(25, 0xFFFFFFFF); break;
        case 2: driver.SetSamplerState(i % 8, 1, static_cast<uint32_t>(i % 5)); break;
        case 3: driver.SetVertexShaderConstantF(static_cast<uint32_t>(i % 32), kMatrix, 4); break;
        case 4: driver.SetShaderMatrix(nullptr, nullptr, kMatrix); break;
        case 5: driver.DrawBatch(nullptr, 1, 0, nullptr, nullptr); break;
        case 6:
        {
            const RECT rect{0, 0, 100 + i % 50, 100};
            driver.SetScissorRect(rect);
            break;
        }
        default: driver.SetTexture(nullptr, static_cast<uint32_t>(i % 8)); break;
        }
    }
    driver.EndScene();
}

void BM_ReplayPerSecond(benchmark::State& state)
{
    IdleDriver idle;
    ThreadedGraphicsDriver recorder(&idle, NoRenderThread());
    RenderCommandProcessorTask task(&recorder);
    CommandBuffer& buffer = *recorder.GetCommandBuffer();
    int64_t replayed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        task.WaitUntilDrained();
        RecordFrame(recorder, 20000);
        const int32_t count = buffer.PendingCount();
        state.ResumeTiming();
        for (int32_t i = 0; i < count; ++i)
            task.ExecuteCommand(buffer);
        replayed += count;
    }
    state.SetItemsProcessed(replayed);
}

// The same frame kept the plain way: one fixed-size record per command in a vector, replayed by a
// switch that makes the same calls on the same idle driver. What the command buffer adds over this
// (variable-size packing, the ring's bookkeeping, the dispatch through its table) is the
// difference between the two figures.
struct PlainFrameCommand
{
    enum Kind : uint8_t
    {
        BeginScene,
        Clear,
        RenderState,
        SamplerState,
        Constants,
        Matrix,
        Draw,
        Scissor,
        Texture,
        EndScene
    };
    Kind kind;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    RECT rect{};
    float values[16] = {};
};

void RecordPlainFrame(std::vector<PlainFrameCommand>& out, int commands)
{
    out.clear();
    out.push_back({PlainFrameCommand::BeginScene});
    out.push_back({PlainFrameCommand::Clear, 7});
    for (int i = 0; i < commands; ++i)
    {
        PlainFrameCommand command{PlainFrameCommand::RenderState};
        switch (i % 8)
        {
        case 0:
            command = {PlainFrameCommand::RenderState, static_cast<uint32_t>(i % 20), static_cast<uint32_t>(i % 3)};
            break;
        case 1: command = {PlainFrameCommand::RenderState, 25, 0xFFFFFFFF}; break;
        case 2:
            command = {PlainFrameCommand::SamplerState, static_cast<uint32_t>(i % 8), 1, static_cast<uint32_t>(i % 5)};
            break;
        case 3:
            command = {PlainFrameCommand::Constants, static_cast<uint32_t>(i % 32), 4};
            std::memcpy(command.values, kMatrix, sizeof kMatrix);
            break;
        case 4:
            command = {PlainFrameCommand::Matrix};
            std::memcpy(command.values, kMatrix, sizeof kMatrix);
            break;
        case 5: command = {PlainFrameCommand::Draw, 1, 0}; break;
        case 6:
            command = {PlainFrameCommand::Scissor};
            command.rect = RECT{0, 0, 100 + i % 50, 100};
            break;
        default: command = {PlainFrameCommand::Texture, static_cast<uint32_t>(i % 8)}; break;
        }
        out.push_back(command);
    }
    out.push_back({PlainFrameCommand::EndScene});
}

// Out of line and through a laundered pointer, so that the calls stay virtual as the buffer's are.
[[gnu::noinline]] void ReplayPlainFrame(const std::vector<PlainFrameCommand>& commands,
                                       Graphics::GraphicsDriver& driver)
{
    for (const PlainFrameCommand& command : commands)
    {
        switch (command.kind)
        {
        case PlainFrameCommand::BeginScene: driver.BeginScene(); break;
        case PlainFrameCommand::Clear: driver.Clear(command.a); break;
        case PlainFrameCommand::RenderState: driver.SetRenderState(command.a, command.b); break;
        case PlainFrameCommand::SamplerState:
            driver.SetSamplerState(static_cast<int32_t>(command.a), command.b, command.c);
            break;
        case PlainFrameCommand::Constants: driver.SetVertexShaderConstantF(command.a, command.values, command.b); break;
        case PlainFrameCommand::Matrix: driver.SetShaderMatrix(nullptr, nullptr, command.values); break;
        case PlainFrameCommand::Draw: driver.DrawBatch(nullptr, command.a, command.b, nullptr, nullptr); break;
        case PlainFrameCommand::Scissor: driver.SetScissorRect(command.rect); break;
        case PlainFrameCommand::Texture: driver.SetTexture(nullptr, command.a); break;
        case PlainFrameCommand::EndScene: driver.EndScene(); break;
        }
    }
}

void BM_SwitchReplayPerSecond(benchmark::State& state)
{
    IdleDriver idle;
    std::vector<PlainFrameCommand> commands;
    RecordPlainFrame(commands, 20000);
    int64_t replayed = 0;
    for (auto _ : state)
    {
        ReplayPlainFrame(commands, *BenchSupport::Opaque<Graphics::GraphicsDriver>(&idle));
        benchmark::ClobberMemory();
        replayed += static_cast<int64_t>(commands.size());
    }
    state.SetItemsProcessed(replayed);
}

struct Device
{
    Device()
    {
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"ThreadedDriverBench";
        Win32::RegisterClass(windowClass);
        window = Win32::CreateWindow(0, u"ThreadedDriverBench", u"Bench", Win32::kWsPopup, 0, 0, 640, 480, nullptr,
                                     nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DDriver::DeviceSettings settings;
        settings.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        settings.adapterFormat = D3DFMT_X8R8G8B8;
        D3DPRESENT_PARAMETERS& p = settings.presentParameters;
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        IDirect3DDevice9* device = nullptr;
        if (!d3d || d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, settings.behaviorFlags, &p,
                                      &device) != D3D_OK)
        {
            std::fprintf(stderr, "no device\n");
            std::exit(1);
        }
        driver = std::make_unique<D3DDriver::D3DGraphicsDriver>(settings, true, nullptr, window);
        driver->SetDevice(device);
        D3D9StandIn::Control::SetJournalEnabled(false);
    }
    Win32::WindowObject* window = nullptr;
    IDirect3D9* d3d = nullptr;
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
};

Device& GetDevice()
{
    static Device device;
    return device;
}

// The front end's wait, as the program's front end gives it.
class DrainingFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    void WaitForRenderCommands() override { task->WaitUntilDrained(); }
    RenderCommandProcessorTask* task = nullptr;
};

void BM_FrameStraightOnOneThread(benchmark::State& state)
{
    Device& device = GetDevice();
    for (auto _ : state)
        RecordFrame(*device.driver, 20000);
}

void BM_FrameRecordedAndReplayed(benchmark::State& state)
{
    Device& device = GetDevice();
    std::atomic<int32_t> renderId{-1};
    std::atomic<bool> stopping{false};
    ThreadedGraphicsDriver recorder(device.driver.get(), {[&] { return renderId.load(); }, [&] { return stopping.load(); }});
    RenderCommandProcessorTask task(&recorder);
    DrainingFrontEnd frontEnd;
    frontEnd.task = &task;
    Ydrin::AppServices services;
    services.graphics = &frontEnd;
    Ydrin::RegisterAppServices(services);
    std::atomic<bool> started{false};
    std::thread render(
        [&]
        {
            renderId = static_cast<int32_t>(Multithreading::GetCurrentThreadId());
            started = true;
            started.notify_one();
            while (task.Run(0.0f) == Multithreading::TaskResultRunAgain)
            {
            }
        });
    started.wait(false);
    for (auto _ : state)
    {
        RecordFrame(recorder, 20000);
        // The frame counts as done when the render thread has replayed it.
        frontEnd.WaitForRenderCommands();
    }
    stopping = true;
    task.WakeForStop();
    render.join();
    Ydrin::RegisterAppServices({});
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `body` on a thread for one second of wall time and reports that thread's CPU seconds.
template <class Body>
void IdleSecond(benchmark::State& state, Body body)
{
    for (auto _ : state)
    {
        std::atomic<bool> done{false};
        double cpu = 0.0;
        std::thread thread([&] {
            const double start = ThreadCpuSeconds();
            body(done);
            cpu = ThreadCpuSeconds() - start;
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        done = true;
        body(done);  // the body's own wake, if it needs one
        thread.join();
        state.counters["cpu_ms_per_idle_second"] = cpu * 1000.0;
    }
}

void BM_IdleRenderThread(benchmark::State& state)
{
    IdleDriver idle;
    std::atomic<int32_t> renderId{-1};
    std::atomic<bool> stopping{false};
    ThreadedGraphicsDriver recorder(&idle, {[&] { return renderId.load(); }, [&] { return stopping.load(); }});
    RenderCommandProcessorTask task(&recorder);
    bool woken = false;
    IdleSecond(state,
               [&](std::atomic<bool>& done)
               {
                   if (done && renderId.load() != static_cast<int32_t>(Multithreading::GetCurrentThreadId()))
                   {
                       // Called by the timer thread: the stop that ends the idle second.
                       if (!woken)
                       {
                           stopping = true;
                           task.WakeForStop();
                           woken = true;
                       }
                       return;
                   }
                   renderId = static_cast<int32_t>(Multithreading::GetCurrentThreadId());
                   while (task.Run(0.0f) == Multithreading::TaskResultRunAgain)
                   {
                   }
               });
}

void BM_IdleYieldSpin(benchmark::State& state)
{
    IdleSecond(state,
               [](std::atomic<bool>& done)
               {
                   while (!done.load(std::memory_order_relaxed))
                       sched_yield();
               });
}
}

BENCHMARK(BM_Record13_RenderState);
BENCHMARK(BM_Memcpy13_8Bytes);
BENCHMARK(BM_Record17_DrawBatch);
BENCHMARK(BM_Memcpy17_Bytes);
BENCHMARK(BM_Record22_Matrix64);
BENCHMARK(BM_Memcpy22_Bytes);
BENCHMARK(BM_Record23_FourRegisters);
BENCHMARK(BM_Memcpy23_Bytes);
BENCHMARK(BM_ReplayPerSecond);
BENCHMARK(BM_SwitchReplayPerSecond);
BENCHMARK(BM_FrameStraightOnOneThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRecordedAndReplayed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleRenderThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleYieldSpin)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_Record13_RenderState", "BM_Memcpy13_8Bytes"},
                                         {"BM_Record17_DrawBatch", "BM_Memcpy17_Bytes"},
                                         {"BM_Record22_Matrix64", "BM_Memcpy22_Bytes"},
                                         {"BM_Record23_FourRegisters", "BM_Memcpy23_Bytes"},
                                         {"BM_ReplayPerSecond", "BM_SwitchReplayPerSecond"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
