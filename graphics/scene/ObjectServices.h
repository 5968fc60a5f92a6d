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

#include <cstdint>
#include <memory>

namespace Math
{
class Quaternion;
}
namespace GraphicsStructures
{
class Object;
class ObjectNode;

// The model description an object was made from: the values the object reads of it.
class ObjectBlueprint
{
public:
    virtual ~ObjectBlueprint() = default;
    virtual const YDBase::YDString& GetName() const = 0;
    // The model box, as homogeneous corners.
    virtual Math::Vector4f GetBoxMinimum() const = 0;
    virtual Math::Vector4f GetBoxMaximum() const = 0;
    virtual bool IsDecal() const { return false; }
    virtual Math::Vector4f GetDecalColour() const { return Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f); }
    virtual const YDBase::YDString& GetDecalTexture() const = 0;
    virtual float GetDecalFirstValue() const { return 0.0f; }
    virtual float GetDecalSecondValue() const { return 0.0f; }
    virtual int32_t GetDecalMode() const { return 0; }
    virtual int32_t GetFaceResource() const { return 0; }
    virtual float GetWarmUp() const { return 0.0f; }
    // A new object of this model; null when it cannot be made. The caller owns it.
    virtual Object* CreateObject(const YDBase::YDString& name, int32_t userValue, int32_t simulationUserValue,
                                 uint32_t simulationFlags) = 0;
};

// A morph of the model library: the nodes apply it themselves (ObjectNode::ApplyMorph).
class Morph
{
public:
    virtual ~Morph() = default;
    virtual void VisitResources(ResourceVisitor& /*visitor*/) {}
    // Takes the name, lists and values of head-morph data.
    virtual void InitialiseFrom(const YDBase::YDString& /*name*/, const MorphData& /*data*/) {}
};

// Head-morph data as the character generator hands it over.
class MorphData
{
public:
    virtual ~MorphData() = default;
    virtual float GetHeadValue() const { return 0.0f; }
};

// One attachment of an object: as child it moves the object after its parent; as parent it moves
// the attached object or node after this object.
class Dependency
{
public:
    virtual ~Dependency() = default;
    // True when it moved the object it acts on.
    virtual bool Update() = 0;
    // An attachment between two whole objects (decals, zone records and simulation values follow it).
    virtual bool IsObjectAttachment() const { return false; }
    virtual Object* GetChildObject() const { return nullptr; }
    virtual void SetChildObject(Object* /*child*/) {}
    virtual Object* GetParentObject() const { return nullptr; }
    virtual bool HasParentNode() const { return false; }
    // Forgets that it was worked out this frame.
    virtual void ClearResolved() {}
    virtual uint32_t GetMemoryFootprint() const { return 0; }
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
};

// An animation tree instance owned by an object.
class ObjectAnimationTree
{
public:
    virtual ~ObjectAnimationTree() = default;
    virtual const YDBase::YDString& GetName() const = 0;
    virtual void SetOwner(Object* owner) = 0;
    // Forgets every node's binding block (the object that owned them is gone).
    virtual void ResetBindingBlocks() = 0;
    virtual void TimeUpdate(double timeStep, bool updateSwitch) = 0;
    virtual void WeightUpdate() = 0;
    virtual void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) = 0;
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
};

// The facial animation player of an object.
class FaceActor
{
public:
    virtual ~FaceActor() = default;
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
};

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
