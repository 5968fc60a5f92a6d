// The interface movie manager's per-frame input work beside plain loops, in the same run: 25 movies
// with a hit region each, the cursor moving every frame, 10 typed characters and 4 key events
// routed to the top movie, beside the same 25 rectangle tests and 14 events written to an array (a
// floor: no kit, no movie); and a 2 MiB movie file read in 4 KiB pieces through the kit's resource
// file beside memcpy of the same pieces.
#include "FigureReporter.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "gui/framework/ScaleformHooks.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "input/InputCode.h"
#include "input/RawInputWin32.h"
#include "platform/flash/StandIn.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// Times two workloads and sets each beside a plain baseline through the pair reporter in main. The
// generated files, the core services and the resource manager's source are made once per process,
// by whichever benchmark asks first. The input benchmark then builds a world on top of them: an
// image renderer, input services with one raw device, and a manager with its loaded movies. In
// each frame, events are put into the device, the manager's update consumes them, and the movies'
// records are emptied. The file benchmark needs only the folder, and the two baselines need none
// of this.
constexpr int32_t InterfaceBenchMovies = 25;
constexpr int32_t InterfaceBenchTyped = 10;
constexpr int32_t InterfaceBenchKeys = 4;
// 2 << 20 is 2,097,152 bytes, exactly 512 pieces of 4,096. Keep it a multiple of the piece size:
// the memcpy baseline copies whole pieces and would run past its source on a short last one.
constexpr size_t InterfaceBenchFileBytes = 2u << 20;
constexpr int32_t InterfaceBenchPiece = 4096;

YDBase::YDString InterfaceBenchWide(const std::string& text)
{
    YDBase::YDString out;
    out.AssignNarrow(text.c_str());
    return out;
}

// Gives the manager a fixed 1024 x 768 viewport and no kit renderer or textures, so the input
// benchmark times no drawing.
class InterfaceBenchRenderer final : public GUI::IInterfaceImageRenderer
{
public:
    GRenderer* GetKitRenderer() override { return nullptr; }
    bool GetViewport(GUI::ScreenRect& viewport) override
    {
        viewport = GUI::ScreenRect{0, 0, 1024, 768};
        return true;
    }
    GTexture* CreateAtlasTexture(const GUI::AtlasEntry&, int32_t, int32_t) override { return nullptr; }
    GTexture* CreateEngineTexture(Graphics::Texture*, int32_t, int32_t) override { return nullptr; }
};

// One folder of the resource manager holding the bench movie and the large file, made once.
void InterfaceBenchFolder()
{
    static bool made = false;
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count, and two benchmarks here need the folder, so later calls must not create the services
    // or add the source again.
    if (made)
        return;
    made = true;
    std::string folder = (std::filesystem::temp_directory_path() / "qmbenchmoviesXXXXXX").string();
    // mkdtemp writes the unique name over the six X's in place, so it needs the string's own
    // writable buffer and the X's at the very end.
    if (!::mkdtemp(folder.data()))
        std::abort();
    const std::string movie = Fixtures::InterfaceMovie().Bytes();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the folder becomes a source.
    for (int32_t i = 0; i < InterfaceBenchMovies; ++i)
        std::ofstream(folder + "/Bench" + std::to_string(i) + ".gfx", std::ios::binary) << movie;
    std::ofstream(folder + "/big.gfx", std::ios::binary) << std::string(InterfaceBenchFileBytes, 'x');
    YDBase::CoreServices::Create();
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    YDResMan::RegisterDirectorySourceFactories(manager);
    YDBase::GetPathCategories()->Add(InterfaceBenchWide("BENCHMOVIES"), InterfaceBenchWide(folder + "/"));
    manager.AddSource(InterfaceBenchWide("BENCHMOVIES:"), YDResMan::SourceKindFolder, 1);
    YDResMan::SetSynchronousRequestCheck([] { return true; });
}

// What one run of the input benchmark needs. The manager comes last in the constructor and goes
// first in the destructor, because it works with the renderer and the input services.
struct InterfaceBenchWorld
{
    InterfaceBenchRenderer renderer;
    YDInput::InputServices input;
    YDInput::RawInputWin32* device = nullptr;
    std::unique_ptr<GUI::ScaleformManager> movies;

    InterfaceBenchWorld()
    {
        InterfaceBenchFolder();
        GUI::InstallInterfaceImageRenderer(&renderer);
        device = new YDInput::RawInputWin32(nullptr);
        // The registry gets the device before CreateDevices runs. The world keeps a plain pointer
        // to feed it events and does not delete it.
        YDInput::InputDeviceRegistry::Get().Register(YDInput::RawInputWin32::ClassIndex(), device);
        input.CreateDevices();
        input.RegisterGameInput();
        input.SetActiveContext(0, YDBase::YDString(u"GameModeExplore"));
        movies = std::make_unique<GUI::ScaleformManager>();
        for (int32_t i = 0; i < InterfaceBenchMovies; ++i)
        {
            // Bench0 to Bench24 match the file names written by InterfaceBenchFolder, without the
            // extension.
            const YDBase::YDString name = YDBase::YDString::Formatted(u"Bench%d", i);
            GUI::ScaleformMovie* movie = movies->LoadMovie(GUI::MovieLoadRequest{-1, name, i, 0});
            if (!movie)
                std::abort();
            // Each region lies 30 right and 20 below the one before, so they overlap and one
            // cursor position can hit several.
            FlashStandIn::Control::AddRegion(
                movie->View(), FlashStandIn::Region{"r", float(i * 30), float(i * 20), 400, 300});
        }
    }
    ~InterfaceBenchWorld()
    {
        movies.reset();
        input.ClearActiveContext(0, YDBase::YDString(u"GameModeExplore"));
        // The installed pointer refers to a member of this object, so it is taken back before that
        // member is destroyed.
        GUI::InstallInterfaceImageRenderer(nullptr);
    }
};

