// One frame of the graphics front end over the headless Direct3D: the update step and the render
// step of a main scene of 1,000 objects in front of its camera (visibility, shadow maps on), each
// object's drawing standing in as its world matrix uploaded from memory and a state set through the
// frame's driver, on one thread and with the render thread replaying the recorded part; beside the
// same frame drawing nothing after the visibility pass, in the same run. With the render thread,
// the time the next frame would wait for the replay is reported apart ("replay_us"). The pacing to
// the display's refresh is left out: the frame's two steps are called without it.
#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGameRenderOperation.h"
#include "base/math/Sphere.h"
#include "base/threads/ThreadManager.h"
#include "bench/FigureReporter.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/SceneInstance.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 1000;

class FrameBenchOwner final : public Graphics::IBaseObject
{
public:
    FrameBenchOwner() { SetFlags(0x40); }
};

class FrameBenchNode final : public Graphics::IRenderableNode
{
public:
    FrameBenchNode(Graphics::IBaseObject* owner, float x, float z) : m_owner(owner)
    {
        m_world = Math::Matrix4x4f::FromTranslation(Math::Vector3f(x, 0.0f, z));
    }
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext& /*context*/) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return nullptr; }
    uint32_t GetNodeType() override { return kTypeMesh; }
    Graphics::IBaseObject* GetOwnerObject() override { return m_owner; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        sphere.Set(Math::Vector4f(m_world(0, 3), m_world(1, 3), m_world(2, 3), 1.0f), 0.75f);
        return true;
    }
    const float* World() const { return m_world.m; }

private:
    Math::Matrix4x4f m_world;
    YDBase::YDString m_name;
    Graphics::IBaseObject* m_owner;
};

// Every object's draw traffic, through the driver the update thread is handed at that moment.
class ObjectDraws final : public IGameRenderOperation
{
public:
    explicit ObjectDraws(const std::vector<std::unique_ptr<FrameBenchNode>>& nodes) : m_nodes(nodes) {}
    void Render() override
    {
        Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
        for (const std::unique_ptr<FrameBenchNode>& node : m_nodes)
        {
            driver->SetVertexShaderConstantF(0, node->World(), 4);
            driver->SetRenderState(7, 1);
        }
    }
    void OnResourcesLost() override {}

private:
    const std::vector<std::unique_ptr<FrameBenchNode>>& m_nodes;
};

class FrameBenchThreads
{
public:
    FrameBenchThreads()
        : m_manager(Ydrin::QMThreadManager::Affinity{[](std::vector<int32_t>& allowed)
                                                     {
                                                         allowed = {0, 1};
                                                         return true;
                                                     },
                                                     [](int32_t) { return true; }})
    {
        std::thread startup([this] { m_manager.StartThreads(false); });
        startup.join();
        Multithreading::SetThreadManager(&m_manager);
        m_runner = std::thread([this] { m_manager.RunUntilStopped(); });
    }
    ~FrameBenchThreads()
    {
        m_manager.StopAll();
        m_runner.join();
        Multithreading::SetThreadManager(nullptr);
        m_manager.Shutdown();
    }

private:
    Ydrin::QMThreadManager m_manager;
    std::thread m_runner;
};

