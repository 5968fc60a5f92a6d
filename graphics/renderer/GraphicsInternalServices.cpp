// The front end's services beside its frame: scene cameras and the active camera, the letterbox,
// main-target effects, effect time, objects handed over for deletion, model and debug-object
// requests, captures and numbered screenshots, option switches, the interface movies with their
// two screen meshes, and the overlay.

#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ScaleformRenderer.h"

#include "base/console/Console.h"
#include "base/log/Log.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/memory/Allocation.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/ImageSave.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/Primitives.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "platform/win32/MessageQueue.h"

#include <climits>
#include <memory>
#include <new>

namespace Ydrin
{
namespace
{
constexpr uint32_t kServicesStaticWriteOnly = 1;
// This and the list value below equal Direct3D 9's D3DPT_TRIANGLESTRIP and D3DPT_TRIANGLELIST, and
// they go to the driver as plain numbers.
constexpr uint32_t kServicesTriangleStrip = 5;
constexpr uint32_t kServicesTriangleList = 4;
// The driver's 16-bit index format.
constexpr uint32_t kServicesIndex16 = 0;
// x, y, z, w, u, v.
constexpr uint32_t kScreenVertexBytes = 24;
// The position fills bytes 0 to 15 and the texture coordinate bytes 16 to 23, which adds up to
// kScreenVertexBytes. A change to this layout must change that stride and both vertex arrays with
// it.
constexpr Graphics::VertexElement kScreenMeshLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};
// Vertices 0 to 3 are the left band and 4 to 7 the right. The second six indices are the first six
// plus 4, so both bands are split into triangles the same way and wind the same way.
constexpr uint16_t kVignetteIndices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
// Two bands at the left and right edges; u is 0 at the screen edge and 1 at the inner edge.
constexpr float kVignetteVertices[8][6] = {
    {-1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},  {-0.5f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {-1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, {-0.5f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f},
    {0.5f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},   {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {0.5f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f},  {1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
};

// Gives null for a null scene as well as for a scene of another implementation, so callers test
// the result once and need no check before the call.
Graphics::SceneInstance* FullScene(Graphics::ISceneInstance* scene)
{
    return dynamic_cast<Graphics::SceneInstance*>(scene);
}
}

bool GraphicsInternal::IsUpdateThread() const
{
    // A front end that no application started has no update thread of record: its owner's
    // thread is the one that calls.
    return m_mainThreadId == 0 || Win32::GetCurrentThreadId() == m_mainThreadId;
}

// --- scenes and cameras ---

GraphicsStructures::SceneCamera* GraphicsInternal::CreateSceneCamera(const YDBase::YDString& name)
{
    // A failed allocation gives null instead of an exception. The caller owns the camera and gives
    // it back through DestroySceneCamera.
    return new (std::nothrow) GraphicsStructures::SceneCamera(name, false, GraphicsStructures::SceneCamera::kPerspectiveMode);
}

void GraphicsInternal::DestroySceneCamera(GraphicsStructures::SceneCamera* camera)
{
    delete camera;
}

void GraphicsInternal::SetSceneReferencePoint(float x, float y, float z, float w)
{
    // Without a current scene the point is dropped; it is not kept for a scene that becomes
    // current later.
    if (m_currentScene)
        m_currentScene->SetReferencePoint(Math::Vector4f(x, y, z, w));
}

// When this is false, SetActiveCameraView and SetActiveCameraScalar below do nothing and do not
// report it.
bool GraphicsInternal::HasActiveCamera() const
{
    return m_currentScene && m_currentScene->GetCamera();
}

void GraphicsInternal::SetActiveCameraView(const Math::Vector3f& position, const Math::Quaternion& orientation,
                                           float fieldOfViewRadians, const float (&offsets)[4])
{
    // The current scene is not fixed during a frame: ActiveSceneScope puts an extra scene in its
    // place while that scene is updated or drawn. A call made from inside that work moves the
    // extra scene's camera, not the main one's.
    Graphics::ICamera* camera = m_currentScene ? m_currentScene->GetCamera() : nullptr;
    if (!camera)
        return;
    camera->SetTransform(position, orientation);
    camera->SetFieldOfView(fieldOfViewRadians);
    // The four offsets travel unchanged as the camera's user vector; they do not alter the
    // position set above.
    camera->SetUserVector(Math::Vector4f(offsets[0], offsets[1], offsets[2], offsets[3]));
}

void GraphicsInternal::SetActiveCameraScalar(float value)
{
    if (Graphics::ICamera* camera = m_currentScene ? m_currentScene->GetCamera() : nullptr)
        camera->SetUserFloat1(value);
}

// --- the letterbox ---

void GraphicsInternal::EnableAspectLetterbox()
{
    Graphics::ICamera* camera = m_currentScene ? m_currentScene->GetCamera() : nullptr;
    // An empty result means that there is no change to pass on, so the interface renderer keeps
    // the band it has. The camera may be null here, as the letterbox is asked in either case.
    const std::optional<Renderer::ScreenRect> band = m_letterbox.Enable(camera, m_width, m_height);
    if (!band)
        return;
    // The interface kit's manager re-applies its movies' layouts once it is built; until then the
    // renderer's band is all there is to change.
    if (m_interfaceRenderer)
        m_interfaceRenderer->SetLetterbox(true, *band);
}

void GraphicsInternal::DisableAspectLetterbox()
{
    Graphics::ICamera* camera = m_currentScene ? m_currentScene->GetCamera() : nullptr;
    if (!m_letterbox.Disable(camera, m_width, m_height))
        return;
    // With the letterbox off the interface gets the whole screen back, as a rectangle from the
    // origin with the full current width and height.
    if (m_interfaceRenderer)
        m_interfaceRenderer->SetLetterbox(false, Renderer::ScreenRect{0, 0, m_width, m_height});
}

// --- main-target effects and effect time ---

void GraphicsInternal::AddMainTargetEffect(Renderer::FrameBufferEffect* effect)
{
    if (m_mainRenderer && effect)
        m_mainRenderer->AddEffect(effect);
}

void GraphicsInternal::RemoveMainTargetEffect(Renderer::FrameBufferEffect* effect)
{
    if (m_mainRenderer && effect)
        m_mainRenderer->RemoveEffect(effect);
}

void GraphicsInternal::AdvanceEffectTime(float frameSeconds)
{
    // The frame time is stored even while effect time is paused, because RenderFrame steps the
    // interface with it. A paused frame of 0.016 s still moves the interface by 0.016 while
    // m_effectTime stands still. The sum below takes the uncapped value: a frame of 0.5 s adds 0.5
    // here, but the interface is given 0.1.
    m_frameTime = frameSeconds;
    if (!m_effectTimePaused)
        m_effectTime += frameSeconds;
}

void GraphicsInternal::SetEffectTime(double seconds)
{
    m_totalTime = seconds;
}

// --- pending objects ---

void GraphicsInternal::AddPendingObject(Graphics::IBaseObject* object)
{
    m_pendingObjects.AddPendingObject(object);
}

void GraphicsInternal::RemovePendingObject(Graphics::IBaseObject* object)
{
    m_pendingObjects.RemovePendingObject(object);
}

bool GraphicsInternal::DestroyPendingObjects()
{
    // The current scene is handed over with the call, so what it holds at this moment matters:
    // inside an ActiveSceneScope it is the scene being updated or drawn. The result below is true
    // in all cases and says nothing about how many objects went.
    m_pendingObjects.DestroyPendingObjects(m_currentScene);
    return true;
}

// --- debug objects and model requests ---

Graphics::IBaseObject* GraphicsInternal::CreateBoxPrimitive(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    return GraphicsStructures::CreateBox(minimum, maximum);
}

Graphics::IBaseObject* GraphicsInternal::CreateLineStrip(const std::vector<float>& points)
{
    return GraphicsStructures::CreateLineStripPrimitive(points);
}

namespace
{
// The streaming thread does the work itself; any other thread waits for it there.
template <typename Request, typename Direct, typename Queued>
GraphicsStructures::RequestResult RequestOnStreamingThread(const Request& request, Direct direct, Queued queued)
{
    // Direct and queued are pointers to two member functions of the manager that serve the same
    // kind of request. Callers must pass a matching pair, or the outcome would depend on the
    // calling thread.
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    // A streaming thread that queued the request and waited could be waiting for work that it has
    // to do itself, so it calls straight through, with its own current memory pool. Without a
    // thread manager the queued form is used.
    if (threads && threads->IsCallingThreadServing(Multithreading::TaskKindStreaming))
        return (manager.*direct)(request, YDPrivate::GetCurrentPoolId(), INT_MAX);
    return (manager.*queued)(request);
}
}

GraphicsStructures::RequestResult
GraphicsInternal::CreateObjectFromBlueprint(const GraphicsStructures::BlueprintObjectRequest& request)
{
    return RequestOnStreamingThread(request, &Graphics::IGraphicsStructuresManager::CreateObjectFromBlueprint,
                                    &Graphics::IGraphicsStructuresManager::QueueCreateObjectFromBlueprint);
}

GraphicsStructures::RequestResult GraphicsInternal::RequestObjectBlueprint(const GraphicsStructures::BlueprintRequest& request)
{
    return RequestOnStreamingThread(request, &Graphics::IGraphicsStructuresManager::RequestBlueprint,
                                    &Graphics::IGraphicsStructuresManager::QueueRequestBlueprint);
}

GraphicsStructures::RequestResult GraphicsInternal::LoadModel(const GraphicsStructures::ModelRequest& request)
{
    // The name is tried as given first, and a result of 0 counts as not found. For "tree" the
    // second attempt asks for "tree.mmh"; a failed "tree.mmh" is asked for again as
    // "tree.mmh.mmh". Off the streaming thread a miss therefore costs two waits.
    const GraphicsStructures::RequestResult result =
        RequestOnStreamingThread(request, &Graphics::IGraphicsStructuresManager::LoadModel,
                                 &Graphics::IGraphicsStructuresManager::QueueLoadModel);
    if (result != 0)
        return result;
    // Callers name models with or without the model file's extension.
    GraphicsStructures::ModelRequest withExtension = request;
    // The extension goes onto a copy, since the caller's request is const and must keep its name.
    withExtension.name += u".mmh";
    return RequestOnStreamingThread(withExtension, &Graphics::IGraphicsStructuresManager::LoadModel,
                                    &Graphics::IGraphicsStructuresManager::QueueLoadModel);
}

// --- captures and screenshots ---

Renderer::CaptureRecord GraphicsInternal::MakeCaptureRecord(const YDBase::YDString& path, int32_t fileKind, int32_t mode,
                                                            int32_t x, int32_t y, int32_t width, int32_t height,
                                                            uint32_t userWord, bool asynchronous, int32_t finalWord)
{
    Renderer::CaptureRecord record;
    record.path = path;
    record.fileKind = fileKind;
    record.mode = mode;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    record.userWord = userWord;
    record.asynchronous = asynchronous;
    // The last parameter lands in the record's reserved field; the two callers here pass 4 for the
    // pending capture and 0 for a full screenshot.
    record.reserved = finalWord;
    return record;
}

void GraphicsInternal::RequestCapture(const Renderer::CaptureRecord& capture, bool deferred, bool noInterface)
{
    // There is a single pending slot, so a second request before the next frame replaces the
    // first. It keeps the path, kind, mode and user word; the rectangle and the asynchronous flag
    // are not stored, and RunPendingCapture fills in zeros and true for them.
    if (deferred || noInterface)
    {
        m_capturePath = capture.path;
        m_captureKind = capture.fileKind;
        m_captureMode = capture.mode;
        m_captureUserWord = capture.userWord;
        // While this is set both interface drawing methods return early. RunPendingCapture clears
        // it together with the rest of the slot.
        m_captureNoInterface = noInterface;
        return;
    }
    // An immediate capture joins the main renderer's own list and is carried out when
    // TakeScreenshot next calls ProcessCaptures.
    if (m_mainRenderer)
        m_mainRenderer->AddCapture(capture);
}

// RenderScene calls this after the vignette and before the interface movies reach the screen. The
// result tells it whether the frame's captures have been processed, in which case it leaves out
// its own TakeScreenshot at the end.
bool GraphicsInternal::RunPendingCapture()
{
    // The path doubles as the mark of a pending capture: a request with an empty path is the same
    // as none.
    if (m_capturePath.IsEmpty())
        return false;
    bool ran = false;
    if (m_mainRenderer)
    {
        m_mainRenderer->AddCapture(MakeCaptureRecord(m_capturePath, m_captureKind, m_captureMode, 0, 0, 0, 0,
                                                     m_captureUserWord, true, 4));
        // This processes the whole list, not just the capture added above. Full screenshots queued
        // for the same frame are therefore also taken here, before the interface is drawn to the
        // screen.
        TakeScreenshot();
        ran = true;
    }
    // The slot is emptied even if there was no main renderer to run it, so a request is not
    // carried over to a later frame.
    m_captureNoInterface = false;
    m_capturePath = YDBase::YDString();
    m_captureKind = 0;
    m_captureMode = 0;
    m_captureUserWord = 0;
    return ran;
}

// The thumbnail flag wins over both deferral flags. A true result means that the request was
// accepted, not that a file has been written.
bool GraphicsInternal::RequestScreenshot(const ScreenshotRequest& request)
{
    // A thumbnail is the pending capture of the next frame: taken before the interface is drawn
    // over it and saved in the background, the only save that scales the frame into its size.
    if (request.thumbnail)
    {
        // Refused here because RunPendingCapture would otherwise discard the request later, when
        // the caller can no longer be told.
        if (!m_mainRenderer)
        {
            QM_LOG(Graphics, u"Screenshot %ls: there is no frame to take it of", request.path.c_str());
            return false;
        }
        RequestCapture(MakeCaptureRecord(request.path, request.format, 1, 0, 0, 0, 0, 0, true, 4), true, false);
        return true;
    }
    if (request.deferFirst || request.deferSecond)
    {
        // EndFrame passes these to TakeScreenshot before it tests for an open device or a loading
        // screen. A shot deferred under a loading screen is thus queued at once but waits for the
        // next frame that draws.
        m_deferredShots.push_back(request);
        return true;
    }
    return TakeScreenshot(request);
}

bool GraphicsInternal::TakeScreenshot(const ScreenshotRequest& request)
{
    if (!m_mainRenderer)
    {
        QM_LOG(Graphics, u"Screenshot %ls: there is no frame to take it of", request.path.c_str());
        return false;
    }
    // The metadata is built on the heap because its ownership moves to ParkImageMetadata. What
    // that returns travels in the capture record as the user word, which is how the save finds it
    // again.
    auto metadata = std::make_unique<YDFileAccess::ImageMetadata>();
    for (const auto& [name, value] : request.metadata)
        (*metadata)[name] = value;
    // The picture is the frame's own: the main renderer saves it with its other captures once the
    // frame is drawn and before it is presented, through the swap chain's (or the main target's)
    // save, written before the frame goes on.
    m_mainRenderer->AddCapture(MakeCaptureRecord(request.path, request.format, 0, 0, 0, 0, 0,
                                                 Graphics::ParkImageMetadata(std::move(metadata)), false, 0));
    // Kept for the log alone: the overload below names these paths once the captures have been
    // processed.
    m_requestedShots.push_back(request.path);
    return true;
}

// RenderScene and the movie path call this after EndScene and before PresentFrame, while the
// target still holds the finished frame. Direct3D does not promise the back buffer's contents
// after a present.
void GraphicsInternal::TakeScreenshot()
{
    D3DDriver::D3DGraphicsDriver* device = Driver();
    if (!m_mainRenderer || !device)
        return;
    m_mainRenderer->ProcessCaptures();
    for (const YDBase::YDString& path : m_requestedShots)
        QM_LOG(Graphics, u"Screenshot %ls taken", path.c_str());
    m_requestedShots.clear();
    for (Graphics::ISceneInstance* scene : m_sceneInstances)
    {
        // The current scene is passed over, as are scenes that are no full SceneInstance or have
        // no renderer of their own. The remaining ones process the captures queued on their own
        // renderers.
        Graphics::SceneInstance* full = scene != m_currentScene ? FullScene(scene) : nullptr;
        if (auto* renderer = full ? static_cast<Renderer::Core::Renderer*>(full->GetOwnRenderer()) : nullptr)
            renderer->ProcessCaptures();
    }
    // Numbered screenshots need no request: while they are active, one is saved on each call that
    // gets this far, beside the captures above.
    if (!m_screenshots.IsActive())
        return;
    Graphics::GraphicsDriver* driver = GetDriverForCurrentThread();
    if (!driver)
        return;
    if (m_screenshots.GetCounter() == 0)
        QM_LOG(Graphics, u"Numbered screenshots are written to %ls", m_screenshots.GetPrefix().c_str());
    // The frame lives in the main renderer's render target when it has one, and otherwise in its
    // swap chain, so the source of the save follows the same choice.
    if (Graphics::RenderTarget* target = m_mainRenderer->GetRenderTarget())
        m_screenshots.SaveRenderTarget(*driver, target);
    else
        m_screenshots.SaveSwapChain(*driver, m_mainRenderer->GetTarget());
}

void GraphicsInternal::SetScreenshotPrefix(const YDBase::YDString& prefix)
{
    m_screenshots.SetScreenshotPrefix(prefix);
}

// --- option switches ---

void GraphicsInternal::SetRenderActiveScene(bool on)
{
    Renderer::SetDrawActiveScene(on);
}

void GraphicsInternal::SetSceneGraphOption(bool on)
{
    Renderer::SetSceneGraphOption(on);
}

void GraphicsInternal::SetSimplePixelShader(bool on)
{
    Renderer::SetSimplePixelShader(on);
}

void GraphicsInternal::SetMaterialOption(bool on)
{
    Renderer::SetMaterialOption(on);
}

void GraphicsInternal::SetReservedOption(bool on)
{
    m_switches.SetReservedOption(on);
}

void GraphicsInternal::SetTextureOption(bool on)
{
    m_switches.SetTextureOption(on);
    // The texture option has a second effect besides its switch: it also decides the front end's
    // use of the default pool.
    SetUseDefaultPool(on);
}

void GraphicsInternal::SetTextureBias(int32_t value)
{
    // The two renderers are set independently, as either may be absent. The value is not stored
    // here, so a missing renderer simply does not get it.
    if (m_mainRenderer)
        m_mainRenderer->SetTextureValue(value);
    if (m_consoleRenderer)
        m_consoleRenderer->SetTextureValue(value);
}

void GraphicsInternal::BeginCutsceneMode()
{
    m_switches.BeginCutsceneMode();
}

void GraphicsInternal::EndCutsceneMode()
{
    m_switches.EndCutsceneMode();
}

// --- interface movies ---

void GraphicsInternal::RegisterInterfaceMovie(Renderer::IInterfaceMovie* movie, int32_t mode,
                                              const Multithreading::TypedSynchSafePointer<Graphics::Texture>& texture)
{
    m_interfaceMovies.Register(movie, mode, texture);
}

void GraphicsInternal::AddGUIMovie(Renderer::IInterfaceMovie* movie, int32_t layer, Graphics::Texture* renderTexture)
{
    // A null render texture leaves this pointer empty. Such a movie has no texture to be drawn
    // into and displays itself straight on the screen.
    Multithreading::TypedSynchSafePointer<Graphics::Texture> texture;
    if (renderTexture)
        texture.Assign(renderTexture);
    RegisterInterfaceMovie(movie, layer, texture);
}

void GraphicsInternal::UnregisterInterfaceMovie(Renderer::IInterfaceMovie* movie)
{
    m_interfaceMovies.Unregister(movie);
}

void GraphicsInternal::RefreshInterfaceTextures()
{
    m_interfaceMovies.RefreshTextures();
}

void GraphicsInternal::ReleaseInterfaceMeshes()
{
    // With a render thread this is the recording driver, so the destruction is queued behind draws
    // already recorded with these meshes. Destroying them directly could pull a batch away from a
    // command that has not been replayed yet.
    Graphics::GraphicsDriver* release = GetSubmissionDriver();
    if (release)
    {
        // A batch goes before the streams it was built from, here and for the vignette.
        if (m_quadBatch)
            release->DestroyBatch(m_quadBatch);
        if (m_quadStream)
            release->DestroyStream(m_quadStream);
        if (m_vignetteBatch)
            release->DestroyBatch(m_vignetteBatch);
        if (m_vignetteStream)
            release->DestroyStream(m_vignetteStream);
        if (m_vignetteIndices)
            release->DestroyStream(m_vignetteIndices);
    }
    // The pointers are cleared even when no driver was there to destroy anything. The drawing
    // methods test the batches, so they then draw nothing, and a second release has nothing left
    // to destroy.
    m_quadBatch = nullptr;
    m_quadStream = nullptr;
    m_vignetteBatch = nullptr;
    m_vignetteStream = nullptr;
    m_vignetteIndices = nullptr;
}

void GraphicsInternal::BuildInterfaceMeshes()
{
    // Releasing first makes a repeated call harmless to the old meshes; HandleDeviceEvents calls
    // this again after a lost device. If there is no driver below, the meshes stay null.
    ReleaseInterfaceMeshes();
    Graphics::GraphicsDriver* driver = Driver();
    if (!driver)
        return;
    // Half a texel's offset maps texel centres onto pixel centres.
    const float du = 0.5f / static_cast<float>(m_width > 0 ? m_width : 1);
    // A height of 720 gives about 0.00069, so v runs from 0.00069 at the top to 1.00069 at the
    // bottom. A height of 0 counts as 1 and avoids a division by zero. The size is fixed in the
    // vertices, so a new size takes effect when the meshes are built again.
    const float dv = 0.5f / static_cast<float>(m_height > 0 ? m_height : 1);
    // The strip's order is bottom left, bottom right, top left, top right, which makes two
    // triangles. Positions are already in clip space, where y points up, while v grows downwards,
    // hence v of 1 at y of -1.
    const float quad[4][6] = {
        {-1.0f, -1.0f, 0.0f, 1.0f, du, 1.0f + dv},
        {1.0f, -1.0f, 0.0f, 1.0f, 1.0f + du, 1.0f + dv},
        {-1.0f, 1.0f, 0.0f, 1.0f, du, dv},
        {1.0f, 1.0f, 0.0f, 1.0f, 1.0f + du, dv},
    };
    m_quadStream = driver->CreateVertexStream(quad, sizeof(quad), kServicesStaticWriteOnly, 1, false, false);
    if (m_quadStream)
    {
        // All elements of the layout read stream 0, so the first entry alone carries a stream.
        const Graphics::StreamEntry streams[2] = {{m_quadStream, 0, 0, kScreenVertexBytes}, {nullptr, 0, 0, 0}};
        m_quadBatch = driver->CreateBatch(streams, 4, kServicesTriangleStrip, 0, kScreenMeshLayout, 1);
    }
    m_vignetteStream = driver->CreateVertexStream(kVignetteVertices, sizeof(kVignetteVertices),
                                                  kServicesStaticWriteOnly, 1, false, false);
    m_vignetteIndices = driver->CreateIndexStream(kVignetteIndices, sizeof(kVignetteIndices), kServicesStaticWriteOnly,
                                                  kServicesIndex16);
    // The batch needs both streams. If one could not be created the batch stays null, DrawVignette
    // draws nothing, and the other stream is kept until ReleaseInterfaceMeshes.
    if (m_vignetteStream && m_vignetteIndices)
    {
        const Graphics::StreamEntry streams[2] = {{m_vignetteStream, 0, 0, kScreenVertexBytes}, {nullptr, 0, 0, 0}};
        // The 12 indices make four triangles over 8 vertices, two for each band; both counts must
        // follow the arrays at the top.
        m_vignetteBatch = driver->CreateIndexedBatch(m_vignetteIndices, streams, 12, kServicesTriangleList, 0, 0, 0,
                                                     kScreenMeshLayout, 8, 0, false);
    }
}

void GraphicsInternal::DrawVignette()
{
    if (m_vignetteMaterial && m_vignetteBatch)
        m_vignetteMaterial->Render(m_vignetteBatch, Renderer::GetRenderContext(), 1);
}

void GraphicsInternal::DrawTextureToScreen(Graphics::Texture& texture)
{
    Graphics::GraphicsDriver* driver = GetDriverForCurrentThread();
    if (!driver || !m_mixMaterial || !m_quadBatch)
        return;
    // The movie's texture is bound by hand at stage 0 just before the draw, since the mix material
    // is shared by all movies drawn this way.
    driver->SetTexture(texture.GetDeviceTexture(), 0);
    m_mixMaterial->Render(m_quadBatch, Renderer::GetRenderContext(), 1);
    // Unbound again because the next frame draws into this texture: still bound at stage 0, it
    // would be source and target at once.
    driver->SetTexture(nullptr, 0);
}

void GraphicsInternal::DrawInterfaceMoviesToTextures()
{
    Graphics::GraphicsDriver* driver = GetDriverForCurrentThread();
    if (!m_interfaceRenderer || m_captureNoInterface || !driver)
        return;
    m_interfaceRenderer->SetDrawingToScreen(false);
    // The interface renderer's frame begins here and not in DrawInterfaceMoviesToScreen, so this
    // method has to run first in a frame. Callers set the main render target again afterwards.
    m_interfaceRenderer->BeginFrame();
    Renderer::ScaleformRenderer* renderer = m_interfaceRenderer.get();
    m_interfaceMovies.DrawIntoTextures(
        [driver, renderer](Renderer::IInterfaceMovie& movie, Graphics::Texture& texture)
        {
            if (Graphics::TextureInternal* target = texture.GetDeviceTexture())
                renderer->SetRenderTargetSize(target->GetWidth(), target->GetHeight());
            // Each movie starts from a transparent texture.
            driver->SetClearColour(0.0f, 0.0f, 0.0f, 0.0f);
            // Scaleform keeps its masks in the stencil buffer, so values left by one movie would
            // clip the next.
            driver->SetClearStencil(0);
            driver->Clear(Graphics::ClearColourTarget | Graphics::ClearStencil);
            movie.Display();
        });
}

void GraphicsInternal::DrawInterfaceMoviesToScreen(Graphics::GraphicsDriver& driver)
{
    if (!m_interfaceRenderer || m_captureNoInterface)
        return;
    driver.SetClearStencil(0);
    // Colour is left alone, because the finished scene lies beneath the interface; the stencil
    // alone is reset for the movies' masks.
    driver.Clear(Graphics::ClearStencil);
    m_interfaceRenderer->SetDrawingToScreen(true);
    // The last size set may be that of a movie's texture, so the screen's size has to be put back
    // before a movie displays itself.
    m_interfaceRenderer->SetRenderTargetSize(m_width, m_height);
    m_interfaceMovies.DrawToScreen(
        [this](Renderer::IInterfaceMovie& movie, Graphics::Texture* texture)
        {
            // A movie with a texture was already displayed into it by
            // DrawInterfaceMoviesToTextures and is now copied over the screen with the quad.
            if (texture)
                DrawTextureToScreen(*texture);
            else
                movie.Display();
        });
}

void GraphicsInternal::DrawOverlay()
{
    // A null at one step of this chain carries through to the last, so a scene, camera or overlay
    // that is missing or of another type skips the overlay and leaves the console.
    Graphics::SceneInstance* scene = FullScene(m_currentScene);
    auto* camera = scene ? dynamic_cast<GraphicsStructures::SceneCamera*>(scene->GetCamera()) : nullptr;
    Graphics::SceneInstance* overlay = camera ? FullScene(camera->GetInterfaceScene()) : nullptr;
    Graphics::ICamera* overlayCamera = overlay ? overlay->GetCamera() : nullptr;
    if (overlayCamera && overlay->CollectInterfaceRenderables(overlayCamera))
    {
        Renderer::RenderContext& context = Renderer::GetRenderContext();
        // The overlay's camera constants must be in the context before the queue runs, or its
        // objects would be drawn with the constants left by earlier drawing.
        if (m_consoleRenderer)
            m_consoleRenderer->SetCameraConstants(Renderer::ResolveDrawCamera(overlayCamera), context);
        if (Renderer::SubmissionQueue* queue = overlayCamera->GetSubmissionQueue(0))
            queue->Execute(context);
    }
    // Drawn last so that it lies over the scene, the interface and the overlay, and outside the
    // test above so that it does not depend on an overlay scene.
    Console::GetConsole().Render();
}
}
