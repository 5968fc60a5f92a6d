#pragma once
// The four views of a renderable object besides Graphics::IBaseObject: the scene's
// Graphics::IRenderable, the animation side's Graphics::IAnimatable, the physics side's
// Physics::ISimulatable and facial animation's FacialAnimation::IFaceAnimatable. Each view's
// operations are called by position: their order is fixed and new ones go at the end. Deleting
// through any view deletes the object.

#include "base/app/services/IBaseObject.h"

#include <cstdint>

namespace Animation
{
class AnimationTree;
}
namespace Physics
{
class IPhysicsScene;
class ISimulatable;
class ISimulatableNode;
}
namespace Graphics
{
class IRenderableNode;
}
namespace Math
{
class Matrix4x4f;
struct VectorUA4f;
}
namespace GraphicsStructures
{
class Dependency;
class FaceActor;
class ObjectAnimationTask;
class ObjectAnimationTree;
class ObjectNode;
}

namespace Graphics
{
class IRenderable
{
public:
    using RenderableArray = IBaseObject::RenderableArray;

    // The update pass; true when the world transforms were rebuilt. `out` receives the renderable
    // nodes array.
    virtual bool UpdateTransform(RenderableArray** out) = 0;
    virtual RenderableArray* GetRenderList() = 0;
    virtual IAnimatable* GetAnimatable() = 0;
    virtual void GetPosition(Math::Vector4f& position) = 0;
    virtual void GetOrientation(Math::Quaternion& orientation) = 0;
    // Three floats each; with world the corners are transformed by the object transform.
    virtual void GetBounds(float* minimum, float* maximum, bool world) = 0;
    // Eight corners (X maximum, x minimum): XYZ, XyZ, xyZ, xYZ, XYz, Xyz, xyz, xYz.
    virtual void GetWorldCorners(Math::Vector4f* corners) = 0;
    virtual bool GetBoundingSphere(float* centre, float& radius) = 0;
    virtual ~IRenderable() = default;
};

class IAnimatable
{
public:
    virtual ~IAnimatable() = default;
    virtual void AcceptNodeList(void* /*list*/) {}
    virtual GraphicsStructures::ObjectAnimationTask* GetAnimationTask() = 0;
    virtual void EnableAnimation() = 0;
    virtual GraphicsStructures::ObjectNode* FindNode(const YDBase::YDString& name) = 0;
    virtual GraphicsStructures::ObjectAnimationTree* FindAnimationTree(const YDBase::YDString& name) = 0;
    virtual bool AddAnimationTree(const Animation::AnimationTree* resource) = 0;
    virtual bool RemoveAnimationTree(const YDBase::YDString& name) = 0;
    virtual bool PlayAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation, float first,
                               float second) = 0;
    virtual bool StopAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation) = 0;
    virtual void SetAnimationTime(const YDBase::YDString& tree, const YDBase::YDString& animation, float time) = 0;
    virtual void SetAnimationVectorUniform(float value) = 0;
    virtual void SetAnimationVector(float x, float y, float z, float w) = 0;
    virtual float* GetAnimationVector() = 0;
    virtual void SetAnimationTimeBlended(const YDBase::YDString& tree, const YDBase::YDString& animation, float time,
                                         int32_t blend) = 0;
    virtual float GetAnimationTime(const YDBase::YDString& tree, const YDBase::YDString& animation) = 0;
    virtual bool PlayAnimations(const YDBase::YDString& tree, const IBaseObject::StringArray& animations,
                                float first, float second) = 0;
    virtual bool StopAnimations(const YDBase::YDString& tree, const IBaseObject::StringArray& animations) = 0;
    virtual void SetAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                                    float blendTime) = 0;
    virtual void FadeAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                                     float time) = 0;
    virtual void SetAnimationWeightWave(const YDBase::YDString& tree, const YDBase::YDString& animation,
                                        int32_t first, int32_t second) = 0;
    virtual float GetAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation) = 0;
    virtual void SetAnimationRate(const YDBase::YDString& tree, const YDBase::YDString& animation, float rate) = 0;
    virtual const char16_t* GetAnimationResourceName(const YDBase::YDString& tree,
                                                     const YDBase::YDString& animation) = 0;
    virtual void DeleteAnimationTrees() = 0;
    // Runs one update phase (0 starts a new frame).
    virtual void Update(double timeStep, uint32_t phase) = 0;
    virtual GraphicsStructures::ObjectNode* GetRootNode() = 0;
    virtual float GetAnimationLength(const YDBase::YDString& animation, const YDBase::YDString& tree) = 0;
    virtual bool GetAnimationFlagA(const YDBase::YDString& animation, const YDBase::YDString& tree) = 0;
    virtual bool GetAnimationFlagB(const YDBase::YDString& animation, const YDBase::YDString& tree) = 0;
    virtual bool GetAnimationFlagC(const YDBase::YDString& animation, const YDBase::YDString& tree) = 0;
    virtual int32_t GetUserValue() = 0;
    virtual bool HasAnimation(const YDBase::YDString& animation, const YDBase::YDString& tree) = 0;
    virtual void AddDependency(GraphicsStructures::Dependency* dependency) = 0;
    virtual void RemoveDependency(GraphicsStructures::Dependency* dependency) = 0;
    virtual void SetTreeUpdateSwitch(uint8_t on) = 0;
    virtual void SetAnimationSpeed(double speed) = 0;
    virtual bool IsAnimationEnabled() = 0;
    // True once after the object was made or took another's place.
    virtual bool ConsumeFresh() = 0;
    virtual void ResetHeadPose() = 0;
    virtual int32_t CountPlayingAnimations() = 0;
};
}

