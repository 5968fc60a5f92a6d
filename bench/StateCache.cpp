// The driver's state cache under a frame-like load: one million render-state, sampler-state and
// texture requests, nine in ten of them asking for what is already set, with a flush every 50
// requests as draws would cause. Measured in the same run against two baselines: the same calls
// sent straight to the (headless) device, and a bare append of 16-byte records, the least any
// deferred scheme can cost. The device's call journal is off, as in the running program.
#include "graphics/driver/StateCache.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
// The count is a multiple of the flush interval: 1,000,000 / 50 gives 20,000 flushes inside one
// pass.
constexpr size_t kRequests = 1000000;
constexpr size_t kFlushEvery = 50;

enum class CallKind : uint8_t
{
    RenderState,
    SamplerState,
    Texture,
};

// One prepared request, replayed alike by the three benchmarks. Fields a kind doesn't use stay 0:
// `index` for render states, `state` for textures.
struct Call
{
    CallKind kind;
    DWORD index;  // sampler for sampler states and textures
    DWORD state;
    DWORD value;  // texture: which of the textures (0 none)
};

struct Rig
{
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DCAPS9 caps{};
    // A texture call's `value` indexes this directly, so its range of 0 to 3 needs the null and
    // exactly three textures; 0 clears the sampler's texture.
    std::vector<IDirect3DTexture9*> textures;  // [0] is null
    std::vector<Call> calls;
};

// The requests: each entry keeps its current value, and one request in ten changes it.
std::vector<Call> MakeCalls()
{
    static const DWORD renderStates[] = {7, 14, 15, 19, 20, 22, 23, 27, 28, 52, 56, 168, 171, 174, 206};
    // The fixed seed gives the same requests on each run. All choices draw from this one
    // generator, so adding or removing a draw changes every later request.
    std::mt19937 rng(87);
    // Current values, all starting at 0. Render states index their table directly, so a listed
    // state must stay below 256. Samplers take 14 slots each: sampler 7, state 7 lands at 7 * 14 +
    // 7 = 105 of 224.
    std::vector<DWORD> renderValues(256, 0), samplerValues(16 * 14, 0), textureValues(16, 0);
    std::vector<Call> calls;
    calls.reserve(kRequests);
    for (size_t i = 0; i < kRequests; ++i)
    {
        // A change picks a new value without comparing it with the old one. A render state at 2
        // whose draw gives 1 + 1 gets 2 again, so slightly fewer than one request in ten really
        // differ.
        const bool change = rng() % 10 == 0;
        Call call{};
        switch (rng() % 3)
        {
        case 0:
            call.kind = CallKind::RenderState;
            call.state = renderStates[rng() % std::size(renderStates)];
            if (change)
                renderValues[call.state] = 1 + rng() % 4;
            // Sent whether or not it changed: without a change this repeats the entry's last
            // value, which is the redundant request the cache is meant to meet.
            call.value = renderValues[call.state];
            break;
        case 1:
            call.kind = CallKind::SamplerState;
            call.index = rng() % 8;
            call.state = 1 + rng() % 7;
            if (change)
                samplerValues[call.index * 14 + call.state] = 1 + rng() % 3;
            call.value = samplerValues[call.index * 14 + call.state];
            break;
        default:
            call.kind = CallKind::Texture;
            call.index = rng() % 8;
            if (change)
                textureValues[call.index] = rng() % 4;
            call.value = textureValues[call.index];
            break;
        }
        calls.push_back(call);
    }
    return calls;
}

