// The front end's frame over the headless Direct3D: what one frame sends to the device, the
// interface's capped frame time, the drivers each thread draws through with and without a render
// thread, the same device work whether the frame is replayed on the render thread or not (also for
// constants uploaded from memory that changes right after), a lost present recovered once with one
// redraw of every extra scene, scenes freed while the frame holds them, and the loading screen's
// one task.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGameRenderOperation.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/LoadingScreen.h"
#include "graphics/scene/SceneInstance.h"
#include "platform/win32/MessageQueue.h"
#include "tests/graphics/driver/FrameCalls.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace FrontEndFrameTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;

struct InterfaceSteps : Ydrin::IGameClient
{
    void UpdateGUI(float realSeconds, float worldSeconds) override { steps.emplace_back(realSeconds, worldSeconds); }
    float GetWorldFrameTime() const override { return 0.5f; }
    std::vector<std::pair<float, float>> steps;
};

// Uploads one constant register from memory that it overwrites at once: the device must still get
// the value of the moment of the call. Also notes the drivers it and a worker thread are handed.
class ConstantsOperation final : public IGameRenderOperation
{
public:
    void Render() override
    {
        Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
        updateDriver = driver;
        std::thread worker([this] { workerDriver = Ydrin::GetGraphics().GetDriverForCurrentThread(); });
        worker.join();
        const float value = static_cast<float>(++uploads);
        for (float& v : m_values)
            v = value;
        driver->SetVertexShaderConstantF(kRegister, m_values, 1);
        for (float& v : m_values)
            v = -1.0f;
    }
    void OnResourcesLost() override { ++resets; }

    static constexpr uint32_t kRegister = 200;
    int uploads = 0;
    int resets = 0;
    Graphics::GraphicsDriver* updateDriver = nullptr;
    Graphics::GraphicsDriver* workerDriver = nullptr;

private:
    float m_values[4] = {};
};

// An extra scene that counts its updates and draws and redraws only when asked.
class CountingScene final : public Graphics::ISceneInstance
{
public:
    Graphics::ICamera* GetCamera() const override { return &m_camera; }
    void Update() override { ++updates; }
    void RunVisibility() override { ++draws; }
    bool IsDrawPending() const override { return m_redraw; }
    void ClearRedrawRequest() override { m_redraw = false; }
    void RequestRedraw() override { m_redraw = true; }

    int updates = 0;
    int draws = 0;

private:
    mutable Renderer::PerspectiveCamera m_camera{YDBase::YDString(u"Extra"), false, 0};
    bool m_redraw = false;
};

using DriverTest::FrameCalls;

class FrontEndFrame : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        Ydrin::AppServices services;
        services.game = &game;
        services.graphics = frontEnd.get();
        Ydrin::RegisterAppServices(services);
        frontEnd->SetMainThreadId(Win32::GetCurrentThreadId());
    }
    void TearDown() override
    {
        frontEnd->Shutdown();
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        manager = D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    static D3DDriver::D3DGraphicsDriver* Driver() { return D3DGraphicsDriverManager::GetInstance()->GetDriver(); }

    void Frame()
    {
        frontEnd->RenderFrame();
        frontEnd->EndFrame();
    }

    // A main scene with its camera, made the active one.
    Graphics::ISceneInstance* MakeActiveScene()
    {
        Graphics::ISceneInstance* scene = frontEnd->NewSceneInstance();
        EXPECT_NE(scene, nullptr);
        scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.0f, 0.5f, 500.0f, 1024, 768, true, nullptr);
        frontEnd->SetCurrentScene(scene);
        return scene;
    }

    InterfaceSteps game;
    GraphicsStructures::SceneSetup scenes;
    std::unique_ptr<Ydrin::GraphicsInternal> frontEnd = std::make_unique<Ydrin::GraphicsInternal>(&scenes);
};

TEST_F(FrontEndFrame, AFrameOfAnEmptyActiveSceneBeginsClearsEndsAndPresents)
{
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    frontEnd->SetCurrentScene(frontEnd->NewSceneInstance());
    Control::SetJournalEnabled(true);
    Control::ClearJournal();
    Frame();
    EXPECT_EQ(FrameCalls(), (std::vector<std::string>{"BeginScene", "Clear", "EndScene", "Present"}));
    EXPECT_EQ(frontEnd->GetFrameDriver(), Driver());
}

TEST_F(FrontEndFrame, TheInterfaceGetsAtMostATenthOfASecondAndNoStepUnderTheLoadingScreen)
{
    struct Case
    {
        float frame;
        float interface;
    };
    for (const Case& c : {Case{0.25f, 0.1f}, Case{0.05f, 0.05f}, Case{0.1f, 0.1f}, Case{0.0f, 0.0f}})
    {
        SCOPED_TRACE(c.frame);
        game.steps.clear();
        frontEnd->SetFrameTime(c.frame, 1.0);
        frontEnd->RenderFrame();
        ASSERT_EQ(game.steps.size(), 1u);
        EXPECT_EQ(game.steps[0].first, c.interface);
        EXPECT_EQ(game.steps[0].second, 0.5f);
    }
    game.steps.clear();
    frontEnd->SetLoadingScreenActive(true);
    frontEnd->RenderFrame();
    EXPECT_TRUE(game.steps.empty());
    frontEnd->SetLoadingScreenActive(false);
    frontEnd->RenderFrame();
    EXPECT_EQ(game.steps.size(), 1u);
}

