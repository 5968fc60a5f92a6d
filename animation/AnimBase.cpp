/*
 * Carries out the animated model's calls by passing them to the renderable object that its model
 * set shows now, and keeps just the state that has to outlast that object: colour, model vector,
 * scene, placement waiting for a first object, detail levels. GetModel is asked afresh in each
 * call, because a load or a level change can replace the object between two calls. Loads go into
 * the model set, PollModelLoadsOnce drives the background ones, and OnModelSwapped brings a new
 * object in line with the stored state. ReleaseModel lets go of everything, and a later load makes
 * the model usable again.
 */
#include "animation/AnimBase.h"

#include "animation/AnimBankRecord.h"
#include "animation/AnimModelBuilder.h"
#include "animation/AnimModelSet.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "base/containers/YDDynArray.h"
#include "base/math/Angles.h"
#include "base/threads/ScopedLock.h"
#include "client/ILodRecycler.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectServices.h"
#include "base/threads/ThreadManager.h"
#include "world/IPhysicsScene.h"

#include <algorithm>

namespace
{
// What a fade forces on a free override: alpha blending on, source alpha over inverse source alpha.
constexpr std::array<std::pair<uint32_t, uint32_t>, 3> AnimBaseFadeStates = {{{11, 1}, {5, 12}, {6, 13}}};

// The three names here are built on first use and then shared, so a call per mesh node builds no
// new string and the returned reference stays valid.
const YDBase::YDString& GoreMapParameter()
{
    static const YDBase::YDString name(u"mml_tGoreMap");
    return name;
}

const YDBase::YDString& GoreThresholdParameter()
{
    static const YDBase::YDString name(u"mml_fGoreThreshold");
    return name;
}

const YDBase::YDString& DefaultGoreTexture()
{
    static const YDBase::YDString name(u"Gore_Default");
    return name;
}

// Every level of the model carries the object id as its name (top bit cleared) and first value.
AnimModelSet::ConstructionValues AnimBaseConstructionValues(uint32_t objectId, int32_t value2, int32_t value3)
{
    // The name and the first value differ for ids with the top bit set: id 0x80000005 gives the
    // name "5", while the first value keeps all 32 bits as a signed number.
    AnimModelSet::ConstructionValues values;
    values.objectName = YDBase::YDString::Formatted(u"%u", objectId & 0x7FFFFFFFu);
    values.first = static_cast<int32_t>(objectId);
    values.second = value2;
    values.third = value3;
    return values;
}

// Answers null both for a null object and for one of another class, so callers need a single
// check.
GraphicsStructures::Object* AsSceneObject(Graphics::IBaseObject* object)
{
    return dynamic_cast<GraphicsStructures::Object*>(object);
}

void AnimBaseSetNodeFlags(Graphics::IRenderableNode& node, uint32_t flags)
{
    // The occlusion update is told the flags from before the change, so they are read before the
    // new ones are written. Equal flags return early and cause no update.
    const uint32_t previous = node.GetRenderFlags();
    if (previous == flags)
        return;
    node.SetRenderFlags(flags);
    node.UpdateOcclusionFlags(static_cast<int32_t>(previous));
}

void AnimBaseForceFadeState(Graphics::OpacityOverride& override, uint32_t state, uint32_t value)
{
    // Acquire may keep what an earlier holder forced: a fade cycle must not grow the list.
    const std::vector<Graphics::DeviceStateEntry>& states = override.GetRenderStates();
    // Both the state and its value must match. A state forced to another value counts as absent,
    // and the wanted pair is then added.
    const bool present = std::any_of(states.begin(), states.end(), [&](const Graphics::DeviceStateEntry& entry) {
        return entry.state == state && entry.value == value;
    });
    if (!present)
        override.AddRenderState(state, value);
}
}

// ---- construction and the kinds

AnimBase::AnimBase() : AnimBase(KindBase) {}

// The set receives a reference to a model that is still being built. Members declared after
// m_modelSet, the lock and the bank maps among them, do not exist yet, so the set's constructor
// must not call back into the model.
AnimBase::AnimBase(uint8_t kind) : m_kind(kind), m_modelSet(std::make_unique<AnimModelSet>(*this)) {}

