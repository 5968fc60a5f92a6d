// The front end's services over the headless Direct3D: the letterbox on the active camera and the
// interface renderer, numbered screenshots of the frame and captures, objects handed over for
// deletion, model requests through the structures manager on and off the streaming thread,
// interface movies, and the effect time.

#include "base/app/services/IBaseObject.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/SceneInstance.h"
#include "platform/win32/MessageQueue.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/graphics/renderer/TgaTestSupport.h"
#include "tests/support/TextOf.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace FrontEndServicesProgramTestLocal
{
using Renderer::ScreenRect;

// The interface kit's renderer as far as the front end tells it things.
class RecordingInterfaceRenderer final : public Renderer::ScaleformRenderer
{
public:
    void SetLetterbox(bool on, const ScreenRect& viewport) override { letterboxes.emplace_back(on, viewport); }
    void SetDrawingToScreen(bool toScreen) override { drawingToScreen = toScreen; }

    std::vector<std::pair<bool, ScreenRect>> letterboxes;
    std::optional<bool> drawingToScreen;
};

RecordingInterfaceRenderer* g_interfaceRenderer = nullptr;

Renderer::ScaleformRenderer* MakeRecordingInterfaceRenderer(Graphics::GraphicsDriver*)
{
    g_interfaceRenderer = new RecordingInterfaceRenderer();
    return g_interfaceRenderer;
}

class FrontEndServices : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        folder = std::filesystem::temp_directory_path() / ("qm_front_end_services_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        frontEnd.Shutdown();
        Renderer::InstallScaleformRendererFactory(nullptr);
        g_interfaceRenderer = nullptr;
        std::filesystem::remove_all(folder);
        ManagerFixture::TearDown();
    }

    // Opens the device with a main scene whose camera covers the screen.
    Graphics::SceneInstance* OpenWithScene(int32_t width, int32_t height)
    {
        EXPECT_TRUE(frontEnd.OpenDevice(window, width, height, false, true));
        Graphics::ISceneInstance* scene = frontEnd.NewSceneInstance();
        EXPECT_NE(scene, nullptr);
        scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.0f, 0.5f, 500.0f, width, height, true, nullptr);
        frontEnd.SetCurrentScene(scene);
        return static_cast<Graphics::SceneInstance*>(scene);
    }

    static ScreenRect Viewport(Graphics::SceneInstance* scene)
    {
        const Renderer::ICameraInternal* camera = scene->GetInternalCamera();
        return ScreenRect{static_cast<int32_t>(camera->GetViewportX()), static_cast<int32_t>(camera->GetViewportY()),
                          static_cast<int32_t>(camera->GetViewportWidth()),
                          static_cast<int32_t>(camera->GetViewportHeight())};
    }

    YDBase::YDString Prefix(const std::string& name) const
    {
        return YDBase::YDString((folder / name).string().c_str());
    }

    void RunFrame()
    {
        frontEnd.RenderFrame();
        frontEnd.EndFrame();
    }

    std::filesystem::path folder;
    GraphicsStructures::SceneSetup scenes;
    Ydrin::GraphicsInternal frontEnd{&scenes};
};

