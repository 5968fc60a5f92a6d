/*
 * Keeps the occlusion library's process-wide state in one object that start-up fills, shutdown
 * clears and the small accessors read. The library gets its memory, error output and hardware
 * queries through a services object, which forwards queries to the driver's occlusion renderer, so
 * both must outlast the library's run. Once a frame's visibility is known, the commander's visible
 * list is lit, extended with shadow casters and drawn through the scene camera's first queue. The
 * state has no lock, so callers must stay on one thread.
 */
#include "graphics/renderer/YdrinUmbraServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/UmbraRenderer.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrontEndSwitches.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/renderer/YdrinUmbraCommander.h"
#include "graphics/renderer/YdrinUmbraScene.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Renderer
{
namespace
{
// Binary 1111, one bit for each of four channels; the opposite mask, 0, writes no colour.
constexpr uint32_t kAllColourChannels = 15;

struct OcclusionState
{
    std::unique_ptr<YdrinUmbraServices> services;
    IUmbraRenderer* renderer = nullptr;
    Graphics::GraphicsDriver* rendererDriver = nullptr;
    std::unique_ptr<SubmissionQueueNULL> nullQueue;
    int32_t depthWriteIds[3] = {-1, -1, -1};
    bool initialised = false;
    bool depthPassDisabled = false;
    bool inDepthPass = false;
    bool multiGpu = false;
    // Neither start nor shutdown touches this switch, so a setting made before a restart still
    // holds after it. depthPassDisabled differs: every successful start sets it to false.
    bool depthPrePass = true;
    uint32_t run = 0;
    // Never reset, so run numbers are not reused: the first start gives run 1, shutdown sets run
    // to 0, the next start gives 2. An object stamped with 1 can then be told from the new run's
    // objects.
    uint32_t runs = 0;
};

OcclusionState& Occlusion()
{
    // Built on first use, so code running before any start finds valid defaults.
    static OcclusionState state;
    return state;
}

// The scene's light manager fetches the frame's key light, then chooses the lights of each visible
// node before the node is queued.
void AssignVisibleNodeLights(YdrinUmbraScene& scene, std::vector<Graphics::IRenderableNode*>& nodes)
{
    Graphics::ISceneInstance* instance = scene.GetSceneInstance();
    // A scene without a light manager, or with one of another type, leaves the nodes' lights as
    // they are.
    auto* manager = instance ? dynamic_cast<LightManagerDefault*>(instance->GetLightManager()) : nullptr;
    if (!manager)
        return;
    manager->StartFrame(instance, scene.GetSceneCamera());
    for (Graphics::IRenderableNode* node : nodes)
        manager->LightNode(node);
}

// With shadows on, the casters of both shadow maps join the visible list.
void AppendShadowMapCasters(std::vector<Graphics::IRenderableNode*>& nodes)
{
    if (ShadowsEnabled())
        AppendShadowCasters(nodes);
}
}

// ---- Services

void YdrinUmbraServices::ReportError(const char* message)
{
    YDBase::YDString text;
    // The step through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9. A null message logs an empty text.
    for (size_t i = 0; message && message[i] && i < 255; ++i)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(message[i])));
    QM_LOG(Graphics, u"Occlusion library: %ls", text.c_str());
}

void* YdrinUmbraServices::AllocateMemory(size_t bytes)
{
    // A request for zero bytes takes one, so it still asks for a real block.
    return YDPrivate::Allocate(bytes == 0 ? 1 : bytes, 3);
}

void YdrinUmbraServices::ReleaseMemory(void* block)
{
    YDPrivate::Free(block);
}

bool YdrinUmbraServices::CreateOcclusionQuery(int32_t index)
{
    // Without a renderer the answer is false, which tells the library that no query was made.
    return m_renderer && m_renderer->CreateQuery(index);
}

void YdrinUmbraServices::ReleaseOcclusionQuery(int32_t index)
{
    if (m_renderer)
        m_renderer->DestroyQuery(index);
}