// Builds the window, device, textures and calls on first use and hands the same rig to each later
// caller, so the setup is done once and all cases replay identical calls.
Rig& GetRig()
{
    static Rig rig = [] {
        Rig r;
        // The class has to be registered before CreateWindow can find it by the same name.
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"StateCacheBench";
        Win32::RegisterClass(windowClass);
        r.window = Win32::CreateWindow(0, u"StateCacheBench", u"Bench", Win32::kWsPopup, 0, 0, 640, 480, nullptr,
                                       nullptr);
        r.d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 640;
        p.BackBufferHeight = 480;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = r.window;
        p.Windowed = TRUE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        // The null test comes first, so CreateDevice is not called without an interface. On
        // failure the program ends here, as no case can run without the rig.
        if (!r.d3d || r.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, r.window,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &r.device) != D3D_OK)
        {
            std::fprintf(stderr, "no device\n");
            std::exit(1);
        }
        // Kept in the rig because the cache's Attach takes the capabilities along with the device.
        r.device->GetDeviceCaps(&r.caps);
        r.textures.push_back(nullptr);
        for (int i = 0; i < 3; ++i)
        {
            IDirect3DTexture9* texture = nullptr;
            r.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
            r.textures.push_back(texture);
        }
        D3D9StandIn::Control::SetJournalEnabled(false);
        r.calls = MakeCalls();
        return r;
    }();
    return rig;
}


void BM_StateCache(benchmark::State& state)
{
    Rig& rig = GetRig();
    // A new cache for each call of this function, attached to the shared device before the first
    // request. It then lives across all passes, so a pass begins with what the previous one left
    // set.
    D3DDriver::StateCache cache;
    cache.Attach(rig.device, rig.caps);
    for (auto _ : state)
    {
        size_t sinceFlush = 0;
        for (const Call& call : rig.calls)
        {
            switch (call.kind)
            {
            case CallKind::RenderState:
                cache.SetRenderState(call.state, call.value);
                break;
            case CallKind::SamplerState:
                cache.SetSamplerState(call.index, call.state, call.value);
                break;
            case CallKind::Texture:
                cache.SetTexture(call.index, rig.textures[call.value]);
                break;
            }
            // Counted before the test, so flushes come after requests 50, 100 and so on.
            if (++sinceFlush == kFlushEvery)
            {
                cache.Flush();
                sinceFlush = 0;
            }
        }
        // Takes any remainder after the last full group. With the present constants the counter is
        // already 0 here; it matters once the request count is no longer a multiple of the
        // interval.
        cache.Flush();
    }
    // Counts requests, not passes, so the three cases report comparable rates per request.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRequests));
}

// Each request becomes one device call at once, repeats included, so there is nothing to flush.
void BM_StraightToDevice(benchmark::State& state)
{
    Rig& rig = GetRig();
    IDirect3DDevice9* device = rig.device;
    for (auto _ : state)
    {
        for (const Call& call : rig.calls)
        {
            switch (call.kind)
            {
            case CallKind::RenderState:
                device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(call.state), call.value);
                break;
            case CallKind::SamplerState:
                device->SetSamplerState(call.index, static_cast<D3DSAMPLERSTATETYPE>(call.state), call.value);
                break;
            case CallKind::Texture:
                device->SetTexture(call.index, rig.textures[call.value]);
                break;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRequests));
}

void BM_BareAppend(benchmark::State& state)
{
    Rig& rig = GetRig();
    std::vector<D3DDriver::StateCache::Request> records;
    // Reserved outside the timing. Since clear() keeps the capacity, the vector is not allocated
    // afresh for each group.
    records.reserve(D3DDriver::StateCache::kReservedRequests);
    for (auto _ : state)
    {
        size_t sinceFlush = 0;
        for (const Call& call : rig.calls)
        {
            // The initialiser follows the record's field order, not that of Call: `value` comes
            // second here but last there.
            records.push_back({static_cast<uint32_t>(call.kind), call.value, call.index, call.state});
            if (++sinceFlush == kFlushEvery)
            {
                // Makes the compiler treat the records as used; without it the appends before a
                // clear could be dropped.
                benchmark::DoNotOptimize(records.data());
                records.clear();
                sinceFlush = 0;
            }
        }
        benchmark::ClobberMemory();
        records.clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRequests));
}
}

// Shown in milliseconds because a single iteration replays the full million requests.
BENCHMARK(BM_StateCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightToDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAppend)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