AnimBase::~AnimBase()
{
    // No layer may keep pointing at a model that goes, nor this one's effects at it.
    DetachEffectLayers();
    // The model's capsules must not outlive it in a scene that lives on.
    ReleasePhysicsScene();
    // The physics view had to go before this point: it is found through the shown object's scene,
    // and Free lets that object go.
    Multithreading::ScopedLock lock(m_lock);
    UnloadEveryBank();
    StopVoice(true, false);
    m_modelSet->Free();
    lock.Unlock();
    // Resetting the pointer nulls it before the set is destroyed, so a GetModel call made during
    // that destruction answers null through its own check.
    m_modelSet.reset();
}

std::unique_ptr<IAnimatedModel> AnimBase::Create(int32_t kind)
{
    // The kind is compared as a whole value and not as a mask: 8 makes the parts model, while a
    // combination such as 3 falls to the default and gives null.
    switch (kind)
    {
    case KindBase: return std::make_unique<AnimBase>();
    case KindWield: return std::make_unique<AnimBaseWield>();
    case KindHead: return std::make_unique<AnimBaseHead>();
    case KindParts: return std::make_unique<AnimBaseParts>();
    case KindVisualEffect: return std::make_unique<AnimBaseVFX>();
    default: return nullptr;
    }
}

Graphics::IBaseObject* AnimBase::GetModel() const
{
    return m_modelSet ? m_modelSet->GetShown() : nullptr;
}

void* AnimBase::GetRenderObject()
{
    return GetModel();
}

namespace
{
// Keeps the model and the node's name but no node pointer, because the node belongs to an object
// that a swap may replace. It holds a plain reference to the model and must not outlive it.
class AnimNodeView final : public IModelNode
{
public:
    AnimNodeView(AnimBase& model, const YDBase::YDString& name) : m_model(model), m_name(name) {}
    const YDBase::YDString& GetName() const { return m_name; }

    Math::Vector3f GetWorldPosition() const override
    {
        // This start value is also the answer when the node is gone: the origin.
        Math::Vector4f position(0.0f, 0.0f, 0.0f, 1.0f);
        // Brought up to date first: an object moved since its last frame, or one off screen
        // whose transforms no frame updates, would answer a stale place.
        if (GraphicsStructures::ObjectNode* node = Find())
            node->GetWorldPositionCurrent(position);
        return Math::Vector3f(position.x, position.y, position.z);
    }
    Math::Quaternion GetWorldRotation() const override
    {
        Math::Quaternion rotation;
        if (GraphicsStructures::ObjectNode* node = Find())
            node->GetWorldRotationCurrent(rotation);
        return rotation;
    }

    GraphicsStructures::ObjectNode* Find() const
    {
        Graphics::IBaseObject* object = m_model.GetModel();
        Graphics::IAnimatable* animatable = object ? object->GetAnimatable() : nullptr;
        return animatable ? animatable->FindNode(m_name) : nullptr;
    }

private:
    AnimBase& m_model;
    YDBase::YDString m_name;
};
}

IModelNode* AnimBase::FindNode(const YDBase::YDString& name)
{
    // A name already asked for gets its old view back, so there is one view per name, letter case
    // ignored. When the node is missing from the object shown now the answer is null, but the view
    // stays for callers that hold it. The casts rely on m_nodeViews holding nothing but
    // AnimNodeView.
    for (const std::unique_ptr<IModelNode>& view : m_nodeViews)
        if (static_cast<AnimNodeView&>(*view).GetName().EqualsNoCase(name))
            return static_cast<AnimNodeView&>(*view).Find() ? view.get() : nullptr;
    auto view = std::make_unique<AnimNodeView>(*this, name);
    if (!view->Find())
        return nullptr;
    // The vector owns the views through pointers, so a view handed out earlier keeps its address
    // when the vector grows.
    m_nodeViews.push_back(std::move(view));
    return m_nodeViews.back().get();
}

// ---- transform

Math::Vector3f AnimBase::GetPosition() const
{
    Graphics::IBaseObject* model = GetModel();
    if (!model)
        return Math::Vector3f(0.0f, 0.0f, 0.0f);
    Math::Vector4f position;
    model->GetPosition(position);
    position.Homogenize();
    return Math::Vector3f(position.x, position.y, position.z);
}

