// One frame of the graphics front end over the headless Direct3D: the update step and the render
// step of a main scene of 1,000 objects in front of its camera, lit by 64 point lights, with both
// shadow maps and six main-target effects; each object's drawing stands in as its world matrix
// uploaded from memory and a state set through the frame's driver. It runs on one thread and with
// the render thread replaying the recorded part, beside the same frame through the front end's null
// submission queue with no effects, in the same run. With the render thread, the time the next
// frame would wait for the replay is reported apart ("replay_us"). The pacing to the display's
// refresh is left out: the frame's two steps are called without it.
//
// The stand-in fills cleared targets texel by texel, which is most of a frame here; those clears
// are timed again after each frame and reported apart ("standin_clears_us"), and the table after
// the run gives each figure also without them.
#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGameRenderOperation.h"
#include "base/math/Sphere.h"
#include "base/threads/ThreadManager.h"
#include "bench/FigureReporter.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FBInstructions.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"
#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kLights = 64;
constexpr int kEffects = 6;
// The counter with the stand-in's clears of one frame, in microseconds.
constexpr const char* kClearCounter = "standin_clears_us";

class FrameBenchOwner final : public Graphics::IBaseObject
{
public:
    FrameBenchOwner() { SetFlags(0x40); }
};

class FrameBenchNode final : public Graphics::IRenderableNode
{
public:
    FrameBenchNode(Graphics::IBaseObject* owner, Graphics::MaterialObjectInstance* instance, float x, float z)
        : m_owner(owner), m_instance(instance)
    {
        m_world = Math::Matrix4x4f::FromTranslation(Math::Vector3f(x, 0.0f, z));
    }
    const Math::Matrix4x4f& GetWorldTransform() override { return m_world; }
    const Math::Matrix4x4f& GetObjectTransform() override { return m_world; }
    const YDBase::YDString& GetName() override { return m_name; }
    void Render(Renderer::RenderContext& /*context*/) override {}
    Graphics::MaterialObjectInstance* GetMaterialObjectInstance() override { return m_instance; }
    uint32_t GetNodeType() override { return kTypeMesh; }
    Graphics::IBaseObject* GetOwnerObject() override { return m_owner; }
    Renderer::NodeLightSet* GetLightSet() override { return &m_lights; }
    bool GetWorldBoundingSphere(Math::Sphere& sphere) override
    {
        sphere.Set(Math::Vector4f(m_world(0, 3), m_world(1, 3), m_world(2, 3), 1.0f), 0.75f);
        return true;
    }
    const float* World() const { return m_world.m; }
    bool Lit() const
    {
        for (uint32_t list = 0; list < Renderer::NodeLightSet::kSlotLists; ++list)
            if (!m_lights.GetSlots(list).empty())
                return true;
        return false;
    }

private:
    Math::Matrix4x4f m_world;
    YDBase::YDString m_name;
    Graphics::IBaseObject* m_owner;
    Graphics::MaterialObjectInstance* m_instance;
    Renderer::NodeLightSet m_lights;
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

// The program's thread manager over two processors: one pool worker and the render thread.
struct FrameBenchThreads : QmTest::ProgramThreadManager
{
    FrameBenchThreads() : ProgramThreadManager(2) {}
};

// The scene's lights: 64 point lights over the field of objects in one object of the scene, so
// that its light manager chooses every visible node's lights each frame.
std::unique_ptr<GraphicsStructures::Object> MakeFrameLights()
{
    auto object = std::make_unique<GraphicsStructures::Object>(u"FrameBenchLights", 0, 0, 0, true);
    auto root = std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr);
    GraphicsStructures::ObjectNode* rootNode = root.get();
    object->SetRootNode(std::move(root));
    const Math::Matrix4x4f& identity = Math::Matrix4x4f::Identity();
    for (int i = 0; i < kLights; ++i)
    {
        auto light = std::make_unique<GraphicsStructures::ObjectNodePointLight>(object.get(), nullptr);
        light->SetRadius(12.0f);
        light->SetColour(Math::Vector4f(1.0f, 0.8f, 0.6f, 1.0f));
        light->SetTranslation(Math::Vector4f(static_cast<float>(i % 8) * 15.0f - 55.0f, 2.0f,
                                             -5.0f - static_cast<float>(i / 8) * 10.0f, 1.0f));
        light->UpdateWorldTransform(identity, identity, identity);
        object->AddLightNode(light.get());
        rootNode->AddChild(std::move(light));
    }
    return object;
}

