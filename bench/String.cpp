// YDString against std::u16string on the string traffic the engine makes most: building texts
// by appending short pieces, exact comparison and case-blind comparison of names. Each figure has
// its std::u16string baseline in the same run; the table after the run gives each pair's ratio.

#include "base/text/YDString.h"
#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Resource-name-like pieces of a path.
const char16_t* const Pieces[] = {u"data", u"/", u"modules", u"/", u"single_player", u"/", u"env", u"_a01.rim"};
constexpr int PieceCount = sizeof(Pieces) / sizeof(Pieces[0]);

// Cycles through a to z for all but the final character, so length 6 with x gives abcdex. Names of
// one length that differ only in last share their whole prefix, which puts the mismatch at the
// very end. A length of 0 still returns one character.
std::u16string MakeName(size_t length, char16_t last)
{
    std::u16string s;
    for (size_t i = 0; i + 1 < length; ++i)
        s.push_back(char16_t(u'a' + i % 26));
    s.push_back(last);
    return s;
}

// Works on its own copy and changes only a to z, so abcdex becomes ABCDEX and the caller's string
// stays as it was.
std::u16string UpperAscii(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 0x20);
    return s;
}

// Folds only A to Z, for example Q (0x51) to q (0x71); other characters, accented letters
// included, compare as they are.
inline char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
}

void AppendYDString(benchmark::State& state)
{
    const int rounds = int(state.range(0));
    for (auto _ : state)
    {
        // The string starts empty in every iteration, so its growth and release are part of the
        // measured time. One round appends 38 characters, 16 rounds 608.
        YDBase::YDString s;
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < PieceCount; ++i)
                s += Pieces[i];
        benchmark::DoNotOptimize(s.c_str());
    }
    // An item is one appended piece: 8 an iteration for one round, 128 for 16.
    state.SetItemsProcessed(state.iterations() * rounds * PieceCount);
}

void AppendStdU16String(benchmark::State& state)
{
    const int rounds = int(state.range(0));
    for (auto _ : state)
    {
        std::u16string s;
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < PieceCount; ++i)
                s += Pieces[i];
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * rounds * PieceCount);
}

void CompareYDString(benchmark::State& state)
{
    const size_t length = size_t(state.range(0));
    const YDBase::YDString a(MakeName(length, u'x').c_str());
    // Built by a separate call with the same text as a, so this pair is equal by content, while c
    // differs in the last character alone.
    const YDBase::YDString b(MakeName(length, u'x').c_str());
    const YDBase::YDString c(MakeName(length, u'y').c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a == c);
    }
    // Two comparisons an iteration, one equal and one unequal; the other comparison benchmarks
    // count the same way.
    state.SetItemsProcessed(state.iterations() * 2);
}

void CompareStdU16String(benchmark::State& state)
{
    const size_t length = size_t(state.range(0));
    const std::u16string a = MakeName(length, u'x');
    const std::u16string b = MakeName(length, u'x');
    const std::u16string c = MakeName(length, u'y');
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a == c);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void CompareNoCaseYDString(benchmark::State& state)
{
    const size_t length = size_t(state.range(0));
    const YDBase::YDString a(MakeName(length, u'x').c_str());
    // Upper-cased outside the timed loop, so only the comparison is measured. At length 6, abcdex
    // meets ABCDEX, which matches without case, and then ABCDEY, which does not.
    const YDBase::YDString b(UpperAscii(MakeName(length, u'x')).c_str());
    const YDBase::YDString c(UpperAscii(MakeName(length, u'y')).c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a.EqualsNoCase(b));
        benchmark::DoNotOptimize(a.EqualsNoCase(c));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// The baseline: the same A-Z folding written over std::u16string with the standard algorithm.
void CompareNoCaseStdU16String(benchmark::State& state)
{
    const size_t length = size_t(state.range(0));
    const std::u16string a = MakeName(length, u'x');
    const std::u16string b = UpperAscii(MakeName(length, u'x'));
    const std::u16string c = UpperAscii(MakeName(length, u'y'));
    auto equal = [](const std::u16string& x, const std::u16string& y) {
        // The size test must come first: this form of std::equal takes no end for y and would read
        // past it if y were shorter.
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](char16_t p, char16_t q) { return Fold(p) == Fold(q); });
    };
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(equal(a, b));
        benchmark::DoNotOptimize(equal(a, c));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
}

// Each Arg becomes range(0) in the function and a suffix of the reported name, such as
// AppendYDString/16. A pair needs the same values on both sides.
BENCHMARK(AppendYDString)->Arg(1)->Arg(16);
BENCHMARK(AppendStdU16String)->Arg(1)->Arg(16);
BENCHMARK(CompareYDString)->Arg(6)->Arg(32)->Arg(256);
BENCHMARK(CompareStdU16String)->Arg(6)->Arg(32)->Arg(256);
BENCHMARK(CompareNoCaseYDString)->Arg(6)->Arg(32)->Arg(256);
BENCHMARK(CompareNoCaseStdU16String)->Arg(6)->Arg(32)->Arg(256);

int main(int argc, char** argv)
{
    // The names must match the registered functions and their Arg values exactly, so a new length
    // or round count needs its own entry here. The measured side stands first, its baseline
    // second.
    BenchSupport::PairReporter reporter({{"AppendYDString/1", "AppendStdU16String/1"},
                                         {"AppendYDString/16", "AppendStdU16String/16"},
                                         {"CompareYDString/6", "CompareStdU16String/6"},
                                         {"CompareYDString/32", "CompareStdU16String/32"},
                                         {"CompareYDString/256", "CompareStdU16String/256"},
                                         {"CompareNoCaseYDString/6", "CompareNoCaseStdU16String/6"},
                                         {"CompareNoCaseYDString/32", "CompareNoCaseStdU16String/32"},
                                         {"CompareNoCaseYDString/256", "CompareNoCaseStdU16String/256"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
