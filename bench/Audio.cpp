// The sound kit's file callbacks over the engine's files: a 64 MiB file (page cache warm) read
// whole in 2 KiB and 16 KiB chunks through open, seek and read, on one thread and with a second
// reader on another handle, beside the same reads through FileAccess and POSIX pread, in the
// same run. Bytes per second are the figure; the ratios to pread are what matter.

#include "FMOD/FMODFileSystem.h"

#include "base/files/FileAccess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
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
}

BENCHMARK_MAIN();