namespace Physics
{
class ISimulatable
{
public:
    virtual ~ISimulatable() = default;
    virtual Graphics::IAnimatable* GetAnimatable() = 0;
    virtual void SetSimulationRecord(void* record) = 0;
    virtual void* GetSimulationRecord() = 0;
    virtual bool CreateSimulation(IPhysicsScene* scene) = 0;
    virtual bool ReleaseSimulation(IPhysicsScene* scene) = 0;
    virtual ISimulatableNode* FindSimulatableNode(const YDBase::YDString& name) = 0;
    virtual void SetSimulationUserValue(int32_t value) = 0;
    virtual int32_t GetSimulationUserValue() = 0;
    virtual void AddSimulationFlags(uint32_t bits) = 0;
    virtual uint32_t GetSimulationFlags() = 0;
    virtual void SetSimulationFlags(uint32_t value) = 0;
    virtual int32_t GetSimulatedShapeNames(Graphics::IBaseObject::StringArray& names) = 0;
    // The id of the game object behind the object; 0 for none. Physics ties its actors to it.
    virtual int32_t GetGameObjectId() { return 0; }
};
}

namespace Math
{
class Sphere;
}

namespace Physics
{
class IPhysicsActor;

// A cloth as its cloth node drives it every frame. The controls act on a made SDK cloth only: on a
// cloth whose creation failed they do nothing (IsSimulated false, a sphere of radius 0 at the
// node).
class IPhysicsCloth
{
public:
    virtual ~IPhysicsCloth() = default;
    virtual bool IsSimulated() const = 0;
    virtual void Freeze() = 0;
    virtual void Unfreeze() = 0;
    virtual void WakeUp() = 0;
    virtual void PutToSleep() = 0;
    virtual void GetBoundingSphere(Math::Sphere& out) const = 0;
    // The static flag: a static cloth does not simulate.
    virtual bool IsStatic() const { return !IsSimulated(); }
    virtual void WakeUp(float /*counter*/) { WakeUp(); }
    // What the last step wrote, held to the receive buffers' sizes.
    virtual uint32_t GetCurrentVertexCount() const { return 0; }
    virtual uint32_t GetCurrentIndexCount() const { return 0; }
    // A cloth value by its variable-set selector (12 to 14: the wind acceleration's x, y, z).
    virtual void SetProperty(int32_t /*selector*/, float /*value*/) {}
    // Whether the cloth's scene simulates at all.
    virtual bool IsSceneSimulationEnabled() const { return false; }
    // The node goes before the cloth: the cloth stops calling it.
    virtual void DetachNode() {}
};

// The node view through which physics finds the actor a node carries.
class ISimulatableNode
{
public:
    virtual ~ISimulatableNode() = default;
    virtual IPhysicsActor* GetSimulationActor() const = 0;
    // A copy of the node's world matrix once its object's transforms are current.
    virtual void GetSimulationTransform(Math::Matrix4x4f& out);
    // The object that owns the node; null without one.
    virtual ISimulatable* GetSimulatable() { return nullptr; }
    // The actor lets go of the node.
    virtual void ClearPhysicsActor() {}
    // The simulation moved the actor: the node takes the new pose at its next transform update.
    // Also called for a cloth node after a step that advanced its cloth: the node reads the
    // cloth's receive buffers.
    virtual bool OnSimulatedPoseChanged() { return false; }
    // The node's cloth goes: the node forgets it. Told once, when the cloth is handed to its
    // scene's release queue.
    virtual void OnClothRemoved() {}
};
}