TEST_F(FrontEndFrame, OneCoreDrawsEverythingDirectWithoutARenderTask)
{
    frontEnd->SetRendererThreading(true);
    frontEnd->EnableRendering();
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    EXPECT_FALSE(frontEnd->HasRenderThread());
    MakeActiveScene();
    ConstantsOperation operation;
    operation.SetPending(true);
    frontEnd->AddGameRenderOperation(&operation);
    frontEnd->SetFrameDriverRecording(true);
    EXPECT_EQ(frontEnd->GetFrameDriver(), Driver());
    Frame();
    EXPECT_EQ(operation.updateDriver, Driver());
    EXPECT_EQ(frontEnd->GetSubmissionDriver(), Driver());
    // Nothing to wait for, and nothing read later: a block goes at once.
    frontEnd->WaitForRenderCommands();
    frontEnd->DeferBlock(::operator new(32));
    EXPECT_EQ(frontEnd->GetDeferredBlockCount(), 0u);
    frontEnd->RemoveGameRenderOperation(&operation);
}

// The device's calls for frames of the main scene with one game operation, with or without the
// render thread replaying the recorded part of each frame.
std::vector<std::string> FixtureSceneDeviceLog(Ydrin::GraphicsInternal& frontEnd, Win32::WindowObject* window,
                                               GraphicsStructures::SceneSetup& scenes, bool renderThread,
                                               int frames)
{
    std::unique_ptr<QmTest::RunningThreadManager> threads;
    if (renderThread)
        threads = std::make_unique<QmTest::RunningThreadManager>(2);
    Control::ResetAll();
    Control::SetJournalEnabled(true);
    frontEnd.SetRendererThreading(renderThread);
    frontEnd.EnableRendering();
    EXPECT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    EXPECT_EQ(frontEnd.HasRenderThread(), renderThread);
    Graphics::ISceneInstance* scene = frontEnd.NewSceneInstance();
    scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.0f, 0.5f, 500.0f, 1024, 768, true, nullptr);
    frontEnd.SetCurrentScene(scene);
    ConstantsOperation operation;
    operation.SetPending(true);
    frontEnd.AddGameRenderOperation(&operation);
    Graphics::GraphicsDriver* direct = D3DGraphicsDriverManager::GetInstance()->GetDriver();
    IDirect3DDevice9* device = static_cast<D3DDriver::D3DGraphicsDriver*>(direct)->GetDevice();
    Control::ClearJournal();
    for (int frame = 0; frame < frames; ++frame)
    {
        frontEnd.RenderFrame();
        frontEnd.EndFrame();
        // After the main scene's visibility pass the update thread records, unless nothing replays.
        EXPECT_EQ(operation.updateDriver, renderThread ? frontEnd.GetSubmissionDriver() : direct);
        EXPECT_EQ(operation.workerDriver, direct);
        EXPECT_EQ(frontEnd.GetFrameDriver(), direct);
        frontEnd.WaitForRenderCommands();
        float value[4] = {};
        device->GetVertexShaderConstantF(ConstantsOperation::kRegister, value, 1);
        EXPECT_EQ(value[0], static_cast<float>(frame + 1)) << frame;
    }
    // Stream uploads are the recording driver's own business: it serves a lock from the stream's
    // copy and uploads the range written on the render thread, in order with the draws that read
    // it, where the Direct3D driver locks the buffer itself.
    std::vector<std::string> log;
    for (const D3D9StandIn::JournalEntry& entry : Control::Journal())
        if (entry.name != "Lock" && entry.name != "Unlock")
            log.push_back(entry.name + "(" + entry.arguments + ")");
    EXPECT_EQ(Control::Errors(), std::vector<std::string>{});
    frontEnd.RemoveGameRenderOperation(&operation);
    frontEnd.Shutdown();
    return log;
}

TEST_F(FrontEndFrame, TheRenderThreadReplaysTheSameDeviceWorkAsOneThread)
{
    const std::vector<std::string> oneThread = FixtureSceneDeviceLog(*frontEnd, window, scenes, false, 100);
    frontEnd = std::make_unique<Ydrin::GraphicsInternal>(&scenes);
    Ydrin::AppServices services = Ydrin::GetAppServices();
    services.graphics = frontEnd.get();
    Ydrin::RegisterAppServices(services);
    frontEnd->SetMainThreadId(Win32::GetCurrentThreadId());
    const std::vector<std::string> renderThread = FixtureSceneDeviceLog(*frontEnd, window, scenes, true, 100);
    ASSERT_FALSE(oneThread.empty());
    EXPECT_EQ(renderThread, oneThread);
}