// Six main-target effects, each setting a parameter when the frame begins and binding the back
// buffer again when it ends: the effect system's per-frame walk and instructions, with no texels of
// their own for the stand-in to fill.
void MakeFrameEffects(Renderer::FrameBufferEffectList& owned)
{
    for (int i = 0; i < kEffects; ++i)
    {
        YDBase::YDString name(u"FrameBenchEffect");
        name.AppendUnsigned(static_cast<uint32_t>(i));
        Renderer::FrameBufferEffect* effect = Renderer::CreateFrameBufferEffect(name);
        for (int32_t event : {Renderer::FBEventBeginFrame, Renderer::FBEventEndFrame})
        {
            auto* stage = new Renderer::FrameBufferStage(u"Frame", event);
            auto* filter = new Renderer::FrameBufferFilter(u"Frame", YDBase::YDString());
            if (event == Renderer::FBEventEndFrame)
                filter->AddInstruction(new Renderer::FBIBindBackBuffer(Renderer::FBViewportOriginal));
            filter->AddInstruction(new Renderer::FBIAssignFloat32(filter, u"fWindowWidth", 1024.0f));
            stage->AddFilter(filter);
            effect->AddStage(stage);
        }
        effect->layer = i;
        Renderer::SetFrameBufferNodeActive(effect, true);
        owned.Add(effect, false);
    }
}

// The main camera's program: both shadow partitions kept aside, then every node in one group.
void BuildFrameProgram(Renderer::SubmissionQueueProgram& program)
{
    program.Clear(true);
    Renderer::SQGroup* shadows = program.AddGroup();
    for (int32_t partition = 0; partition < 2; ++partition)
    {
        Renderer::SQInstruction* instruction = shadows->AddInstruction();
        instruction->AddIncludeDirective(new Renderer::ADNodeShadowCasterAffinity(partition));
        instruction->flags |= Renderer::SQInstruction::kKeepCopy;
    }
    program.AddGroup()->AddInstruction()->AddIncludeDirective(new Renderer::ADAlways());
}

struct FrameBenchRig
{
    // `full`: the camera's submission program and the six effects; otherwise the front end's null
    // queue and no effects, the rest of the frame (lights, shadow maps, draws) the same.
    FrameBenchRig(bool renderThread, bool full)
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
        // Both shadow maps at 512 texels rather than the top level's 1,024: the size only changes
        // how many texels the stand-in fills in their clears, and a quarter of them keeps the run
        // short and the frame's own work less buried under them.
        Renderer::SetShadowQuality(2);
        Renderer::EnableShadows(true);
        scene = frontEnd->NewSceneInstance();
        scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.2f, 0.5f, 400.0f, 1024, 768, true, nullptr);
        frontEnd->SetCurrentScene(scene);
        auto* sceneInstance = static_cast<Graphics::SceneInstance*>(scene);
        Renderer::ICameraInternal& camera = sceneInstance->GetSharedCamera()->GetInnerCamera();
        if (full)
        {
            Renderer::SubmissionQueue* queue = camera.GetSubmissionQueue(0);
            if (queue && queue->GetKind() == Renderer::SubmissionQueue::kProgram)
                BuildFrameProgram(*static_cast<Renderer::SubmissionQueueProgram*>(queue));
            MakeFrameEffects(effects);
            for (size_t i = 0; i < effects.Size(); ++i)
                frontEnd->AddMainTargetEffect(effects.At(i));
        }
        else
        {
            camera.SetSubmissionQueue(frontEnd->GetNullQueue());
        }
        lights = MakeFrameLights();
        sceneInstance->AddObject(lights.get(), false);
        Renderer::YdrinUmbraScene* occlusion = sceneInstance->GetOcclusionScene();
        instance = std::make_unique<Graphics::MaterialObjectInstance>(Graphics::MaterialObjectPointer());
        for (int i = 0; i < kObjects; ++i)
        {
            auto node = std::make_unique<FrameBenchNode>(&owner, instance.get(),
                                                         static_cast<float>(i % 40) * 3.0f - 60.0f,
                                                         -3.0f - static_cast<float>(i / 40) * 3.0f);
            if (occlusion)
                occlusion->AddRenderableNode(node.get());
            nodes.push_back(std::move(node));
        }
        draw = std::make_unique<ObjectDraws>(nodes);
        draw->SetPending(true);
        frontEnd->AddGameRenderOperation(draw.get());
    }
    ~FrameBenchRig()
    {
        frontEnd->RemoveGameRenderOperation(draw.get());
        for (size_t i = 0; i < effects.Size(); ++i)
            frontEnd->RemoveMainTargetEffect(effects.At(i));
        effects.DeleteAll();
        static_cast<Graphics::SceneInstance*>(scene)->RemoveObject(lights.get(), false);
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

    // Most of a frame on the stand-in is its clears: it fills every texel of a cleared target in
    // software (both shadow maps, colour and depth, and the back buffer's depth and then its colour
    // around the depth pass), work a real device hands to the card while the frame's thread goes
    // on. That cost grows with the targets' area, not with the scene, and swamps what the frame
    // itself costs; so after each frame, with the timing paused, the same clears are made again
    // through the same driver and their thread time is reported apart. Called only once the render
    // thread has replayed the frame, so that it is not using the device.
    void MakeFrameClears()
    {
        Graphics::GraphicsDriver* driver = Renderer::EffectDriver();
        if (!driver)
            return;
        driver->Clear(Graphics::ClearDepth);
        driver->Clear(Graphics::ClearColourTarget);
        Renderer::ClearAutoClearTargets();
    }

    Win32::WindowObject* window = nullptr;
    std::unique_ptr<FrameBenchThreads> threads;
    Ydrin::IGameClient game;
    GraphicsStructures::SceneSetup scenes;
    std::unique_ptr<Ydrin::GraphicsInternal> frontEnd;
    Graphics::ISceneInstance* scene = nullptr;
    FrameBenchOwner owner;
    std::unique_ptr<GraphicsStructures::Object> lights;
    std::unique_ptr<Graphics::MaterialObjectInstance> instance;
    std::vector<std::unique_ptr<FrameBenchNode>> nodes;
    std::unique_ptr<ObjectDraws> draw;
    Renderer::FrameBufferEffectList effects;
};