void* YdrinToolsetUmbraServices::AllocateMemory(size_t bytes)
{
    // Must stay paired with the override of ReleaseMemory below: a block from malloc may not go to
    // the engine pools. malloc(0) may return null, hence the minimum of one byte.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void YdrinToolsetUmbraServices::ReleaseMemory(void* block)
{
    std::free(block);
}

Graphics::GraphicsDriver* GetOcclusionDriver()
{
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

bool IsMultisampledFrame(Graphics::GraphicsDriver& driver)
{
    // The smaller of what the device can do and what was asked for counts: a maximum of 4 with a
    // request of 0 gives 0, and the driver's own forcing then decides.
    if (std::min(D3DDriver::GetMaxMultisampleType(), D3DDriver::GetRequestedMultisampleType()) > 0)
        return true;
    Graphics::GraphicsCapabilitiesDriver* caps = driver.GetCapabilitiesDriver();
    return caps && caps->driverMultisample;
}

// ---- Start and end

bool InitialiseOcclusion(bool toolset, Graphics::GraphicsDriver* driver)
{
    OcclusionState& state = Occlusion();
    if (state.initialised)
        return true;
    // The device's own driver: a recording wrapper may end before the library does.
    if (!driver)
        driver = GetOcclusionDriver();
    if (driver)
        driver = driver->GetWrappedDriver();
    IUmbraRenderer* renderer = driver ? driver->GetOcclusionRenderer() : nullptr;
    std::unique_ptr<YdrinUmbraServices> services =
        toolset ? std::make_unique<YdrinToolsetUmbraServices>(renderer) : std::make_unique<YdrinUmbraServices>(renderer);
    if (!Umbra::Library::init(0, 1, services.get()))
    {
        QM_LOG(Graphics, u"The occlusion library could not be started");
        // Gives back what GetOcclusionRenderer took above. The state is still untouched here, so a
        // later call can try again.
        if (renderer)
            driver->ReleaseOcclusionRenderer(0);
        return false;
    }
    // The library already holds the raw pointer; moving the unique_ptr changes the owner, not the
    // object's address.
    state.services = std::move(services);
    state.renderer = renderer;
    // Set only together with a renderer, so shutdown releases nothing that was not taken.
    state.rendererDriver = renderer ? driver : nullptr;
    state.nullQueue = std::make_unique<SubmissionQueueNULL>();
    state.initialised = true;
    state.run = ++state.runs;
    // Has to follow the creation of the null queue, because the semantic ids are looked up only
    // when that queue exists.
    SetDepthPassDisabled(false);
    Graphics::GraphicsCapabilitiesDriver* caps = driver ? driver->GetCapabilitiesDriver() : nullptr;
    state.multiGpu = caps && caps->gpuCount > 1;
    if (IsColourDepthPass())
        ApplyColourDepthPassStates(true);
    return true;
}

void ShutdownOcclusion()
{
    OcclusionState& state = Occlusion();
    if (!state.initialised)
        return;
    state.initialised = false;
    state.run = 0;
    // Comes before the renderer and services go, since the library may still free memory and
    // queries through them while it ends.
    Umbra::Library::exit();
    if (state.rendererDriver)
        state.rendererDriver->ReleaseOcclusionRenderer(0);
    state.renderer = nullptr;
    state.rendererDriver = nullptr;
    state.services.reset();
    state.nullQueue.reset();
    state.multiGpu = false;
    state.inDepthPass = false;
    for (int32_t& id : state.depthWriteIds)
        id = -1;
}

bool IsOcclusionInitialised()
{
    return Occlusion().initialised;
}

uint32_t GetOcclusionRun()
{
    return Occlusion().run;
}

// ---- Switches

void SetDepthPassDisabled(bool disabled)
{
    OcclusionState& state = Occlusion();
    state.depthPassDisabled = disabled;
    // The flag is stored even without a queue, but the next successful start overwrites it with
    // false.
    if (!state.nullQueue)
        return;
    state.depthWriteIds[0] = Graphics::GetSemanticNameId(u"DepthWrite");
    state.depthWriteIds[1] = Graphics::GetSemanticNameId(u"OpaqueDepthWrite");
    state.depthWriteIds[2] = Graphics::GetSemanticNameId(u"DepthWriteLowLOD");
}

bool IsDepthPassDisabled()
{
    return Occlusion().depthPassDisabled;
}

void SetDepthPrePass(bool on)
{
    Occlusion().depthPrePass = on;
}

bool IsDepthPrePassOn()
{
    return Occlusion().depthPrePass;
}

bool IsMultiGpu()
{
    return Occlusion().multiGpu;
}

IUmbraRenderer* GetOcclusionRenderer()
{
    return Occlusion().renderer;
}

SubmissionQueueNULL* GetOcclusionNullQueue()
{
    return Occlusion().nullQueue.get();
}

int32_t GetDepthWriteSemanticId(int32_t which)
{
    // Indices outside 0 to 2 give -1, the same answer as an id not yet looked up.
    return which >= 0 && which < 3 ? Occlusion().depthWriteIds[which] : -1;
}

void ApplyColourDepthPassStates(bool colourDepthPass)
{
    // Taken from the manager each time: it keeps a state only while somebody holds it.
    static const YDBase::YDString kNames[3] = {u"DepthPass.sta", u"ColorDepthPass.sta", u"ColorDepthPassTwoSided.sta"};
    const uint32_t mask = colourDepthPass ? kAllColourChannels : 0u;
    for (const YDBase::YDString& name : kNames)
    {
        Graphics::MaterialStatePointer pointer = Graphics::MaterialStateManager::GetInstance().GetState(name);
        Graphics::MaterialState* state = pointer.Get();
        if (!state)
            continue;
        // An existing entry is overwritten and only a missing one appended, so repeated switching
        // never adds a second entry for the same device state.
        if (Graphics::DeviceStateEntry* entry = state->FindDeviceState(kOcclusionColourWriteState))
            entry->value = mask;
        else
            state->AppendDeviceStateEntry(Graphics::DeviceStateEntry{kOcclusionColourWriteState, mask});
    }
}

void SetInDepthPass(bool inDepthPass)
{
    Occlusion().inDepthPass = inDepthPass;
}

bool IsInDepthPass()
{
    return Occlusion().inDepthPass;
}

// ---- The frame

void SubmitVisibleNodes(YdrinUmbraCommander& commander)
{
    // Queries come after the depth pass: their drawing state (no colour, no depth writes) must not
    // reach the frame's own draws.
    commander.EndTestDrawing();
    // The main scene's draws from here on, and the rest of the frame after them, are recorded for
    // the render thread; the visibility pass before needed the device's query answers at once.
    if (IsRecordMainScene())
        Ydrin::GetGraphics().SetFrameDriverRecording(true);
    // Placed after the recording switch, so the rest of the frame is recorded even when nothing is
    // submitted here.
    if (IsDepthPassDisabled())
        return;
    YdrinUmbraScene* scene = commander.GetScene();
    ICameraInternal* camera = scene ? scene->GetSceneCamera() : nullptr;
    Graphics::GraphicsDriver* driver = GetOcclusionDriver();
    if (driver && IsMultisampledFrame(*driver))
        driver->SetRenderState(kOcclusionMultisampleState, 1);
    // A reference to the commander's own list: the casters appended below stay in it after this
    // function returns.
    std::vector<Graphics::IRenderableNode*>& visible = commander.GetVisibleNodes();
    if (scene)
        AssignVisibleNodeLights(*scene, visible);
    // Follows the lighting step, so nodes appended here are not passed to LightNode by this
    // function.
    AppendShadowMapCasters(visible);
    if (SubmissionQueue* queue = camera ? camera->GetSubmissionQueue(0) : nullptr)
    {
        // Drops what the queue held before this frame's nodes go in.
        queue->Reset();
        queue->SubmitNodes(visible);
        queue->Execute(GetRenderContext());
    }
    if (driver)
    {
        driver->FlushOcclusionRenderer();
        // Reset whether or not it was set above, and also when no camera or queue was found, so
        // the multisample state does not carry over into later draws.
        driver->SetRenderState(kOcclusionMultisampleState, 0);
    }
}
}
