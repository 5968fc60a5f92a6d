// Texture files into the headless device, in MB/s of level bytes: a 2048 x 2048 DXT5 DDS with 12
// levels, a 1024 x 1024 24-bit DDS (widened on the way) and a 2048 x 2048 32-bit run-length TGA
// (half runs, half literal texels), each loaded into a managed texture that is then destroyed.
// Each load is beside its plain form (a zero-filled buffer of the texture's size made per load,
// then the same copy, widening or run-length decode into it) and beside the floor of a memcpy of
// the same level bytes (for the TGA, of its decoded size) into a preallocated buffer, the least
// any load can cost, in the same run. The headless device's journal is off. Making and
// zero-filling each texture in the headless device costs far more than the load's copies; the DXT5
// file is also loaded into a texture handed back by a pool, which shows the copies alone and is
// set beside the memcpy. The table after the run gives each load against its baselines.
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "platform/d3d9/StandIn.h"
#include "tests/graphics/driver/HeadlessDriver.h"
#include "tests/support/TextureFileWriter.h"
#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using TextureFileWriter::Bytes;

D3DDriver::D3DGraphicsDriver& BenchTextureDriver()
{
    static D3DDriver::D3DGraphicsDriver* driver = [] {
        auto* made = DriverTest::MakeHeadlessDriver(u"TextureFileBench",
                                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
        D3D9StandIn::Control::SetJournalEnabled(false);
        return made;
    }();
    return *driver;
}

const Bytes& Dxt5File()
{
    static const Bytes file = TextureFileWriter::MakeDDS(
        {.format = TextureFileWriter::kDxt5, .width = 2048, .height = 2048, .levels = 12});
    return file;
}

const Bytes& Rgb24File()
{
    static const Bytes file =
        TextureFileWriter::MakeDDS({.format = TextureFileWriter::kRgb24, .width = 1024, .height = 1024});
    return file;
}

constexpr uint32_t kTgaSide = 2048;

const Bytes& RunLengthTgaFile()
{
    static const Bytes file = [] {
        Bytes body;
        for (uint32_t row = 0; row < kTgaSide; ++row)
            for (uint32_t x = 0; x < kTgaSide; x += 128)
            {
                // A run of 64 texels, then 64 literal ones.
                body.insert(body.end(), {0xBF, uint8_t(row), uint8_t(x), 7, 255});
                body.push_back(63);
                for (uint32_t i = 0; i < 64 * 4; ++i)
                    body.push_back(uint8_t(i + row));
            }
        return TextureFileWriter::MakeTGA(kTgaSide, kTgaSide, 32, true, body);
    }();
    return file;
}

void LoadDDSInto(benchmark::State& state, const Bytes& file)
{
    D3DDriver::D3DGraphicsDriver& driver = BenchTextureDriver();
    for (auto _ : state)
    {
        Graphics::TextureInternal* texture = TexManager::LoadDDS(file.data(), static_cast<uint32_t>(file.size()),
                                                                 driver, Graphics::PoolManaged);
        if (!texture)
        {
            state.SkipWithError("the file did not load");
            return;
        }
        driver.DestroyTexture(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size() - 128));
}

void MemcpyOf(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> source(bytes, 0x5A);
    std::vector<uint8_t> target(bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The plain form of a load into a new texture: a zero-filled buffer of the texture's size made for
// every load, as the device makes each level, and the texels written into it by `fill`.
template <class Fill>
void IntoNewZeroedBuffer(benchmark::State& state, size_t bytes, Fill fill)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> texels(bytes);
        fill(texels.data());
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_LoadDDS_DXT5_2048_12Levels(benchmark::State& state)
{
    LoadDDSInto(state, Dxt5File());
}

// The texture manager's pool hands back a texture of the same size, levels and format: what is
// left is the loader's own work, the level copies, without the headless device's allocation and
// zero fill of every level.
class ReusedTextureContext : public TexManager::TextureLoadContext
{
public:
    Graphics::TextureInternal* Acquire(Graphics::GraphicsDriver& driver, uint32_t width, uint32_t height,
                                       uint32_t levels, uint32_t format, uint32_t pool) override
    {
        if (!m_texture)
            m_texture = TextureLoadContext::Acquire(driver, width, height, levels, format, pool);
        return m_texture;
    }
    void Release(Graphics::GraphicsDriver&, Graphics::TextureInternal*) override {}

private:
    Graphics::TextureInternal* m_texture = nullptr;
};

void BM_LoadDDS_DXT5_2048_12Levels_IntoAPooledTexture(benchmark::State& state)
{
    D3DDriver::D3DGraphicsDriver& driver = BenchTextureDriver();
    const Bytes& file = Dxt5File();
    ReusedTextureContext context;
    for (auto _ : state)
        if (!TexManager::LoadDDS(file.data(), static_cast<uint32_t>(file.size()), driver, Graphics::PoolManaged,
                                 context))
        {
            state.SkipWithError("the file did not load");
            return;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size() - 128));
}

void BM_NewBufferAndCopy_DXT5_2048_12Levels(benchmark::State& state)
{
    const Bytes& file = Dxt5File();
    IntoNewZeroedBuffer(state, file.size() - 128,
                        [&](uint8_t* texels) { std::memcpy(texels, file.data() + 128, file.size() - 128); });
}

void BM_MemcpyOf_DXT5_2048_12Levels(benchmark::State& state)
{
    MemcpyOf(state, Dxt5File().size() - 128);
}

void BM_LoadDDS_RGB24_1024(benchmark::State& state)
{
    LoadDDSInto(state, Rgb24File());
}

// Three bytes a texel widened to four, opaque.
void BM_NewBufferAndWiden_RGB24_1024(benchmark::State& state)
{
    const Bytes& file = Rgb24File();
    const size_t texels = (file.size() - 128) / 3;
    IntoNewZeroedBuffer(state, texels * 4, [&](uint8_t* out) {
        const uint8_t* in = file.data() + 128;
        for (size_t i = 0; i < texels; ++i, in += 3, out += 4)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0xFF;
        }
    });
}

void BM_MemcpyOf_RGB24_1024(benchmark::State& state)
{
    MemcpyOf(state, Rgb24File().size() - 128);
}

void BM_LoadTGA_RunLength32_2048(benchmark::State& state)
{
    D3DDriver::D3DGraphicsDriver& driver = BenchTextureDriver();
    const Bytes& file = RunLengthTgaFile();
    for (auto _ : state)
    {
        Graphics::TextureInternal* texture =
            TexManager::LoadTGA(file.data(), static_cast<uint32_t>(file.size()), driver);
        if (!texture)
        {
            state.SkipWithError("the file did not load");
            return;
        }
        driver.DestroyTexture(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTgaSide) * kTgaSide * 4);
}

// The run-length packets decoded in file order: a run repeats one texel, a literal packet copies its
// texels.
void BM_NewBufferAndDecode_TGA_RunLength32_2048(benchmark::State& state)
{
    const Bytes& file = RunLengthTgaFile();
    const size_t bytes = size_t{kTgaSide} * kTgaSide * 4;
    IntoNewZeroedBuffer(state, bytes, [&](uint8_t* out) {
        const uint8_t* in = file.data() + 18;
        const uint8_t* end = file.data() + file.size();
        uint8_t* const last = out + bytes;
        while (in < end && out < last)
        {
            const uint8_t header = *in++;
            const size_t count = std::min<size_t>((header & 0x7F) + 1u, size_t(last - out) / 4);
            if (header & 0x80)
            {
                for (size_t i = 0; i < count; ++i, out += 4)
                    std::memcpy(out, in, 4);
                in += 4;
            }
            else
            {
                std::memcpy(out, in, count * 4);
                in += count * 4;
                out += count * 4;
            }
        }
    });
}

void BM_MemcpyOf_TGA_Decoded_2048(benchmark::State& state)
{
    MemcpyOf(state, size_t{kTgaSide} * kTgaSide * 4);
}
}

