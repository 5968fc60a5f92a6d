// The interface's token batches beside building the same arrays the plain way, in the same run:
// 20 movies of 500 token ids with a tenth of them changing each frame, queued and flushed into the
// interface kit (two array sets and the batch call per movie), beside filling a std::vector of the
// ids and one of the text bytes with memcpy per movie (a floor: no lookup of queued ids, no kit),
// and beside the same work done the plain way (a fair baseline: the texts queued as copies with
// the queued ids searched, set into arrays found by path in a std::map, and read by the movie's
// side into a hash map of texts by id); and one movie with 2,000 ids changing at once, queued and
// flushed, beside the same two. The table after the run gives each pair's ratio.
#include "FigureReporter.h"

#include "gui/framework/ScaleformMovie.h"
#include "tests/support/StandInMovieKit.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int32_t GUITokenMovies = 20;
constexpr int32_t GUITokenIds = 500;
constexpr int32_t GUITokenChanges = GUITokenIds / 10;
constexpr int32_t GUITokenLargeIds = 2000;

// The kit and its movies for one benchmark.
struct GUITokenKit
{
    StandInMovieKit kit;
    std::vector<std::unique_ptr<GUI::ScaleformMovie>> movies;

    explicit GUITokenKit(int32_t count)
    {
        kit.Load("Bench.gfx", Fixtures::InterfaceMovie().Bytes());
        for (int32_t i = 0; i < count; ++i)
            movies.push_back(kit.MakeMovie(u"Bench"));
    }
    ~GUITokenKit()
    {
        for (auto& movie : movies)
            movie->Unload();
    }
};

// Texts of the length the interface's values usually have, one per id and frame parity.
std::vector<YDBase::YDString> GUITokenTexts(int32_t count)
{
    std::vector<YDBase::YDString> texts;
    for (int32_t i = 0; i < count * 2; ++i)
        texts.push_back(YDBase::YDString::Formatted(u"Value %d of %d", i, count));
    return texts;
}

void BM_GUITokenBatchFrames(benchmark::State& state)
{
    GUITokenKit kit(GUITokenMovies);
    const std::vector<YDBase::YDString> texts = GUITokenTexts(GUITokenIds);
    int32_t frame = 0;
    for (auto _ : state)
    {
        for (auto& movie : kit.movies)
        {
            const int32_t first = (frame * GUITokenChanges) % GUITokenIds;
            for (int32_t k = 0; k < GUITokenChanges; ++k)
            {
                const int32_t id = first + k;
                movie->QueueTokenValue(id, texts[static_cast<size_t>(id * 2 + (frame & 1))]);
            }
            movie->FlushTokenValues(false);
        }
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GUITokenMovies * GUITokenChanges);
}

// The floor: the ids and the text bytes copied into plain arrays, per movie.
void FillPlainTokenArrays(const std::vector<YDBase::YDString>& texts, int32_t first, int32_t count, int32_t parity,
                          std::vector<int32_t>& ids, std::vector<char16_t>& bytes)
{
    ids.clear();
    bytes.clear();
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t id = first + k;
        const YDBase::YDString& text = texts[static_cast<size_t>(id * 2 + parity)];
        ids.push_back(id);
        const size_t at = bytes.size();
        bytes.resize(at + text.Length() + 1);
        std::memcpy(bytes.data() + at, text.c_str(), (text.Length() + 1) * sizeof(char16_t));
    }
}

void BM_PlainTokenArrays(benchmark::State& state)
{
    const std::vector<YDBase::YDString> texts = GUITokenTexts(GUITokenIds);
    std::vector<int32_t> ids;
    std::vector<char16_t> bytes;
    int32_t frame = 0;
    for (auto _ : state)
    {
        for (int32_t m = 0; m < GUITokenMovies; ++m)
        {
            FillPlainTokenArrays(texts, (frame * GUITokenChanges) % GUITokenIds, GUITokenChanges, frame & 1, ids,
                                 bytes);
            benchmark::DoNotOptimize(ids.data());
            benchmark::DoNotOptimize(bytes.data());
        }
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GUITokenMovies * GUITokenChanges);
}

void BM_GUITokenLargeBatch(benchmark::State& state)
{
    GUITokenKit kit(1);
    GUI::ScaleformMovie& movie = *kit.movies.front();
    const std::vector<YDBase::YDString> texts = GUITokenTexts(GUITokenLargeIds);
    int32_t frame = 0;
    for (auto _ : state)
    {
        for (int32_t id = 0; id < GUITokenLargeIds; ++id)
            movie.QueueTokenValue(id, texts[static_cast<size_t>(id * 2 + (frame & 1))]);
        movie.FlushTokenValues(false);
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GUITokenLargeIds);
}

