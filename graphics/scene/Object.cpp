/*
 * Keeps a renderable object's node tree in step with its transform, bounds, visibility, animation
 * and attachments. The position and orientation setters store a value and call RaiseUpdateFlags;
 * UpdateTransform later runs the child attachments, builds one matrix, pushes it through the tree
 * and then updates the objects that follow this one. Flag changes pass through HandleFlagChange,
 * which carries visibility on to the nodes and the occlusion handler. Animation runs in phases
 * through Update, where a call with phase 0 opens a new round. The node lists hold bare pointers
 * into the tree, so they have to be emptied whenever the tree is replaced or deleted.
 */
#include "graphics/scene/Object.h"

#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/ObjectDependencies.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectSimulationView.h"
#include "graphics/scene/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>

namespace GraphicsStructures
{
namespace
{
// One handler shared by all objects. Its callbacks may be unset, so each use tests the callback
// first.
ObjectOcclusionHandler g_occlusionHandler;

// Takes x, y and z and ignores w, so points and directions can both be passed. Comparing squared
// lengths saves the square root.
float LengthSquared3(const Math::Vector4f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

Math::Vector3f Xyz(const Math::Vector4f& v)
{
    return Math::Vector3f(v.x, v.y, v.z);
}

// Empties the list before the first delete, so a destructor that reaches back into the owner finds
// an empty list instead of pointers to deleted items.
template <class T>
void DeleteAll(std::vector<T*>& items)
{
    std::vector<T*> taken;
    taken.swap(items);
    for (T* item : taken)
        delete item;
}
}

void SetObjectOcclusionHandler(const ObjectOcclusionHandler& handler)
{
    g_occlusionHandler = handler;
}

const ObjectOcclusionHandler& GetObjectOcclusionHandler()
{
    return g_occlusionHandler;
}

// ---- Construction and destruction

Object::Object(const YDBase::YDString& name, int32_t userValue, int32_t simulationUserValue,
               uint32_t simulationFlags, bool doNotRegister)
    : m_name(name), m_userValue(userValue), m_simulationUserValue(simulationUserValue),
      m_simulationFlags(simulationFlags)
{
    // The task is handed a reference to an object still under construction, so it must not rely on
    // the state set below.
    m_animationTask = ObjectServices::Get().CreateAnimationTask(*this);
    // Fresh also without a task: whoever animates the object later evaluates it once.
    m_flags |= kFlagFresh;
    m_transformChanged = true;
    // Registration comes last, when the fields above are set, so the manager receives an object
    // with its initial state in place.
    m_animationSwitch = true;
    if (doNotRegister)
        m_flags |= kFlagNotRegistered;
    else
        GetGraphicsStructuresManager().RegisterObject(this);
}

Object::~Object()
{
    // The scene pointer is cleared before RemoveObject, so anything that call runs already finds
    // the object outside a scene. The same order is used wherever an object leaves its scene.
    if (m_scene)
    {
        Graphics::ISceneInstance* scene = m_scene;
        m_scene = nullptr;
        scene->RemoveObject(this, false);
    }
    // The handler gets to release what the record refers to before the record itself is deleted.
    if (m_occlusionRecord)
    {
        if (g_occlusionHandler.release)
            g_occlusionHandler.release(*m_occlusionRecord);
        delete m_occlusionRecord;
        m_occlusionRecord = nullptr;
    }
    m_animationTask.reset();
    if (m_boundsObject)
    {
        if (Graphics::ISceneInstance* scene = m_boundsObject->m_scene)
        {
            m_boundsObject->m_scene = nullptr;
            scene->RemoveObject(m_boundsObject, false);
        }
        delete m_boundsObject;
        m_boundsObject = nullptr;
    }
    // Ties to other objects are undone while the nodes still exist, since dependencies and crust
    // maps can refer to nodes of this tree.
    m_triggerVolume.reset();
    ReleaseHostedCrustMaps();
    DetachAsChild();
    ReleaseParentAttachments();
    m_decalParameters.reset();
    m_crustMap.reset();
    m_appliedDecal = nullptr;
    m_simulationObject.reset();
    // The lists name nodes without owning them, so they are emptied before the root is deleted.
    m_renderableNodes.Clear();
    m_lightNodes.Clear();
    m_emitterNodes.Clear();
    m_boneTable.Clear();
    delete m_root;
    m_root = nullptr;
    m_blueprint.reset();
    m_transformCopies.clear();
    DeleteAll(m_controllers);
    DeleteAll(m_childAttachments);
    // Entries can be null, because ShowMeshBounds stores null for a mesh that was not drawn;
    // deleting null does nothing.
    for (Object* box : m_meshBoxes)
        delete box;
    m_meshBoxes.Clear();
    DeleteAll(m_animationTrees);
    if (m_faceActor)
    {
        ObjectServices::Get().ReleaseFaceActor(m_faceActor);
        m_faceActor = nullptr;
    }
    if (m_pooledRecord)
        GetGraphicsStructuresManager().ReleaseLightSample(m_pooledRecord);
    GetGraphicsStructuresManager().UnregisterObject(this);
}

// Takes ownership of the new tree and deletes the old one. A null root is allowed and leaves the
// object without a tree, which is how Dismantle uses it.
void Object::SetRootNode(std::unique_ptr<ObjectNode> root)
{
    // A first tree keeps what its nodes registered while they were made (render list, bones,
    // lights, crust nodes); a tree that replaces another drops the lists that named the old nodes,
    // the crust map (untied from its host first) among them.
    if (m_root)
    {
        ForgetNodeLists();
        m_crustMap.reset();
        m_hasCrust = false;
    }
    delete m_root;
    m_root = root.release();
    RaiseUpdateFlags();
}

// Clears the collected marks along with the lists, so that snap-to points, use points and
// simulated nodes can be gathered again from the next tree. The origin node and head bone index go
// too, because RegisterBone fills them only while they are unset.
void Object::ForgetNodeLists()
{
    m_renderableNodes.Clear();
    m_lightNodes.Clear();
    m_emitterNodes.Clear();
    m_boneTable.Clear();
    m_snapToPoints.Clear();
    m_usePoints.Clear();
    m_simulatedNodes.Clear();
    m_snapToPointsCollected = m_usePointsCollected = m_simulatedNodesCollected = false;
    m_originNode = nullptr;
    m_headBoneIndex = -1;
}

void Object::SetBlueprint(std::shared_ptr<ObjectBlueprint> blueprint, bool fromBlueprint)
{
    m_blueprint = std::move(blueprint);
    m_fromBlueprint = fromBlueprint;
}

void Object::SetBounds(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    m_boundsMinimum = minimum;
    m_boundsMaximum = maximum;
}

// Builds a new set from the blueprint, or leaves the default values without one. It replaces any
// earlier set, so addresses that GetPropertyAddress gave out for ids 33 to 35 no longer hold
// afterwards.
void Object::CreateDecalParameters()
{
    auto decal = std::make_unique<DecalParameters>();
    decal->owner = this;
    if (m_blueprint)
    {
        decal->colour = m_blueprint->GetDecalColour();
        decal->textureName = m_blueprint->GetDecalTexture();
        decal->firstValue = m_blueprint->GetDecalFirstValue();
        decal->mode = m_blueprint->GetDecalMode();
        decal->secondValue = m_blueprint->GetDecalSecondValue();
    }
    m_decalParameters = std::move(decal);
}

// ---- Lists filled while the tree is built

void Object::AddRenderableNode(Graphics::IRenderableNode* node)
{
    // Null and repeated nodes are ignored, so a node that registers twice is still visited once by
    // the loops over this list.
    if (node && !m_renderableNodes.Contains(node))
        m_renderableNodes.Add(node);
}

void Object::AddLightNode(ObjectNode* node)
{
    if (node && !m_lightNodes.Contains(node))
        m_lightNodes.Add(node);
}

// Accepts four emitter kinds; a node of another kind is dropped without notice.
void Object::AddEmitterNode(ObjectNode* node)
{
    if (!node || m_emitterNodes.Contains(node))
        return;
    switch (node->GetKind())
    {
    case ObjectNode::kKindSpriteEmitter:
    case ObjectNode::kKindPhysicsSpriteEmitter:
    case ObjectNode::kKindMeshEmitter:
    case ObjectNode::kKindEmitter:
        m_emitterNodes.Add(node);
        break;
    default:
        break;
    }
}

// A negative count is taken as 0. Added slots are null until RegisterBone fills them, so GetBone
// can return null for a valid index.
void Object::SetBoneTableSize(int32_t count)
{
    m_boneTable.Resize(std::max(count, 0), nullptr);
}

void Object::RegisterBone(int32_t boneIndex, ObjectNode* node)
{
    if (!node)
        return;
    // The first head match with a real index wins; one registered with index -1 leaves the field
    // at -1, so a later match can still be taken. A node taken as the head is not tested for the
    // origin name.
    if (m_headBoneIndex == -1 && node->GetName() == GetHeadBoneName())
        m_headBoneIndex = boneIndex;
    else if (!m_originNode && node->GetName().EqualsNoCase(u"Root"))
        m_originNode = node;
    // Index -1 marks a node without a slot, and an index past the table is skipped, so
    // SetBoneTableSize has to come first. A second node with the same index replaces the first.
    if (boneIndex != -1 && m_boneTable.IsValidIndex(boneIndex))
        m_boneTable[boneIndex] = node;
}

ObjectNode* Object::GetBone(int32_t index) const
{
    return m_boneTable.IsValidIndex(index) ? m_boneTable[index] : nullptr;
}

bool Object::GetSurfaceCode(int32_t& out) const
{
    // A negative code means that none is set; `out` is then left as it was.
    if (m_surfaceCode < 0)
        return false;
    out = m_surfaceCode;
    return true;
}

// Clears the resolved state on both sides, for the dependencies this object follows and for those
// that follow it, so neither goes on with an earlier lookup.
void Object::MarkForUpdate()
{
    m_updateNeeded = true;
    for (Dependency* dependency : m_childAttachments)
        dependency->ClearResolved();
    for (Dependency* dependency : m_parentAttachments)
        dependency->ClearResolved();
}

// Registers a raw copy that UpdateTransformCopies repeats later. The count must fit both fields:
// 16 bytes from a field of 16 into one of 12 is refused. The sizes are not stored, and neither are
// owners, so both fields must outlive the entry.
bool Object::AddTransformCopy(const void* source, uint32_t sourceSize, void* destination, uint32_t destinationSize,
                              uint32_t byteCount)
{
    if (!source || !destination || byteCount == 0 || byteCount > sourceSize || byteCount > destinationSize)
        return false;
    m_transformCopies.push_back({byteCount, source, destination});
    return true;
}

// Strips the object down while leaving it alive, for instance when others still hold a pointer to
// it. The mark is set before the work, so a call that comes back in from one of the steps returns
// at once.
void Object::Dismantle()
{
    if (m_dismantled)
        return;
    m_dismantled = true;
    DeleteAnimationTrees();
    ReleaseHostedCrustMaps();
    // Attachments and hosted crust maps go before the tree, while the nodes they may refer to
    // still exist.
    DetachAsChild();
    ReleaseParentAttachments();
    SetFaceActor(nullptr);
    m_crustMap.reset();
    m_decalParameters.reset();
    m_appliedDecal = nullptr;
    m_transformCopies.clear();
    m_simulationObject.reset();
    // The export entries point into the nodes.
    ResizeExportTable(0);
    SetRootNode(nullptr);
    m_mergedParts.clear();
    m_blueprint.reset();
}

void Object::SortTransformCopies()
{
    // std::less gives a total order even for pointers into unrelated blocks, which a plain `<`
    // does not promise. The stable sort keeps copies from one source in the order of their
    // registration.
    std::stable_sort(m_transformCopies.begin(), m_transformCopies.end(),
                     [](const TransformCopy& a, const TransformCopy& b)
                     { return std::less<const void*>()(a.source, b.source); });
}

void Object::SortExportTable()
{
    // Plain code-unit order: the names are matched by the animation side, not shown to anyone.
    const auto nameOf = [](const ParameterBinding& entry)
    {
        // Unbound and nameless entries count as an empty name, which sorts them to the front of
        // the table.
        return entry.kind == ParameterBinding::kUnbound || !entry.name ? std::u16string_view()
                                                                        : std::u16string_view(entry.name);
    };
    std::stable_sort(m_bindings.begin(), m_bindings.end(),
                     [&](const ParameterBinding& a, const ParameterBinding& b) { return nameOf(a) < nameOf(b); });
    // Sorting moves entries to other indices, so whatever was worked out from the old positions
    // has to be rebuilt.
    m_trackedStale = true;
}

// Added entries start unbound; a smaller count drops the entries at the end, and 0 empties the
// table.
void Object::ResizeExportTable(uint32_t count)
{
    ParameterBinding unbound;
    unbound.kind = ParameterBinding::kUnbound;
    m_bindings.resize(count, unbound);
    m_trackedStale = true;
}

// Hands out addresses inside the object, so values written through them bypass the setters. For
// ids 4 and 5, UpdateTransform notices the difference from the simulated values and passes it on
// to the simulation object. An unknown id, or a decal id without decal parameters, gives null.
void* Object::GetPropertyAddress(int32_t id)
{
    switch (id)
    {
    case 2: return &m_boundsMinimum;
    case 3: return &m_boundsMaximum;
    case 4: return &m_orientation;
    case 5: return &m_position;
    case 26: return &m_scale;
    case 33: return m_decalParameters ? &m_decalParameters->colour : nullptr;
    case 34: return m_decalParameters ? &m_decalParameters->firstValue : nullptr;
    case 35: return m_decalParameters ? &m_decalParameters->secondValue : nullptr;
    default: return nullptr;
    }
}

// Child attachments are the ties this object follows: UpdateTransform runs them before it builds
// the matrix. The object owns them from here on; null is ignored.
void Object::AddChildAttachment(std::unique_ptr<Dependency> dependency)
{
    if (dependency)
        m_childAttachments.push_back(dependency.release());
}

// Parent attachments are the ties through which others follow this object, so UpdateTransform runs
// them after its own tree has been updated.
void Object::AddParentAttachment(std::unique_ptr<Dependency> dependency)
{
    if (dependency)
        m_parentAttachments.push_back(dependency.release());
}

void Object::AddAnimationTree(std::unique_ptr<ObjectAnimationTree> tree)
{
    if (!tree)
        return;
    // The owner is set before the tree joins the list, so a listed tree has one.
    tree->SetOwner(this);
    m_animationTrees.push_back(tree.release());
}

void Object::AddController(std::unique_ptr<ObjectController> controller)
{
    if (controller)
        m_controllers.push_back(controller.release());
}

// ---- Transform state and the update pass

Math::Matrix4x4f Object::BuildTransform() const
{
    return Math::Matrix4x4f::FromRotationTranslationScale(m_orientation, Xyz(m_position),
                                                          Math::Vector3f(m_scale, m_scale, m_scale));
}

void Object::SetPosition(const Math::Vector4f& position)
{
    // Copied first, because the argument may refer to one of this object's own fields, which
    // change below.
    const Math::Vector4f newPosition = position;
    m_position = newPosition;
    RaiseUpdateFlags();
    if (!m_simulationObject)
        return;
    // The simulation object is moved by the distance from the last position it was given, not to
    // an absolute place: from x = 1 to x = 4 it gets a move of 3. The w of 0 marks a direction.
    // Without storing the new value afterwards, the next call would apply the same distance again.
    Math::Vector4f to = newPosition;
    Math::Vector4f from = m_simulatedPosition;
    to.Homogenize();
    from.Homogenize();
    m_simulationObject->Move(Math::Vector4f(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f));
    m_simulatedPosition = newPosition;
}

void Object::SetOrientation(const Math::Quaternion& orientation)
{
    const Math::Quaternion newOrientation = orientation;
    m_orientation = newOrientation;
    RaiseUpdateFlags();
    if (!m_simulationObject)
        return;
    // Gets the new orientation together with the last one handed over, which is then replaced to
    // match.
    m_simulationObject->Rotate(newOrientation, m_simulatedOrientation);
    m_simulatedOrientation = newOrientation;
}

// Sets both marks alike, so passing false also cancels an update that is still waiting.
void Object::SetTransformChanged(bool changed)
{
    m_transformChanged = changed;
    m_updateNeeded = changed;
}

// Returns true when the world matrices were rebuilt in this call. For an object that is not
// hidden, `out` receives the render list even if nothing moved; the list stays the object's.
bool Object::UpdateTransform(RenderableArray** out)
{
    // A hidden object keeps its world matrices until it is shown again.
    if (m_flags & kFlagHidden)
        return false;
    bool result = false;
    // Crust nodes and emitter targets run the update pass of the object they follow from inside
    // this one; a loop of such ties must not come back into a pass already running.
    if (m_updateNeeded && !m_inUpdatePass)
    {
        const UpdatePassGuard guard(m_inUpdatePass);
        bool moved = false;
        // The `|=` calls Update on every dependency; a short-circuiting `||` would skip the rest
        // after the first one that moved. They run first because they may change the transform
        // that is built below.
        for (Dependency* dependency : m_childAttachments)
            moved |= dependency->Update();
        // The mark alone does not cost a rebuild: if no attachment moved and no transform change
        // is noted, it is just taken back.
        if (!moved && !m_attachmentChanged && !m_transformChanged)
            m_updateNeeded = false;
        else
        {
            result = true;
            // Hands pending moves to the simulation object.
            if (m_position != m_simulatedPosition)
                SetPosition(Math::Vector4f(m_position));
            if (m_orientation != m_simulatedOrientation)
                SetOrientation(Math::Quaternion(m_orientation));
            const Math::Matrix4x4f transform = BuildTransform();
            if (m_root)
            {
                // The unscaled inverse that skinning needs; the scale is never 0 (SetScale refuses it).
                Math::Matrix4x4f inverse = transform;
                for (int i = 0; i < 3; ++i)
                    inverse(i, i) /= m_scale;
                inverse = inverse.InvertAffine();
                for (int i = 0; i < 3; ++i)
                {
                    inverse(i, i) /= m_scale;
                    inverse(i, 3) /= m_scale;
                }
                m_root->UpdateWorldTransform(transform, transform, inverse);
            }
            // Cleared after the SetPosition and SetOrientation calls above, which raise the update
            // flags themselves, and before the followers run, so a mark set by a follower stays
            // for the next pass.
            m_updateNeeded = false;
            m_transformChanged = false;
            for (Dependency* dependency : m_parentAttachments)
                if (dependency->HasParentNode())
                    dependency->Update();
        }
    }
    if (out)
        *out = &m_renderableNodes;
    float centre[3];
    float radius = 0.0f;
    // Maps a unit sphere onto the bounding sphere: with radius 2 and centre (5, 0, 0), the point
    // (1, 0, 0) lands on (7, 0, 0). This runs also when nothing was rebuilt, and is skipped when
    // the bounds are too small to give a sphere.
    if (m_occlusionRecord && g_occlusionHandler.setObjectToCell && GetBoundingSphere(centre, radius))
    {
        Math::Matrix4x4f toCell = Math::Matrix4x4f::FromScale(Math::Vector3f(radius, radius, radius));
        toCell(0, 3) = centre[0];
        toCell(1, 3) = centre[1];
        toCell(2, 3) = centre[2];
        g_occlusionHandler.setObjectToCell(m_occlusionRecord->first, toCell.m);
        if (m_occlusionRecord->second)
            g_occlusionHandler.setObjectToCell(m_occlusionRecord->second, toCell.m);
    }
    return result;
}

void Object::SetScale(float scale)
{
    // Refused rather than stored: the update pass divides by the scale.
    if (!(scale > 0.0f) || scale == m_scale)
        return;
    m_scale = scale;
    if (m_blueprint)
    {
        // The bounds are derived from the blueprint's box and not from the present bounds, so
        // scales do not pile up: scale 2 and then 3 gives three times the box, not six. Without a
        // blueprint the bounds stay as they are.
        Math::Vector4f maximum = m_blueprint->GetBoxMaximum();
        Math::Vector4f minimum = m_blueprint->GetBoxMinimum();
        m_boundsMaximum = Math::Vector4f(maximum.x * scale, maximum.y * scale, maximum.z * scale, maximum.w);
        m_boundsMinimum = Math::Vector4f(minimum.x * scale, minimum.y * scale, minimum.z * scale, minimum.w);
        m_boundsMaximum.DivideByW();
        m_boundsMinimum.DivideByW();
    }
    if (m_boundsObject)
    {
        // The scene is read before the old box is deleted, so the new one can go back into the
        // same scene.
        Graphics::ISceneInstance* scene = m_boundsObject->m_scene;
        ShowBounds(false, nullptr);
        ShowBounds(true, scene);
    }
    RaiseUpdateFlags();
}

// Scales the root node alone; m_scale, and with it the bounds and BuildTransform, is not touched.
void Object::SetRootScale(const Math::Vector4f& scale)
{
    if (!m_root)
        return;
    m_root->SetScale(scale);
    RaiseUpdateFlags();
}

// ---- Bounds

void Object::GetBounds(float* minimum, float* maximum, bool world)
{
    if (!minimum || !maximum)
        return;
    // The limit applies to the squared diagonal, so bounds with a diagonal below about 0.0001
    // count as empty. They are then gathered from the drawn meshes and stored, which lets later
    // calls skip this work. If no mesh is drawn, the bounds stay empty.
    if (LengthSquared3(m_boundsMaximum - m_boundsMinimum) < 9.999999e-9f)
    {
        bool first = true;
        Math::Vector4f low;
        Math::Vector4f high;
        for (Graphics::IRenderableNode* node : m_renderableNodes)
        {
            if (node->GetNodeType() != ObjectNode::kKindMesh)
                continue;
            auto* mesh = dynamic_cast<ObjectNodeMesh*>(node);
            if (!mesh || !mesh->IsDrawn())
                continue;
            Math::Vector4f meshLow;
            Math::Vector4f meshHigh;
            mesh->GetLocalBounds(meshLow, meshHigh);
            const Math::Vector4f translation = mesh->GetWorldMatrix().GetColumn(3);
            // Makes the mesh's offset relative to the object: a mesh at world x = 12 on an object
            // at x = 10 is shifted by 2, so its local range -1 to 1 becomes 1 to 3.
            const Math::Vector4f shift(translation.x - m_position.x, translation.y - m_position.y,
                                       translation.z - m_position.z, 0.0f);
            meshLow = Math::Vector4f(meshLow.x + shift.x, meshLow.y + shift.y, meshLow.z + shift.z, 1.0f);
            meshHigh = Math::Vector4f(meshHigh.x + shift.x, meshHigh.y + shift.y, meshHigh.z + shift.z, 1.0f);
            if (first)
            {
                low = meshLow;
                high = meshHigh;
                first = false;
                continue;
            }
            low = Math::Vector4f(std::min(low.x, meshLow.x), std::min(low.y, meshLow.y), std::min(low.z, meshLow.z), 1.0f);
            high = Math::Vector4f(std::max(high.x, meshHigh.x), std::max(high.y, meshHigh.y),
                                  std::max(high.z, meshHigh.z), 1.0f);
        }
        if (!first)
        {
            m_boundsMinimum = low;
            m_boundsMaximum = high;
        }
    }
    Math::Vector4f low(m_boundsMinimum.x, m_boundsMinimum.y, m_boundsMinimum.z, 1.0f);
    Math::Vector4f high(m_boundsMaximum.x, m_boundsMaximum.y, m_boundsMaximum.z, 1.0f);
    if (world)
    {
        const Math::Matrix4x4f transform = BuildTransform();
        low = Math::Matrix4x4f::Transform(transform, low);
        high = Math::Matrix4x4f::Transform(transform, high);
    }
    minimum[0] = low.x;
    minimum[1] = low.y;
    minimum[2] = low.z;
    maximum[0] = high.x;
    maximum[1] = high.y;
    maximum[2] = high.z;
}

// Writes eight corners, so the array needs room for that many. The first four lie at the high z
// and the last four at the low z in the same x and y order, which makes corners i and i + 4 the
// ends of one edge.
void Object::GetWorldCorners(Math::Vector4f* corners)
{
    if (!corners)
        return;
    const Math::Matrix4x4f transform = BuildTransform();
    const Math::Vector4f& lo = m_boundsMinimum;
    const Math::Vector4f& hi = m_boundsMaximum;
    const Math::Vector4f points[8] = {
        {hi.x, hi.y, hi.z, 1.0f}, {hi.x, lo.y, hi.z, 1.0f}, {lo.x, lo.y, hi.z, 1.0f}, {lo.x, hi.y, hi.z, 1.0f},
        {hi.x, hi.y, lo.z, 1.0f}, {hi.x, lo.y, lo.z, 1.0f}, {lo.x, lo.y, lo.z, 1.0f}, {lo.x, hi.y, lo.z, 1.0f},
    };
    for (int i = 0; i < 8; ++i)
        corners[i] = Math::Matrix4x4f::Transform(transform, points[i]);
}

// Takes the middle of the box as centre and half its diagonal as radius. A box from (0, 0, 0) to
// (2, 4, 4) has the middle (1, 2, 2) before the transform, a squared diagonal of 36 and so a
// radius of 3. The origin is a parameter so that GetBoundingSphere can put the sphere at the
// origin node.
void Object::ComputeSphere(const Math::Vector4f& origin, Math::Vector4f& centre, float& radius) const
{
    const Math::Vector4f d = m_boundsMaximum - m_boundsMinimum;
    const float squared = LengthSquared3(d);
    const Math::Matrix4x4f transform = Math::Matrix4x4f::FromRotationTranslationScale(
        m_orientation, Xyz(origin), Math::Vector3f(m_scale, m_scale, m_scale));
    const Math::Vector4f middle(m_boundsMinimum.x + d.x / 2.0f, m_boundsMinimum.y + d.y / 2.0f,
                                m_boundsMinimum.z + d.z / 2.0f, 1.0f);
    centre = Math::Matrix4x4f::Transform(transform, middle);
    centre.Homogenize();
    radius = std::sqrt(squared) / 2.0f;
}

bool Object::GetBoundingSphere(float* centreOut, float& radiusOut)
{
    if (!centreOut)
        return false;
    const uint32_t flags = m_flags;
    // The stored sphere answers for a static object, for which FreezeBounds fills it, and for one
    // that keeps its sphere once it has been worked out. For the latter both bits must be set,
    // hence the comparison with the whole mask.
    if ((flags & kFlagStatic) || (flags & (kFlagKeepSphere | kFlagKeptSphereValid)) ==
                                     (kFlagKeepSphere | kFlagKeptSphereValid))
    {
        Math::Vector4f centre = m_sphereCentre;
        centre.Homogenize();
        centreOut[0] = centre.x;
        centreOut[1] = centre.y;
        centreOut[2] = centre.z;
        radiusOut = m_sphereRadius;
        return true;
    }
    const float squared = LengthSquared3(m_boundsMaximum - m_boundsMinimum);
    // A diagonal of 0.01 or less gives no sphere; the outputs are then left untouched.
    if (squared <= 0.0001f)
        return false;
    const bool aroundOrigin = (flags & kFlagOriginSphere) && m_originNode;
    Math::Vector4f origin = m_position;
    if (aroundOrigin)
        m_originNode->GetWorldPosition(origin);
    Math::Vector4f centre;
    float radius = 0.0f;
    ComputeSphere(origin, centre, radius);
    // A sphere around the origin node may leave the object's own position outside, so it is
    // widened to reach it. With a squared diagonal of 36 the limit is 9; a position 5 away gives
    // 25, and the radius grows from 3 to 5.
    if (aroundOrigin)
    {
        const float q = LengthSquared3(m_position - centre);
        if (q > squared / 4.0f)
            radius = std::sqrt(q);
    }
    // From now on this result is returned as it stands, even if the object moves, until one of the
    // two flags is cleared.
    if (flags & kFlagKeepSphere)
    {
        m_sphereCentre = Math::Vector4f(centre.x, centre.y, centre.z, 1.0f);
        m_sphereRadius = radius;
        SetFlags(kFlagKeptSphereValid);
    }
    centreOut[0] = centre.x;
    centreOut[1] = centre.y;
    centreOut[2] = centre.z;
    radiusOut = radius;
    return true;
}

// Works out the sphere once and marks the object static. Objects with controllers are left alone,
// since a controller may go on changing them.
void Object::FreezeBounds()
{
    if (!m_controllers.empty())
        return;
    // The static flag has to be off during the update pass, or GetBoundingSphere would hand the
    // occlusion handler the earlier stored sphere.
    ClearFlags(kFlagStatic);
    RaiseUpdateFlags();
    // Brings the world matrices up to date before the nodes set up their bounds from them.
    UpdateTransform(nullptr);
    if (m_root)
        m_root->InitialiseBounds();
    SetFlags(kFlagStatic);
    Math::Vector4f centre;
    float radius = 0.0f;
    ComputeSphere(m_position, centre, radius);
    m_sphereCentre = Math::Vector4f(centre.x, centre.y, centre.z, 1.0f);
    m_sphereRadius = radius;
    SetFlags(kFlagKeptSphereValid);
}

// ---- Flags and visibility

void Object::SetFlags(uint32_t bits)
{
    // Nothing is passed on when the bits were already set, so repeated calls cost no walk over the
    // nodes.
    const uint32_t old = m_flags;
    m_flags |= bits;
    if (m_flags != old)
        HandleFlagChange(old);
}

void Object::ClearFlags(uint32_t bits)
{
    const uint32_t old = m_flags;
    m_flags &= ~bits;
    if (m_flags != old)
        HandleFlagChange(old);
}

void Object::HandleFlagChange(uint32_t oldFlags)
{
    // The exclusive or leaves the bits that differ: 0101 before and 0110 now give 0011.
    const uint32_t changed = oldFlags ^ m_flags;
    if (changed & (kFlagShown | kFlagHidden))
    {
        const bool visible = IsVisible();
        for (Graphics::IRenderableNode* node : m_renderableNodes)
        {
            // The disabled bit is the inverse of the object's visibility. Nodes already in the
            // right state are skipped; the others are told their former flags, from which they can
            // see what changed.
            const uint32_t before = node->GetRenderFlags();
            const uint32_t after = visible ? (before & ~kNodeFlagDisabled) : (before | kNodeFlagDisabled);
            if (after == before)
                continue;
            node->SetRenderFlags(after);
            node->UpdateOcclusionFlags(static_cast<int32_t>(before));
        }
        UpdateOcclusion();
    }
    else if (changed & kFlagOccluder)
        UpdateOcclusion();
}

void Object::UpdateOcclusion()
{
    if (!m_occlusionRecord || !g_occlusionHandler.setProperty)
        return;
    const bool visible = IsVisible();
    const bool occluder = (m_flags & kFlagOccluder) != 0;
    g_occlusionHandler.setProperty(m_occlusionRecord->first, 0, visible);
    // Property 8 is passed on only for a record made with an occluder. The second entry, where
    // there is one, takes part only while the object is both visible and an occluder.
    if (m_occlusionRecord->occluder)
        g_occlusionHandler.setProperty(m_occlusionRecord->first, 8, occluder);
    if (m_occlusionRecord->second)
        g_occlusionHandler.setProperty(m_occlusionRecord->second, 0, visible && occluder);
}

// ---- Memory

void Object::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    // Overwrites both outputs instead of adding to them. The names count two bytes per character.
    bytes = static_cast<uint32_t>(sizeof(Object) + 2 * m_name.size() + 2 * m_lightmapName.size());
    secondCount = 0;
    // Each part reports from zero; its figures are added to the object's.
    auto add = [&](auto& part) {
        uint32_t partBytes = 0;
        uint32_t partSecond = 0;
        part.GetMemoryFootprint(partBytes, partSecond);
        bytes += partBytes;
        secondCount += partSecond;
    };
    if (m_root)
        m_root->GetMemoryFootprint(bytes, secondCount);
    for (ObjectAnimationTree* tree : m_animationTrees)
        add(*tree);
    if (m_simulationObject)
        add(*m_simulationObject);
    bytes += static_cast<uint32_t>(sizeof(ParameterBinding) * m_bindings.size());
    for (Dependency* dependency : m_childAttachments)
        add(*dependency);
    if (m_triggerVolume)
        add(*m_triggerVolume);
    if (m_decalParameters)
        bytes += static_cast<uint32_t>(sizeof(DecalParameters));
}

// ---- Take-over

void Object::TakeOver(Object* old, bool takeSimulation, bool takeMaterials)
{
    if (!old || old == this)
        return;
    // A copy, so the links can be made near the end whatever the steps between do to the old
    // object's list.
    const YDBase::YDDynArray<Object*> linked = old->m_linkedObjects;
    if (takeSimulation)
    {
        std::unique_ptr<SimulationObject> simulation = old->ReleaseSimulationObject();
        // Runs before the taken simulation object is set, so the pass cannot hand this object's
        // own pending moves to it.
        UpdateTransform(nullptr);
        SetSimulationObject(std::move(simulation));
    }
    if (Graphics::ISceneInstance* scene = old->m_scene)
    {
        old->m_scene = nullptr;
        scene->RemoveObject(old, false);
        old->m_scene = nullptr;
        scene->AddObject(this, !takeSimulation);
        m_scene = scene;
    }
    SetPosition(Math::Vector4f(old->m_position));
    SetOrientation(Math::Quaternion(old->m_orientation));
    std::copy(std::begin(old->m_animationVector), std::end(old->m_animationVector), m_animationVector);
    SetZoneRecord(old->m_zoneRecord);
    // Everything is cleared first so that no flag of this object outlives the change. Both calls
    // go through HandleFlagChange, which brings nodes and occlusion in line, and kFlagFresh asks
    // for one more animation evaluation.
    ClearFlags(0xFFFFFFFFu);
    SetFlags(old->m_flags | kFlagFresh);

    // This object's own trees are deleted before the swap, which leaves the old object with none.
    // Its block marks and track table described the trees that have just left, so they are emptied
    // too.
    DeleteAll(m_animationTrees);
    m_animationTrees.swap(old->m_animationTrees);
    old->m_blockMarks.clear();
    old->m_trackTable.clear();
    old->m_trackedStale = true;
    for (ObjectAnimationTree* tree : m_animationTrees)
    {
        // Binding blocks are reset before the owner changes, because they were made for the old
        // object.
        tree->ResetBindingBlocks();
        tree->SetOwner(this);
    }
    old->ReleaseChildren();

    ReleaseHostedCrustMaps();
    ReleaseParentAttachments();
    m_parentAttachments.swap(old->m_parentAttachments);
    // The crust ties came along with the dependencies: their maps are hosted here now.
    for (ObjectCrustMap* map : std::vector<ObjectCrustMap*>(old->m_hostedCrustMaps))
        map->SetOwner(this);
    UpdateSurfaceCode();

    // This object's own ties are dropped before the old one's move in. For each object attachment
    // the parent first loses the old child's decal, then the tie is pointed at this object and its
    // decal applied; without a parent only the child is changed.
    DetachAsChild();
    m_childAttachments.swap(old->m_childAttachments);
    for (Dependency* dependency : m_childAttachments)
    {
        if (!dependency->IsObjectAttachment())
            continue;
        Object* parent = dependency->GetParentObject();
        if (parent)
            parent->RemoveDecalOf(old);
        dependency->SetChildObject(this);
        if (parent)
            parent->ApplyDecalFrom(this);
    }

    for (Object* object : linked)
        LinkObject(object);

    RenderableArray oldMeshes;
    RenderableArray newMeshes;
    old->GetRenderableNodesOfKind(ObjectNode::kKindMesh, oldMeshes);
    GetRenderableNodesOfKind(ObjectNode::kKindMesh, newMeshes);
    // The first old mesh decides for the whole object: if it carries this bit, its tag goes to
    // every new mesh.
    if (!oldMeshes.IsEmpty() && (oldMeshes[0]->GetRenderFlags() & 0x4000) != 0)
    {
        void* tag = nullptr;
        if (auto* first = dynamic_cast<ObjectNodeMesh*>(oldMeshes[0]))
            tag = first->GetTag();
        for (Graphics::IRenderableNode* node : newMeshes)
            if (auto* mesh = dynamic_cast<ObjectNodeMesh*>(node))
                mesh->SetTag(tag);
    }
    if (takeMaterials)
    {
        for (Graphics::IRenderableNode* oldNode : oldMeshes)
        {
            for (Graphics::IRenderableNode* newNode : newMeshes)
            {
                // Meshes are paired by name, and the search stops at the first new mesh that
                // matches. A mesh without a counterpart keeps its own parameters and flags.
                if (!(newNode->GetName() == oldNode->GetName()))
                    continue;
                Graphics::MaterialObjectInstance* from = oldNode->GetMaterialObjectInstance();
                Graphics::MaterialObjectInstance* to = newNode->GetMaterialObjectInstance();
                if (from && to)
                    to->CopyParametersFrom(*from);
                const uint32_t before = newNode->GetRenderFlags();
                if (before != oldNode->GetRenderFlags())
                {
                    newNode->SetRenderFlags(oldNode->GetRenderFlags());
                    newNode->UpdateOcclusionFlags(static_cast<int32_t>(before));
                }
                break;
            }
        }
    }
    ApplyDecal(old->m_appliedDecal);
    m_animationSpeed = old->m_animationSpeed;
    UpdateOcclusion();
}

// Turning the box on when it is already there, or off when it is not, does nothing. A null scene
// means the object's own one; without either, the box is made but not shown.
void Object::ShowBounds(bool on, Graphics::ISceneInstance* scene)
{
    if (!on)
    {
        if (!m_boundsObject)
            return;
        if (Graphics::ISceneInstance* holder = m_boundsObject->m_scene)
        {
            m_boundsObject->m_scene = nullptr;
            holder->RemoveObject(m_boundsObject, false);
        }
        delete m_boundsObject;
        m_boundsObject = nullptr;
        return;
    }
    if (m_boundsObject)
        return;
    // The colour is set before CreateBox because the primitive is made with the current one.
    SetPrimitiveColour(Math::Vector4f(1.0f, 1.0f, 0.0f, 1.0f));
    Object* box = CreateBox(m_boundsMinimum, m_boundsMaximum);
    // Without the primitive set (no device) there is nothing to show the bounds with.
    if (!box)
        return;
    // Attached to the root node, the box follows the object through the normal update pass.
    box->AttachTo(this, m_root, m_root ? m_root->GetName() : YDBase::YDString(), nullptr, nullptr);
    if (m_renderableNodes.IsEmpty())
        box->SetFlags(kFlagBoundsBox);
    m_boundsObject = box;
    if (!scene)
        scene = m_scene;
    if (scene)
    {
        scene->AddObject(box, true);
        box->m_scene = scene;
    }
}

void Object::ResizeBoundsBox()
{
    ObjectNode* root = m_boundsObject ? m_boundsObject->m_root : nullptr;
    if (!root)
        return;
    // Size goes into the scale and the minimum into the offset. Bounds from x = -1 to x = 3 give
    // scale 4 and offset -1, which maps 0 to 1 onto -1 to 3.
    const Math::Vector4f size = m_boundsMaximum - m_boundsMinimum;
    root->SetScale(Math::Vector4f(size.x, size.y, size.z, 1.0f));
    root->SetRestTranslation(Math::Vector4f(m_boundsMinimum.x, m_boundsMinimum.y, m_boundsMinimum.z, 0.0f));
}

// The first call makes the boxes; later calls only place them again. The boxes are not added to a
// scene here, and they stay the object's, whose destructor deletes them.
YDBase::YDDynArray<Object*>& Object::ShowMeshBounds()
{
    const bool create = m_meshBoxes.IsEmpty();
    int32_t index = 0;
    for (Graphics::IRenderableNode* node : m_renderableNodes)
    {
        if (node->GetNodeType() != ObjectNode::kKindMesh)
            continue;
        auto* mesh = dynamic_cast<ObjectNodeMesh*>(node);
        Object* box = nullptr;
        if (create)
        {
            if (mesh && mesh->IsDrawn())
            {
                Math::Vector4f low;
                Math::Vector4f high;
                mesh->GetLocalBounds(low, high);
                SetPrimitiveColour(Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
                box = CreateBox(low, high);
            }
            // Null is stored as well, so that the box index keeps step with the mesh nodes in the
            // render list. A mesh not drawn at the first call therefore has no box later either.
            m_meshBoxes.Add(box);
        }
        else
            box = m_meshBoxes.IsValidIndex(index) ? m_meshBoxes[index] : nullptr;
        ++index;
        if (!box || !mesh)
            continue;
        const Math::Matrix4x4f& world = mesh->GetWorldMatrix();
        box->SetPosition(world.GetColumn(3));
        box->SetOrientation(Math::QuaternionFromMatrix(world, m_scale));
        box->UpdateTransform(nullptr);
    }
    return m_meshBoxes;
}

// ---- Animation view: what the object answers itself. The trees' own operations (play, stop,
// weights, times) belong to the animation trees; without a tree of the name each answers as the
// view says for a missing tree.

void Object::EnableAnimation()
{
    // The flag is set before the task runs. Running it with a time step of 0 evaluates the
    // animation at once without moving it on, and the mark lets the next update pass pick up the
    // result.
    SetFlags(kFlagAnimationEnabled);
    if (m_animationTask)
        m_animationTask->RunNow(0.0);
    MarkForUpdate();
}

ObjectNode* Object::FindNode(const YDBase::YDString& name)
{
    return m_root ? m_root->FindNode(name) : nullptr;
}

// Ignores case; if two trees share a name, the one added first is found.
ObjectAnimationTree* Object::FindAnimationTree(const YDBase::YDString& name)
{
    for (ObjectAnimationTree* tree : m_animationTrees)
        if (tree->GetName().EqualsNoCase(name))
            return tree;
    return nullptr;
}

bool Object::RemoveAnimationTree(const YDBase::YDString& name)
{
    for (auto it = m_animationTrees.begin(); it != m_animationTrees.end(); ++it)
    {
        if (!(*it)->GetName().EqualsNoCase(name))
            continue;
        // Taken out of the list before the delete, so the tree's destructor cannot meet itself
        // there. Only the first match is removed.
        ObjectAnimationTree* tree = *it;
        m_animationTrees.erase(it);
        delete tree;
        return true;
    }
    return false;
}

// Leaves the fourth component as it was.
void Object::SetAnimationVectorUniform(float value)
{
    m_animationVector[0] = m_animationVector[1] = m_animationVector[2] = value;
}

void Object::SetAnimationVector(float x, float y, float z, float w)
{
    m_animationVector[0] = x;
    m_animationVector[1] = y;
    m_animationVector[2] = z;
    m_animationVector[3] = w;
}

void Object::DeleteAnimationTrees()
{
    DeleteAll(m_animationTrees);
}

// Answers true once for each time the flag was set. The bit is cleared directly, without
// HandleFlagChange, as it has no bearing on visibility.
bool Object::ConsumeFresh()
{
    if (!(m_flags & kFlagFresh))
        return false;
    m_flags &= ~kFlagFresh;
    return true;
}

void Object::ResetHeadPose()
{
    if (ObjectNode* head = FindNode(GetHeadBoneName()))
        head->ResetPose();
}

// Runs each phase at most once per round, so several callers may ask for the same one; phase 0
// starts a new round. Pass one phase per call: 0x11 matches no case, yet would mark both 0x1 and
// 0x10 as done.
void Object::Update(double timeStep, uint32_t phase)
{
    if (phase == 0)
    {
        m_phasesDone = 0;
        return;
    }
    if (m_phasesDone & phase)
        return;
    switch (phase)
    {
    case 0x1:
        UpdateTreeTimes(timeStep);
        break;
    case 0x10:
        UpdateBindings(timeStep);
        break;
    case 0x100:
        UpdateWeights(timeStep);
        break;
    case 0x1000:
        UpdateTransformCopies(timeStep);
        break;
    case 0x10000:
        UpdateContributions(timeStep);
        break;
    default:
        break;
    }
    m_phasesDone |= phase;
}

void Object::UpdateTreeTimes(double timeStep)
{
    // The trees' times advance before the controllers run, so a controller sees the new times.
    for (ObjectAnimationTree* tree : m_animationTrees)
        tree->TimeUpdate(timeStep, m_treeUpdateSwitch);
    for (ObjectController* controller : m_controllers)
        controller->Update(timeStep);
}

void Object::UpdateWeights(double)
{
    for (ObjectAnimationTree* tree : m_animationTrees)
        tree->WeightUpdate();
}

void Object::UpdateTransformCopies(double)
{
    // The box is fitted on every call, before the early return, because the bounds can change
    // without a move.
    if (m_boundsObject)
        ResizeBoundsBox();
    // UpdateTransform clears this mark, so the phase has to run before it for the copies to be
    // made.
    if (!m_transformChanged)
        return;
    // Each copy was checked against both fields when it was registered.
    for (const TransformCopy& copy : m_transformCopies)
        std::memmove(copy.destination, copy.source, copy.byteCount);
}

// ---- Simulation and face views

void Object::AddSimulationFlags(uint32_t bits)
{
    // The bits are remembered even without a simulation object; the pending mark then records that
    // they have not been handed over yet.
    m_simulationFlags |= bits;
    if (m_simulationObject)
    {
        m_simulationObject->AddFlags(bits);
        m_simulationFlagsPending = false;
    }
    else
        m_simulationFlagsPending = true;
}

// Replaces the whole set, whereas AddSimulationFlags leaves the other bits alone.
void Object::SetSimulationFlags(uint32_t value)
{
    m_simulationFlags = value;
    if (m_simulationObject)
    {
        m_simulationObject->SetFlags(value);
        m_simulationFlagsPending = false;
    }
    else
        m_simulationFlagsPending = true;
}

int32_t Object::GetFaceResource()
{
    return m_blueprint ? m_blueprint->GetFaceResource() : 0;
}

// Refused while the object is not visible; the result tells the caller whether an update was asked
// for.
bool Object::RequestFaceUpdate()
{
    if (!IsVisible())
        return false;
    RaiseUpdateFlags();
    return true;
}
}
