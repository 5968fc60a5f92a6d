/*
 * Groups tree instances by model, picks each one's level of detail from the camera distance, culls
 * them, and draws them as geometry, as billboards, or queued for a separate fading pass.
 * SetTreeCamera feeds process-wide state that the forests read, so it has to run before Render.
 * Render refreshes detail first, then culling, then irradiance, and then draws; from outside the
 * forest's visibility box it takes a shortcut and draws only billboards. SetupBillboards builds
 * the billboard buffers from the instances present at that moment, so it belongs after the
 * AddInstance calls.
 */
#include "graphics/scene/SpeedTreeForest.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "graphics/scene/SpeedTreeModel.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kBillboardBufferUsage = 2;
constexpr uint32_t kTreeIndex16 = 0;
constexpr uint32_t kPrimitiveList = 0;
// Compared with a squared length: the camera counts as moved beyond about 0.032 units.
constexpr float kCameraMovedSquared = 0.001f;
constexpr float kMinimumLodValue = 0.001f;
// Fixed tree distances: 20 m and 60 m.
constexpr float kFixedNearSquared = 400.0f;
constexpr float kFixedFarSquared = 3600.0f;
constexpr float kSixtyDegrees = std::numbers::pi_v<float> / 3.0f;
constexpr uint32_t kProbeList = 0x8;
constexpr uint32_t kProbeSlots = 2;

// State shared by every forest in the process: the camera set by SetTreeCamera, the distance
// switches, the queue of fading trees and the latest irradiance.
struct TreeGlobals
{
    Graphics::ICamera* camera = nullptr;
    Renderer::ICameraInternal* cullCamera = nullptr;
    Math::Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    float lodScaleSquared = 1.0f;
    bool fixedDistances = false;
    bool treeDepth = false;
    Renderer::ICuller* shadowCuller = nullptr;
    // Pointers that are not owned. An instance's IsFadedQueued flag mirrors its membership here,
    // which keeps duplicates out and lets ForgetFadedTree return early.
    std::vector<SpeedTreeInstance*> fadedTrees;
    // The constructor adds a forest and the destructor erases it, so SetTreeCamera can reach the
    // models of each living forest.
    std::vector<SpeedTreeForest*> forests;
    Math::Matrix4x4f irradiance[3] = {Math::Matrix4x4f::Identity(), Math::Matrix4x4f::Identity(),
                                      Math::Matrix4x4f::Identity()};
};

// The state is created on the first call, so it exists even for a forest built during static
// initialisation.
TreeGlobals& Trees()
{
    static TreeGlobals globals;
    return globals;
}

float SquaredDistance(const Math::VectorUA4f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Game modes that see the world through a narrow camera scale the tree distances with it.
float GameModeLodFactor(const Graphics::ICamera& camera)
{
    // Without an app or controller the mode is -1, which takes the field-of-view path below just
    // as modes other than 0 and 1 do.
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    const int32_t mode = controller ? controller->GetCurrentGameMode() : -1;
    if (mode == 0 || mode == 1)
        return 1.0f;
    auto* internal = dynamic_cast<const Renderer::ICameraInternal*>(&camera);
    const float fieldOfView = internal ? internal->GetFieldOfView() : 0.0f;
    // Written as a negated comparison so that NaN, like zero or a negative angle, ends here and
    // never reaches the division.
    if (!(fieldOfView > 0.0f))
        return 3.0f;
    // The angle is in radians. 30 degrees gives 2, 20 degrees or less gives the cap of 3, and a
    // wide 90 degrees gives about 0.67, so the distances can shrink too.
    return std::min(3.0f, kSixtyDegrees / fieldOfView);
}

Graphics::VertexElement BillboardElement(int32_t offset, int32_t usage, int32_t index)
{
    return Graphics::VertexElement{0, offset, D3DDECLTYPE_FLOAT4, usage, index, 0};
}
}

