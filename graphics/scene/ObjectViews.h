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
class ModelAnimationTreeResource;
}
namespace Physics
{
class IPhysicsScene;
class ISimulatableNode;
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
    virtual bool AddAnimationTree(const Animation::ModelAnimationTreeResource* resource) = 0;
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
};
}

namespace Physics
{
class PhysicsActor;

// The node view through which physics finds the actor a node carries.
class ISimulatableNode
{
public:
    virtual ~ISimulatableNode() = default;
    virtual PhysicsActor* GetSimulationActor() const = 0;
};

// The rigid body a node blueprint describes: the names of its shape prototypes, in order.
class RigidBodyPrototype
{
public:
    virtual ~RigidBodyPrototype() = default;
    virtual int32_t GetShapeCount() const = 0;
    virtual const YDBase::YDString& GetShapeName(int32_t index) const = 0;
};
}

namespace FacialAnimation
{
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
