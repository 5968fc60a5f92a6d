#pragma once
// The baseline of the XML readers' benchmarks: Expat parsing a document with empty handlers,
// what reading the bytes costs before a reader does anything with them.

#define XML_UNICODE
#include <expat.h>
#include <benchmark/benchmark.h>

#include <string>

namespace BenchSupport
{
inline void RunExpatWithEmptyHandlers(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        benchmark::DoNotOptimize(XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1));
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
}