// Takes the camera for the tree code and derives the distance scale from it. A base camera, or a
// scene camera that fails the cast, leaves the previous camera and scale in force.
void SetTreeCamera(Graphics::ICamera* camera)
{
    TreeGlobals& trees = Trees();
    if (!camera)
    {
        // The camera is going away: culling finds none until the next one is set.
        trees.camera = nullptr;
        trees.cullCamera = nullptr;
        return;
    }
    if (camera->GetCameraType() == Graphics::ICamera::kBase)
        return;
    if (camera->GetCameraType() == Graphics::ICamera::kScene)
    {
        auto* scene = dynamic_cast<SceneCamera*>(camera);
        if (!scene)
            return;
        // A scene camera wraps the one that does the work; the inner camera is what the culler and
        // the field-of-view lookup below need.
        camera = &scene->GetInnerCamera();
    }
    auto* internal = dynamic_cast<Renderer::ICameraInternal*>(camera);
    // A detail setting that is negative or not finite counts as 1. Zero is let through, and
    // LodValue copes with the equal distances it leads to.
    float scale = Renderer::GetDetailDistance(3);
    if (!std::isfinite(scale) || scale < 0.0f)
        scale = 1.0f;
    scale *= GameModeLodFactor(*camera);
    // Squared because it multiplies squared distances: a scale of 2 is stored as 4 and turns a
    // near distance of 400 (20 m) into 1600 (40 m).
    trees.lodScaleSquared = scale * scale;
    trees.camera = camera;
    trees.cullCamera = internal;
    trees.cameraPosition = internal ? internal->GetPosition() : camera->GetPosition();
    if (trees.forests.empty())
        return;
    const Math::Vector3f direction = internal ? internal->GetDirection() : camera->GetDirection();
    const float position[3] = {trees.cameraPosition.x, trees.cameraPosition.y, trees.cameraPosition.z};
    const float view[3] = {direction.x, direction.y, direction.z};
    // The tree library's own camera is set before the models update their camera angles, so both
    // belong to the same view.
    CSpeedTreeRT::SetCamera(position, view);
    for (SpeedTreeForest* forest : trees.forests)
        for (const SpeedTreeForest::Group& group : forest->GetGroups())
            group.model->UpdateCameraAngles();
}

// ---- Process-wide

Graphics::ICamera* SpeedTreeForest::GetTreeCamera()
{
    return Trees().camera;
}

const Math::Vector3f& SpeedTreeForest::GetTreeCameraPosition()
{
    return Trees().cameraPosition;
}

float SpeedTreeForest::GetLodScaleSquared()
{
    return Trees().lodScaleSquared;
}

void SpeedTreeForest::SetFixedTreeDistances(bool on)
{
    Trees().fixedDistances = on;
}

void SpeedTreeForest::SetTreeDepthEnabled(bool on)
{
    Trees().treeDepth = on;
}

void SpeedTreeForest::SetShadowPassCuller(Renderer::ICuller* culler)
{
    Trees().shadowCuller = culler;
}

// An override set through SetShadowPassCuller wins; passing null there brings back the shared
// shadow-caster culler, which is created on first use.
Renderer::ICuller* SpeedTreeForest::ShadowPassCuller()
{
    TreeGlobals& trees = Trees();
    if (trees.shadowCuller)
        return trees.shadowCuller;
    // Trees outside the view still cast into it along the key light.
    static const std::unique_ptr<Renderer::ICuller> casters = Renderer::CreateCuller(Renderer::ICuller::kShadowCaster);
    return casters.get();
}

const std::vector<SpeedTreeInstance*>& SpeedTreeForest::GetFadedTrees()
{
    return Trees().fadedTrees;
}

// Takes an instance out of the fading queue. It has to happen before the instance is destroyed,
// because DrawFadedTrees dereferences each queued pointer.
void SpeedTreeForest::ForgetFadedTree(SpeedTreeInstance* instance)
{
    if (!instance || !instance->IsFadedQueued())
        return;
    std::erase(Trees().fadedTrees, instance);
    instance->SetFadedQueued(false);
}

const Math::Matrix4x4f* SpeedTreeForest::GetIrradiance()
{
    return Trees().irradiance;
}

// ---- The forest

SpeedTreeForest::SpeedTreeForest(const YDBase::YDString& chunkName, int32_t kind)
    : m_kind(kind), m_name(chunkName), m_culler(Renderer::CreateCuller(Renderer::ICuller::kGenericMesh))
{
    m_sphere.Set(Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    Trees().forests.push_back(this);
}

// The instances must still be alive here: RemoveAllInstances reads and clears their queue flags.
// The forest does not delete them.
SpeedTreeForest::~SpeedTreeForest()
{
    RemoveAllInstances();
    ReleaseBillboards();
    std::erase(Trees().forests, this);
}

// Finds the group of a model or appends a new one. The returned reference lasts only until the
// next group is added, since the vector may then move its elements.
SpeedTreeForest::Group& SpeedTreeForest::FindGroup(SpeedTreeModel* model)
{
    // Instances tend to be looked up with the same model in a row, so the last hit is tried before
    // the linear search. The size check covers an empty list.
    if (m_lastGroup < m_groups.size() && m_groups[m_lastGroup].model == model)
        return m_groups[m_lastGroup];
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].model == model)
        {
            m_lastGroup = i;
            return m_groups[i];
        }
    m_groups.push_back(Group{model, {}, {}, {}, false});
    m_lastGroup = m_groups.size() - 1;
    return m_groups.back();
}

