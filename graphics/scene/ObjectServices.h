#pragma once
// What the renderable object reaches of the subsystems above the scene graph: the model library's
// blueprints and morphs, the animation side's per-object task, trees and controllers, the facial
// animation player, the physics side's simulation object, and the attachments between objects.
// Each is an interface here; its owner implements it and the program installs the owner's
// ObjectServices at start-up. With nothing installed an object has no animation task and no face
// actor, and only the blueprints, morphs and simulation objects a caller hands it.
//
// Update thread, except the animation task, which runs an object's update phases on a worker.

#include "base/app/services/IBaseObject.h"
#include "base/app/services/InstalledService.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/ObjectBlueprint.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Animation
{
class AnimationTree;
}
namespace Math
{
class Matrix4x4f;
class Quaternion;
}
namespace Physics
{
class IPhysicsScene;
class ISimulatableNode;
class IPhysicsActor;
class IPhysicsCloth;
}
namespace Multithreading
{
class Task;
}
namespace FacialAnimation
{
class FacialAnimationBlueprint;
class IFaceAnimatable;
class IFaceAnimatableNode;
}
namespace GraphicsStructures
{
class Object;
class ObjectNode;
class ObjectNodeBlueprint;

// Head-morph data as the character generator hands it over.
class MorphData
{
public:
    virtual ~MorphData() = default;
    virtual float GetHeadValue() const { return 0.0f; }
};

// One tie between a parent (an object and one of its nodes) and what follows that node: another
// object (ObjectAttachDependency) or a node (NodeAttachDependency). The parent keeps it in its
// attachments as parent; an object attachment is also kept by its child, a node attachment by its
// child node. Whichever side goes first unlinks it from the other and deletes it. The node name is
// kept so that the node can be found again after the parent's model was rebuilt (SetParent).
// The bodies are in ObjectDependencies.cpp.
class Dependency
{
public:
    Dependency() = default;
    Dependency(const Dependency&) = delete;
    Dependency& operator=(const Dependency&) = delete;
    // Leaves the parent's list when a parent is set.
    virtual ~Dependency();
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) = 0;
    // The child side lets go of it (the parent is deleting it).
    virtual void ReleaseChild() = 0;
    // Stores the parent and finds the named node in it again (a failed search keeps the old node).
    virtual void SetParent(Graphics::IAnimatable* parent);
    // Moves what follows the parent node, at most once a frame; true when the object it acts on
    // moved.
    virtual bool Update() = 0;
    virtual bool IsAttachment() const { return false; }
    // An attachment between two whole objects (decals, zone records and simulation values follow it).
    virtual bool IsObjectAttachment() const { return false; }
    virtual void ApplyDecal() {}
    virtual void RemoveDecal() {}
    virtual Object* GetChildObject() const { return nullptr; }
    virtual void SetChildObject(Object* /*child*/) {}
    // The parent as an object; null when there is none (or the parent is no scene-graph object).
    virtual Object* GetParentObject() const;

    // Leaves the earlier parent's list, joins the new parent's and stores the three values.
    void Init(Graphics::IAnimatable* parent, ObjectNode* parentNode, const YDBase::YDString& parentNodeName);
    // Forgets parent, node and name without telling anyone.
    void Clear();
    // Leaves the parent's list, then forgets everything.
    void Detach();
    bool IsAttachedTo(const ObjectNode* node) const { return m_parentNode == node; }
    Graphics::IAnimatable* GetParent() const { return m_parent; }
    ObjectNode* GetParentNode() const { return m_parentNode; }
    bool HasParentNode() const { return m_parentNode != nullptr; }
    const YDBase::YDString& GetParentNodeName() const { return m_parentNodeName; }
    // Forgets that it was worked out this frame.
    void ClearResolved() { m_resolved = false; }
    bool IsResolved() const { return m_resolved; }

protected:
    Graphics::IAnimatable* m_parent = nullptr;
    ObjectNode* m_parentNode = nullptr;
    YDBase::YDString m_parentNodeName;
    bool m_resolved = false;
};