TEST_F(FrontEndServices, TheLetterboxNarrowsTheActiveCameraAndTheInterfaceOnlyOnScreensWiderThanSixteenByNine)
{
    Renderer::InstallScaleformRendererFactory(&MakeRecordingInterfaceRenderer);
    frontEnd.EnableRendering();
    Graphics::SceneInstance* scene = OpenWithScene(1024, 768);
    ASSERT_NE(g_interfaceRenderer, nullptr);

    struct Case
    {
        int32_t width;
        int32_t height;
        bool letterbox;
        ScreenRect viewport;
    };
    const Case cases[] = {
        {1920, 1080, false, {0, 0, 1920, 1080}},
        {1680, 1050, false, {0, 0, 1680, 1050}},
        {2560, 1080, true, {320, 0, 1920, 1080}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        g_interfaceRenderer->letterboxes.clear();
        frontEnd.SetResolution(c.width, c.height);
        frontEnd.EnableAspectLetterbox();
        EXPECT_EQ(frontEnd.IsAspectLetterboxActive(), c.letterbox);
        EXPECT_EQ(Viewport(scene), c.viewport);
        frontEnd.DisableAspectLetterbox();
        EXPECT_FALSE(frontEnd.IsAspectLetterboxActive());
        EXPECT_EQ(Viewport(scene), (ScreenRect{0, 0, c.width, c.height}));
        using Told = std::vector<std::pair<bool, ScreenRect>>;
        const Told told = c.letterbox ? Told{{true, c.viewport}, {false, ScreenRect{0, 0, c.width, c.height}}} : Told{};
        EXPECT_EQ(g_interfaceRenderer->letterboxes, told);
    }

    // A height of 0, or no camera, leaves everything as it is.
    frontEnd.SetResolution(2560, 0);
    frontEnd.EnableAspectLetterbox();
    EXPECT_FALSE(frontEnd.IsAspectLetterboxActive());
    frontEnd.SetResolution(2560, 1080);
    frontEnd.SetCurrentScene(nullptr);
    frontEnd.EnableAspectLetterbox();
    EXPECT_FALSE(frontEnd.IsAspectLetterboxActive());
    EXPECT_EQ(Viewport(scene), (ScreenRect{0, 0, 2560, 1080}));
}

TEST_F(FrontEndServices, TheActiveScenesCameraAndReferencePointFollowTheGame)
{
    const float offsets[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // Without an active scene nothing is there to change.
    EXPECT_FALSE(frontEnd.HasActiveCamera());
    frontEnd.SetActiveCameraView(Math::Vector3f(1.0f, 2.0f, 3.0f), Math::Quaternion(), 1.0f, offsets);
    frontEnd.SetSceneReferencePoint(1.0f, 2.0f, 3.0f, 1.0f);

    Graphics::SceneInstance* scene = OpenWithScene(320, 240);
    ASSERT_TRUE(frontEnd.HasActiveCamera());
    frontEnd.SetActiveCameraView(Math::Vector3f(1.0f, 2.0f, 3.0f), Math::Quaternion(), 1.0f, offsets);
    frontEnd.SetActiveCameraScalar(0.75f);
    frontEnd.SetSceneReferencePoint(4.0f, 5.0f, 6.0f, 1.0f);
    const Graphics::ICamera* camera = scene->GetCamera();
    EXPECT_EQ(camera->GetPosition().x, 1.0f);
    EXPECT_EQ(camera->GetPosition().z, 3.0f);
    EXPECT_EQ(camera->GetUserVector().w, 0.4f);
    EXPECT_EQ(camera->GetUserFloat1(), 0.75f);
    EXPECT_EQ(scene->GetReferencePoint().y, 5.0f);
}

TEST_F(FrontEndServices, EveryFrameWithAPrefixSavesTheNextNumberedPictureOfTheClearedBackBuffer)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 160, 120, false, true));
    frontEnd.SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    RunFrame();
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    frontEnd.SetScreenshotPrefix(Prefix("shot"));
    RunFrame();
    frontEnd.SetClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    RunFrame();
    EXPECT_EQ(frontEnd.GetScreenshotCounter(), 2);
    const GraphicsTest::TgaImage first = GraphicsTest::ReadTga(folder / "shot00000.tga");
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.width, static_cast<uint32_t>(frontEnd.GetRenderWidth()));
    EXPECT_EQ(first.height, static_cast<uint32_t>(frontEnd.GetRenderHeight()));
    EXPECT_EQ(first.rgb.front(), 0x00FF00u);
    EXPECT_EQ(first.rgb.back(), 0x00FF00u);
    const GraphicsTest::TgaImage second = GraphicsTest::ReadTga(folder / "shot00001.tga");
    ASSERT_TRUE(second.valid);
    EXPECT_EQ(second.rgb[second.rgb.size() / 2], 0x0000FFu);

    // A picture that cannot be written is logged by the driver and still takes its number; a new
    // prefix numbers from 0 again.
    frontEnd.SetScreenshotPrefix(Prefix("missing/take"));
    RunFrame();
    EXPECT_EQ(frontEnd.GetScreenshotCounter(), 1);
    bool logged = false;
    for (const std::string& line : log.GraphicsLines())
        logged = logged || line.find("take00000.tga could not be written") != std::string::npos;
    EXPECT_TRUE(logged);
    std::filesystem::create_directories(folder / "missing");
    RunFrame();
    EXPECT_TRUE(GraphicsTest::ReadTga(folder / "missing" / "take00001.tga").valid);
}