// Places the object, or remembers the place when there is none. The last call wins: a second move
// before the object comes overwrites the first, and a move with an object present clears the wait.
// False means only that no object took the position; the place is still remembered and the voice
// still moved.
bool AnimBase::MoveModel(const Math::Vector3f& position, bool teleport)
{
    Graphics::IBaseObject* model = GetModel();
    // A model still loading keeps the place it was sent to for the object it gets.
    m_placementWaits = !model;
    if (!model)
        m_waitingPosition = position;
    if (model)
    {
        const Math::Vector4f point(position.x, position.y, position.z, 1.0f);
        if (teleport)
            model->SetPositionImmediate(point);
        else
            model->SetPosition(point);
    }
    FollowWithVoice(position);
    return model != nullptr;
}

void AnimBase::FollowWithVoice(const Math::Vector3f& position)
{
    // No emitter is made here; one comes into being only when a voice needs it. While the voice
    // plays at the listener the emitter is left where it stands.
    if (!m_voiceEmitter || m_voiceAsListener != 0)
        return;
    // The emitter marks itself changed only when the point moved.
    m_voiceEmitter->MoveTo(Math::Vector3f(position.x, position.y, position.z + VoiceHeight));
}

Math::Quaternion AnimBase::GetOrientation() const
{
    Math::Quaternion orientation;
    if (Graphics::IBaseObject* model = GetModel())
        model->GetOrientation(orientation);
    return orientation;
}

bool AnimBase::SetOrientation(const Math::Quaternion& orientation)
{
    Graphics::IBaseObject* model = GetModel();
    if (model)
        model->SetOrientation(orientation);
    if (m_voiceEmitter)
        m_voiceEmitter->TurnTo(Math::Vector4f(orientation.x, orientation.y, orientation.z, orientation.w));
    return model != nullptr;
}

bool AnimBase::FaceAlong(const Math::Vector3f& direction, bool usePitch)
{
    // Without an object there is no current pitch or roll to combine with, so the raw direction
    // and the pitch choice are kept and OnModelSwapped calls this again once the first object
    // shows.
    m_facingWaits = !GetModel();
    if (m_facingWaits)
    {
        m_waitingFacing = direction;
        m_waitingFacingPitch = usePitch;
        return false;
    }
    const Math::Quaternion current = GetOrientation();
    const float heading = Math::HeadingDegrees(direction);
    // The direction sets the heading and, when asked, the pitch. The roll is always taken from the
    // current orientation, so turning a tilted model does not level it.
    const float pitch = usePitch ? Math::ElevationAngle(direction) : current.GetPitchDegrees();
    return SetOrientation(Math::QuaternionFromEulerDegrees(heading, pitch, current.GetRollDegrees()));
}

// ---- scene

void AnimBase::AttachToScene(Graphics::ISceneInstance* scene)
{
    // A null scene changes nothing and does not detach; DetachFromScene does that. A real one is
    // remembered even without an object, so that the first object can be added when it arrives.
    if (!scene)
        return;
    m_scene = scene;
    if (Graphics::IBaseObject* model = GetModel())
        scene->AddObject(model, true);
}

void AnimBase::DetachFromScene()
{
    // The physics view goes first, because it is reached through the object's scene and could no
    // longer be found once the object has been removed from it.
    ReleasePhysicsScene();
    if (Graphics::ISceneInstance* scene = GetModelScene())
        scene->RemoveObject(GetModel(), false);
    m_scene = nullptr;
}

bool AnimBase::IsInScene(void* scene) const
{
    // A null scene answers false, even for a model that stands in no scene and would otherwise
    // compare equal.
    return scene && GetModelScene() == scene;
}

Graphics::ISceneInstance* AnimBase::GetModelScene() const
{
    GraphicsStructures::Object* object = AsSceneObject(GetModel());
    return object ? object->GetScene() : nullptr;
}

Physics::IModelPhysicsScene* AnimBase::GetPhysicsScene()
{
    Graphics::ISceneInstance* scene = GetModelScene();
    Physics::IPhysicsScene* physics = scene ? scene->GetPhysicsScene() : nullptr;
    return physics ? physics->GetModelScene(this) : nullptr;
}