TEST_F(FrontEndFrame, RecordedMemoryIsFreedAtTheNextFramesFirstSceneUpdate)
{
    QmTest::RunningThreadManager threads(2);
    frontEnd->SetRendererThreading(true);
    frontEnd->EnableRendering();
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    ASSERT_TRUE(frontEnd->HasRenderThread());
    Frame();
    frontEnd->DeferBlock(::operator new(64));
    frontEnd->DeferBlock(nullptr);
    EXPECT_EQ(frontEnd->GetDeferredBlockCount(), 1u);
    // Also without any scene the frame meets the render thread.
    frontEnd->RenderFrame();
    EXPECT_EQ(frontEnd->GetDeferredBlockCount(), 0u);
    frontEnd->EndFrame();
    frontEnd->DeferBlock(::operator new(16));
    // Left for shutdown, after the render thread has stopped.
    frontEnd->Shutdown();
    EXPECT_EQ(frontEnd->GetDeferredBlockCount(), 0u);
}

TEST_F(FrontEndFrame, ALostPresentIsRecoveredOnceAndEveryExtraSceneRedrawnOnce)
{
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    MakeActiveScene();
    CountingScene first;
    CountingScene second;
    frontEnd->AddScene(&first);
    frontEnd->AddScene(&second);
    frontEnd->AddScene(&first);
    frontEnd->AddScene(nullptr);
    ASSERT_EQ(frontEnd->GetExtraScenes().size(), 2u);
    ConstantsOperation operation;
    frontEnd->AddGameRenderOperation(&operation);
    Frame();
    EXPECT_EQ(first.draws + second.draws, 0);

    D3DDriver::D3DGraphicsDriver* driver = Driver();
    Control::LoseAtPresent(driver->GetDevice(), 1);
    Control::NotResetAfterPolls(driver->GetDevice(), 1);
    driver->SetRecoverySleep([](uint32_t) {});
    Frame();
    EXPECT_FALSE(frontEnd->IsDeviceValid());
    EXPECT_TRUE(Control::Journal("Reset").empty());

    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(frontEnd->IsDeviceValid());
    EXPECT_EQ(Control::Journal("Reset").size(), 1u);
    EXPECT_EQ(operation.resets, 1);
    for (const CountingScene* scene : {&first, &second})
    {
        EXPECT_EQ(scene->draws, 1);
        EXPECT_FALSE(scene->IsDrawPending());
    }
    // A scene asking for a redraw is updated before it is drawn.
    second.RequestRedraw();
    Frame();
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(second.draws, 2);
    EXPECT_EQ(first.draws, 1);
    frontEnd->RemoveGameRenderOperation(&operation);
}

TEST_F(FrontEndFrame, AFreedActiveOrExtraSceneLeavesTheFrame)
{
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    Graphics::ISceneInstance* active = MakeActiveScene();
    Graphics::ISceneInstance* extra = frontEnd->NewSceneInstance();
    frontEnd->AddScene(extra);
    extra->RequestRedraw();
    Frame();
    frontEnd->DestroyScene(active);
    frontEnd->DestroyScene(extra);
    EXPECT_EQ(frontEnd->GetCurrentScene(), nullptr);
    EXPECT_TRUE(frontEnd->GetExtraScenes().empty());
    Frame();
    EXPECT_TRUE(frontEnd->IsDeviceValid());
}

TEST_F(FrontEndFrame, TheLoadingScreenRunsOneTaskThatEndsAndIsDeletedAfterIt)
{
    QmTest::RunningThreadManager threads(2);
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    Control::SetJournalEnabled(true);
    frontEnd->SetLoadingScreenActive(true);
    frontEnd->RenderFrame();
    Frame();
    Ydrin::UpdateAndRenderLoadingGUITask* task = frontEnd->GetLoadingScreen().GetTask();
    ASSERT_NE(task, nullptr);
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(frontEnd->GetLoadingScreen().GetTask(), task);
    Control::ClearJournal();
    frontEnd->SetLoadingScreenActive(false);
    // The next frame ends the task (its last step finished, or taken out of its queue), deletes
    // it and draws again.
    frontEnd->RenderFrame();
    EXPECT_EQ(frontEnd->GetLoadingScreen().GetTask(), nullptr);
    frontEnd->EndFrame();
    EXPECT_EQ(frontEnd->GetLoadingScreen().GetTask(), nullptr);
    const std::vector<std::string> calls = FrameCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"BeginScene", "Clear", "EndScene", "Present"}));
}

TEST_F(FrontEndFrame, NoLoadingScreenWaitOnceTheThreadsStop)
{
    auto threads = std::make_unique<QmTest::RunningThreadManager>(2);
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    ASSERT_TRUE(frontEnd->OpenDevice(window, 1024, 768, false, true));
    frontEnd->SetLoadingScreenActive(true);
    Frame();
    ASSERT_NE(frontEnd->GetLoadingScreen().GetTask(), nullptr);
    // The threads stop while the task is queued or running: neither switching off nor the next
    // update waits for a step that may never come.
    manager->StopAll();
    frontEnd->SetLoadingScreenActive(false);
    frontEnd->RenderFrame();
    frontEnd->EndFrame();
    threads.reset();
}
}