TEST_F(FrontEndServices, ACaptureIsTakenAtOnceOrKeptForTheNextFrame)
{
    const Renderer::CaptureRecord record =
        Ydrin::GraphicsInternal::MakeCaptureRecord(Prefix("now.tga"), 1, 0, 0, 0, 0, 0, 0, false, 4);
    // Nothing to capture with before the device opens: the request is dropped, a kept one
    // is let go.
    frontEnd.RequestCapture(record, false, false);
    frontEnd.RequestCapture(record, true, false);
    EXPECT_FALSE(frontEnd.RunPendingCapture());
    EXPECT_FALSE(frontEnd.HasPendingCapture());

    ASSERT_TRUE(frontEnd.OpenDevice(window, 160, 120, false, true));
    Renderer::Core::Renderer* main = frontEnd.GetMainRenderTarget();
    frontEnd.RequestCapture(record, false, false);
    EXPECT_EQ(main->GetCaptureCount(), 1u);
    frontEnd.TakeScreenshot();
    EXPECT_EQ(main->GetCaptureCount(), 0u);
    EXPECT_TRUE(GraphicsTest::ReadTga(folder / "now.tga").valid);

    // Kept: the next frame's capture hands it to the main renderer with the screenshot.
    frontEnd.RequestCapture(Ydrin::GraphicsInternal::MakeCaptureRecord(Prefix("kept.tga"), 1, 0, 5, 6, 7, 8, 9, false, 0),
                            false, true);
    EXPECT_TRUE(frontEnd.HasPendingCapture());
    EXPECT_EQ(main->GetCaptureCount(), 0u);
    EXPECT_TRUE(frontEnd.RunPendingCapture());
    EXPECT_FALSE(frontEnd.HasPendingCapture());
    EXPECT_FALSE(frontEnd.RunPendingCapture());
}

// An object that counts its deletions.
class CountedObject final : public Graphics::IBaseObject
{
public:
    explicit CountedObject(int& deleted) : m_deleted(deleted) {}
    ~CountedObject() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST_F(FrontEndServices, ObjectsHandedOverAreDeletedOnceAndTheListIsEmptiedAfterwards)
{
    OpenWithScene(320, 240);
    int deleted = 0;
    auto* object = new CountedObject(deleted);
    auto* removed = new CountedObject(deleted);
    frontEnd.AddPendingObject(object);
    frontEnd.AddPendingObject(removed);
    frontEnd.AddPendingObject(object);
    frontEnd.RemovePendingObject(removed);
    EXPECT_TRUE(frontEnd.DestroyPendingObjects());
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(frontEnd.GetPendingObjectCount(), 0u);
    // A second call and a late removal reach no deleted object.
    EXPECT_TRUE(frontEnd.DestroyPendingObjects());
    frontEnd.RemovePendingObject(object);
    EXPECT_EQ(deleted, 1);
    delete removed;
}

// The structures manager as the front end asks it: each request's name and the thread it ran on.
class RecordingModels final : public Graphics::IGraphicsStructuresManager
{
public:
    GraphicsStructures::RequestResult LoadModel(const GraphicsStructures::ModelRequest& request, int32_t,
                                                int32_t deadline) override
    {
        EXPECT_EQ(deadline, INT32_MAX);
        asked.push_back(QmTest::Narrow(request.name));
        threads.push_back(Multithreading::GetCurrentThreadId());
        const auto found = answers.find(asked.back());
        return found == answers.end() ? 0 : found->second;
    }

    std::map<std::string, GraphicsStructures::RequestResult> answers;
    std::vector<std::string> asked;
    std::vector<uint32_t> threads;
};

// One thread serving the streaming kind; the test's thread is not it.
class StreamingThread final : public Multithreading::ThreadManager
{
public:
    StreamingThread()
    {
        AddThread(u"Test::Streaming", false, Multithreading::TaskKindStreaming, false);
        GetThread(0)->Resume();
        Multithreading::SetThreadManager(this);
    }
    ~StreamingThread() override
    {
        Multithreading::SetThreadManager(nullptr);
        StopAll();
        Shutdown();
    }
    void StartThreads(bool) override {}
};

// A task on the streaming thread that asks the front end for a model.
class LoadOnStreamingThread final : public Multithreading::Task
{
public:
    LoadOnStreamingThread(Ydrin::GraphicsInternal& frontEnd, const char16_t* name)
        : Task(Multithreading::TaskKindStreaming), m_frontEnd(frontEnd), m_name(name)
    {
    }
    Multithreading::TaskResult Run(float) override
    {
        GraphicsStructures::ModelRequest request;
        request.name = YDBase::YDString(m_name);
        result = m_frontEnd.LoadModel(request);
        done.store(true);
        return Multithreading::TaskResultSucceeded;
    }