void AnimBase::ReleasePhysicsScene()
{
    Graphics::ISceneInstance* scene = GetModelScene();
    if (Physics::IPhysicsScene* physics = scene ? scene->GetPhysicsScene() : nullptr)
        physics->ReleaseModelScene(this);
}

void AnimBase::AttachObjectToScene(Graphics::IBaseObject* object)
{
    if (!m_scene || !object)
        return;
    GraphicsStructures::Object* sceneObject = AsSceneObject(object);
    // An object that already stands in some scene is left there, even when that is not m_scene. A
    // scene object is asked for its scene pointer, other kinds only whether they are in one.
    if (sceneObject ? sceneObject->GetScene() == nullptr : !object->IsInScene())
        m_scene->AddObject(object, true);
}

// ---- appearance

void AnimBase::SetColour(const Math::Vector3f& rgb, bool force)
{
    // An unchanged colour is skipped unless forced. Force is for an object that has just been
    // swapped in: m_colour already matches the request, but the new object has not been told.
    if (!force && rgb == m_colour)
        return;
    m_colour = rgb;
    if (Graphics::IBaseObject* model = GetModel())
        model->SetTintColour(rgb.x, rgb.y, rgb.z);
}

void AnimBase::SetAlpha(float alpha)
{
    if (Graphics::IBaseObject* model = GetModel())
        model->SetTintAlpha(alpha);
}

void AnimBase::SetTint(const Math::Vector4f& colour)
{
    // The colour part is dropped when it equals the stored one, while the alpha is handed on every
    // time.
    SetColour(Math::Vector3f(colour.x, colour.y, colour.z), false);
    SetAlpha(colour.w);
}

void AnimBase::SetModelVector(const Math::Vector4f& value)
{
    if (value == m_modelVector)
        return;
    m_modelVector = value;
    // The renderable object takes the vector and has no use for it yet.
    if (Graphics::IBaseObject* model = GetModel())
        model->SetNodeExtraVector(&value.x);
}

void AnimBase::SetModelFlags(uint32_t bits)
{
    if (Graphics::IBaseObject* model = GetModel())
        model->SetFlags(bits);
}

void AnimBase::ClearModelFlags(uint32_t bits)
{
    if (Graphics::IBaseObject* model = GetModel())
        model->ClearFlags(bits);
}

void AnimBase::SetModelState(int32_t value)
{
    if (Graphics::IBaseObject* model = GetModel())
        model->SetSimulationValue(value);
}

void AnimBase::SetTreeState(int32_t value)
{
    if (GraphicsStructures::Object* object = AsSceneObject(GetModel()))
        object->SetTreeUpdateSwitch(static_cast<uint8_t>(value != 0));
}

int32_t AnimBase::QueryPhysicsLink()
{
    GraphicsStructures::Object* object = AsSceneObject(GetModel());
    return object && object->GetSimulationObject() ? 1 : 0;
}

void AnimBase::MarkTransformDirty()
{
    Graphics::IBaseObject* model = GetModel();
    if (!model)
        return;
    model->SetFlags(FlagTransformDirty);
    model->SetTransformChanged(true);
    if (GraphicsStructures::Object* object = AsSceneObject(model))
        object->MarkForUpdate();
}

void AnimBase::SetClothActive(bool on)
{
    // The object walks its node tree and switches every cloth node.
    if (Graphics::IBaseObject* model = GetModel())
        model->SetClothSimulation(on);
}

bool AnimBase::SetNodeSwitch(uint8_t value)
{
    Graphics::IBaseObject* model = GetModel();
    return model && SwitchNodesOf(*model, value);
}

bool AnimBase::SwitchNodesOf(Graphics::IBaseObject& object, uint8_t value)
{
    // The object's own flag opens every mesh node to the switch; without it only nodes marked
    // switchable take the value. The answer stays false when no node qualified.
    const bool all = (object.GetFlags() & FlagSwitchAll) != 0;
    bool written = false;
    for (Graphics::IRenderableNode* node : MeshNodesOf(object))
    {
        auto* mesh = dynamic_cast<GraphicsStructures::ObjectNodeMesh*>(node);
        if (!mesh || (!all && (node->GetRenderFlags() & NodeFlagSwitchable) == 0))
            continue;
        mesh->SetSwitch(value);
        written = true;
    }
    return written;
}

