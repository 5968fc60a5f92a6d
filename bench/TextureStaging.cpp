// Default-pool texture writes: one 1024 x 1024 A8R8G8B8 level written through Lock and Unlock (the
// staging texture of its size, then one UpdateSurface of the level into the headless device),
// beside a memcpy of the same 4 MiB into a preallocated buffer, the least any upload can cost, in
// the same run. The headless device's journal is off.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/Texture.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t kSide = 1024;
constexpr size_t kLevelBytes = size_t{kSide} * kSide * 4;

struct StagingDevice
{
    StagingDevice()
    {
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"TextureStagingBench";
        Win32::RegisterClass(windowClass);
        window = Win32::CreateWindow(0, u"TextureStagingBench", u"Bench", Win32::kWsPopup, 0, 0, 640, 480, nullptr,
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
        texture = static_cast<Graphics::Texture2D*>(
            driver->CreateTexture2D(kSide, kSide, 1, 0, 3, Graphics::PoolDefault));
        if (!texture)
        {
            std::fprintf(stderr, "no texture\n");
            std::exit(1);
        }
    }
    Win32::WindowObject* window = nullptr;
    IDirect3D9* d3d = nullptr;
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
    Graphics::Texture2D* texture = nullptr;
};

StagingDevice& GetStagingDevice()
{
    static StagingDevice device;
    return device;
}

void BM_DefaultPoolLevelThroughLockAndUnlock(benchmark::State& state)
{
    Graphics::Texture2D& texture = *GetStagingDevice().texture;
    std::vector<uint8_t> source(kLevelBytes, 0x5A);
    for (auto _ : state)
    {
        Graphics::LockedRect locked;
        texture.Lock(0, nullptr, locked, 0);
        if (!locked.bits)
        {
            state.SkipWithError("the level did not lock");
            return;
        }
        for (uint32_t row = 0; row < kSide; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * locked.pitch,
                        source.data() + size_t(row) * kSide * 4, kSide * 4);
        texture.Unlock(0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLevelBytes));
}

void BM_MemcpyOfTheLevelBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(kLevelBytes, 0x5A);
    std::vector<uint8_t> target(kLevelBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kLevelBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLevelBytes));
}
}

BENCHMARK(BM_DefaultPoolLevelThroughLockAndUnlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheLevelBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
