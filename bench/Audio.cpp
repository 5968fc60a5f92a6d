// The sound kit's file callbacks over the engine's files: a 64 MiB file (page cache warm) read
// whole in 2 KiB and 16 KiB chunks through open, seek and read, on one thread and with a second
// reader on another handle, beside the same reads through FileAccess and POSIX pread, in the
// same run. Bytes per second are the figure; the ratios to pread are what matter.
//
// Sound event levels: one frame of ApplyLevels on 256 started events over 32 categories (the
// category's record found once at Setup), the same frame with each category looked up by wide
// name in the renderer's map, and the floor of 256 lookups of the same names in a
// std::unordered_map<std::u16string, ...>.

#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/Content_FMOD.h"
#include "FMOD/FMODFileSystem.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include "base/files/FileAccess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{
constexpr size_t kAudioBenchBytes = 64u << 20;
constexpr const char* kAudioBenchName = "qm_bench_audio.bin";

// The file, made once in a scratch folder that becomes the working folder (the callbacks open
// names relative to it), and read once so that the page cache holds it.
const std::string& AudioBenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmbenchXXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::vector<char> bytes(kAudioBenchBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 31);
        std::ofstream(pattern + "/" + kAudioBenchName, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::filesystem::current_path(pattern);
        std::ifstream warm(kAudioBenchName, std::ios::binary);
        while (warm.read(bytes.data(), std::streamsize(bytes.size())))
        {
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
            std::filesystem::remove_all(AudioBenchFolder(), ec);
        });
        return pattern;
    }();
    return folder;
}

size_t ReadThroughCallbacks(uint32_t chunk)
{
    uint32_t size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    if (YdrinPrivate::FMODFileOpen(kAudioBenchName, 0, &size, &handle, &user) != 0)
        return 0;
    std::vector<char> buffer(chunk);
    size_t total = 0;
    YdrinPrivate::FMODFileSeek(handle, 0, user);
    uint32_t read = 0;
    do
    {
        YdrinPrivate::FMODFileRead(handle, buffer.data(), chunk, &read, user);
        total += read;
    } while (read == chunk);
    YdrinPrivate::FMODFileClose(handle, user);
    return total;
}

void BM_AudioCallbacks(benchmark::State& state)
{
    AudioBenchFolder();
    const uint32_t chunk = uint32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadThroughCallbacks(chunk));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAudioBenchBytes));
}
BENCHMARK(BM_AudioCallbacks)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_AudioCallbacksBesideASecondReader(benchmark::State& state)
{
    AudioBenchFolder();
    const uint32_t chunk = uint32_t(state.range(0));
    std::atomic<bool> stop{false};
    std::thread second([&] {
        while (!stop.load())
            ReadThroughCallbacks(chunk);
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadThroughCallbacks(chunk));
    stop = true;
    second.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAudioBenchBytes));
}
BENCHMARK(BM_AudioCallbacksBesideASecondReader)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_AudioFileAccess(benchmark::State& state)
{
    AudioBenchFolder();
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk);
    YDBase::YDString name;
    name.AssignNarrow(kAudioBenchName);
    for (auto _ : state)
    {
        YDFileAccess::FileAccess file(name, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, -1);
        size_t total = 0;
        size_t read = 0;
        do
        {
            read = file.Read(buffer.data(), 1, chunk);
            total += read;
        } while (read == chunk);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAudioBenchBytes));
}
BENCHMARK(BM_AudioFileAccess)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_AudioPread(benchmark::State& state)
{
    AudioBenchFolder();
    const size_t chunk = size_t(state.range(0));
    std::vector<char> buffer(chunk);
    for (auto _ : state)
    {
        const int fd = ::open(kAudioBenchName, O_RDONLY);
        size_t total = 0;
        ssize_t read = 0;
        do
        {
            read = ::pread(fd, buffer.data(), chunk, off_t(total));
            total += read > 0 ? size_t(read) : 0;
        } while (read == ssize_t(chunk));
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAudioBenchBytes));
}
BENCHMARK(BM_AudioPread)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