// Stores the bare pointer without taking ownership; a null instance or one without a model is
// ignored. The billboard arrays are untouched, so a tree added after SetupBillboards has no quad
// until that runs again.
void SpeedTreeForest::AddInstance(SpeedTreeInstance* instance)
{
    if (!instance || !instance->GetModel())
        return;
    FindGroup(instance->GetModel()).instances.push_back(instance);
    GrowBounds(*instance);
    // Makes the next full Render report a moved camera even if it stood still.
    m_flags |= kForceCameraMoved;
}

// The fading queue is cleared of these instances first, while the groups still list them. The
// billboard tree list goes too, as it holds the same pointers.
void SpeedTreeForest::RemoveAllInstances()
{
    for (Group& group : m_groups)
        for (SpeedTreeInstance* instance : group.instances)
            ForgetFadedTree(instance);
    m_groups.clear();
    m_lastGroup = 0;
    m_billboardTrees.clear();
    m_billboardIndices.clear();
    m_billboardsValid = false;
}

bool SpeedTreeForest::HasInstances() const
{
    for (const Group& group : m_groups)
        if (!group.instances.empty())
            return true;
    return false;
}

size_t SpeedTreeForest::GetInstanceCount() const
{
    size_t count = 0;
    for (const Group& group : m_groups)
        count += group.instances.size();
    return count;
}

// Widens two boxes for one tree: the geometry box by its bounding sphere, and the visibility box
// by its far distance around its position. The boxes only ever grow here; RecomputeBounds starts
// them afresh.
void SpeedTreeForest::GrowBounds(const SpeedTreeInstance& instance)
{
    const Math::VectorUA4f& centre = instance.GetBoundingCentre();
    const float radius = instance.GetBoundingRadius();
    // The instance stores the far distance squared, while the box needs a length: 3600 gives 60.
    const float far = std::sqrt(instance.GetFarDistanceSquared());
    const Math::VectorUA4f& position = instance.GetPosition();
    const float c[3] = {centre.x, centre.y, centre.z};
    const float p[3] = {position.x, position.y, position.z};
    // Each pointer is indexed 0 to 2 across x, y and z, which relies on the three floats of a
    // vector lying next to each other.
    float* low[2] = {&m_boxMinimum.x, &m_visibilityMinimum.x};
    float* high[2] = {&m_boxMaximum.x, &m_visibilityMaximum.x};
    for (int axis = 0; axis < 3; ++axis)
    {
        low[0][axis] = std::min(low[0][axis], c[axis] - radius);
        high[0][axis] = std::max(high[0][axis], c[axis] + radius);
        low[1][axis] = std::min(low[1][axis], p[axis] - far);
        high[1][axis] = std::max(high[1][axis], p[axis] + far);
    }
    // The sphere encloses the geometry box, so its radius is half the diagonal. A single tree of
    // radius 3 gives half extents of 3 and a sphere radius of about 5.2.
    const Math::Vector3f middle = (m_boxMinimum + m_boxMaximum) * 0.5f;
    const Math::Vector3f half = (m_boxMaximum - m_boxMinimum) * 0.5f;
    m_sphere.Set(Math::Vector4f(middle.x, middle.y, middle.z, 1.0f), half.Length());
}

