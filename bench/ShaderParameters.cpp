// Setting shader parameters: SetMatrix on a column-major float4x4 and SetParameter on a float2[3]
// of a vertex shader made from hand-built code, each packing into its own register block and
// writing to the (headless) device, beside a hand-written transpose of 64 bytes into a stack
// buffer, the least the matrix path must do. The device's call journal is off, as in the running
// program.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DShader.h"
#include "graphics/driver/DeviceSettings.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"
#include "tests/platform/d3d9/ShaderBlobs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
struct ShaderBenchRig
{
    D3DDriver::D3DGraphicsDriver* driver = nullptr;
    Graphics::VertexShader* shader = nullptr;
    const void* matrix = nullptr;
    const void* offsets = nullptr;
};

ShaderBenchRig& Rig()
{
    static ShaderBenchRig rig = [] {
        ShaderBenchRig r;
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"ShaderBenchWindow";
        Win32::RegisterClass(windowClass);
        HWND window =
            Win32::CreateWindow(0, u"ShaderBenchWindow", u"Bench", Win32::kWsPopup, 0, 0, 64, 64, nullptr, nullptr);
        D3DDriver::DeviceSettings settings;
        settings.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        D3DPRESENT_PARAMETERS& p = settings.presentParameters;
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        IDirect3DDevice9* device = nullptr;
        if (!direct3D || direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, settings.behaviorFlags,
                                                &settings.presentParameters, &device) != D3D_OK)
            std::abort();
        D3D9StandIn::Control::SetJournalEnabled(false);
        r.driver = new D3DDriver::D3DGraphicsDriver(settings, true, nullptr, window);
        r.driver->SetDevice(device);
        using namespace ShaderBlobs;
        const std::vector<DWORD> code = MakeCode(
            D3DVS_VERSION(3, 0), {{"WorldViewProj", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
                                  {"Offsets", D3DXRS_FLOAT4, 4, 3, Float(2, 3), {}}});
        r.shader = r.driver->CreateVertexShader(code.data());
        r.matrix = r.shader ? r.shader->FindParameter("WorldViewProj") : nullptr;
        r.offsets = r.shader ? r.shader->FindParameter("Offsets") : nullptr;
        if (!r.matrix || !r.offsets)
            std::abort();
        return r;
    }();
    return rig;
}

void BM_SetMatrixColumnMajor(benchmark::State& state)
{
    ShaderBenchRig& rig = Rig();
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    for (auto _ : state)
    {
        rig.shader->SetMatrix(rig.matrix, matrix);
        benchmark::ClobberMemory();
    }
}

void BM_SetParameterFloat2Array(benchmark::State& state)
{
    ShaderBenchRig& rig = Rig();
    const float pairs[6] = {1, 2, 3, 4, 5, 6};
    for (auto _ : state)
    {
        rig.shader->SetParameter(rig.offsets, pairs, sizeof pairs);
        benchmark::ClobberMemory();
    }
}

void BM_HandTranspose64Bytes(benchmark::State& state)
{
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    for (auto _ : state)
    {
        float registers[16];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                registers[k * 4 + j] = matrix[j * 4 + k];
        benchmark::DoNotOptimize(registers);
        benchmark::DoNotOptimize(matrix);
    }
}
}

BENCHMARK(BM_SetMatrixColumnMajor);
BENCHMARK(BM_SetParameterFloat2Array);
BENCHMARK(BM_HandTranspose64Bytes);
BENCHMARK_MAIN();