constexpr int kAudioLevelEvents = 256;
constexpr int kAudioLevelCategories = 32;

// The renderer started over 32 categories with 256 events playing, 8 per category.
struct AudioLevelScene
{
    AudioLevelScene()
    {
        AudioBenchFolder();
        Fixtures::SoundProject categories;
        categories.name = "audio_categories";
        Fixtures::SoundProject events;
        events.name = "levels";
        for (int i = 0; i < kAudioLevelCategories; ++i)
        {
            const std::string name = "cat" + std::to_string(i);
            categories.categories.push_back({name, 1.0f});
            events.AddEvent("g/e" + std::to_string(i)).category = name;
        }
        std::ofstream("audio_categories.fev") << categories.Text();
        std::ofstream("levels.fev") << events.Text();
        renderer = std::make_unique<YdrinPrivate::CContentRenderer_FMOD>();
        if (!renderer->Init(AudioInitSettings(), false, nullptr) || !renderer->IsEventSystemInitialised())
            std::abort();
        FMOD::EventProject* project = nullptr;
        if (renderer->GetEventSystem()->load("levels.fev", nullptr, &project) != FMOD::kOk)
            std::abort();
        const float duck = 0.5f;
        for (int i = 0; i < kAudioLevelEvents; ++i)
        {
            const int category = i % kAudioLevelCategories;
            YDBase::YDString path;
            path.AssignNarrow(("levels/g/e" + std::to_string(category)).c_str());
            YDBase::YDString name;
            name.AssignNarrow(("cat" + std::to_string(category)).c_str());
            names.push_back(name);
            renderer->SetCategoryLevels(name, &duck, nullptr, nullptr);
            contents.emplace_back(renderer->CreateContent());
            if (!contents.back()->Setup(path, false, false) || !contents.back()->Start(false))
                std::abort();
            plain.emplace(std::u16string(name.c_str()), YdrinPrivate::CategoryLevels());
        }
    }

    std::unique_ptr<YdrinPrivate::CContentRenderer_FMOD> renderer;
    std::vector<std::unique_ptr<YdrinPrivate::CContent>> contents;
    std::vector<YDBase::YDString> names;
    std::unordered_map<std::u16string, YdrinPrivate::CategoryLevels> plain;
};

AudioLevelScene& AudioLevels()
{
    static AudioLevelScene scene;
    return scene;
}

void BM_AudioApplyLevels(benchmark::State& state)
{
    AudioLevelScene& scene = AudioLevels();
    float factor = 1.0f;
    for (auto _ : state)
    {
        // A changed factor each frame, so that every event takes one volume set.
        factor = factor == 1.0f ? 0.9f : 1.0f;
        for (auto& content : scene.contents)
        {
            content->SetVolumeFactor(factor);
            benchmark::DoNotOptimize(content->ApplyLevels());
        }
    }
}
BENCHMARK(BM_AudioApplyLevels)->Unit(benchmark::kMicrosecond);

void BM_AudioApplyLevelsWithLookup(benchmark::State& state)
{
    AudioLevelScene& scene = AudioLevels();
    float factor = 1.0f;
    for (auto _ : state)
    {
        factor = factor == 1.0f ? 0.9f : 1.0f;
        for (size_t i = 0; i < scene.contents.size(); ++i)
        {
            benchmark::DoNotOptimize(scene.renderer->FindCategory(scene.names[i]));
            scene.contents[i]->SetVolumeFactor(factor);
            benchmark::DoNotOptimize(scene.contents[i]->ApplyLevels());
        }
    }
}
BENCHMARK(BM_AudioApplyLevelsWithLookup)->Unit(benchmark::kMicrosecond);

void BM_AudioUnorderedMapLookup(benchmark::State& state)
{
    AudioLevelScene& scene = AudioLevels();
    for (auto _ : state)
        for (const YDBase::YDString& name : scene.names)
            benchmark::DoNotOptimize(scene.plain.find(std::u16string(name.c_str(), name.length())));
}
BENCHMARK(BM_AudioUnorderedMapLookup)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
