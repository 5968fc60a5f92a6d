#pragma once
// The engine's side of the occlusion library: the services object that gives the library memory,
// error output and hardware occlusion queries, the library's start and end with the graphics
// front end, the depth pre-pass switches, and the hand-over of a camera's visible nodes to its
// submission queue after the visibility query.
//
// Process-wide state, used on the thread that renders the frame.

#include "platform/umbra/Umbra.h"

#include <cstdint>

namespace Graphics
{
class GraphicsDriver;
}
namespace Renderer
{
class IUmbraRenderer;
class SubmissionQueueNULL;
class YdrinUmbraCommander;

// Device states the depth pass and the frame touch (engine numbers), and the object flag that
// every visibility query sets on the objects it sees.
inline constexpr uint32_t kOcclusionMultisampleState = 30;
inline constexpr uint32_t kOcclusionColourWriteState = 32;
inline constexpr uint32_t kObjectSeenFlag = 0x20;

class YdrinUmbraServices : public Umbra::LibraryDefs::Services
{
public:
    explicit YdrinUmbraServices(IUmbraRenderer* renderer) : m_renderer(renderer) {}

    // Library messages (only ever a misuse by the engine) go to the graphics log, at most 255
    // characters.
    void ReportError(const char* message) override;
    // From the engine pools, 8-byte aligned.
    void* AllocateMemory(size_t bytes) override;
    void ReleaseMemory(void* block) override;
    bool CreateOcclusionQuery(int32_t index) override;
    void ReleaseOcclusionQuery(int32_t index) override;

    IUmbraRenderer* GetRenderer() const { return m_renderer; }

private:
    IUmbraRenderer* m_renderer;
};

// The tools' variant: memory from the C heap instead of the engine pools.
class YdrinToolsetUmbraServices final : public YdrinUmbraServices
{
public:
    using YdrinUmbraServices::YdrinUmbraServices;
    void* AllocateMemory(size_t bytes) override;
    void ReleaseMemory(void* block) override;
};

// From the front end's start-up: takes the occlusion renderer of the driver (null: the calling
// thread's driver), starts the library with the services (the toolset variant when asked), makes
// the null queue the occluders are drawn through, enables the depth pass and notes a multi-GPU
// system. A second call changes nothing. False when the library does not start.
bool InitialiseOcclusion(bool toolset, Graphics::GraphicsDriver* driver = nullptr);
// From the front end's shutdown: ends the library, gives the occlusion renderer back to the driver
// and deletes the services and the null queue. Nothing when not initialised.
void ShutdownOcclusion();
bool IsOcclusionInitialised();
// Counts the library's runs: 0 while it does not run, a new number from each start. Library objects
// made in one run are never touched in another.
uint32_t GetOcclusionRun();

// With the depth pass disabled the visible nodes are not submitted and the main target is not
// cleared after the pre-pass. Also (re)assigns the depth-write semantics of the null queue.
void SetDepthPassDisabled(bool disabled);
bool IsDepthPassDisabled();

// The renderer's depth pre-pass switch: on at start. Off, queries run without the pre-pass.
void SetDepthPrePass(bool on);
bool IsDepthPrePassOn();

// More than one GPU: no hardware queries (every query answers visible).
bool IsMultiGpu();
IUmbraRenderer* GetOcclusionRenderer();
// The queue occluders are drawn through, and its three depth-write semantic ids ("DepthWrite",
// "OpaqueDepthWrite", "DepthWriteLowLOD"); null and -1 while not initialised.
SubmissionQueueNULL* GetOcclusionNullQueue();
int32_t GetDepthWriteSemanticId(int32_t which);

// Sets the colour-write entry of the three depth pre-pass states ("DepthPass.sta",
// "ColorDepthPass.sta", "ColorDepthPassTwoSided.sta"): all channels with the colour depth pass,
// none without. Called by SetColourDepthPass on a change while the services run, and by their
// start when the colour depth pass is on.
void ApplyColourDepthPassStates(bool colourDepthPass);

// The back buffer is multisampled, or the display driver forces multisampling: the depth pass and
// the frame switch multisample antialiasing on.
bool IsMultisampledFrame(Graphics::GraphicsDriver& driver);

// The driver of the calling thread, which the occlusion work draws through.
Graphics::GraphicsDriver* GetOcclusionDriver();

// Between the commands that begin and end the depth pass.
void SetInDepthPass(bool inDepthPass);

// After the scene's visibility query: lights for the visible nodes, the shadow casters, then the
// scene camera's first queue draws them. Nothing with the depth pass disabled.
void SubmitVisibleNodes(YdrinUmbraCommander& commander);
}