void SpeedTreeForest::RecomputeBounds()
{
    // Minimum above maximum marks an empty box: the first tree's min and max replace both corners.
    // With no instances the boxes stay inverted, and CameraOutsideVisibilityBox then reports
    // outside.
    m_boxMinimum = m_visibilityMinimum = Math::Vector3f(1000000.0f, 1000000.0f, 1000000.0f);
    m_boxMaximum = m_visibilityMaximum = Math::Vector3f(-1000000.0f, -1000000.0f, -1000000.0f);
    m_sphere.Set(Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    for (const Group& group : m_groups)
        for (const SpeedTreeInstance* instance : group.instances)
            GrowBounds(*instance);
}

bool SpeedTreeForest::GetWorldBoundingSphere(Math::Sphere& sphere)
{
    if (!HasInstances())
        return false;
    sphere = m_sphere;
    return true;
}

void SpeedTreeForest::SetCulledVisible(bool visible)
{
    m_flags = visible ? (m_flags | kVisible) : (m_flags & ~kVisible);
}

// The branch material of the first group's model stands for the whole forest; null when there is
// no group.
Graphics::MaterialObjectInstance* SpeedTreeForest::GetMaterialObjectInstance()
{
    if (m_groups.empty() || !m_groups.front().model)
        return nullptr;
    return m_groups.front().model->GetMaterialInstance(SpeedTreeModel::kBranches);
}

// ---- Level of detail and culling

float SpeedTreeForest::LodValue(float distanceSquared, float nearSquared, float farSquared)
{
    // A scale of 0 makes both distances 0: the tree is whole up to its near distance, no 0/0.
    if (farSquared <= nearSquared)
        return distanceSquared <= nearSquared ? 1.0f : 0.0f;
    // 1 is the full tree and 0 none. With near 400 and far 3600, a tree at 40 m has 1600, so (1600
    // - 400) / 3200 = 0.375 and the value is 0.625. The blend is linear in the squared distance,
    // not in metres.
    return 1.0f - std::clamp((distanceSquared - nearSquared) / (farSquared - nearSquared), 0.0f, 1.0f);
}

// Rebuilds each group's draw and billboard lists for the current camera. Disabled instances enter
// neither list.
void SpeedTreeForest::UpdateLevelOfDetail()
{
    const TreeGlobals& trees = Trees();
    const float scaleSquared = trees.lodScaleSquared;
    bool empty = true;
    for (Group& group : m_groups)
    {
        group.drawList.clear();
        group.billboardList.clear();
        for (SpeedTreeInstance* instance : group.instances)
        {
            if (!instance->IsEnabled())
                continue;
            // Visible is the default for this frame. Cull narrows it afterwards, and where Cull
            // returns before testing single trees this value stands.
            instance->SetVisible(true);
            float nearSquared = instance->GetNearDistanceSquared() * scaleSquared;
            float farSquared = instance->GetFarDistanceSquared() * scaleSquared;
            // The fixed distances replace each tree's own, but the detail scale still applies to
            // them.
            if (trees.fixedDistances)
            {
                nearSquared = kFixedNearSquared * scaleSquared;
                farSquared = kFixedFarSquared * scaleSquared;
            }
            const float value = LodValue(SquaredDistance(instance->GetPosition(), trees.cameraPosition), nearSquared,
                                         farSquared);
            instance->SetLod(value);
            // A tree at or beyond its far distance has the value 0 and drops out of the geometry
            // list.
            if (std::fabs(value) >= kMinimumLodValue)
                group.drawList.push_back(instance);
            // Independent of the test above, so a tree may be in both lists and be drawn as
            // geometry and billboard together.
            if (instance->IsBillboardDrawn())
                group.billboardList.push_back(instance);
        }
        if (!group.drawList.empty())
            empty = false;
    }
    // Looks at the geometry lists only; billboards may still be waiting when this flag is set.
    m_flags = empty ? (m_flags | kNothingToDraw) : (m_flags & ~kNothingToDraw);
}

// Tests the forest's sphere first and single trees only if it passes. It reads kNothingToDraw, so
// UpdateLevelOfDetail has to run before it.
void SpeedTreeForest::Cull()
{
    TreeGlobals& trees = Trees();
    m_flags &= ~kVisible;
    if (!trees.camera)
        return;
    Renderer::ICuller* culler = Renderer::IsShadowPass() ? ShadowPassCuller() : m_culler.get();
    if (!culler || !trees.cullCamera || (m_flags & kNothingToDraw))
    {
        // With no culler, no cull camera or no geometry to draw, the forest counts as visible
        // untested. Render then still gets as far as the billboard lists.
        m_flags |= kVisible;
        return;
    }
    culler->Begin(*trees.cullCamera);
    const Math::Vector4f& centre = m_sphere.GetCentre();
    if (!culler->TestSphere(Math::Vector3f(centre.x, centre.y, centre.z), m_sphere.GetRadius()))
        return;
    m_flags |= kVisible;
    // While the scene fades, trees of the collision kind are left out of DrawTrees and queued here
    // for DrawFadedTrees instead. The shadow pass must not queue them, since it culls by other
    // rules.
    const bool fading = Renderer::YdrinUmbraScene::GetCurrentFadeFactor() < 1.0f && m_kind == kWithCollision &&
                        !Renderer::IsShadowPass();
    for (Group& group : m_groups)
    {
        group.visible = false;
        for (SpeedTreeInstance* instance : group.instances)
        {
            if (!instance->IsEnabled())
                continue;
            const Math::VectorUA4f& c = instance->GetBoundingCentre();
            const bool visible = culler->TestSphere(Math::Vector3f(c.x, c.y, c.z), instance->GetBoundingRadius());
            instance->SetVisible(visible);
            group.visible = group.visible || visible;
            // The flag keeps a tree from being queued twice when Cull runs again before the queue
            // is drawn.
            if (visible && fading && !instance->IsFadedQueued())
            {
                instance->SetFadedQueued(true);
                trees.fadedTrees.push_back(instance);
            }
        }
    }
}

// ---- Drawing

bool SpeedTreeForest::CameraOutsideVisibilityBox() const
{
    // Strict comparisons: a camera exactly on a face counts as inside.
    const Math::Vector3f& p = Trees().cameraPosition;
    return p.x < m_visibilityMinimum.x || p.y < m_visibilityMinimum.y || p.z < m_visibilityMinimum.z ||
           p.x > m_visibilityMaximum.x || p.y > m_visibilityMaximum.y || p.z > m_visibilityMaximum.z;
}

// Chooses between the billboard shortcut and the full path of detail, culling and drawing. Fixed
// tree distances switch the shortcut off, even for a billboard-only forest.
void SpeedTreeForest::Render(Renderer::RenderContext& context)
{
    TreeGlobals& trees = Trees();
    // The depth pass draws trees only if tree depth is enabled and the forest is not
    // billboard-only.
    if (Renderer::IsInDepthPass() && !(trees.treeDepth && !m_billboardOnly))
        return;
    if (!trees.fixedDistances)
    {
        if (m_billboardOnly)
        {
            DrawAllBillboards(context);
            return;
        }
        const bool outside = CameraOutsideVisibilityBox();
        // Only the step from inside to outside rebuilds the indices; while the camera stays
        // outside, the full set is reused.
        if (outside && !m_cameraOutside)
            WriteBillboardIndices(true);
        m_cameraOutside = outside;
        if (outside)
        {
            DrawAllBillboards(context);
            return;
        }
    }
    const float dx = trees.cameraPosition.x - m_lastCamera.x;
    const float dy = trees.cameraPosition.y - m_lastCamera.y;
    const float dz = trees.cameraPosition.z - m_lastCamera.z;
    const bool moved = (m_flags & kForceCameraMoved) || dx * dx + dy * dy + dz * dz > kCameraMovedSquared;
    // The force flag is used up here. The billboard returns above leave it set, so it waits for
    // the next full pass.
    m_flags = (moved ? (m_flags | kCameraMoved) : (m_flags & ~kCameraMoved)) & ~kForceCameraMoved;
    m_lastCamera = trees.cameraPosition;
    UpdateLevelOfDetail();
    Cull();
    // A shadow pass wants only the detail and visibility results from this call, so it ends before
    // irradiance and drawing.
    if (!(m_flags & kVisible) || Renderer::IsShadowPass())
        return;
    RefreshIrradiance();
    // At any other fade factor, trees of the collision kind are in the fading queue and would be
    // drawn twice. Billboards are drawn in either case.
    if (Renderer::YdrinUmbraScene::GetCurrentFadeFactor() == 1.0f || m_kind == kWithoutCollision)
        DrawTrees(context);
    DrawBillboardLists(context);
}

void SpeedTreeForest::DrawTrees(Renderer::RenderContext& context)
{
    // Kinds form the outer loop and groups the next, so one SelectGeometry serves all instances of
    // a model. Trees are not ordered by distance here.
    static constexpr uint32_t kOrder[4] = {SpeedTreeModel::kLeafCards, SpeedTreeModel::kLeafMeshes,
                                           SpeedTreeModel::kFronds, SpeedTreeModel::kBranches};
    SpeedTreeDrawContext draw = SpeedTreeDrawContext::FromRenderer(context);
    for (uint32_t kind : kOrder)
        for (Group& group : m_groups)
        {
            if (group.drawList.empty() || !group.model->SelectGeometry(kind))
                continue;
            for (SpeedTreeInstance* instance : group.drawList)
                if (instance->IsVisible())
                    group.model->DrawInstance(instance->GetState(), draw);
        }
}

// Draws and empties the queue that Cull filled, which holds trees from every forest.
void SpeedTreeForest::DrawFadedTrees(Renderer::RenderContext& context)
{
    TreeGlobals& trees = Trees();
    std::vector<SpeedTreeInstance*> list;
    // The queue is taken over and the flags are cleared before drawing, so the next Cull can queue
    // the same trees again.
    list.swap(trees.fadedTrees);
    for (SpeedTreeInstance* instance : list)
        instance->SetFadedQueued(false);
    const Math::Vector3f camera = trees.cameraPosition;
    // Farthest first, so nearer trees are drawn over those behind them. Trees at equal distance
    // keep the order in which they were queued.
    std::stable_sort(list.begin(), list.end(),
                     [&camera](const SpeedTreeInstance* a, const SpeedTreeInstance* b)
                     { return SquaredDistance(a->GetPosition(), camera) > SquaredDistance(b->GetPosition(), camera); });
    static constexpr uint32_t kOrder[4] = {SpeedTreeModel::kBranches, SpeedTreeModel::kFronds,
                                           SpeedTreeModel::kLeafCards, SpeedTreeModel::kLeafMeshes};
    SpeedTreeDrawContext draw = SpeedTreeDrawContext::FromRenderer(context);
    for (SpeedTreeInstance* instance : list)
    {
        // A later culling pass may have hidden a tree after it was queued.
        if (!instance->IsVisible())
            continue;
        // Each tree is finished in all its kinds before the next, because the distance order
        // matters more than the repeated geometry selection.
        for (uint32_t kind : kOrder)
            if (instance->GetModel()->SelectGeometry(kind))
                instance->GetModel()->DrawInstance(instance->GetState(), draw);
    }
}

// Copies the three matrices of the light probe chosen for the forest's sphere and hands them to
// the libraries of its models. Work is done only when the light manager's change counter differs
// from the stamp of the last refresh.
void SpeedTreeForest::RefreshIrradiance()
{
    // The forest's own light manager comes first; otherwise the current scene's is used, if it has
    // the expected type.
    Renderer::LightManagerDefault* manager = m_lightManager;
    if (!manager)
    {
        const Graphics::ISceneInstance* scene = Ydrin::GetGraphics().GetCurrentScene();
        manager = scene ? dynamic_cast<Renderer::LightManagerDefault*>(scene->GetLightManager()) : nullptr;
    }
    if (!manager || manager->GetLightsChangedCounter() == m_lightStamp)
        return;
    m_lightStamp = manager->GetLightsChangedCounter();
    Renderer::NodeLightSet set;
    manager->RefreshLists(m_sphere.GetCentre(), m_sphere.GetRadius(), set, kProbeList);
    const std::vector<Renderer::LightSlot>& probes = set.GetSlots(kProbeSlots);
    const auto* probe = probes.empty() ? nullptr
                                       : dynamic_cast<const ObjectNodeLightProbe*>(Renderer::LightOf(probes.front().light));
    const float* matrices = probe ? probe->GetProbeMatrices() : nullptr;
    TreeGlobals& trees = Trees();
    // The probe's matrices lie in one float array, 16 floats each, at offsets 0, 16 and 32.
    // Without a probe all three become identity, so values from an earlier probe do not linger.
    for (int i = 0; i < 3; ++i)
    {
        if (matrices)
            std::memcpy(trees.irradiance[i].m, matrices + 16 * i, sizeof trees.irradiance[i].m);
        else
            trees.irradiance[i] = Math::Matrix4x4f::Identity();
    }
    for (const Group& group : m_groups)
        if (SpeedTreeLibrary* library = group.model->GetLibrary())
            library->SetIrradiance(trees.irradiance);
}

// ---- Billboards

void SpeedTreeForest::ReleaseBillboards()
{
    if (m_driver)
    {
        // The batch goes before the vertex and index streams it was built from.
        if (m_billboardBatch)
            m_driver->DestroyBatch(m_billboardBatch);
        if (m_billboardVertexBuffer)
            m_driver->DestroyStream(m_billboardVertexBuffer);
        if (m_billboardIndexBuffer)
            m_driver->DestroyStream(m_billboardIndexBuffer);
    }
    // The cleared pointers make a second call harmless; both SetupBillboards and the destructor
    // call this.
    m_billboardBatch = nullptr;
    m_billboardVertexBuffer = nullptr;
    m_billboardIndexBuffer = nullptr;
    m_billboardMaterial.reset();
    m_billboardVertices.clear();
    m_billboardIndices.clear();
    m_billboardTrees.clear();
    m_billboardCount = 0;
    m_billboardsValid = false;
}

// Builds one quad per tree, the GPU buffers and the batch. With no driver it stops after the CPU
// arrays, and FlushBillboards then draws nothing.
void SpeedTreeForest::SetupBillboards(bool billboardOnly)
{
    ReleaseBillboards();
    m_billboardOnly = billboardOnly;
    SpeedTreeModel* first = nullptr;
    for (Group& group : m_groups)
    {
        if (!first)
            first = group.model;
        // Bushes get no billboard, here or in WriteBillboardIndices; the two must agree.
        if (group.model->IsBush())
            continue;
        for (SpeedTreeInstance* instance : group.instances)
        {
            // Four corners per tree and 16-bit indices leave room for 16384 trees at most, so the
            // limit must not be raised beyond that.
            if (m_billboardTrees.size() >= kMaxBillboardTrees)
            {
                QM_LOG(Graphics, u"Forest %ls has more than %u trees for its billboards; the rest are left out",
                       m_name.c_str(), kMaxBillboardTrees);
                break;
            }
            m_billboardTrees.push_back(instance);
        }
    }
    m_billboardCount = static_cast<uint32_t>(m_billboardTrees.size());
    if (!first || m_billboardCount == 0)
        return;
    m_billboardDeclaration.clear();
    m_billboardDeclaration.push_back(BillboardElement(0, D3DDECLUSAGE_POSITION, 0));
    // Four float4 texture coordinates follow the position, at byte offsets 16, 32, 48 and 64.
    for (int i = 0; i < 4; ++i)
        m_billboardDeclaration.push_back(BillboardElement(16 * (i + 1), D3DDECLUSAGE_TEXCOORD, i));
    m_billboardDeclaration.push_back(Graphics::VertexElement{Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});

    SpeedTreeLibrary* library = first->GetLibrary();
    m_billboardMaterial.reset(
        Graphics::MaterialObjectManager::GetInstance().CreateInstance(YDBase::YDString(u"SPT_Billboards0")));
    if (m_billboardMaterial && library)
        first->BindBillboardParameters(*m_billboardMaterial, library->GetBillboardCoordinateArray());

    constexpr uint32_t kFloats = kBillboardVertexSize / sizeof(float);
    m_billboardVertices.assign(size_t(m_billboardCount) * 4 * kFloats, 0.0f);
    for (uint32_t tree = 0; tree < m_billboardCount; ++tree)
    {
        SpeedTreeInstance& instance = *m_billboardTrees[tree];
        const SpeedTreeModel& model = *instance.GetModel();
        // Remembers where the tree's corners start: tree 2 owns vertices 8 to 11.
        // WriteBillboardIndices depends on this number.
        instance.SetBillboardVertex(tree * 4);
        float box[6] = {};
        model.GetBoundingBox(box);
        // The wider of the two horizontal extents, so the quad covers the tree from any side.
        const float width = std::max(box[3] - box[0], box[4] - box[1]);
        const float height = box[5] - box[2];
        CSpeedTreeRT::SLightShaderParams light;
        model.GetLightShaderParams(light);
        const Math::VectorUA4f& p = instance.GetPosition();
        const Math::VectorUA4f& colour = instance.GetState().colours[0];
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            float* v = &m_billboardVertices[(size_t(tree) * 4 + corner) * kFloats];
            // Five groups of four floats in the order of the declaration above. The four corners
            // differ only in the corner number, kept in the position's w, so the quad is not yet
            // spread out in this data.
            const float values[kFloats] = {p.x, p.y, p.z, float(corner),
                                           width, height, 0.0f, instance.GetBillboardFade(),
                                           box[2], float(std::max(model.GetFirstBillboardCoordinate(), 0)),
                                           float(model.GetBillboardImageCount()), instance.GetRotation(),
                                           light.billboardDarkSideScalar * light.globalLightScalar,
                                           light.billboardAmbientScalar * light.globalLightScalar,
                                           light.billboardBrightSideScalar, instance.GetScale(),
                                           colour.x, colour.y, colour.z, colour.w};
            std::memcpy(v, values, sizeof values);
        }
    }
    WriteBillboardIndices(true);
    m_driver = library ? library->GetDriver() : nullptr;
    if (!m_driver)
        return;
    m_billboardVertexBuffer =
        m_driver->CreateVertexStream(m_billboardVertices.data(), uint32_t(m_billboardVertices.size() * sizeof(float)),
                                     kBillboardBufferUsage, 1, false, true);
    // Zeroes that only give the buffer its full size, six indices per tree; 100 trees take 600
    // indices or 1200 bytes. FlushBillboards writes the real ones.
    std::vector<uint16_t> all(size_t(m_billboardCount) * 6, 0);
    m_billboardIndexBuffer =
        m_driver->CreateIndexStream(all.data(), uint32_t(all.size() * sizeof(uint16_t)), kBillboardBufferUsage, kTreeIndex16);
    if (!m_billboardVertexBuffer || !m_billboardIndexBuffer)
        return;
    const Graphics::StreamEntry streams[2] = {{m_billboardVertexBuffer, 0, 0, kBillboardVertexSize},
                                              {nullptr, 0, 0, 0}};
    m_billboardBatch = m_driver->CreateIndexedBatch(m_billboardIndexBuffer, streams, uint32_t(all.size()),
                                                    kPrimitiveList, 0, 0, 0, m_billboardDeclaration.data(),
                                                    m_billboardCount * 4, 0, false);
}

