// The numbers of a 50,000-vertex mesh in five "Data" streams (positions, normals, tangents, two
// texture coordinate sets) read into their vertex bytes as the mesh XML reader does, beside its
// fair baseline: std::from_chars over the same numbers of the same texts into a float array.

#include "FigureReporter.h"

#include "graphics/models/StreamDataXMLBuilder.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Times two parsers over one set of generated texts, made on first use and then shared unchanged.
// Each text is kept twice with the same characters, narrow for std::from_chars and wide for the
// stream builder. A timed iteration parses all five streams, 14 numbers a vertex or 700,000 in
// total, and main pairs the two results.
constexpr int VertexCount = 50000;

struct StreamText
{
    const char16_t* semantic;
    const char16_t* type;
    int numbers;
    std::string narrow;
    std::u16string wide;
};

std::vector<StreamText>& Streams()
{
    static std::vector<StreamText> streams = [] {
        std::vector<StreamText> made = {{u"POSITION", u"Float3", 3, {}, {}},
                                        {u"NORMAL", u"Float3", 3, {}, {}},
                                        {u"TANGENT", u"Float4", 4, {}, {}},
                                        {u"TEXCOORD", u"Float2", 2, {}, {}},
                                        {u"TEXCOORD", u"Float2", 2, {}, {}}};
        uint32_t state = 12345;
        for (StreamText& stream : made)
        {
            for (int v = 0; v < VertexCount * stream.numbers; ++v)
            {
                // The fixed seed and unsigned wraparound give the same numbers on every run. The
                // first step yields 2644521496; shifted right by 8 that is 10330162, whose
                // remainder by 200001 is 130111, printed as 30.111.
                state = state * 214013u + 2531011u;
                char number[32];
                // The trailing space separates the numbers and also ends the last one, which the
                // from_chars loop relies on.
                const int length = std::snprintf(number, sizeof number, "%.6g ", ((state >> 8) % 200001) / 1000.0 - 100.0);
                stream.narrow.append(number, static_cast<size_t>(length));
            }
            // Widening one character at a time is enough because the text holds only ASCII digits,
            // signs, points and spaces.
            stream.wide.assign(stream.narrow.begin(), stream.narrow.end());
        }
        return made;
    }();
    return streams;
}

void BM_ReadFiveDataStreams(benchmark::State& state)
{
    const std::vector<StreamText>& streams = Streams();
    XMLParser2::AttributeMap attributes;
    for (auto _ : state)
    {
        for (const StreamText& stream : streams)
        {
            attributes[u"Semantic"] = stream.semantic;
            attributes[u"Type"] = stream.type;
            // This text must match VertexCount, which sizes the streams.
            attributes[u"ElementCount"] = YDBase::YDString(u"50000");
            GraphicsStructures::StreamDataXMLBuilder builder;
            builder.SetAttributes(attributes);
            builder.AppendStreamText(stream.wide.data(), static_cast<int32_t>(stream.wide.size()));
            builder.Finish();
            benchmark::DoNotOptimize(builder.GetData());
        }
    }
    // Items are vertices, not numbers, in both benchmarks, so their rates compare directly.
    state.SetItemsProcessed(state.iterations() * VertexCount);
}
BENCHMARK(BM_ReadFiveDataStreams)->Unit(benchmark::kMillisecond);

void BM_FromCharsOverTheSameNumbers(benchmark::State& state)
{
    const std::vector<StreamText>& streams = Streams();
    for (auto _ : state)
    {
        for (const StreamText& stream : streams)
        {
            std::vector<float> values(static_cast<size_t>(VertexCount * stream.numbers));
            const char* p = stream.narrow.data();
            const char* const end = p + stream.narrow.size();
            size_t i = 0;
            while (p < end && i < values.size())
            {
                const std::from_chars_result result = std::from_chars(p, end, values[i++]);
                // from_chars stops at the space and does not skip leading whitespace, so the step
                // of one puts p on the next number, or exactly on end after the last.
                p = result.ptr + 1;
            }
            benchmark::DoNotOptimize(values.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * VertexCount);
}
BENCHMARK(BM_FromCharsOverTheSameNumbers)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ReadFiveDataStreams", "BM_FromCharsOverTheSameNumbers"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