namespace Graphics
{
// A node as animation and the object read it: world transforms, and the rotation and translation
// that animation tracks write.
class IAnimatableNode
{
public:
    virtual ~IAnimatableNode() = default;
    virtual const Math::Matrix4x4f* GetObjectSpaceTransform() = 0;
    // All four components of the world matrix's translation column.
    virtual Math::Vector4f& GetWorldPosition(Math::Vector4f& out) const = 0;
    virtual Math::Quaternion& GetWorldRotation(Math::Quaternion& out) const = 0;
    // As the two above, after the owner brought its transforms up to date.
    virtual void GetWorldPositionCurrent(Math::Vector4f& out) = 0;
    virtual void GetWorldRotationCurrent(Math::Quaternion& out) = 0;
    // True when the owner rebuilt its transforms.
    virtual bool UpdateObjectTransforms() = 0;
    virtual Math::Quaternion* GetRotationPointer() = 0;
    virtual Math::Vector4f* GetComposedTranslationPointer() = 0;
    // The model-space rest matrix of the node and its inverse.
    virtual void GetRestMatrices(Math::Matrix4x4f& rest, Math::Matrix4x4f& inverseRest) const = 0;
    virtual const YDBase::YDString& GetName() const = 0;
    virtual IRenderableNode* AsRenderableNode() { return nullptr; }
    virtual bool QueryDefaultFalse() { return false; }
};
}

namespace FacialAnimation
{
// A node as the facial animation player drives it: a bone offset applied after the animated
// rotation, and face-driven material values.
class IFaceAnimatableNode
{
public:
    virtual ~IFaceAnimatableNode() = default;
    // The third argument is not used.
    virtual void SetFaceTransform(const Math::Quaternion& rotation, const Math::Vector4f& translation,
                                  int32_t unused) = 0;
    // The node material's vector array of that name, made with one zero vector when the material
    // has none; null without a material.
    virtual YDBase::YDDynArray<Math::VectorUA4f>* GetOrCreateFaceParameter(const YDBase::YDString& name) = 0;
    // Sets the vector array (by value); null without a material.
    virtual YDBase::YDDynArray<Math::VectorUA4f>* SetFaceParameter(const YDBase::YDString& name,
                                                                   YDBase::YDDynArray<Math::VectorUA4f>& values) = 0;
};

class IFaceAnimatable
{
public:
    virtual ~IFaceAnimatable() = default;
    virtual int32_t GetFaceResource() = 0;
    virtual GraphicsStructures::FaceActor* GetFaceActor() = 0;
    virtual bool SetFaceActor(GraphicsStructures::FaceActor* actor) = 0;
    // Asks for a transform update while the object is visible.
    virtual bool RequestFaceUpdate() = 0;
};
}