// Refills the index array, either with every billboard tree or with the trees in the groups'
// current billboard lists. The second form also refreshes the fade in the vertices.
void SpeedTreeForest::WriteBillboardIndices(bool all)
{
    m_billboardIndices.clear();
    constexpr uint32_t kFloats = kBillboardVertexSize / sizeof(float);
    auto add = [this](const SpeedTreeInstance& instance)
    {
        const auto b = static_cast<uint16_t>(instance.GetBillboardVertex());
        // Two triangles share the diagonal from the first to the third corner: a base of 8 gives
        // 8, 9, 10 and 8, 10, 11.
        for (uint16_t index : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)})
            m_billboardIndices.push_back(index);
    };
    if (all)
    {
        for (const SpeedTreeInstance* instance : m_billboardTrees)
            add(*instance);
        m_billboardsValid = true;
        return;
    }
    for (const Group& group : m_groups)
    {
        if (group.model->IsBush())
            continue;
        for (const SpeedTreeInstance* instance : group.billboardList)
        {
            const uint32_t first = instance->GetBillboardVertex();
            // Skips a tree whose corners would end past the vertex array, as happens when
            // SetupBillboards has not filled it yet.
            if (size_t(first + 4) * kFloats > m_billboardVertices.size())
                continue;
            // Float 7 is the w of the first texture coordinate, where SetupBillboards put the
            // fade. All four corners need the same value.
            for (uint32_t corner = 0; corner < 4; ++corner)
                m_billboardVertices[size_t(first + corner) * kFloats + 7] = instance->GetBillboardFade();
            add(*instance);
        }
    }
}