void BM_InterfaceInputFrames(benchmark::State& state)
{
    InterfaceBenchWorld world;
    int32_t frame = 0;
    for (auto _ : state)
    {
        // Drops the events of the frame before, so each update sees exactly 14 and no growing
        // backlog.
        world.device->ClearWindowEvents();
        // The position moves by one each frame; x wraps after 500 frames and y after 400, so the
        // same pair returns after 2,000.
        world.device->SetCursorPosition(100 + frame % 500, 80 + frame % 400);
        for (int32_t c = 0; c < InterfaceBenchTyped; ++c)
            world.device->AddTypedCharacter(char16_t(u'a' + c));
        // Even k is a press and odd k a release: 37 down, 38 up, 39 down, 40 up.
        for (int32_t k = 0; k < InterfaceBenchKeys; ++k)
            world.device->AddWindowKeyEvent(YDInput::WindowKeyEvent{
                uint32_t(37 + k), (k & 1) ? YDInput::RawInputWin32::kRelease : YDInput::RawInputWin32::kPress,
                YDInput::InputCode::kShift, 0});
        world.movies->Update(0.016f, 0.016f, false);
        // Without this the records could pile up over the iterations. The clearing is inside the
        // timed loop and so part of the figure.
        for (GUI::ScaleformMovie* movie : world.movies->GetMovies())
            FlashStandIn::Control::ClearRecords(movie->View());
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * InterfaceBenchMovies);
}

// The floor: the same rectangles tested and the same events written, without kit or movies.
void BM_PlainRectangleTests(benchmark::State& state)
{
    struct Rectangle
    {
        float x, y, width, height;
    };
    std::vector<Rectangle> rectangles;
    for (int32_t i = 0; i < InterfaceBenchMovies; ++i)
        rectangles.push_back(Rectangle{float(i * 30), float(i * 20), 400, 300});
    // Both vectors live outside the loop, and clear keeps their capacity, so after the first
    // frames they hardly allocate.
    std::vector<int32_t> hits;
    std::vector<KitEvent> events;
    int32_t frame = 0;
    for (auto _ : state)
    {
        const float x = float(100 + frame % 500), y = float(80 + frame % 400);
        hits.clear();
        events.clear();
        for (int32_t i = 0; i < InterfaceBenchMovies; ++i)
        {
            const Rectangle& r = rectangles[size_t(i)];
            // Left and top edges count as inside, right and bottom do not. In frame 0 the cursor
            // is at 100, 80, which hits rectangles 0 to 3; the fifth starts at x 120.
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                hits.push_back(i);
        }
        for (int32_t c = 0; c < InterfaceBenchTyped; ++c)
            events.push_back(KitEvent::Char(uint32_t(u'a' + c)));
        for (int32_t k = 0; k < InterfaceBenchKeys; ++k)
            events.push_back(KitEvent::Key((k & 1) ? KitEvent_KeyUp : KitEvent_KeyDown, uint32_t(37 + k), KitKey_Shift));
        benchmark::DoNotOptimize(hits.data());
        benchmark::DoNotOptimize(events.data());
        ++frame;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * InterfaceBenchMovies);
}

void BM_ResourceFilePieces(benchmark::State& state)
{
    InterfaceBenchFolder();
    // The file is opened once, outside the timing, and its length checked, so that both sides are
    // known to move the same bytes.
    KitPtr<GFile> file = KitPtr<GFile>::Adopt(YdrinGFxFileOpener().OpenFile("big.gfx"));
    if (!file->IsValid() || size_t(file->GetLength()) != InterfaceBenchFileBytes)
        std::abort();
    std::vector<uint8_t> piece(InterfaceBenchPiece);
    for (auto _ : state)
    {
        file->Seek(0, 0);
        // After the rewind 512 reads return a full piece; the next one does not, which ends the
        // loop.
        while (file->Read(piece.data(), InterfaceBenchPiece) == InterfaceBenchPiece)
            benchmark::DoNotOptimize(piece.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(InterfaceBenchFileBytes));
}

void BM_MemcpyPieces(benchmark::State& state)
{
    const std::vector<uint8_t> source(InterfaceBenchFileBytes, 'x');
    std::vector<uint8_t> piece(InterfaceBenchPiece);
    for (auto _ : state)
    {
        for (size_t at = 0; at < source.size(); at += InterfaceBenchPiece)
        {
            std::memcpy(piece.data(), source.data() + at, InterfaceBenchPiece);
            benchmark::DoNotOptimize(piece.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(InterfaceBenchFileBytes));
}
}

BENCHMARK(BM_PlainRectangleTests);
BENCHMARK(BM_InterfaceInputFrames);
BENCHMARK(BM_MemcpyPieces);
BENCHMARK(BM_ResourceFilePieces);
int main(int argc, char** argv)
{
    // Each pair names the measured benchmark first and its baseline second, spelled as the
    // functions registered above.
    BenchSupport::PairReporter reporter({
        {"BM_InterfaceInputFrames", "BM_PlainRectangleTests"},
        {"BM_ResourceFilePieces", "BM_MemcpyPieces"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
