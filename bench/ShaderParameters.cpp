// Setting shader parameters: SetMatrix on a column-major float4x4 and SetParameter on a float2[3]
// of a vertex shader made from hand-built code, each packing into its own register block and
// writing to the (headless) device, beside the same registers packed by hand and handed straight
// to the device's constant call, and beside the floor of a hand-written transpose of 64 bytes into
// a stack buffer, the least the matrix path must do. The device's call journal is off, as in the
// running program. The table after the run gives each figure against its baselines.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DShader.h"
#include "platform/d3d9/StandIn.h"
#include "tests/graphics/driver/HeadlessDriver.h"
#include "tools/fixtures/CompiledShaderWriter.h"
#include "bench/FigureReporter.h"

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
        r.driver = DriverTest::MakeHeadlessDriver(u"ShaderBenchWindow",
                                                  D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
        D3D9StandIn::Control::SetJournalEnabled(false);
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

// The matrix every case writes: 0 to 15.
inline void FillCountingMatrix(float* matrix)
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
}

// A column-major float4x4 into four registers, written out by hand.
inline void TransposeIntoRegisters(const float* matrix, float* registers)
{
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            registers[k * 4 + j] = matrix[j * 4 + k];
}

void BM_SetMatrixColumnMajor(benchmark::State& state)
{
    ShaderBenchRig& rig = Rig();
    float matrix[16];
    FillCountingMatrix(matrix);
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

// The same writes the plain way: the matrix transposed into four registers on the stack and the
// float2[3] padded into three, each handed straight to the device's constant call.
void BM_TransposeAndDeviceCall(benchmark::State& state)
{
    IDirect3DDevice9* device = Rig().driver->GetDevice();
    float matrix[16];
    FillCountingMatrix(matrix);
    for (auto _ : state)
    {
        float registers[16];
        TransposeIntoRegisters(matrix, registers);
        device->SetVertexShaderConstantF(0, registers, 4);
        benchmark::ClobberMemory();
    }
}

void BM_PadAndDeviceCall(benchmark::State& state)
{
    IDirect3DDevice9* device = Rig().driver->GetDevice();
    const float pairs[6] = {1, 2, 3, 4, 5, 6};
    for (auto _ : state)
    {
        float registers[12] = {};
        for (int k = 0; k < 3; ++k)
        {
            registers[k * 4] = pairs[k * 2];
            registers[k * 4 + 1] = pairs[k * 2 + 1];
        }
        device->SetVertexShaderConstantF(4, registers, 3);
        benchmark::ClobberMemory();
    }
}

// Kept as the floor: the transpose alone, no write anywhere.
void BM_HandTranspose64Bytes(benchmark::State& state)
{
    float matrix[16];
    FillCountingMatrix(matrix);
    for (auto _ : state)
    {
        float registers[16];
        TransposeIntoRegisters(matrix, registers);
        benchmark::DoNotOptimize(registers);
        benchmark::DoNotOptimize(matrix);
    }
}
}

BENCHMARK(BM_SetMatrixColumnMajor);
BENCHMARK(BM_SetParameterFloat2Array);
BENCHMARK(BM_TransposeAndDeviceCall);
BENCHMARK(BM_PadAndDeviceCall);
BENCHMARK(BM_HandTranspose64Bytes);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_SetMatrixColumnMajor", "BM_TransposeAndDeviceCall"},
                                         {"BM_SetParameterFloat2Array", "BM_PadAndDeviceCall"},
                                         {"BM_SetMatrixColumnMajor", "BM_HandTranspose64Bytes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