// The calling thread's processor time, the clock the benchmark's figures are in.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RunFrames(benchmark::State& state, bool renderThread, bool full)
{
    FrameBenchRig rig(renderThread, full);
    double replaySeconds = 0.0;
    double clearSeconds = 0.0;
    for (auto _ : state)
    {
        rig.Frame();
        // The replay left when the update thread is done: what the next frame's first scene
        // update waits for.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        rig.frontEnd->WaitForRenderCommands();
        replaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double clearStart = ThreadSeconds();
        rig.MakeFrameClears();
        clearSeconds += ThreadSeconds() - clearStart;
        state.ResumeTiming();
    }
    // The nodes the light manager gave lights, as a check that the lights take part in the frame.
    state.counters["lit_nodes"] = static_cast<double>(
        std::count_if(rig.nodes.begin(), rig.nodes.end(), [](const auto& node) { return node->Lit(); }));
    state.counters[kClearCounter] =
        benchmark::Counter(clearSeconds * 1e6 / static_cast<double>(state.iterations()));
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
void BM_NullQueueNoEffectsOneThread(benchmark::State& state)
{
    RunFrames(state, false, false);
}
void BM_NullQueueNoEffectsRenderThread(benchmark::State& state)
{
    RunFrames(state, true, false);
}

// The table puts each frame beside its baseline twice: as measured, and less the stand-in's clears
// that each run reported, which is the frame's own work (the names ending in "LessClears").
class FrameTableReporter final : public BenchSupport::PairReporter
{
public:
    using PairReporter::PairReporter;

protected:
    void OnFigure(const Run& run) override
    {
        PairReporter::OnFigure(run);
        const auto clears = run.counters.find(kClearCounter);
        if (clears == run.counters.end())
            return;
        Run own = run;
        own.run_name.function_name += "LessClears";
        own.cpu_accumulated_time -= clears->second.value * 1e-6 * static_cast<double>(run.iterations);
        PairReporter::OnFigure(own);
    }
};
}

BENCHMARK(BM_FrameOneThread)->Unit(benchmark::kMicrosecond)->MinTime(0.25);
BENCHMARK(BM_FrameRenderThread)->Unit(benchmark::kMicrosecond)->MinTime(0.25);
BENCHMARK(BM_NullQueueNoEffectsOneThread)->Unit(benchmark::kMicrosecond)->MinTime(0.25);
BENCHMARK(BM_NullQueueNoEffectsRenderThread)->Unit(benchmark::kMicrosecond)->MinTime(0.25);

int main(int argc, char** argv)
{
    FrameTableReporter reporter{{"BM_FrameOneThread", "BM_NullQueueNoEffectsOneThread"},
                                {"BM_FrameOneThreadLessClears", "BM_NullQueueNoEffectsOneThreadLessClears"},
                                {"BM_FrameRenderThread", "BM_NullQueueNoEffectsRenderThread"},
                                {"BM_FrameRenderThreadLessClears", "BM_NullQueueNoEffectsRenderThreadLessClears"}};
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