struct FrameBenchRig
{
    explicit FrameBenchRig(bool renderThread, bool draws)
    {
        D3D9StandIn::Control::ResetAll();
        D3D9StandIn::Control::SetJournalEnabled(false);
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"FrameBenchWindow";
        Win32::RegisterClass(windowClass);
        window = Win32::CreateWindow(0, u"FrameBenchWindow", u"Bench", Win32::kWsCaption, 0, 0, 1024, 768, nullptr,
                                     nullptr);
        if (renderThread)
            threads = std::make_unique<FrameBenchThreads>();
        frontEnd = std::make_unique<Ydrin::GraphicsInternal>(&scenes);
        Ydrin::AppServices services;
        services.game = &game;
        services.graphics = frontEnd.get();
        Ydrin::RegisterAppServices(services);
        frontEnd->SetMainThreadId(Win32::GetCurrentThreadId());
        frontEnd->SetRendererThreading(renderThread);
        frontEnd->EnableRendering();
        frontEnd->OpenDevice(window, 1024, 768, false, true);
        Renderer::SetGraphicsDetailLevel(3);
        Renderer::EnableShadows(true);
        scene = frontEnd->NewSceneInstance();
        scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.2f, 0.5f, 400.0f, 1024, 768, true, nullptr);
        frontEnd->SetCurrentScene(scene);
        Renderer::YdrinUmbraScene* occlusion = static_cast<Graphics::SceneInstance*>(scene)->GetOcclusionScene();
        for (int i = 0; i < kObjects; ++i)
        {
            auto node = std::make_unique<FrameBenchNode>(&owner, static_cast<float>(i % 40) * 3.0f - 60.0f,
                                                         -3.0f - static_cast<float>(i / 40) * 3.0f);
            if (occlusion)
                occlusion->AddRenderableNode(node.get());
            nodes.push_back(std::move(node));
        }
        draw = std::make_unique<ObjectDraws>(nodes);
        draw->SetPending(draws);
        frontEnd->AddGameRenderOperation(draw.get());
    }
    ~FrameBenchRig()
    {
        frontEnd->RemoveGameRenderOperation(draw.get());
        frontEnd->DestroyScene(scene);
        frontEnd->Shutdown();
        frontEnd.reset();
        threads.reset();
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        if (D3DDriver::D3DGraphicsDriverManager* manager = D3DDriver::D3DGraphicsDriverManager::GetInstance())
            manager->Shutdown();
        Win32::DestroyWindow(window);
        Win32::UnregisterClass(u"FrameBenchWindow");
        Renderer::SetGraphicsDetailLevel(Renderer::kDefaultDetailLevel);
    }

    void Frame()
    {
        frontEnd->RenderFrame();
        frontEnd->SetFrameDriverRecording(false);
        frontEnd->RenderScene(true);
        frontEnd->SetFrameDriverRecording(false);
    }

    Win32::WindowObject* window = nullptr;
    std::unique_ptr<FrameBenchThreads> threads;
    Ydrin::IGameClient game;
    GraphicsStructures::SceneSetup scenes;
    std::unique_ptr<Ydrin::GraphicsInternal> frontEnd;
    Graphics::ISceneInstance* scene = nullptr;
    FrameBenchOwner owner;
    std::vector<std::unique_ptr<FrameBenchNode>> nodes;
    std::unique_ptr<ObjectDraws> draw;
};

void RunFrames(benchmark::State& state, bool renderThread, bool draws)
{
    FrameBenchRig rig(renderThread, draws);
    double replaySeconds = 0.0;
    for (auto _ : state)
    {
        rig.Frame();
        // The replay left when the update thread is done: what the next frame's first scene
        // update waits for.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        rig.frontEnd->WaitForRenderCommands();
        replaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    if (renderThread)
        state.counters["replay_us"] =
            benchmark::Counter(replaySeconds * 1e6 / static_cast<double>(state.iterations()));
}

void BM_FrameOneThread(benchmark::State& state)
{
    RunFrames(state, false, true);
}
void BM_FrameRenderThread(benchmark::State& state)
{
    RunFrames(state, true, true);
}
void BM_FrameNothingDrawnOneThread(benchmark::State& state)
{
    RunFrames(state, false, false);
}
void BM_FrameNothingDrawnRenderThread(benchmark::State& state)
{
    RunFrames(state, true, false);
}
}

BENCHMARK(BM_FrameOneThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRenderThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameNothingDrawnOneThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameNothingDrawnRenderThread)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchSupport::PairReporter reporter{{"BM_FrameOneThread", "BM_FrameNothingDrawnOneThread"},
                                        {"BM_FrameRenderThread", "BM_FrameNothingDrawnRenderThread"}};
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