bool AnimBase::FadeOpacity(float opacity, bool keep)
{
    Graphics::IBaseObject* model = GetModel();
    return model && FadeObject(*model, opacity, keep);
}

// Below 1 the object fades, at 1 or above it is restored: -0.5 is treated as 0, and 1.5 restores
// just as 1 does. The answer is true in both cases, even when no node could take the fade.
bool AnimBase::FadeObject(Graphics::IBaseObject& object, float opacity, bool keep)
{
    Graphics::IBaseObject* model = &object;
    opacity = std::max(opacity, 0.0f);
    constexpr uint32_t owner = Graphics::OpacityOverride::kOwnerAnimation;
    const std::vector<Graphics::IRenderableNode*> meshes = MeshNodesOf(*model);
    if (opacity < 1.0f)
    {
        const uint32_t bits = keep ? (NodeFlagFadeKept | NodeFlagFaded) : NodeFlagFaded;
        for (Graphics::IRenderableNode* node : meshes)
        {
            Graphics::MaterialObjectInstance* instance = node->GetMaterialObjectInstance();
            if (!instance)
                continue;
            Graphics::OpacityOverride& override = instance->GetOpacityOverride();
            uint32_t flags = node->GetRenderFlags();
            // An override has one owner at a time, which gives three cases: one this code already
            // holds gets just a new opacity, a free one is acquired and set up for blending, and
            // one held by another owner is left alone.
            if (override.GetOwner() == owner)
            {
                if (!override.SetOpacity(owner, opacity))
                    continue;
                // The last call decides whether the fade is kept: a fade with `keep` followed by
                // one without it loses the kept mark but stays faded.
                flags |= bits;
                if (!keep)
                    flags &= ~NodeFlagFadeKept;
            }
            else if (override.IsFree())
            {
                override.Acquire(owner);
                // The blend states are forced only when the override is taken. Later steps of the
                // same fade go through the branch above and change the opacity alone.
                for (const auto& [state, value] : AnimBaseFadeStates)
                    AnimBaseForceFadeState(override, state, value);
                override.SetOpacity(owner, opacity);
                flags |= bits;
            }
            else
            {
                // Another part of the engine fades this node; its opacity stays its own.
                continue;
            }
            AnimBaseSetNodeFlags(*node, flags);
        }
        model->ClearFlags(FlagOpaque);
        return true;
    }
    for (Graphics::IRenderableNode* node : meshes)
    {
        Graphics::MaterialObjectInstance* instance = node->GetMaterialObjectInstance();
        // Only an override held under the animation owner is released, so a fade that another
        // owner runs on the node goes on.
        if (instance && instance->GetOpacityOverride().GetOwner() == owner)
            instance->GetOpacityOverride().Release();
        AnimBaseSetNodeFlags(*node, node->GetRenderFlags() & ~(NodeFlagFadeKept | NodeFlagFaded));
    }
    model->SetFlags(FlagOpaque);
    return true;
}

// Copies the object's nodes into a plain vector with null entries left out, so callers such as
// SwitchNodesOf and FadeObject can use each pointer unchecked.
std::vector<Graphics::IRenderableNode*> AnimBase::NodesOf(Graphics::IBaseObject& object, uint32_t type)
{
    Graphics::IBaseObject::RenderableArray nodes;
    object.GetRenderableNodesOfKind(type, nodes);
    std::vector<Graphics::IRenderableNode*> out;
    for (int32_t i = 0; i < nodes.Size(); ++i)
        if (nodes[i])
            out.push_back(nodes[i]);
    return out;
}

std::vector<Graphics::IRenderableNode*> AnimBase::MeshNodesOf(Graphics::IBaseObject& object)
{
    return NodesOf(object, Graphics::IRenderableNode::kTypeMesh);
}

void AnimBase::ApplyGoreMap(Graphics::IBaseObject& object, bool withThreshold)
{
    for (Graphics::IRenderableNode* node : MeshNodesOf(object))
    {
        if (!node->GetMaterialObjectInstance())
            continue;
        node->SetTextureParameterByName(GoreMapParameter(), DefaultGoreTexture());
        if (withThreshold)
            node->SetFloatParameter(GoreThresholdParameter(), 0.0f);
    }
}

