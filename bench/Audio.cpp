// The sound kit's file callbacks over the engine's files: a 64 MiB file (page cache warm) read
// whole in 2 KiB and 16 KiB chunks through open, seek and read, on one thread and with a second
// reader on another handle, beside the same reads through FileAccess and POSIX pread, in the
// same run. Bytes per second are the figure; the ratios to pread are what matter.
//
// Sound event levels: one frame of ApplyLevels on 256 started events over 32 categories (the
// category's record found once at Setup), the same frame with each category looked up by wide
// name in the renderer's map, and the floor of 256 lookups of the same names in a
// std::unordered_map<std::u16string, ...>.
//
// The director's frame: AudioDirector::Update at dt 1/60 over 256 started instances (10 limited
// groups of 8, 64 occludable 3D ones with a scene that holds nothing, 16 with a duck envelope, the
// rest plain) carried by 32 emitters that move every frame, beside the kit's update alone over
// the same events and a loop asking each instance IsPlaying. The limiter alone on one group of 64
// with the listener moving, beside std::sort of 64 floats.
//
// A fire-and-forget sound: AudioDirector::PlaySound of a short event beside that director (the
// instance made, its event fetched, started and entered in the active list; every 64 the played
// ones are stopped and let go outside the timing), beside the kit's own fetch, start and stop of
// the same event.

#include "FMOD/AudioDirector.h"
#include "FMOD/ContentRenderer_FMOD.h"
#include "FMOD/Content_FMOD.h"
#include "FMOD/FMODFileSystem.h"
#include "FMOD/SoundEmitter.h"
#include "FMOD/SoundInstance.h"
#include "FMOD/SoundOcclusionCalculator.h"
#include "tests/support/PhysicsStandIn.h"
#include "tools/fixtures/SoundProjectWriter.h"
#include "world/areas/WorldQuery.h"

#include "base/files/FileAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The sound kit runs one event system at a time, and each scene starts its own: a scene is made
// when one of its benchmarks first needs it, the other one let go before.
struct AudioFrameScene;
std::unique_ptr<AudioLevelScene> g_audioLevels;
std::unique_ptr<AudioFrameScene> g_audioFrame;
void ReleaseAudioFrame();

AudioLevelScene& AudioLevels()
{
    ReleaseAudioFrame();
    if (!g_audioLevels)
        g_audioLevels = std::make_unique<AudioLevelScene>();
    return *g_audioLevels;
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

// --- the director's frame ---

YDBase::YDString AudioFrameName(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// A started director over one project: limited groups, occludable and ducking events.
struct AudioFrameScene
{
    static constexpr int kGroups = 10;
    static constexpr int kPerGroup = 8;
    static constexpr int kOccludable = 64;
    static constexpr int kDucking = 16;
    static constexpr int kTotal = 256;
    static constexpr int kEmitters = 32;
    static constexpr int kLargeGroup = 64;

    AudioFrameScene()
    {
        AudioBenchFolder();
        Fixtures::SoundProject categories;
        categories.name = "audio_categories";
        categories.categories = {{"sfx", 1.0f}, {"music", 1.0f}};
        Fixtures::SoundProject events;
        events.name = "frame";
        auto looping = [&](const std::string& path, bool positioned) -> Fixtures::SoundEvent& {
            Fixtures::SoundEvent& event = events.AddEvent(path);
            event.category = "sfx";
            event.entries = {{1000, true, {}}};
            if (positioned)
                event.Property(FMOD::kPropMode, FMOD::kMode3D).Property(FMOD::kPropMaxDistance, 100);
            return event;
        };
        for (int g = 0; g <= kGroups; ++g)
        {
            Fixtures::SoundEvent& event = looping("limited/g" + std::to_string(g), true);
            event.Property(FMOD::kPropMaxPlaybacks, 4);
            event.userProperties = {{"UseMaxPlaybacksFix", "int", "1"}};
        }
        looping("occluded/e", true);
        looping("duck/e", false).parameters = {{"#duck:music,100,0,100,-6"}};
        looping("plain/e", false);
        Fixtures::SoundEvent& once = events.AddEvent("once/e");
        once.category = "sfx";
        once.entries = {{500, false, {}}};
        std::ofstream("audio_categories.fev") << categories.Text();
        std::ofstream("frame.fev") << events.Text();
        if (!director.Initialize(false, nullptr) || !director.AcquireProject(AudioFrameName("frame"), false))
            std::abort();
        director.GetOcclusionCalculator().SetQuery(
            std::make_unique<WorldQuery>([this]() -> Physics::IPhysicsScene* { return &scene; }));
        for (int e = 0; e < kEmitters; ++e)
            emitters.push_back(std::make_unique<SoundEmitter>(&director));
        for (int i = 0; i < kTotal; ++i)
        {
            std::string path = "frame/plain/e";
            if (i < kGroups * kPerGroup)
                path = "frame/limited/g" + std::to_string(i / kPerGroup);
            else if (i < kGroups * kPerGroup + kOccludable)
                path = "frame/occluded/e";
            else if (i < kGroups * kPerGroup + kOccludable + kDucking)
                path = "frame/duck/e";
            instances.push_back(std::make_unique<SoundInstance>(*emitters[size_t(i % kEmitters)]));
            if (!instances.back()->Init(AudioFrameName(path), false, false, false) ||
                !instances.back()->Start(false, false))
                std::abort();
        }
        for (int i = 0; i < kLargeGroup; ++i)
        {
            large.push_back(std::make_unique<SoundInstance>(&director));
            if (!large.back()->Init(AudioFrameName("frame/limited/g" + std::to_string(kGroups)), false, false, false))
                std::abort();
            large.back()->Set3DPosition(Math::Vector3f(float(i % 8) * 7.0f, float(i / 8) * 7.0f, 0.0f));
            large.back()->SetHeld(false);
        }
        director.Update(0, 1.0f / 60.0f);
    }
    ~AudioFrameScene()
    {
        large.clear();
        instances.clear();
        emitters.clear();
        director.Shutdown();
    }

    PhysicsStandIn::Scene scene;
    AudioDirector director;
    std::vector<std::unique_ptr<SoundEmitter>> emitters;
    std::vector<std::unique_ptr<SoundInstance>> instances;
    std::vector<std::unique_ptr<SoundInstance>> large;
};

void ReleaseAudioFrame()
{
    g_audioFrame.reset();
}

AudioFrameScene& AudioFrame()
{
    g_audioLevels.reset();
    if (!g_audioFrame)
        g_audioFrame = std::make_unique<AudioFrameScene>();
    return *g_audioFrame;
}

void BM_AudioDirectorUpdate(benchmark::State& state)
{
    AudioFrameScene& frame = AudioFrame();
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        for (size_t e = 0; e < frame.emitters.size(); ++e)
            frame.emitters[e]->MoveTo(Math::Vector3f(float(e) * 3.0f + step, 10.0f, 0.0f));
        frame.director.Update(0, 1.0f / 60.0f);
    }
}
BENCHMARK(BM_AudioDirectorUpdate)->Unit(benchmark::kMicrosecond);

void BM_AudioKitUpdate(benchmark::State& state)
{
    AudioFrameScene& frame = AudioFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.director.GetRenderer()->Update(1.0f / 60.0f));
}
BENCHMARK(BM_AudioKitUpdate)->Unit(benchmark::kMicrosecond);