// The physics side's object for a renderable object.
class SimulationObject
{
public:
    virtual ~SimulationObject() = default;
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) = 0;
    virtual void SetSimulatable(Physics::ISimulatable* view) = 0;
    // By the difference between the new and the last position handed over.
    virtual void Move(const Math::Vector4f& difference) = 0;
    virtual void Rotate(const Math::Quaternion& orientation, const Math::Quaternion& previous) = 0;
    virtual void MakeKinematic() = 0;
    virtual void MakeDynamic() = 0;
    virtual void AddFlags(uint32_t bits) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual void SetFlags(uint32_t value) = 0;
    // Hands a value to every actor.
    virtual void SetValue(int32_t value) = 0;

    // ---- Creation and binding to the object's nodes
    // 1 while the nodes are being bound, 2 once the object is set up.
    virtual void Activate(int32_t /*stage*/) {}
    // The three set-up steps after creation, called in this order.
    virtual void SetUpShapes() {}
    virtual void SetUpJoints() {}
    virtual void SetUpState() {}
    // 1: an object whose shapes no emitter may spawn on.
    virtual int32_t GetKind() { return 0; }
    // Drops the part that a going node carried.
    virtual void RemoveItem(int32_t /*value*/) {}
    // The actor of a node whose blueprint has a rigid-body prototype (the node gives the
    // prototype, its name as the actor's and, through its object's static flag, whether the actor
    // is static); null when none is made.
    virtual Physics::IPhysicsActor* CreateActor(ObjectNode& /*node*/) { return nullptr; }
    // The cloth of a node whose blueprint has a cloth prototype; null when none is made. The
    // simulation object owns it.
    virtual Physics::IPhysicsCloth* CreateCloth(ObjectNode& /*node*/) { return nullptr; }
    // The existing actor of that name; null for none.
    virtual Physics::IPhysicsActor* FindActor(const YDBase::YDString& /*name*/) { return nullptr; }
    // 0: the simulation moves the node; 1: the node moves the actor; any other value: neither.
    virtual int32_t GetActorControlMode(const Physics::IPhysicsActor& /*actor*/) { return -1; }
    // The actor's global pose (translation in the fourth column); false when it has none.
    virtual bool GetActorPose(const Physics::IPhysicsActor& /*actor*/, Math::Matrix4x4f& /*pose*/) { return false; }
    virtual void SetActorPose(Physics::IPhysicsActor& /*actor*/, const Math::Matrix4x4f& /*pose*/) {}
    // The actor takes the node, or lets go of it (calling the node's ClearPhysicsActor).
    virtual void AttachNode(Physics::IPhysicsActor& /*actor*/, Physics::ISimulatableNode& /*node*/) {}
    virtual void DetachNode(Physics::IPhysicsActor& /*actor*/, Physics::ISimulatableNode& node);
};

// ---- What the object blends for its animation trees
//
// A parameter binding ties a named animation channel to a value of the object (a decal colour, an
// emitter parameter, a material value) by the value's address. Kinds: 0 float, 1 three floats,
// 2 four floats, 3 quaternion; every value is kept in a four-float area.
struct ParameterBinding
{
    // An export-table entry that nothing bound yet.
    static constexpr int32_t kUnbound = 4;

    float rest[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    void* target = nullptr;
    int32_t firstIndex = -1;
    int32_t secondIndex = -1;
    // The channel name tracks are matched against.
    const char16_t* name = nullptr;
    int32_t kind = 0;
    // Kept for the animation side.
    int32_t animationValues[3] = {0, 0, 0};
};

class ObjectAnimationTrack;

// One slot of the track table: the track that drives a binding within a block, and its state.
struct TrackSlot
{
    ObjectAnimationTrack* track = nullptr;
    uint16_t state = 0;
};

// Where a track is sampled: two 16-bit values the tree hands over.
struct SampleKey
{
    uint16_t first = 0;
    uint16_t second = 0;
};

// One entry of the blend tree the trees rebuild every frame, stored children first: an entry with
// a sub-range combines entries before it, and the last entry is the root.
struct BlendEntry
{
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t first = 0;
    // 0 for a leaf.
    int32_t count = 0;
    float weight = 0.0f;
    int32_t blockStart = -1;
    SampleKey key;
    const void* data = nullptr;
};

// An override or additive layer's sample of one playing animation.
struct BlendContribution
{
    const void* data = nullptr;
    float weight = 0.0f;
    int32_t blockStart = -1;
    SampleKey key;
};

class ObjectAnimationTrack
{
public:
    virtual ~ObjectAnimationTrack() = default;
    // Writes one value of the kind (one float, or four) to `out`.
    virtual void Sample(const SampleKey& key, uint16_t& state, const void* data, int32_t kind, float* out) = 0;
};

// A node of a tree that plays one animation; the object hands it a block of track slots.
class ObjectAnimationNode
{
public:
    virtual ~ObjectAnimationNode() = default;
    // The first slot of its block; -1 without one.
    int32_t blockStart = -1;
};

// An animation tree instance owned by an object. The requests take the animation's name as wide
// characters; a tree that does not know the animation answers as the defaults do.
class ObjectAnimationTree
{
public:
    virtual ~ObjectAnimationTree() = default;
    virtual const YDBase::YDString& GetName() const = 0;
    virtual void SetOwner(Object* owner) = 0;
    // Forgets every node's binding block (the object that owned them is gone).
    virtual void ResetBindingBlocks() = 0;
    virtual void TimeUpdate(double timeStep, bool updateSwitch) = 0;
    // Advances the weight envelopes and asks the owner for a block (AllocateBlock) for each playing
    // node that starts to weigh without one.
    virtual void WeightUpdate() = 0;
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) = 0;