bool AnimBase::ApplyDefaultGore()
{
    if (Graphics::IBaseObject* model = GetModel())
        ApplyGoreMap(*model, true);
    // True whether or not an object was there to take the gore map.
    return true;
}

// ---- the lifecycle

void AnimBase::ReleaseModel()
{
    // The variants' destructors each let go once more: only the first does anything.
    if (m_released)
        return;
    // Set before the work starts, and cleared again by each load function, so a model that is
    // loaded anew can be released anew.
    m_released = true;
    ReleasePhysicsScene();
    UnloadAllAnimationBanks();
    StopVoice(true, false);
    if (m_modelSet)
        m_modelSet->Free();
    m_scene = nullptr;
    m_loadedName.clear();
    m_currentBank.clear();
    // A load that was still to be reported is forgotten, so a later poll does not tell the owner
    // about a model that has been let go.
    m_readyPending = false;
}

// ---- loading

bool AnimBase::LoadModel(const YDBase::YDString& name, uint32_t objectId, int32_t value2, int32_t value3,
                         const Math::Vector3f& position, const Math::Quaternion& orientation, bool async)
{
    const AnimModelSet::ConstructionValues values = AnimBaseConstructionValues(objectId, value2, value3);
    // Cleared before the outcome is known, so ReleaseModel does its full work even after a load
    // that failed.
    m_released = false;
    if (!m_modelSet->LoadSingle(name, values, async))
        return false;
    m_loadedName = name;
    // A background load usually has no object at this point. The position then waits in MoveModel
    // and is applied by OnModelSwapped.
    SetPosition(position);
    SetOrientation(orientation);
    return true;
}

bool AnimBase::LoadModelParts(const std::vector<YDBase::YDString>& parts, uint32_t objectId, int32_t value2,
                              int32_t value3, const Math::Vector3f& position, const Math::Quaternion& orientation,
                              bool async, std::unique_ptr<Graphics::IBaseObject> prebuilt)
{
    AnimModelSet::ConstructionValues values = AnimBaseConstructionValues(objectId, value2, value3);
    // The head morph a builder left is built into every merged object of the model.
    if (const ModelBuildRecord* record = FindBuildRecord())
        values.morph = record->headMorph;
    m_released = false;
    if (!m_modelSet->LoadParts(parts, values, async, std::move(prebuilt)))
        return false;
    // A merged model is known by its first part: parts "a", "b", "c" give the loaded name "a". An
    // empty list gives an empty name.
    m_loadedName = parts.empty() ? YDBase::YDString() : parts.front();
    SetPosition(position);
    SetOrientation(orientation);
    return true;
}

bool AnimBase::LoadModelForObject(const YDBase::YDString& name, int32_t value1, int32_t value2, int32_t value3,
                                  Graphics::IBaseObject* templateObject, bool viaTemplate)
{
    // Building from a template object is the model assets' and not there yet.
    if (viaTemplate)
        return false;
    static_cast<void>(templateObject);
    // The direct-load flag lies outside this model, so it is touched on the update thread only.
    // The former value is put back after the load, whether it worked or not, so an enclosing
    // direct load keeps its setting.
    const bool direct = Multithreading::IsUpdateThread();
    const bool wasDirect = GraphicsStructures::GetAnimatedModelLoadFlag();
    if (direct)
        GraphicsStructures::SetAnimatedModelLoadFlag(true);
    AnimModelSet::ConstructionValues values;
    values.objectName = name;
    values.first = value1;
    values.second = value2;
    values.third = value3;
    m_released = false;
    const bool loaded = m_modelSet->LoadSingle(name, values, false);
    if (direct)
        GraphicsStructures::SetAnimatedModelLoadFlag(wasDirect);
    if (loaded)
        m_loadedName = name;
    SetWeaponTrails(true);
    return loaded;
}

bool AnimBase::LoadByName(uint32_t owner, const YDBase::YDString& name, const Math::Vector3f& position,
                          const Math::Quaternion& orientation)
{
    if (name.IsEmpty())
        return false;
    return LoadModel(name, owner, 0, 0, position, orientation, false);
}

