/*
 * Turns the occlusion library's callbacks into engine work while a camera resolves visibility.
 * command() is where they arrive: visible instances are gathered into one list, depth instances
 * into two others that a flush sorts by distance, submits and empties, and hardware query
 * callbacks go on to the occlusion renderer. The visible list is emptied when a query begins and
 * keeps its nodes afterwards, so that the scene can submit them once the query has returned.
 * Drawing query shapes opens a state in the occlusion renderer, which has to be closed before
 * occluders are flushed and before the depth pass ends.
 */
#include "graphics/renderer/YdrinUmbraCommander.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/UmbraRenderer.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/ObjectViews.h"

#include <algorithm>
#include <utility>

namespace Renderer
{
namespace
{
constexpr uint32_t kObjectShown = 0x01;
constexpr uint32_t kObjectHidden = 0x02;

bool IsHidden(Graphics::IRenderableNode& node)
{
    return (node.GetRenderFlags() & Graphics::IRenderableNode::kFlagHidden) != 0;
}

// The scene clears this bit on its objects before it resolves, so an object with several visible
// nodes is written at the first of them and left alone at the others.
void MarkSeen(Graphics::IBaseObject& object)
{
    if ((object.GetFlags() & kObjectSeenFlag) == 0)
        object.SetFlags(kObjectSeenFlag);
}

// Squares keep the order of the distances, so sorting by them needs no square root.
float DistanceSquared(const float* a, const float* b)
{
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// Sorted by the squared distance from `eye` to each node's point, nearest first or farthest first;
// nodes at one distance keep their order.
template <class Point>
void SortByDistance(std::vector<Graphics::IRenderableNode*>& nodes, const float* eye, bool nearFirst, Point point)
{
    // The keys are worked out once per node before sorting, so the comparison does not call into
    // the nodes again and again.
    std::vector<std::pair<float, Graphics::IRenderableNode*>> keyed;
    keyed.reserve(nodes.size());
    for (Graphics::IRenderableNode* node : nodes)
    {
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        point(*node, position);
        keyed.emplace_back(DistanceSquared(eye, position), node);
    }
    // Farthest first flips the comparison rather than reversing a finished list, which would turn
    // equal nodes round. Keys 9, 4, 9 give 4, 9, 9 or 9, 9, 4, with the two nines in list order
    // both times.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [nearFirst](const auto& a, const auto& b) { return nearFirst ? a.first < b.first : a.first > b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        nodes[i] = keyed[i].second;
}

// Engine matrices hold the translation in the fourth column. Three floats are written; a fourth in
// the caller's array stays as it was.
void WorldTranslation(Graphics::IRenderableNode& node, float* out)
{
    const Math::Matrix4x4f& world = node.GetWorldTransform();
    out[0] = world(0, 3);
    out[1] = world(1, 3);
    out[2] = world(2, 3);
}
}

YdrinUmbraCommander::YdrinUmbraCommander(YdrinUmbraScene* scene) : m_scene(scene)
{
    m_depth.reserve(kDepthReserve);
    m_visible.reserve(kVisibleReserve);
    m_colourDepth.reserve(kColourDepthReserve);
}

YdrinUmbraCommander::~YdrinUmbraCommander() = default;

// The lists hold plain pointers, so a node must be taken out before it goes away. A node that was
// listed twice leaves completely.
void YdrinUmbraCommander::ForgetNode(Graphics::IRenderableNode* node)
{
    for (std::vector<Graphics::IRenderableNode*>* list : {&m_depth, &m_visible, &m_colourDepth})
        std::erase(*list, node);
}

// The user pointer is the one the scene attached when it made the library object; the cast relies
// on the scene attaching nothing but OcclusionUserData.
const OcclusionUserData* YdrinUmbraCommander::CurrentUserData() const
{
    const Instance* instance = getInstance();
    return instance ? static_cast<const OcclusionUserData*>(instance->getUserPointer()) : nullptr;
}

void YdrinUmbraCommander::command(Command code)
{
    IUmbraRenderer* renderer = GetOcclusionRenderer();
    const bool multiGpu = IsMultiGpu();
    switch (code)
    {
    case QUERY_BEGIN:
        m_visible.clear();
        break;
    case VIEW_PARAMETERS_CHANGED:
        SetUpView();
        break;
    case INSTANCE_VISIBLE:
        InstanceVisible();
        break;
    case DRAW_LINE_3D:
    {
        Umbra::Vector3 from, to;
        Umbra::Vector4 colour;
        if (renderer && getLine3D(from, to, colour))
            renderer->AddDebugLine(Math::Vector3f(from.x, from.y, from.z), Math::Vector3f(to.x, to.y, to.z),
                                   Math::Vector4f(colour.x, colour.y, colour.z, colour.w));
        break;
    }
    case OCCLUSION_QUERY_BEGIN:
    case OCCLUSION_QUERY_END:
        if (OcclusionQuery* query = getOcclusionQuery(); query && renderer && !multiGpu)
        {
            if (code == OCCLUSION_QUERY_BEGIN)
                renderer->BeginQuery(query->getIndex());
            else
                renderer->EndQuery(query->getIndex());
        }
        break;
    case OCCLUSION_QUERY_GET_RESULT:
        if (OcclusionQuery* query = getOcclusionQuery())
        {
            // With several GPUs the query was neither begun nor drawn, so there is no result to
            // fetch. It is answered as visible with 1000 pixels, which keeps the library from
            // culling on it.
            if (multiGpu)
            {
                query->setResult(true, 1000);
                break;
            }
            // Stays 0 when there is no renderer; the query is then reported as unanswered with no
            // pixels.
            uint32_t pixels = 0;
            const bool answered =
                renderer && renderer->GetQueryResult(query->getIndex(), pixels, query->getWaitForResult() ? 1 : 0);
            query->setResult(answered, static_cast<int32_t>(pixels));
        }
        break;
    case OCCLUSION_QUERY_DRAW_TEST_DEPTH:
        if (OcclusionQuery* query = getOcclusionQuery(); query && renderer && !multiGpu)
        {
            // The first shape opens the drawing state and the following ones reuse it, until
            // EndTestDrawing closes it.
            if (!m_testDrawing)
            {
                renderer->BeginQueryDrawing();
                m_testDrawing = true;
            }
            renderer->DrawQueryShape(*query);
        }
        break;
    case INSTANCE_DRAW_DEPTH:
        InstanceToDepth();
        break;
    case FLUSH_DEPTH:
        Flush();
        break;
    case DEPTH_PASS_BEGIN:
        BeginDepthPass();
        break;
    case DEPTH_PASS_END:
        EndDepthPass();
        break;
    default:
        break;
    }
}

void YdrinUmbraCommander::SetUpView()
{
    IUmbraRenderer* renderer = GetOcclusionRenderer();
    const Viewer* viewer = getViewer();
    ICameraInternal* camera = m_scene ? m_scene->GetSceneCamera() : nullptr;
    if (!renderer || !viewer || !camera)
        return;
    Umbra::Matrix4x4 projection, cellToCamera;
    viewer->getProjectionMatrix(projection, 2);
    viewer->getCellToCameraMatrix(cellToCamera);
    Math::Matrix4x4f projectionOut, cellToCameraOut;
    // The sixteen elements are copied in the order they are stored, without a transpose.
    std::copy(&projection.m[0][0], &projection.m[0][0] + 16, projectionOut.m);
    std::copy(&cellToCamera.m[0][0], &cellToCamera.m[0][0] + 16, cellToCameraOut.m);
    Math::Vector3f eye = camera->GetPosition();
    // A look-at point, not a direction: eye (1, 2, 3) with direction (0, 0, 1) gives (1, 2, 4).
    Math::Vector3f target = eye + camera->GetDirection();
    Math::Vector3f up = camera->GetUp();
    renderer->SetQueryCamera(cellToCameraOut, projectionOut, eye, target, up);
}

void YdrinUmbraCommander::InstanceVisible()
{
    const OcclusionUserData* data = CurrentUserData();
    if (!data)
        return;
    if (Graphics::IRenderableNode* node = data->node)
    {
        if (IsHidden(*node))
            return;
        // The scene registers weapon trails as unbounded, so they pass without being tested. Such
        // a trail is listed for drawing but is no evidence that its owner is in view.
        Graphics::IBaseObject* owner = node->GetOwnerObject();
        if (owner && node->GetNodeType() != Graphics::IRenderableNode::kTypeWeaponTrail)
            MarkSeen(*owner);
        m_visible.push_back(node);
        return;
    }
    Graphics::IBaseObject* object = data->object;
    // Shown must be set and hidden clear: 0x01 goes on, 0x03 and 0x00 stop here.
    if (!object || (object->GetFlags() & (kObjectShown | kObjectHidden)) != kObjectShown)
        return;
    MarkSeen(*object);
    Graphics::IRenderable* renderable = object->GetRenderable();
    Graphics::IBaseObject::RenderableArray* nodes = renderable ? renderable->GetRenderList() : nullptr;
    if (!nodes)
        return;
    // The trails of an object handled as a whole are registered as nodes of their own; taking them
    // here too would list them twice.
    for (Graphics::IRenderableNode* node : *nodes)
        if (node && !IsHidden(*node) && node->GetNodeType() != Graphics::IRenderableNode::kTypeWeaponTrail)
            m_visible.push_back(node);
}

void YdrinUmbraCommander::InstanceToDepth()
{
    const bool colourDepthPass = IsColourDepthPass();
    // Without queries on a multi-GPU system the depth is only worth drawing for its colour.
    if (IsMultiGpu() && !colourDepthPass)
        return;
    const OcclusionUserData* data = CurrentUserData();
    if (!data)
        return;
    if (data->node)
    {
        m_depth.push_back(data->node);
        return;
    }
    // An object handled as a whole adds its meshes to the colour depth list, and nothing to the
    // plain depth list.
    if (!data->object || !colourDepthPass)
        return;
    Graphics::IRenderable* renderable = data->object->GetRenderable();
    Graphics::IBaseObject::RenderableArray* nodes = renderable ? renderable->GetRenderList() : nullptr;
    if (!nodes)
        return;
    for (Graphics::IRenderableNode* node : *nodes)
        if (node && node->GetNodeType() == Graphics::IRenderableNode::kTypeMesh && !IsHidden(*node))
            m_colourDepth.push_back(node);
}

void YdrinUmbraCommander::EndTestDrawing()
{
    if (!m_testDrawing)
        return;
    // Cleared before the renderer is called, so a second call does nothing and each begin gets one
    // end.
    m_testDrawing = false;
    if (IUmbraRenderer* renderer = GetOcclusionRenderer())
        renderer->EndQueryDrawing();
}

void YdrinUmbraCommander::Flush()
{
    // Comes before the empty test, so the query state is closed even when there are no occluders
    // to draw.
    EndTestDrawing();
    if (m_depth.empty() && m_colourDepth.empty())
        return;
    float eye[3] = {0.0f, 0.0f, 0.0f};
    if (m_scene)
        m_scene->GetCameraPosition(eye);
    // Nearest first lets the depth already written reject what lies behind it.
    SortByDistance(m_depth, eye, true, WorldTranslation);
    SortByDistance(m_colourDepth, eye, false,
                   [](Graphics::IRenderableNode& node, float* out)
                   {
                       // The translation is written first, so it stands for whatever GetPosition
                       // leaves unwritten.
                       WorldTranslation(node, out);
                       node.GetPosition(out);
                   });
    if (SubmissionQueueNULL* queue = GetOcclusionNullQueue())
    {
        queue->Reset();
        queue->SubmitNodes(m_depth);
        queue->SubmitNodes(m_colourDepth);
        queue->Execute(GetRenderContext());
    }
    // Emptied even without a queue, so that nodes do not carry over into the next flush.
    m_depth.clear();
    m_colourDepth.clear();
}

void YdrinUmbraCommander::BeginDepthPass()
{
    // Set before the early return; EndDepthPass resets it without conditions, so the pair matches
    // even with no driver.
    SetInDepthPass(true);
    Graphics::GraphicsDriver* driver = GetOcclusionDriver();
    if (!driver || !IsDepthPrePassOn())
        return;
    if (IsColourDepthPass())
    {
        driver->SetClearColour(0.34464f, 0.99609375f, 0.99608415f, 1.0f);
        driver->Clear(Graphics::ClearColourTarget | Graphics::ClearDepth);
    }
    else
    {
        driver->Clear(Graphics::ClearDepth);
    }
    if (IsMultisampledFrame(*driver))
        driver->SetRenderState(kOcclusionMultisampleState, 1);
}

void YdrinUmbraCommander::EndDepthPass()
{
    EndTestDrawing();
    Graphics::GraphicsDriver* driver = GetOcclusionDriver();
    if (driver)
    {
        if (IsColourDepthPass())
        {
            // The copy has to be taken before the clear below wipes the colour that the pass drew.
            FBRenderTargetResource* copy = GetPreallocatedTarget(1);
            if (copy && copy->GetRenderTarget())
                driver->CopyBackBuffer(copy->GetRenderTarget(), 0);
        }
        driver->SetRenderState(kOcclusionColourWriteState, 15u);
        // From the first pre-pass on the main target only needs its colour cleared.
        if (IsDepthPrePassOn() && !IsDepthPassDisabled())
        {
            // Depth is left out of this clear, so what the pass wrote there remains for the
            // drawing that follows.
            driver->Clear(Graphics::ClearColourTarget);
            if (Ydrin::GetGraphics().IsRenderingEnabled())
                ClearAutoClearTargets();
        }
    }
    SetInDepthPass(false);
}
}