    // ---- Requests the object forwards
    // A blend time of -1 sets the weight at once.
    virtual void SetWeight(const char16_t* /*animation*/, float /*weight*/, float /*blendTime*/) {}
    virtual void FadeWeight(const char16_t* /*animation*/, float /*weight*/, float /*time*/) {}
    virtual void SetWeightWave(const char16_t* /*animation*/, int32_t /*first*/, int32_t /*second*/) {}
    virtual float GetWeight(const char16_t* /*animation*/) { return 0.0f; }
    virtual void SetRate(const char16_t* /*animation*/, float /*rate*/) {}
    virtual bool Play(const char16_t* /*animation*/, float /*first*/, float /*second*/) { return false; }
    virtual bool Stop(const char16_t* /*animation*/) { return false; }
    virtual void SetTime(const char16_t* /*animation*/, float /*time*/) {}
    virtual void SetTimeBlended(const char16_t* /*animation*/, float /*time*/, int32_t /*blend*/) {}
    virtual float GetTime(const char16_t* /*animation*/) { return 0.0f; }
    // -1 when the tree has no such animation.
    virtual float GetLength(const char16_t* /*animation*/) { return -1.0f; }
    // The first, second and third flag queries (which 0, 1, 2).
    virtual bool GetFlag(int32_t /*which*/, const char16_t* /*animation*/) { return false; }
    virtual bool HasAnimation(const char16_t* /*animation*/) { return false; }
    // The resource name of the animation; null when the tree's resource has none of that name.
    virtual const char16_t* GetResourceName(const char16_t* /*animation*/) { return nullptr; }
    // Animation nodes that weigh, play and have a current animation.
    virtual int32_t CountPlaying() { return 0; }
    // The node's weight follows a transition curve (eight floats: four control points of weight
    // over seconds), falling with direction 0 and rising with 1.
    virtual bool SetWeightCurve(const char16_t* /*animation*/, const float* /*curve*/, int32_t /*direction*/)
    {
        return false;
    }
    // The time (seconds) at which the playing node raises its marker event.
    virtual bool SetMarker(const char16_t* /*animation*/, float /*seconds*/) { return false; }

    // ---- Blending
    // Adds this tree's blend entries and its override and additive contributions.
    virtual void Gather(std::vector<BlendEntry>& /*entries*/, std::vector<BlendContribution>& /*overrides*/,
                        std::vector<BlendContribution>& /*additives*/, const float* /*animationVector*/)
    {
    }
    // Appends the entry that stands for the whole tree; false when it has none this frame.
    virtual bool AppendRootEntry(std::vector<BlendEntry>& /*entries*/) { return false; }
    // Fills the block with the node's tracks, matched to the bindings by name; the block has one
    // slot per binding.
    virtual bool FillTracks(ObjectAnimationNode& /*node*/, const std::vector<ParameterBinding>& /*bindings*/,
                            TrackSlot* /*block*/)
    {
        return false;
    }
};

// A controller that drives one value of the object every frame (flickering lights).
class ObjectController
{
public:
    virtual ~ObjectController() = default;
    virtual void Update(double timeStep) = 0;
};

// The per-object animation task; RunNow runs one frame at once.
class ObjectAnimationTask
{
public:
    virtual ~ObjectAnimationTask() = default;
    virtual void RunNow(double timeStep) = 0;
    // The pool task that runs one frame of the object's animation on a worker (it takes the step
    // of the object's own clock); the scene's animation sub-manager batches it. Null for a task
    // that only runs on demand.
    virtual Multithreading::Task* GetUpdateTask() { return nullptr; }
};

