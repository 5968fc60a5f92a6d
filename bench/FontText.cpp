// A frame of screen text: 64 lines of 63 printable characters (about 4 KB of text, 24192 vertices)
// added to the driver's font object between BeginText and EndText, straight into its mapped stream
// on the headless device, beside a memcpy of the same 774 KB of vertex bytes into a preallocated
// buffer, the least that writing those vertices can cost, in the same run. The device's journal
// is off.
#include "base/text/YDString.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/FontRenderer.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kLines = 64;
constexpr int kLineCharacters = 63;
constexpr size_t kFrameVertexBytes =
    size_t{kLines} * kLineCharacters * Graphics::FontRenderer::kVerticesPerCharacter * sizeof(Graphics::FontVertex);

struct FontDevice
{
    FontDevice()
        : driver(DriverTest::MakeHeadlessDriver(u"FontTextBench",
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED))
    {
        D3D9StandIn::Control::SetJournalEnabled(false);
        font = driver->CreateFontRenderer(u"Arial", 12, 0, 0);
        if (!font || !font->IsValid())
        {
            std::fprintf(stderr, "no font\n");
            std::exit(1);
        }
        // Letters, digits and punctuation; no blanks, so that every character is drawn.
        for (int line = 0; line < kLines; ++line)
        {
            std::u16string text;
            for (int c = 0; c < kLineCharacters; ++c)
                text += static_cast<char16_t>(33 + (line * kLineCharacters + c) % 94);
            lines.emplace_back(text.c_str());
        }
    }
    ~FontDevice() { driver->DestroyFontRenderer(font); }
    std::unique_ptr<D3DDriver::D3DGraphicsDriver> driver;
    Graphics::FontRenderer* font = nullptr;
    std::vector<YDBase::YDString> lines;
};

FontDevice& GetFontDevice()
{
    static FontDevice device;
    return device;
}

void BM_FrameOfTextThroughAddText(benchmark::State& state)
{
    FontDevice& device = GetFontDevice();
    const float white[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    for (auto _ : state)
    {
        device.font->BeginText();
        for (int line = 0; line < kLines; ++line)
            device.font->AddText(device.lines[line], 8.0f, 20.0f * static_cast<float>(line), white);
        device.font->EndText();
        if (device.font->GetVertexCount() != kFrameVertexBytes / sizeof(Graphics::FontVertex))
        {
            state.SkipWithError("the frame's text was not all added");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameVertexBytes));
}

void BM_MemcpyOfTheFramesVertexBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(kFrameVertexBytes, 0x5A);
    std::vector<uint8_t> target(kFrameVertexBytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kFrameVertexBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameVertexBytes));
}
}

BENCHMARK(BM_FrameOfTextThroughAddText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheFramesVertexBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