bool AnimBase::RequestLoad(uint32_t owner, const YDBase::YDString& name, int32_t, const Math::Vector3f& position,
                           const Math::Quaternion& orientation, bool async)
{
    if (name.IsEmpty() || !LoadModel(name, owner, 0, 0, position, orientation, async))
        return false;
    // A load that is already complete is reported within this call. Otherwise the report is left
    // to PollModelLoadsOnce, so callers must be ready for the callback to run before RequestLoad
    // returns.
    if (GetModel() && !m_modelSet->HasPendingBuilds())
        NotifyReady(false);
    else
        m_readyPending = true;
    return true;
}

bool AnimBase::IsLoading() const
{
    // A builder's request still to be answered is a load that has not started yet.
    return HasPendingBuilds() || (m_buildRecord && m_buildRecord->requestPending);
}

bool AnimBase::HasPendingBuilds() const
{
    return m_modelSet && m_modelSet->HasPendingBuilds();
}

void AnimBase::PollModelLoadsOnce()
{
    // The builder's request is answered before the builds are polled, so a build it starts already
    // counts as pending in the check below and the ready report waits for it.
    if (m_buildRecord && m_buildRecord->requestPending)
        AnimModelBuilder::AnswerRequest(*m_buildRecord);
    m_modelSet->PollBuilds();
    if (m_readyPending && !m_modelSet->HasPendingBuilds())
    {
        // Cleared before the callback runs: an owner that requests another load from inside it
        // sets the flag again, and clearing it afterwards would lose that report.
        m_readyPending = false;
        // A build that ended without an object leaves the model unloaded: the owner hears it failed.
        NotifyReady(GetModel() == nullptr);
    }
    // A refresh asked for before any object showed waits for the first one.
    if (m_refreshPending)
        ApplyRefresh();
}

// ---- detail levels

bool AnimBase::SetDetailLevel(int32_t level, bool async)
{
    if (level < -1 || level >= LevelCount)
        return false;
    // GetBlockedLevels always adds level 1 to the stored mask. With a stored mask of 4 the blocked
    // bits are 4 | 2 = 6, so only levels 0 and 3 can be picked.
    const uint32_t blocked = GetBlockedLevels();
    // The requested level stands when every candidate is blocked, so a pick always exists.
    int32_t pick = level;
    for (const int32_t candidate : ILodRecycler::GetLodFallbackOrder(level))
    {
        if ((blocked & (1u << candidate)) == 0)
        {
            pick = candidate;
            break;
        }
    }
    if (pick == m_detailLevel)
        return false;
    // Stored before ShowLevel, which is not passed a level.
    m_detailLevel = pick;
    m_modelSet->ShowLevel(async);
    return true;
}

bool AnimBase::ForceDetailLevel(int32_t level)
{
    if (level < -1 || level >= LevelCount)
        return false;
    // Unlike SetDetailLevel this pays no heed to blocked levels and tries no other level.
    m_detailLevel = level;
    m_modelSet->SetShownLevel(level);
    return true;
}

void AnimBase::SetBlockedLevels(uint32_t mask)
{
    if (mask == m_blockedLevels)
        return;
    // Looks for a level that the new mask blocks while a build to show it is still pending, and
    // cancels that build. The loop stops at the first such level, counting from 0.
    for (int32_t level = 0; level < LevelCount; ++level)
    {
        if ((mask & (1u << level)) == 0 || (m_modelSet->GetPendingPurpose(level) & AnimModelSet::PurposeShow) == 0)
            continue;
        m_modelSet->CancelShowBuildOf(level);
        break;
    }
    m_blockedLevels = mask;
}

void AnimBase::SetKeptLevels(uint32_t mask, bool async)
{
    m_keptLevels = mask;
    // Every level is told, not just those whose bit changed: mask 5 keeps levels 0 and 2 and lets
    // go of 1 and 3. The call is virtual, so a wielding model passes each one on to its weapons.
    for (int32_t level = 0; level < LevelCount; ++level)
        SetLevelKept(level, (mask & (1u << level)) != 0, async);
}

void AnimBase::SetLevelKept(int32_t level, bool keep, bool async)
{
    m_modelSet->SetLevelKept(level, keep, async);
}

