/*
 * Keeps the occlusion library's picture of one engine scene in step with its nodes and objects,
 * and runs the visibility query over it. Adding a node or object makes library objects whose
 * pointers go into a record on it; later flag changes and the record's release come back through
 * handlers that the constructor installs. To resolve, the engine camera is converted to the
 * library's form, the query runs through the commander, shadow casters are collected, and the
 * visible nodes are submitted. Library pointers belong to a numbered library run, which the node
 * and scene paths compare before they follow them. Fading and emitter updates adjust the same
 * library objects through their enabled, occluder and unbounded properties.
 */
#include "graphics/renderer/YdrinUmbraScene.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/math/Sphere.h"
#include "client/GameLayerServices.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/YdrinUmbraCommander.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectViews.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "platform/umbra/Umbra.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Renderer
{
namespace
{
// Shared by all scenes: the factor last passed to SetFadeFactor on whichever scene, even one with
// fading switched off.
float g_currentFadeFactor = 1.0f;
// Zero until a scene is made while the library runs; until then no material class is excluded.
uint64_t g_excludedClassMask = 0;
YdrinUmbraScene::EmitterTickSource g_emitterTicks = nullptr;

uint32_t EmitterTick()
{
    return g_emitterTicks ? g_emitterTicks() : Client::GetTickCount();
}

// The longest step an emitter fade takes in one frame: a stall does not jump fades to their end.
constexpr float kMaxEmitterStep = 0.1f;
// The smallest side of an emitter's library box: a flat box would have no volume to test.
constexpr float kMinEmitterBoxSide = 0.001f;

// Render flags of a node that the scene reads or writes.
constexpr uint32_t kNodeFaded = 0x01;
constexpr uint32_t kNodeNotDrawnAsWhole = 0x08;
constexpr uint32_t kNodeFadeOut = Graphics::IRenderableNode::kFlagFadeOutObject;
constexpr uint32_t kNodeNoOccluder = 0x40;
constexpr uint32_t kNodeHiddenByFade = Graphics::IRenderableNode::kFlagHiddenByFading;
constexpr uint32_t kNodeDisabled = Graphics::IRenderableNode::kFlagDisabled;
constexpr uint32_t kNodeHidden = Graphics::IRenderableNode::kFlagHidden;

// Object flags. The game layer's mesh switch marks the objects whose emitters fade with the scene.
constexpr uint32_t kObjectFadeable = 0x08;
constexpr uint32_t kObjectOwnSphere = 0x40;
constexpr uint32_t kObjectAsWhole = 0x100;
constexpr uint32_t kObjectNoBoundsA = 0x200;
constexpr uint32_t kObjectNoBoundsB = 0x1000;
constexpr uint32_t kObjectNodeShadows = 0x10000;

// Device states of the fade's opacity override (engine numbers and values).
constexpr uint32_t kAlphaBlendEnable = 11;
constexpr uint32_t kSourceBlend = 5;
constexpr uint32_t kDestinationBlend = 6;
constexpr uint32_t kBlendSourceAlpha = 12;
constexpr uint32_t kBlendInverseSourceAlpha = 13;

// Records store library pointers as void, so they must have been stored as Umbra::Object pointers
// for this cast to be right.
Umbra::Object* Library(void* object)
{
    return static_cast<Umbra::Object*>(object);
}

// The engine keeps translation in the fourth column, the library in the fourth row: an x offset of
// 5 at (0, 3) ends up at m[3][0].
Umbra::Matrix4x4 Transposed(const Math::Matrix4x4f& matrix)
{
    return Umbra::Matrix4x4(matrix.Transpose().m);
}

// Library objects are only touched while the run that made them lasts.
bool InRun(uint32_t run)
{
    // Run 0 means that no library runs. A record made in run 1 fails this test during run 2, so
    // its old pointers are not followed.
    return run != 0 && run == GetOcclusionRun();
}

// The main library object of a node's record while its run lasts.
Umbra::Object* LiveMainObject(Graphics::IRenderableNode& node)
{
    Graphics::OcclusionRecord* record = node.GetOcclusionRecord();
    return record && record->mainObject && InRun(record->libraryRun) ? Library(record->mainObject) : nullptr;
}

// ---- The handlers the scene graph's nodes and objects call

void UpdateNodeRecord(Graphics::IRenderableNode& node, Graphics::OcclusionRecord& record, uint32_t oldFlags)
{
    if (!InRun(record.libraryRun))
        return;
    const uint32_t flags = node.GetRenderFlags();
    // The exclusive or leaves the bits that differ, so a property is written only when a flag
    // behind it has moved.
    const uint32_t changed = flags ^ oldFlags;
    if (changed & (kNodeHidden | kNodeHiddenByFade | kNodeDisabled))
    {
        // All three flags must be clear. A node that is shown again while the fade still hides it
        // stays disabled.
        const bool enabled = (flags & (kNodeHidden | kNodeHiddenByFade | kNodeDisabled)) == 0;
        if (record.mainObject)
            Library(record.mainObject)->set(Umbra::Object::ENABLED, enabled);
        if (record.shadowObject)
            Library(record.shadowObject)->set(Umbra::Object::ENABLED, enabled);
    }
    // A node that is fading out lets the background through, so it must not hide what lies behind
    // it. Nodes not made as occluders are left out, or the end of a fade would turn them into
    // occluders.
    if (record.occluder && (changed & kNodeFadeOut) && record.mainObject)
        Library(record.mainObject)->set(Umbra::Object::OCCLUDER, (flags & kNodeFadeOut) == 0);
}

void ReleaseNodeRecord(Graphics::OcclusionRecord& record)
{
    // One user data block serves both the main and the shadow object, so it is deleted once, and
    // only after the scene and node in it have been read.
    auto* data = static_cast<OcclusionUserData*>(record.userData);
    // The scene that made the record, while it lives, forgets the node.
    if (data && data->scene && data->node)
        data->scene->ForgetNode(data->node);
    delete data;
    // The user data is the engine's own memory and is freed in either case; the library objects
    // are released only if their run still lasts.
    if (InRun(record.libraryRun))
    {
        for (void* object : {record.mainObject, record.shadowObject})
            if (object)
                Library(object)->release();
        if (record.model)
            static_cast<Umbra::Model*>(record.model)->release();
    }
    // An emptied record holds no pointers, so releasing it again would find nothing to do.
    record = Graphics::OcclusionRecord();
}

// The renderable object hands the library objects alone: they are only touched while a library runs.
void SetObjectProperty(void* object, int32_t property, bool value)
{
    if (object && Umbra::Library::isInitialised())
        Library(object)->set(static_cast<Umbra::Object::Property>(property), value);
}

// The object's matrix comes as the engine writes it (translation in the fourth column).
void SetObjectToCell(void* object, const float* matrix)
{
    if (!object || !matrix || !Umbra::Library::isInitialised())
        return;
    Math::Matrix4x4f engine;
    std::copy(matrix, matrix + 16, engine.m);
    Library(object)->setObjectToCellMatrix(Transposed(engine));
}

// Unlike a node's record this one holds no model: whole objects use the scene's unit sphere, which
// the scene releases itself. The record is emptied here but not deleted; that is left to the
// caller.
void ReleaseObjectRecord(GraphicsStructures::ObjectOcclusionRecord& record)
{
    delete static_cast<OcclusionUserData*>(record.userData);
    if (InRun(record.libraryRun))
        for (void* object : {record.first, record.second})
            if (object)
                Library(object)->release();
    record = GraphicsStructures::ObjectOcclusionRecord();
}

void InstallHandlers()
{
    Graphics::SetOcclusionRecordHandler(Graphics::OcclusionRecordHandler{&UpdateNodeRecord, &ReleaseNodeRecord});
    GraphicsStructures::SetObjectOcclusionHandler(
        GraphicsStructures::ObjectOcclusionHandler{&SetObjectProperty, &SetObjectToCell, &ReleaseObjectRecord});
}

// A library object in the cell with the user data; null when the library does not run.
Umbra::Object* MakeObject(Umbra::Model* model, Umbra::Cell* cell, OcclusionUserData* data)
{
    // When this gives null the user data has not been attached to anything, and the caller still
    // has to delete it.
    Umbra::Object* object = model ? Umbra::Object::create(model) : nullptr;
    if (!object)
        return nullptr;
    object->setCell(cell);
    object->setUserPointer(data);
    return object;
}

Graphics::IBaseObject::RenderableArray* NodesOf(Graphics::IBaseObject& object)
{
    Graphics::IRenderable* renderable = object.GetRenderable();
    return renderable ? renderable->GetRenderList() : nullptr;
}

// A node without a material instance gives 0, which matches no class: it counts neither as GUI nor
// as excluded.
uint64_t ClassMaskOf(Graphics::IRenderableNode& node)
{
    Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    return instance ? instance->GetClassMask() : 0;
}

// The new flags must be on the node before the update call, because UpdateNodeRecord reads them
// from the node and is handed only the old ones. Equal flags return early and cause no library
// work.
void ChangeFlags(Graphics::IRenderableNode& node, uint32_t flags)
{
    const uint32_t before = node.GetRenderFlags();
    if (flags == before)
        return;
    node.SetRenderFlags(flags);
    node.UpdateOcclusionFlags(static_cast<int32_t>(before));
}
}

// Without a running library the scene is still built, but has no cells, camera or sphere; the
// later run tests then turn its library work into no-ops. The emitter clock starts at the current
// tick, so the first update does not count the time before the scene existed.
YdrinUmbraScene::YdrinUmbraScene(Graphics::ISceneInstance* scene)
    : m_scene(scene), m_commander(std::make_unique<YdrinUmbraCommander>(this)), m_lastTick(EmitterTick())
{
    InstallHandlers();
    m_run = GetOcclusionRun();
    if (m_run == 0)
        return;
    m_mainCell = Umbra::Cell::create();
    m_shadowCell = Umbra::Cell::create();
    m_thirdCell = Umbra::Cell::create();
    m_camera = Umbra::Camera::create();
    if (m_camera)
    {
        m_camera->setBitMask(1);
        m_camera->setCell(m_mainCell);
        m_camera->setCameraToCellMatrix(Umbra::Matrix4x4());
    }
    if (m_mainCell)
        m_mainCell->setCellToWorldMatrix(Umbra::Matrix4x4());
    // Shared by the nodes without a box of their own and by whole objects; each object's matrix
    // scales and places it.
    m_unitSphere = Umbra::SphereModel::create(Umbra::Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    m_guiMask = Graphics::GetMaterialClassMask(u"3dgui");
    // Surfaces of these classes can be seen through or lie over the picture, so meshes that use
    // them are not made occluders.
    g_excludedClassMask = m_guiMask | Graphics::GetMaterialClassMask(u"transparent") |
                          Graphics::GetMaterialClassMask(u"PunchThrough");
}

YdrinUmbraScene::~YdrinUmbraScene()
{
    // Records left in nodes outlive the scene: they keep their library objects (and through them
    // the cells) by count, and no longer report back here.
    for (Graphics::IRenderableNode* node : m_nodes)
        if (Graphics::OcclusionRecord* record = node->GetOcclusionRecord())
            if (auto* data = static_cast<OcclusionUserData*>(record->userData))
                data->scene = nullptr;
    m_nodes.clear();
    // If the library has been restarted since, these pointers belong to a run that is over and are
    // dropped without a release.
    if (!InRun(m_run))
        return;
    for (Umbra::ReferenceCount* record :
         std::initializer_list<Umbra::ReferenceCount*>{m_unitSphere, m_camera, m_mainCell, m_shadowCell, m_thirdCell})
        if (record)
            record->release();
}

float YdrinUmbraScene::GetCurrentFadeFactor()
{
    return g_currentFadeFactor;
}

uint64_t YdrinUmbraScene::GetExcludedClassMask()
{
    return g_excludedClassMask;
}

// ---- Nodes

void YdrinUmbraScene::AddRenderableNode(Graphics::IRenderableNode* node)
{
    if (!node)
        return;
    // Adding a node again replaces its record, so it has one at most. This comes before the run
    // test, so an old record goes even when no new one can be made.
    if (node->GetOcclusionRecord())
        RemoveRenderableNode(node);
    if (!InRun(m_run))
        return;
    Graphics::IBaseObject* owner = node->GetOwnerObject();
    const uint32_t ownerFlags = owner ? owner->GetFlags() : 0;
    // Stays null for the node types that have no box; the shared unit sphere is then used in its
    // place.
    Umbra::Model* box = nullptr;
    Umbra::Matrix4x4 toCell;
    bool unbounded = false;
    bool occluder = false;
    bool shadow = false;
    GraphicsStructures::ObjectNodeEmitter* emitter = nullptr;
    switch (node->GetNodeType())
    {
    case Graphics::IRenderableNode::kTypeMesh:
    {
        const uint64_t classes = ClassMaskOf(*node);
        const bool gui = (classes & m_guiMask) != 0;
        occluder = (node->GetRenderFlags() & kNodeNoOccluder) == 0 && (classes & g_excludedClassMask) == 0;
        auto* mesh = dynamic_cast<GraphicsStructures::ObjectNodeMesh*>(node);
        // The box is in the node's own space and the world matrix places it. A GUI mesh, or one
        // without an occluder chunk, becomes unbounded and is not culled.
        if (!gui && mesh && mesh->HasOccluderChunk())
        {
            Math::Vector4f low, high;
            mesh->GetOccluderBox(low, high);
            box = Umbra::OBBModel::create(Umbra::Vector3{low.x, low.y, low.z}, Umbra::Vector3{high.x, high.y, high.z});
            toCell = Transposed(node->GetWorldTransform());
            // A shadow object is made only for a mesh with a box, and only if the mesh casts
            // shadows, has no fixed bounds and its owner asks for shadows by node.
            shadow = node->CastsShadows() && !node->HasFixedBounds() && (ownerFlags & kObjectNodeShadows) != 0;
        }
        else
        {
            unbounded = true;
        }
        break;
    }
    case Graphics::IRenderableNode::kTypeTerrain:
    case Graphics::IRenderableNode::kTypeCloth:
        // Unbounded, so not culled, yet still an occluder for what lies behind.
        unbounded = true;
        occluder = true;
        break;
    case Graphics::IRenderableNode::kTypeTreeForest:
    {
        // A forest without trees gets no record; otherwise its box, in world space.
        auto* forest = dynamic_cast<GraphicsStructures::SpeedTreeForest*>(node);
        if (!forest || !forest->HasInstances())
            return;
        const Math::Vector3f& low = forest->GetBoxMinimum();
        const Math::Vector3f& high = forest->GetBoxMaximum();
        box = Umbra::OBBModel::create(Umbra::Vector3{low.x, low.y, low.z}, Umbra::Vector3{high.x, high.y, high.z});
        occluder = true;
        break;
    }
    case Graphics::IRenderableNode::kTypeSpriteEmitter:
    case Graphics::IRenderableNode::kTypeLinkedSpriteEmitter:
    {
        // A unit box that the emitter's matrix stretches over its bounds once it has them; until
        // then it always passes the test.
        emitter = dynamic_cast<GraphicsStructures::ObjectNodeEmitter*>(node);
        box = Umbra::OBBModel::create(Umbra::Vector3{0.0f, 0.0f, 0.0f}, Umbra::Vector3{1.0f, 1.0f, 1.0f});
        toCell = Transposed(node->GetWorldTransform());
        unbounded = true;
        break;
    }
    case 12:
    case Graphics::IRenderableNode::kTypeMeshEmitter:
    case 20:
    case Graphics::IRenderableNode::kTypeWeaponTrail:
    case Graphics::IRenderableNode::kTypeEmitterGroup:
        unbounded = true;
        break;
    default:
    {
        Math::Sphere sphere;
        if ((ownerFlags & kObjectOwnSphere) && node->GetWorldBoundingSphere(sphere))
        {
            // The unit sphere is scaled by the radius and moved to the centre, in the library's
            // row layout. With radius 2 and centre (5, 0, 1) its point (1, 0, 0) lands on (7, 0,
            // 1).
            const float r = sphere.GetRadius();
            toCell.m[0][0] = r;
            toCell.m[1][1] = r;
            toCell.m[2][2] = r;
            toCell.m[3][0] = sphere.GetCentre().x;
            toCell.m[3][1] = sphere.GetCentre().y;
            toCell.m[3][2] = sphere.GetCentre().z;
            occluder = true;
        }
        else
        {
            unbounded = true;
        }
        break;
    }
    }
    // Comes after the switch because it overrules whatever the node type chose: an owner without
    // usable bounds can be neither culled nor used to hide others.
    if (ownerFlags & (kObjectNoBoundsA | kObjectNoBoundsB))
    {
        unbounded = true;
        occluder = false;
    }

    // Shared by the main and shadow objects and owned by the record once that exists. Until then
    // each early return has to delete it.
    auto* data = new OcclusionUserData{node, nullptr, this};
    Umbra::Object* main = MakeObject(box ? box : m_unitSphere, m_mainCell, data);
    if (!main)
    {
        delete data;
        if (box)
            box->release();
        return;
    }
    main->setObjectToCellMatrix(toCell);
    main->set(Umbra::Object::UNBOUNDED, unbounded);
    main->set(Umbra::Object::OCCLUDER, occluder);
    Umbra::Object* shadowObject = shadow ? MakeObject(box, m_shadowCell, data) : nullptr;
    if (shadowObject)
    {
        shadowObject->setObjectToCellMatrix(toCell);
        shadowObject->set(Umbra::Object::OCCLUDER, false);
    }
    // The update handler reacts to changes alone, so flags the node already carries have to be
    // applied by hand at this point.
    const uint32_t flags = node->GetRenderFlags();
    if (flags & (kNodeDisabled | kNodeHidden))
    {
        main->set(Umbra::Object::ENABLED, false);
        if (shadowObject)
            shadowObject->set(Umbra::Object::ENABLED, false);
    }
    if (flags & kNodeFadeOut)
        main->set(Umbra::Object::OCCLUDER, false);
    // The record takes over the objects, the box and the user data. The box entry is null when the
    // unit sphere was used, so releasing the record cannot drop the shared sphere. The occluder
    // entry keeps the choice made above even if fading out has just switched the property off, so
    // that it can be switched on again later.
    node->SetOcclusionRecord(
        new Graphics::OcclusionRecord{main, shadowObject, box, occluder, data, GetOcclusionRun()});
    m_nodes.insert(node);
    if (emitter)
        m_emitters.push_back({node, emitter});
}

void YdrinUmbraScene::RemoveRenderableNode(Graphics::IRenderableNode* node)
{
    if (!node)
        return;
    // The release handler calls ForgetNode again through the user data; by then the node is in no
    // list and the second call changes nothing.
    ForgetNode(node);
    // The node's release handler lets go of the library objects, their user data and the model.
    node->SetOcclusionRecord(nullptr);
}

// Reached from RemoveRenderableNode and from the release handler, so a node whose record is
// released on its own also leaves the scene's and the commander's lists.
void YdrinUmbraScene::ForgetNode(Graphics::IRenderableNode* node)
{
    m_nodes.erase(node);
    m_emitters.erase(std::remove_if(m_emitters.begin(), m_emitters.end(),
                                    [node](const EmitterEntry& entry) { return entry.node == node; }),
                     m_emitters.end());
    m_commander->ForgetNode(node);
}

// ---- Objects

void YdrinUmbraScene::AddWholeObject(Graphics::IBaseObject& object)
{
    auto* own = dynamic_cast<GraphicsStructures::Object*>(&object);
    if (!own)
        return;
    if (GraphicsStructures::ObjectOcclusionRecord* old = own->GetOcclusionRecord())
    {
        // Detached before it is released, so the object does not point at a record that is being
        // freed.
        own->SetOcclusionRecord(nullptr);
        ReleaseObjectRecord(*old);
        delete old;
    }
    if (!InRun(m_run))
        return;
    auto* data = new OcclusionUserData{nullptr, &object, this};
    Umbra::Object* main = MakeObject(m_unitSphere, m_mainCell, data);
    Umbra::Object* shadow = main ? MakeObject(m_unitSphere, m_shadowCell, data) : nullptr;
    if (!main)
    {
        delete data;
        return;
    }
    main->set(Umbra::Object::OCCLUDER, true);
    if (shadow)
        shadow->set(Umbra::Object::OCCLUDER, false);
    float centre[3];
    float radius = 0.0f;
    // Without a bounding sphere no matrix is set here; the object's handler can still supply one
    // later.
    if (object.GetBoundingSphere(centre, radius))
    {
        Math::Matrix4x4f toCell = Math::Matrix4x4f::FromScale(Math::Vector3f(radius, radius, radius));
        // Written in the engine's layout, translation in the fourth column, because
        // SetObjectToCell transposes it. AddRenderableNode fills the library's rows directly
        // instead.
        toCell(0, 3) = centre[0];
        toCell(1, 3) = centre[1];
        toCell(2, 3) = centre[2];
        SetObjectToCell(main, toCell.m);
        SetObjectToCell(shadow, toCell.m);
    }
    own->SetOcclusionRecord(new GraphicsStructures::ObjectOcclusionRecord{main, shadow, true, data, GetOcclusionRun()});
}

// An object is registered either as a whole, with one sphere for all its nodes, or node by node.
void YdrinUmbraScene::AddObject(Graphics::IBaseObject* object)
{
    if (!object)
        return;
    Graphics::IBaseObject::RenderableArray* nodes = NodesOf(*object);
    if (object->GetFlags() & kObjectAsWhole)
    {
        AddWholeObject(*object);
        if (!nodes)
            return;
        for (Graphics::IRenderableNode* node : *nodes)
        {
            if (!node)
                continue;
            // The commander skips trails when it lists the nodes of a whole object, so a trail
            // needs a record of its own to be drawn.
            if (node->GetNodeType() == Graphics::IRenderableNode::kTypeWeaponTrail)
                AddRenderableNode(node);
            if ((ClassMaskOf(*node) & g_excludedClassMask) == 0)
                ChangeFlags(*node, node->GetRenderFlags() | kNodeNotDrawnAsWhole);
        }
        return;
    }
    if (!nodes || nodes->IsEmpty())
    {
        // With no nodes there is no library object that a query could report, so the object is
        // marked as seen here.
        if ((object->GetFlags() & kObjectSeenFlag) == 0)
            object->SetFlags(kObjectSeenFlag);
        return;
    }
    for (Graphics::IRenderableNode* node : *nodes)
    {
        if (!node)
            continue;
        AddRenderableNode(node);
        // Must follow the add: the flag change then reaches the new record and disables its
        // library objects.
        if (FadeHides(*node))
            ChangeFlags(*node, node->GetRenderFlags() | kNodeHiddenByFade);
    }
}

void YdrinUmbraScene::RemoveObject(Graphics::IBaseObject* object)
{
    if (!object)
        return;
    Graphics::IBaseObject::RenderableArray* nodes = NodesOf(*object);
    auto* own = dynamic_cast<GraphicsStructures::Object*>(object);
    // A record on the object itself means that it was added as a whole; otherwise its nodes hold
    // the records.
    if (GraphicsStructures::ObjectOcclusionRecord* record = own ? own->GetOcclusionRecord() : nullptr)
    {
        own->SetOcclusionRecord(nullptr);
        ReleaseObjectRecord(*record);
        delete record;
        // Its weapon trails were registered as nodes.
        if (nodes)
            for (Graphics::IRenderableNode* node : *nodes)
                if (node && node->GetOcclusionRecord())
                    RemoveRenderableNode(node);
        return;
    }
    if (nodes)
        for (Graphics::IRenderableNode* node : *nodes)
            RemoveRenderableNode(node);
}

// Switches the library property alone and leaves the nodes' render flags as they are, so no
// handler runs.
void YdrinUmbraScene::SetMeshObjectsEnabled(bool enabled)
{
    for (Graphics::IRenderableNode* node : m_nodes)
    {
        auto* mesh = dynamic_cast<GraphicsStructures::ObjectNodeMesh*>(node);
        Umbra::Object* main = LiveMainObject(*node);
        if (mesh && mesh->IsSwitchedWithMeshObjects() && main)
            main->set(Umbra::Object::ENABLED, enabled);
    }
}

// ---- The frame

void YdrinUmbraScene::SetUpCamera(ICameraInternal& camera)
{
    const Math::Vector3f f = Math::Vector3f::Normalize(camera.GetDirection());
    const Math::Vector3f v = camera.GetUp();
    const Math::Vector3f p = camera.GetPosition();
    // Right is up cross forward, and up is then rebuilt from forward and right, so the axes are
    // perpendicular even if the camera's up leans. Forward (0, 0, 1) with up (0, 1, 0) gives right
    // (1, 0, 0) and up (0, 1, 0) again. The camera's up must not be parallel to its direction, or
    // the cross product is zero.
    const Math::Vector3f r = Math::Vector3f::Normalize(Math::Vector3f::Cross(v, f));
    const Math::Vector3f u = Math::Vector3f::Cross(f, r);
    // The inverse of the view (columns r, u, f): rows r, u, f and the position.
    Umbra::Matrix4x4 toCell;
    const Math::Vector3f rows[4] = {r, u, f, p};
    for (int i = 0; i < 4; ++i)
    {
        toCell.m[i][0] = rows[i].x;
        toCell.m[i][1] = rows[i].y;
        toCell.m[i][2] = rows[i].z;
        toCell.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    m_camera->setCameraToCellMatrix(toCell);

    // A near distance of 0 would shrink the sides of the perspective frustum below to nothing, so
    // both distances have a floor.
    const float zNear = std::max(camera.GetNear(), 0.0001f);
    const float zFar = std::max(camera.GetFar(), 10.0f);
    const Math::Matrix4x4f& projection = camera.GetProjectionMatrix();
    Umbra::Frustum frustum;
    frustum.zNear = zNear;
    frustum.zFar = zFar;
    // A zero scale is replaced by 1 because the sides are found by dividing by it.
    const float px = projection(0, 0) != 0.0f ? projection(0, 0) : 1.0f;
    const float py = projection(1, 1) != 0.0f ? projection(1, 1) : 1.0f;
    if (camera.IsOrthogonal())
    {
        // An orthogonal camera's volume is a box: its sides from the projection's scale and offset.
        const float cx = -projection(0, 3) / px, cy = -projection(1, 3) / py;
        frustum.type = Umbra::Frustum::ORTHOGRAPHIC;
        // With scale 0.5 and offset 0.25 the centre is -0.5 and the sides are -2.5 and 1.5, the
        // points that the projection takes to -1 and 1.
        frustum.left = cx - 1.0f / px;
        frustum.right = cx + 1.0f / px;
        frustum.bottom = cy - 1.0f / py;
        frustum.top = cy + 1.0f / py;
    }
    else
    {
        // The sides are measured on the near plane: near 0.1 and scale 2 give -0.05 and 0.05. The
        // volume is symmetric, as the projection's offset is not used here.
        frustum.left = -zNear / px;
        frustum.right = zNear / px;
        frustum.bottom = -zNear / py;
        frustum.top = zNear / py;
    }
    m_camera->setFrustum(frustum);
    const Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    m_camera->setParameters(graphics.GetRenderWidth(), graphics.GetRenderHeight(), IsDepthPrePassOn() ? 3u : 0u,
                            1.0f, 1.0f);
}

void YdrinUmbraScene::ResolveVisibility(ICameraInternal* camera)
{
    if (m_disabled || !camera || !m_camera || !InRun(m_run))
        return;
    // Stored before the query runs, because the commander asks the scene for its camera during the
    // callbacks.
    m_sceneCamera = camera;
    GraphicsStructures::SetTreeCamera(camera);
    const Math::Vector3f position = camera->GetPosition();
    // UpdateEmitterObjects also measures from this position, so it works with the camera of the
    // latest resolve.
    m_cameraPosition[0] = position.x;
    m_cameraPosition[1] = position.y;
    m_cameraPosition[2] = position.z;
    if (m_scene)
    {
        // The marks of the previous resolve are cleared first, since the query only sets them;
        // otherwise an object once seen would stay marked.
        for (Graphics::IBaseObject* object : m_scene->GetObjectList())
            if (object && (object->GetFlags() & kObjectSeenFlag))
                object->ClearFlags(kObjectSeenFlag);
    }
    SetUpCamera(*camera);
    m_camera->resolveVisibility(m_commander.get(), 1, 0.0f);
    // The shadow maps' casters are found from the light once the camera's own query has marked
    // the objects it sees.
    if (ShadowsEnabled())
        CollectShadowCasters(m_shadowCell);
    // The commander's list is complete only after resolveVisibility has returned.
    SubmitVisibleNodes(*m_commander);
}

// Uses the camera matrix and frustum set by the last full resolve. Seen marks, the scene camera
// and the commander's lists are left as they are, and nothing is submitted.
void YdrinUmbraScene::ResolveVisibilityQuietly()
{
    if (!m_camera || !InRun(m_run))
        return;
    const Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    m_camera->setParameters(graphics.GetRenderWidth(), graphics.GetRenderHeight(), 3u, 1.0f, 1.0f);
    IdleUmbraCommander idle;
    m_camera->resolveVisibility(&idle, 1, 0.0f);
}

// Applies to all scenes; null goes back to the client's tick count. The scenes keep their last
// tick, so the first step after a switch may be off, but stays within the limits set in
// UpdateEmitterObjects.
void YdrinUmbraScene::SetEmitterTickSource(EmitterTickSource source)
{
    g_emitterTicks = source;
}

void YdrinUmbraScene::UpdateEmitterObjects()
{
    const uint32_t now = EmitterTick();
    // The difference read as signed: a clock that wrapped still gives the short step it took, and
    // one that went back gives no step rather than a negative one.
    const auto elapsed = static_cast<int32_t>(now - m_lastTick);
    m_lastTick = now;
    // Milliseconds to seconds within limits: 16 gives 0.016, a stall of 2500 gives 0.1, and -5
    // gives 0.
    const float step = std::clamp(static_cast<float>(elapsed) * 0.001f, 0.0f, kMaxEmitterStep);
    for (const EmitterEntry& entry : m_emitters)
    {
        GraphicsStructures::ObjectNodeEmitter* emitter = entry.emitter;
        // The tick has already been stored, so a disabled emitter's fade stands still and does not
        // catch up later.
        if (emitter->GetRenderFlags() & kNodeDisabled)
            continue;
        Umbra::Object* main = LiveMainObject(*emitter);
        if (!main)
            continue;
        emitter->UpdateFade(step);
        Math::Vector4f low, high;
        if (!emitter->GetSplatBounds(low, high))
        {
            main->set(Umbra::Object::UNBOUNDED, true);
            continue;
        }
        // The level is clamped to 0 to 2 before it selects a distance.
        const float range = GetDetailDistance(std::clamp(emitter->GetLevelOfDetail(), 0, 2));
        const float lows[3] = {low.x, low.y, low.z};
        const float highs[3] = {high.x, high.y, high.z};
        float distanceSquared = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // How far the camera lies outside the box on this axis, and 0 within it. For a box
            // from 0 to 10, a camera at 13 gives 3 and one at 5 gives 0.
            const float outside =
                std::max({lows[axis] - m_cameraPosition[axis], m_cameraPosition[axis] - highs[axis], 0.0f});
            distanceSquared += outside * outside;
        }
        // An emitter that is still unbounded skips the range test, so it gets its first box
        // whatever its distance. A distance equal to the range counts as out of range.
        if (!main->test(Umbra::Object::UNBOUNDED) && !(distanceSquared < range * range))
        {
            // Out of range: the box stays as it was while the emitter fades away.
            emitter->StartFadeOut();
            continue;
        }
        emitter->StartFadeIn();
        // Bounds that are a single point give no box to stretch; the library object keeps the
        // state it had.
        if (low.x == high.x && low.y == high.y && low.z == high.z)
            continue;
        Umbra::Matrix4x4 toCell;
        for (int axis = 0; axis < 3; ++axis)
        {
            // Stretches the unit box over the bounds: from 2 to 6 on an axis is a scale of 4 and
            // an offset of 2, which takes 0 to 2 and 1 to 6.
            toCell.m[axis][axis] = std::max(highs[axis] - lows[axis], kMinEmitterBoxSide);
            toCell.m[3][axis] = lows[axis];
        }
        main->set(Umbra::Object::UNBOUNDED, false);
        main->setObjectToCellMatrix(toCell);
    }
}

// ---- Fading

bool YdrinUmbraScene::FadeHides(Graphics::IRenderableNode& node) const
{
    // Uses the same conditions as FadeNode, so a node added while the scene is faded out starts
    // hidden just like those already there.
    auto* mesh = dynamic_cast<GraphicsStructures::ObjectNodeMesh*>(&node);
    return mesh && mesh->IsFadeable() && node.GetMaterialObjectInstance() && m_fadeFactor <= 0.0f;
}

// Returns true only when the mesh has faded away completely and the caller should hide it. Between
// 0 and 1 it is still drawn, blended through the material's opacity override.
bool YdrinUmbraScene::FadeNode(Graphics::IRenderableNode& node, float factor)
{
    Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    auto* mesh = dynamic_cast<GraphicsStructures::ObjectNodeMesh*>(&node);
    if (!instance || !mesh || !mesh->IsFadeable())
        return false;
    Graphics::OpacityOverride& override = instance->GetOpacityOverride();
    constexpr uint32_t owner = Graphics::OpacityOverride::kOwnerOcclusionFade;
    // The faded bit is dropped first and put back where it applies, so it does not linger from an
    // earlier factor.
    uint32_t flags = node.GetRenderFlags() & ~kNodeFaded;
    if (factor >= 1.0f || factor <= 0.0f)
    {
        // A mesh seen in full, or not at all, keeps no blended override from an earlier fade.
        if (override.GetOwner() == owner)
            override.Release();
        if (factor <= 0.0f)
            flags |= kNodeFaded;
        ChangeFlags(node, flags);
        return factor <= 0.0f;
    }
    if (override.GetOwner() != owner)
    {
        if (!override.IsFree())
        {
            // Somebody else fades it: drawn as they say, not as faded here.
            ChangeFlags(node, flags);
            return false;
        }
        // The blend states are added once, when the override is taken; later factors change the
        // opacity alone. At 0.25 the picture is a quarter mesh and three quarters background.
        override.Acquire(owner);
        override.AddRenderState(kAlphaBlendEnable, 1);
        override.AddRenderState(kSourceBlend, kBlendSourceAlpha);
        override.AddRenderState(kDestinationBlend, kBlendInverseSourceAlpha);
    }
    override.SetOpacity(owner, factor);
    ChangeFlags(node, flags | kNodeFaded);
    return false;
}

// Called for each node with a material under a fadeable owner, so other node types arrive here too
// and are ignored.
void YdrinUmbraScene::FadeEmitter(Graphics::IRenderableNode& node, float factor)
{
    switch (node.GetNodeType())
    {
    case Graphics::IRenderableNode::kTypeSpriteEmitter:
    case Graphics::IRenderableNode::kTypeLinkedSpriteEmitter:
    case Graphics::IRenderableNode::kTypeMeshEmitter:
    case 20:
        if (auto* emitter = dynamic_cast<GraphicsStructures::ObjectNodeEmitter*>(&node))
            emitter->SetAlpha(factor);
        break;
    case Graphics::IRenderableNode::kTypeEmitterGroup:
        if (auto* group = dynamic_cast<GraphicsStructures::ObjectNodeEmitterGroup*>(&node))
            group->SetAlpha(factor);
        break;
    default:
        break;
    }
}

void YdrinUmbraScene::SetFadeFactor(float factor, bool force)
{
    // Recorded before the tests below, so the shared value follows the caller even when this scene
    // fades nothing.
    g_currentFadeFactor = factor;
    const float value = m_fadingEnabled ? factor : 1.0f;
    // With fading switched off the value is 1, which shows everything in full. Force applies an
    // unchanged value again.
    if (value == m_fadeFactor && !force)
        return;
    m_fadeFactor = value;
    if (!m_scene)
        return;
    // Fading changes node flags only: the scene's list stays as it is while it is walked.
    for (Graphics::IBaseObject* object : m_scene->GetObjectList())
    {
        Graphics::IBaseObject::RenderableArray* nodes = object ? NodesOf(*object) : nullptr;
        if (!nodes)
            continue;
        const bool fadeableOwner = (object->GetFlags() & kObjectFadeable) != 0;
        for (Graphics::IRenderableNode* node : *nodes)
        {
            if (!node)
                continue;
            if (fadeableOwner && node->GetMaterialObjectInstance())
                FadeEmitter(*node, value);
            if (FadeNode(*node, value))
            {
                // Setting the flag disables the node's library objects through the handler, so the
                // occluder property below need not be touched.
                ChangeFlags(*node, node->GetRenderFlags() | kNodeHiddenByFade);
                continue;
            }
            ChangeFlags(*node, node->GetRenderFlags() & ~kNodeHiddenByFade);
            Graphics::OcclusionRecord* record = node->GetOcclusionRecord();
            // A half-faded mesh shows what is behind it and must not occlude: a factor of 0.5
            // switches the property off, and 1 switches it on again unless the node is fading out
            // by itself. Nodes not made as occluders are left alone.
            if (Umbra::Object* main = LiveMainObject(*node); main && record->occluder)
                main->set(Umbra::Object::OCCLUDER, (node->GetRenderFlags() & (kNodeFaded | kNodeFadeOut)) == 0);
        }
    }
}
}