// Uploads both CPU arrays and draws them in one batch. Empty indices or a missing batch, material
// or driver make it do nothing.
void SpeedTreeForest::FlushBillboards(Renderer::RenderContext& context)
{
    if (!m_billboardBatch || !m_billboardMaterial || m_billboardIndices.empty() || !m_driver)
        return;
    const auto vertexBytes = uint32_t(m_billboardVertices.size() * sizeof(float));
    if (void* vertices = m_driver->LockStream(m_billboardVertexBuffer, 0, vertexBytes, 0))
    {
        std::memcpy(vertices, m_billboardVertices.data(), vertexBytes);
        m_driver->UnlockStream(m_billboardVertexBuffer);
    }
    const auto indexBytes = uint32_t(m_billboardIndices.size() * sizeof(uint16_t));
    if (void* indices = m_driver->LockStream(m_billboardIndexBuffer, 0, indexBytes, 0))
    {
        std::memcpy(indices, m_billboardIndices.data(), indexBytes);
        m_driver->UnlockStream(m_billboardIndexBuffer);
    }
    // The batch was created for all trees; the count limits this draw to the indices just written,
    // so older ones further back in the buffer are not used.
    m_billboardBatch->SetElementCount(uint32_t(m_billboardIndices.size()));
    m_billboardMaterial->Render(m_billboardBatch, context, 1);
}

void SpeedTreeForest::DrawBillboardLists(Renderer::RenderContext& context)
{
    WriteBillboardIndices(false);
    // The index array now holds a partial set, so DrawAllBillboards must rebuild it before its
    // next use.
    m_billboardsValid = false;
    FlushBillboards(context);
}

void SpeedTreeForest::DrawAllBillboards(Renderer::RenderContext& context)
{
    if (!m_billboardsValid)
        WriteBillboardIndices(true);
    FlushBillboards(context);
}
}