// The facial animation player of an object.
class FaceActor
{
public:
    virtual ~FaceActor() = default;
    // The name of the node the player's face hangs on.
    virtual YDBase::YDString GetRootName() { return YDBase::YDString(); }
    // Null when the object has no such node.
    virtual void SetBaseNode(ObjectNode* /*node*/) {}
    // The part is 0 for the neck above the head, 1 for the head without the mouth, 2 for the mouth.
    virtual bool RegisterNode(const YDBase::YDString& /*name*/, ObjectNode* /*node*/, int32_t /*part*/)
    {
        return false;
    }
    // Lets go of the object's nodes.
    virtual void Detach() {}
    // The object the player drives, given before its nodes are registered; null lets go of it.
    virtual void SetTarget(FacialAnimation::IFaceAnimatable* /*target*/) {}
    // The node whose material takes the face's morph weights, found by this name; empty when the
    // face has no morphs.
    virtual YDBase::YDString GetMorphPartName() { return YDBase::YDString(); }
    virtual bool SetMorphReceiver(FacialAnimation::IFaceAnimatableNode* /*receiver*/) { return false; }
};

// The parts the subsystems above install for every object.
class ObjectServices : public InstalledService<ObjectServices>
{
public:
    virtual ~ObjectServices() = default;
    // The animation task of a new object; null leaves it without one.
    virtual std::unique_ptr<ObjectAnimationTask> CreateAnimationTask(Object& /*object*/) { return nullptr; }
    // Gives a face actor back to the facial animation manager.
    virtual void ReleaseFaceActor(FaceActor* /*actor*/) {}
    // A new face player of the facial-animation blueprint a model names; null while no facial
    // animation is installed or when the manager makes none.
    virtual FaceActor* CreateFaceActor(FacialAnimation::FacialAnimationBlueprint& /*blueprint*/) { return nullptr; }
    // The facial-animation blueprint of the actor a model names, owned by the facial animation
    // manager; null while no facial animation is installed or when it has no such actor.
    virtual FacialAnimation::FacialAnimationBlueprint* LoadFaceBlueprint(const YDBase::YDString& /*actorName*/)
    {
        return nullptr;
    }
    // A tree instance of the resource, and the name its tree would have; null and empty while no
    // animation side is installed.
    virtual std::unique_ptr<ObjectAnimationTree> CreateAnimationTree(
        const Animation::AnimationTree& /*resource*/)
    {
        return nullptr;
    }
    virtual YDBase::YDString GetAnimationTreeName(const Animation::AnimationTree& /*resource*/)
    {
        return YDBase::YDString();
    }
    // The physics scene's object for a renderable object at the position (three floats); null
    // while no physics side is installed.
    virtual std::unique_ptr<SimulationObject> CreateSimulationObject(Physics::IPhysicsScene& /*scene*/,
                                                                     const float* /*position*/,
                                                                     Physics::ISimulatable& /*view*/)
    {
        return nullptr;
    }
    // The animation clock's seconds of this frame on a timer channel (0 game time, any other
    // unpaused time); 0 while no animation side is installed.
    virtual float GetElapsedTime(int32_t /*channel*/) { return 0.0f; }
};

// Set by the animated-model layer while it loads a model on the update thread: model loads then
// take no physics asset. Clear unless set.
void SetAnimatedModelLoadFlag(bool loading);
bool GetAnimatedModelLoadFlag();

// The occlusion library's objects of a renderable object: a main object, an optional second one
// and whether the object occludes. Made and released by the occlusion scene through the handler.
struct ObjectOcclusionRecord
{
    void* first = nullptr;
    void* second = nullptr;
    bool occluder = false;
    // The user data both objects carry, and the run of the library that made them.
    void* userData = nullptr;
    uint32_t libraryRun = 0;
};
struct ObjectOcclusionHandler
{
    void (*setProperty)(void* occlusionObject, int32_t property, bool value) = nullptr;
    void (*setObjectToCell)(void* occlusionObject, const float* matrix) = nullptr;
    void (*release)(ObjectOcclusionRecord& record) = nullptr;
};
void SetObjectOcclusionHandler(const ObjectOcclusionHandler& handler);
const ObjectOcclusionHandler& GetObjectOcclusionHandler();
}