void AnimBase::DropCachedLevel(int32_t level)
{
    m_modelSet->DropCachedLevel(level);
}

int32_t AnimBase::ExcludePartName(const YDBase::YDString& name, int32_t level)
{
    if (level < 0 || level >= LevelCount)
        return -1;
    std::vector<YDBase::YDString>& list = m_excludedParts[static_cast<size_t>(level)];
    // A name already listed answers its old position. With "a" and "b" in the list, "a" gives 0
    // and adds nothing, while a new "c" gives 2.
    const auto found = std::find(list.begin(), list.end(), name);
    if (found != list.end())
        return static_cast<int32_t>(found - list.begin());
    list.push_back(name);
    return static_cast<int32_t>(list.size()) - 1;
}

const std::vector<YDBase::YDString>& AnimBase::GetExcludedParts(int32_t level) const
{
    // The function returns a reference, so a level out of range needs an empty list that lives on
    // after the call.
    static const std::vector<YDBase::YDString> none;
    return level >= 0 && level < LevelCount ? m_excludedParts[static_cast<size_t>(level)] : none;
}

void AnimBase::SetLodLevel(int32_t level)
{
    m_lodLevel = level;
    // Before anything is shown the level only says which level the first load builds.
    if (!GetModel() && !HasPendingBuilds())
        ForceDetailLevel(level);
}

void AnimBase::ApplyLodLevel()
{
    // Until the manager named a level the model stays at the one it was loaded with.
    if (GetModel() && m_lodLevel >= 0)
        SetDetailLevel(m_lodLevel, true);
}

// Brings a newly shown object in line with the model. The order matters: waiting placement comes
// before the scene, so the object enters it where it belongs, and the builder's record follows the
// default gore, so what it sets is not overwritten by that.
void AnimBase::OnModelSwapped(int32_t swapKind)
{
    Graphics::IBaseObject* model = GetModel();
    // The new object took over what hung on the old one (the weapons) with their node names
    // only: they find the same nodes on it.
    if (model)
        model->ReattachChildren();
    if (swapKind == AnimModelSet::SwapLoad)
    {
        // The first object takes the place and facing its model was given while it loaded.
        if (model && m_placementWaits)
            MoveModel(m_waitingPosition, true);
        if (model && m_facingWaits)
            FaceAlong(m_waitingFacing, m_waitingFacingPitch);
        AttachObjectToScene(model);
        AddWaitingBankTrees();
        ApplyDefaultGore();
    }
    if (m_buildRecord)
        AnimModelBuilder::ApplyRecord(*this, *m_buildRecord);
    OnBodySwapped(swapKind);
    // A new object of an effect whose layer is off starts hidden too.
    if (m_hiddenByLayer)
        ApplyLayerHiding();
    // Updated only after OnBodySwapped, which can therefore still compare the old level with the
    // new one. The callback below already sees both equal.
    m_previousDetailLevel = m_detailLevel;
    if (m_detailChangeCallback)
        m_detailChangeCallback(m_detailChangeContext, swapKind);
    if (swapKind == AnimModelSet::SwapLevel)
        ReapplyStoredLook();
}

void AnimBase::ReapplyStoredLook()
{
    // The stored vector is handed on only when it differs: it is made to differ first.
    const Math::Vector4f vector = m_modelVector;
    m_modelVector = Math::Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
    SetModelVector(vector);
    SetColour(m_colour, true);
}

// ---- attachments

bool AnimBase::GetAttachmentPosition(int32_t slot, Math::Vector3f& out) const
{
    // On false `out` is left as it was, so a caller must not read it without checking the answer.
    const auto found = m_attachments.find(slot);
    if (found == m_attachments.end())
        return false;
    out = found->second;
    return true;
}

void AnimBase::SetAttachmentPosition(int32_t slot, const Math::Vector3f* position)
{
    if (position)
        m_attachments[slot] = *position;
    else
        m_attachments.erase(slot);
}

const AnimBase::BlendAnimation* AnimBase::GetBlendAnimation(uint32_t animation) const
{
    // The pointer leads into the map. Adding other animations does not move the entry, so it stays
    // valid until that entry is erased.
    const auto found = m_blendAnimations.find(animation);
    return found == m_blendAnimations.end() ? nullptr : &found->second;
}