BENCHMARK(BM_LoadDDS_DXT5_2048_12Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDDS_DXT5_2048_12Levels_IntoAPooledTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewBufferAndCopy_DXT5_2048_12Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOf_DXT5_2048_12Levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDDS_RGB24_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewBufferAndWiden_RGB24_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOf_RGB24_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTGA_RunLength32_2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewBufferAndDecode_TGA_RunLength32_2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOf_TGA_Decoded_2048)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_LoadDDS_DXT5_2048_12Levels", "BM_NewBufferAndCopy_DXT5_2048_12Levels"},
         {"BM_LoadDDS_DXT5_2048_12Levels_IntoAPooledTexture", "BM_MemcpyOf_DXT5_2048_12Levels"},
         {"BM_LoadDDS_RGB24_1024", "BM_NewBufferAndWiden_RGB24_1024"},
         {"BM_LoadTGA_RunLength32_2048", "BM_NewBufferAndDecode_TGA_RunLength32_2048"},
         {"BM_LoadDDS_DXT5_2048_12Levels", "BM_MemcpyOf_DXT5_2048_12Levels"},
         {"BM_LoadDDS_RGB24_1024", "BM_MemcpyOf_RGB24_1024"},
         {"BM_LoadTGA_RunLength32_2048", "BM_MemcpyOf_TGA_Decoded_2048"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