void BM_PlainTokenArraysLarge(benchmark::State& state)
{
    const std::vector<YDBase::YDString> texts = GUITokenTexts(GUITokenLargeIds);
    std::vector<int32_t> ids;
    std::vector<char16_t> bytes;
    int32_t frame = 0;
    for (auto _ : state)
    {
        FillPlainTokenArrays(texts, 0, GUITokenLargeIds, frame & 1, ids, bytes);
        benchmark::DoNotOptimize(ids.data());
        benchmark::DoNotOptimize(bytes.data());
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GUITokenLargeIds);
}

// The fair baseline's movie: a queue, the two arrays by path and the texts the movie keeps.
struct PlainTokenMovie
{
    std::vector<int32_t> queuedIds;
    std::vector<std::u16string> queuedTexts;
    std::map<std::string, std::vector<int32_t>> intArrays;
    std::map<std::string, std::vector<std::u16string>> textArrays;
    std::unordered_map<int32_t, std::u16string> tokens;

    void Queue(int32_t id, const YDBase::YDString& text)
    {
        const auto found = std::find(queuedIds.begin(), queuedIds.end(), id);
        if (found != queuedIds.end())
        {
            queuedTexts[size_t(found - queuedIds.begin())].assign(text.c_str(), text.Length());
            return;
        }
        queuedIds.push_back(id);
        queuedTexts.emplace_back(text.c_str(), text.Length());
    }
    void Flush()
    {
        std::vector<int32_t>& ids = intArrays["TokenManager.BatchTokenReplacementCallbackIDs"];
        std::vector<std::u16string>& texts = textArrays["TokenManager.BatchTokenReplacementValues"];
        ids.assign(queuedIds.begin(), queuedIds.end());
        texts.resize(std::max(texts.size(), queuedTexts.size()));
        for (size_t i = 0; i < queuedTexts.size(); ++i)
            texts[i] = queuedTexts[i];
        for (size_t i = 0; i < ids.size(); ++i)
            tokens[ids[i]] = texts[i];
        queuedIds.clear();
        queuedTexts.clear();
    }
};

void BM_PlainQueueStoreAndApply(benchmark::State& state)
{
    const std::vector<YDBase::YDString> texts = GUITokenTexts(GUITokenIds);
    std::vector<PlainTokenMovie> movies(GUITokenMovies);
    int32_t frame = 0;
    for (auto _ : state)
    {
        for (PlainTokenMovie& movie : movies)
        {
            const int32_t first = (frame * GUITokenChanges) % GUITokenIds;
            for (int32_t k = 0; k < GUITokenChanges; ++k)
            {
                const int32_t id = first + k;
                movie.Queue(id, texts[static_cast<size_t>(id * 2 + (frame & 1))]);
            }
            movie.Flush();
        }
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GUITokenMovies * GUITokenChanges);
}

void BM_PlainQueueStoreAndApplyLarge(benchmark::State& state)
{
    const std::vector<YDBase::YDString> texts = GUITokenTexts(GUITokenLargeIds);
    PlainTokenMovie movie;
    int32_t frame = 0;
    for (auto _ : state)
    {
        // A hash index of the queued ids, as a queue of this size keeps.
        std::unordered_map<int32_t, size_t> index;
        for (int32_t id = 0; id < GUITokenLargeIds; ++id)
        {
            const YDBase::YDString& text = texts[static_cast<size_t>(id * 2 + (frame & 1))];
            const auto [at, added] = index.emplace(id, movie.queuedIds.size());
            if (!added)
            {
                movie.queuedTexts[at->second].assign(text.c_str(), text.Length());
                continue;
            }
            movie.queuedIds.push_back(id);
            movie.queuedTexts.emplace_back(text.c_str(), text.Length());
        }
        movie.Flush();
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * GUITokenLargeIds);
}
}

BENCHMARK(BM_PlainQueueStoreAndApply);
BENCHMARK(BM_PlainQueueStoreAndApplyLarge);
BENCHMARK(BM_PlainTokenArrays);
BENCHMARK(BM_GUITokenBatchFrames);
BENCHMARK(BM_PlainTokenArraysLarge);
BENCHMARK(BM_GUITokenLargeBatch);
int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_GUITokenBatchFrames", "BM_PlainTokenArrays"},
        {"BM_GUITokenBatchFrames", "BM_PlainQueueStoreAndApply"},
        {"BM_GUITokenLargeBatch", "BM_PlainTokenArraysLarge"},
        {"BM_GUITokenLargeBatch", "BM_PlainQueueStoreAndApplyLarge"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