    GraphicsStructures::RequestResult result = 0;
    std::atomic<bool> done{false};

private:
    Ydrin::GraphicsInternal& m_frontEnd;
    const char16_t* m_name;
};

TEST_F(FrontEndServices, LoadModelAsksForTheNameThenForTheModelFileOnTheStreamingThread)
{
    RecordingModels models;
    Graphics::IGraphicsStructuresManager::Install(&models);
    GraphicsStructures::ModelRequest hero;
    hero.name = YDBase::YDString(u"hero");

    // Without the model assets nothing loads, under either name.
    EXPECT_EQ(frontEnd.LoadModel(hero), 0u);
    EXPECT_EQ(models.asked, (std::vector<std::string>{"hero", "hero.mmh"}));

    models.answers["hero.mmh"] = 7;
    models.answers["barrel"] = 3;
    models.asked.clear();
    models.threads.clear();
    {
        StreamingThread threads;
        // From another thread the request waits for the streaming thread.
        EXPECT_EQ(frontEnd.LoadModel(hero), 7u);
        EXPECT_EQ(models.asked, (std::vector<std::string>{"hero", "hero.mmh"}));
        const uint32_t streaming = threads.GetThread(0)->GetThreadId();
        EXPECT_EQ(models.threads, (std::vector<uint32_t>{streaming, streaming}));

        // On the streaming thread it runs there at once: queued to itself it would never run.
        LoadOnStreamingThread task(frontEnd, u"barrel");
        ASSERT_TRUE(threads.QueueTask(&task));
        while (!task.done.load())
            std::this_thread::yield();
        EXPECT_EQ(task.result, 3u);
        EXPECT_EQ(models.asked.back(), "barrel");
        EXPECT_EQ(models.threads.back(), streaming);
    }
    Graphics::IGraphicsStructuresManager::Install(nullptr);
}

class CountedMovie final : public Renderer::IInterfaceMovie
{
public:
    void AddRef() override { ++references; }
    void Release() override { --references; }
    bool IsVisible() override { return true; }
    bool Advance(int32_t) override { return false; }
    void Display() override { ++displays; }

    int references = 0;
    int displays = 0;
};

TEST_F(FrontEndServices, InterfaceMoviesKeepTheirFirstEntryAndChangeOnlyOnTheUpdateThread)
{
    Renderer::InstallScaleformRendererFactory(&MakeRecordingInterfaceRenderer);
    frontEnd.EnableRendering();
    ASSERT_TRUE(frontEnd.OpenDevice(window, 320, 240, false, true));
    EXPECT_TRUE(frontEnd.HasInterfaceMeshes());
    frontEnd.SetMainThreadId(Win32::GetCurrentThreadId());
    CountedMovie movie;
    CountedMovie other;
    frontEnd.RegisterInterfaceMovie(nullptr, 1, {});
    frontEnd.RegisterInterfaceMovie(&movie, 1, {});
    frontEnd.RegisterInterfaceMovie(&movie, 2, {});
    std::thread([&] { frontEnd.RegisterInterfaceMovie(&other, 3, {}); }).join();
    ASSERT_EQ(frontEnd.GetInterfaceMovies().Size(), 1u);
    EXPECT_EQ(frontEnd.GetInterfaceMovies().Find(&movie)->mode, 1);
    EXPECT_EQ(movie.references, 1);
    EXPECT_EQ(other.references, 0);

    // A movie without a texture draws itself to the screen.
    frontEnd.DrawInterfaceMoviesToScreen(*frontEnd.GetSubmissionDriver());
    EXPECT_EQ(movie.displays, 1);
    EXPECT_EQ(g_interfaceRenderer->drawingToScreen, std::optional<bool>(true));

    // Shutdown gives the reference back.
    frontEnd.Shutdown();
    EXPECT_EQ(movie.references, 0);
    EXPECT_FALSE(frontEnd.HasInterfaceMeshes());
}

TEST_F(FrontEndServices, EffectTimeRunsWithTheFramesUnlessPaused)
{
    frontEnd.SetFrameTime(0.25f, 10.0);
    frontEnd.SetEffectTimePaused(true);
    frontEnd.AdvanceEffectTime(0.5f);
    frontEnd.SetEffectTime(10.5);
    EXPECT_EQ(frontEnd.GetLastFrameTime(), 0.5f);
    EXPECT_EQ(frontEnd.GetEffectTime(), 0.25);
    EXPECT_EQ(frontEnd.GetSetEffectTime(), 10.5);
    frontEnd.SetEffectTimePaused(false);
    frontEnd.AdvanceEffectTime(0.125f);
    EXPECT_EQ(frontEnd.GetEffectTime(), 0.375);
    EXPECT_EQ(frontEnd.GetSetEffectTime(), 10.5);
}
}