void BM_AudioIsPlayingLoop(benchmark::State& state)
{
    AudioFrameScene& frame = AudioFrame();
    for (auto _ : state)
        for (const auto& instance : frame.instances)
            benchmark::DoNotOptimize(instance->IsPlaying(true));
}
BENCHMARK(BM_AudioIsPlayingLoop)->Unit(benchmark::kMicrosecond);

void BM_AudioPlaySound(benchmark::State& state)
{
    AudioFrameScene& frame = AudioFrame();
    const YDBase::YDString path = AudioFrameName("frame/once/e");
    int64_t played = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(frame.director.PlaySound(path, nullptr, false, nullptr));
        if (++played % 64 != 0)
            continue;
        state.PauseTiming();
        frame.director.StopSoundsByName(path);
        frame.director.Update(0, 1.0f / 60.0f);
        state.ResumeTiming();
    }
    frame.director.StopSoundsByName(path);
    frame.director.Update(0, 1.0f / 60.0f);
}
BENCHMARK(BM_AudioPlaySound)->Unit(benchmark::kMicrosecond);

void BM_AudioKitFetchAndStart(benchmark::State& state)
{
    AudioFrameScene& frame = AudioFrame();
    FMOD::EventSystem* system =
        static_cast<YdrinPrivate::CContentRenderer_FMOD*>(frame.director.GetRenderer())->GetEventSystem();
    for (auto _ : state)
    {
        FMOD::Event* event = nullptr;
        if (system->getEvent("frame/once/e", FMOD::kModeBlocking, &event) != FMOD::kOk || !event)
            std::abort();
        event->start();
        event->stop(true);
    }
}
BENCHMARK(BM_AudioKitFetchAndStart)->Unit(benchmark::kMicrosecond);

void BM_AudioLimiter(benchmark::State& state)
{
    AudioFrameScene& frame = AudioFrame();
    YdrinPrivate::CContentRenderer& renderer = *frame.director.GetRenderer();
    const YDBase::YDString path = AudioFrameName("frame/limited/g" + std::to_string(AudioFrameScene::kGroups));
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 50.0f ? 0.0f : x + 0.5f;
        renderer.SetListenerPosition(Math::Vector3f(x, x, 0.0f));
        frame.director.RunPlaybackLimiter(path);
    }
}
BENCHMARK(BM_AudioLimiter)->Unit(benchmark::kMicrosecond);

void BM_AudioSortFloats64(benchmark::State& state)
{
    std::vector<float> distances(AudioFrameScene::kLargeGroup);
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x > 50.0f ? 0.0f : x + 0.5f;
        for (size_t i = 0; i < distances.size(); ++i)
            distances[i] = std::fabs(float(i % 8) * 7.0f - x) + std::fabs(float(i / 8) * 7.0f - x);
        std::sort(distances.begin(), distances.end());
        benchmark::DoNotOptimize(distances.data());
    }
}
BENCHMARK(BM_AudioSortFloats64)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
