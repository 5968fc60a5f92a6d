/*
 * Stands in for what an Object works with, so that a test can build a node tree by hand and read
 * back what the tree, its actors and its simulation were told. TestObject makes the Object and its
 * root, then hangs nodes below it and offers them to the object as emitters; the simulation fake
 * creates actors and can write the calls it gets as text into a log. Answers and records sit in
 * public fields, set before a call and read after it. Raw pointers here do not own: a node belongs
 * to its parent, an actor to the simulation, and a log must outlive its simulation.
 */
#pragma once
// Small objects, nodes and recording fakes for the attachment, simulation and animation tests of
// the renderable object.

#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "world/PhysicsActor.h"

#include <memory>
#include <string>
#include <vector>

namespace ObjectViewFakes
{
using namespace GraphicsStructures;

class NamedBlueprint final : public ObjectNodeBlueprint
{
public:
    explicit NamedBlueprint(const char16_t* name) : m_name(name) {}
    const YDBase::YDString& GetName() const override { return m_name; }
    const Physics::RigidBodyPrototype* GetRigidBodyPrototype() const override { return body; }
    // Not owned: the prototype must outlive the blueprint. Null is handed on as it is, for a
    // blueprint without a body.
    const Physics::RigidBodyPrototype* body = nullptr;

private:
    YDBase::YDString m_name;
};

// A body of one sphere per name.
class Body final : public Physics::RigidBodyPrototype
{
public:
    explicit Body(const std::vector<YDBase::YDString>& names)
    {
        // A repeated name gives a further sphere, and an empty list gives a body with no shapes.
        for (const YDBase::YDString& shapeName : names)
        {
            auto shape = std::make_unique<Physics::SphereShapePrototype>();
            shape->name = shapeName;
            AddShape(std::move(shape));
        }
    }
};

class Actor final : public Physics::IPhysicsActor
{
public:
    explicit Actor(std::vector<YDBase::YDString> names = {}) : shapes(std::move(names)) {}
    uint32_t GetShapeCount() const override { return static_cast<uint32_t>(shapes.size()); }
    const YDBase::YDString* GetShapeName(uint32_t index) const override
    {
        // Points into the vector, so changing shapes makes earlier results invalid. An index past
        // the end gives null.
        return index < GetShapeCount() ? &shapes[index] : nullptr;
    }
    std::vector<YDBase::YDString> shapes;
};

// A node of any kind; emitters record the shapes they are given and carry a target node.
class FakeNode : public ObjectNode
{
public:
    FakeNode(Object* owner, const char16_t* name, uint32_t kind = kKindPlain,
             const ObjectNodeBlueprint* blueprint = nullptr)
        : ObjectNode(owner, blueprint), m_kind(kind)
    {
        // With a blueprint the name argument is dropped, and no name is set on the node itself.
        if (!blueprint)
            SetName(name);
    }
    uint32_t GetKind() const override { return m_kind; }
    ObjectNode* GetTargetNode() override { return target; }
    bool SpawnsOnAttachments() const override { return spawnsOnAttachments; }
    // Follows the record: true once an actor was accepted, false again after a clear.
    bool SpawnsFromAttachments() const override { return !shapesTaken.empty(); }
    const std::vector<EmitterAttachmentRule>* GetAttachmentRules() const override { return &rules; }
    bool AddAttachmentShapes(Physics::IPhysicsActor* actor, bool, bool) override
    {
        // A null actor is refused and leaves no record. The same actor given twice is recorded
        // twice.
        if (!actor)
            return false;
        shapesTaken.push_back(actor);
        return true;
    }
    void ClearAttachmentShapes() override
    {
        shapesTaken.clear();
        // Counted even when the list was already empty, so a test can tell a clear from a list
        // that was never filled.
        ++clears;
    }
    // Just the settling refreshes are counted; a call with false leaves no trace.
    void RefreshEmitterTransforms(bool settle) override { settles += settle ? 1 : 0; }
    bool HasPhysicsParticles() const override { return physicsParticles; }
    void RegisterPhysicsParticles(Physics::IPhysicsScene*) override { ++registrations; }
    void UnregisterPhysicsParticles(Physics::IPhysicsScene*) override { ++unregistrations; }

    ObjectNode* target = nullptr;
    bool spawnsOnAttachments = true;
    bool physicsParticles = false;
    std::vector<EmitterAttachmentRule> rules;
    std::vector<Physics::IPhysicsActor*> shapesTaken;
    int clears = 0;
    int settles = 0;
    int registrations = 0;
    int unregistrations = 0;

private:
    uint32_t m_kind;
};

// A recording simulation object: what it was told, in order.
class RecordingSimulation final : public SimulationObject
{
public:
    // Without a log the text lines are dropped, while fields such as flags and posesSet are still
    // kept.
    explicit RecordingSimulation(std::vector<std::string>* log = nullptr, int32_t kind = 0) : m_log(log), m_kind(kind)
    {
    }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override
    {
        bytes = 0;
        secondCount = 0;
    }
    void SetSimulatable(Physics::ISimulatable* view) override
    {
        simulatable = view;
        Note(view ? "simulatable" : "no simulatable");
    }
    void Move(const Math::Vector4f& difference) override
    {
        // Components are cut to whole numbers, so a move by (2.9, 0, -1) reads "move 2 0 -1". The
        // w is not logged.
        if (m_log)
            m_log->push_back("move " + std::to_string(static_cast<int>(difference.x)) + " " +
                           std::to_string(static_cast<int>(difference.y)) + " " +
                           std::to_string(static_cast<int>(difference.z)));
    }
    void Rotate(const Math::Quaternion&, const Math::Quaternion&) override
    {
        if (m_log)
            m_log->push_back("rotate");
    }
    void MakeKinematic() override {}
    void MakeDynamic() override {}
    // Merges without logging, whereas SetFlags replaces and logs: from flags 1, AddFlags(2) leaves
    // 3 but SetFlags(2) leaves 2.
    void AddFlags(uint32_t bits) override { flags |= bits; }
    uint32_t GetFlags() override
    {
        // Reads are logged too, so reading the flags and writing them back shows as two lines in
        // order.
        Note("get flags");
        return flags;
    }
    void SetFlags(uint32_t value) override
    {
        Note("set flags " + std::to_string(value));
        flags = value;
    }
    void SetValue(int32_t) override {}
    void Activate(int32_t stage) override { Note("activate " + std::to_string(stage)); }
    void SetUpShapes() override { Note("shapes"); }
    void SetUpJoints() override { Note("joints"); }
    void SetUpState() override { Note("state"); }
    int32_t GetKind() override { return m_kind; }
    void RemoveItem(int32_t value) override { Note("remove " + std::to_string(value)); }
    Physics::IPhysicsActor* CreateActor(ObjectNode& node) override
    {
        Note("actor " + std::string(node.GetName().begin(), node.GetName().end()));
        // Each actor starts without shapes. It lives behind its own pointer, so the address
        // returned stays valid when the vector grows.
        actors.push_back(std::make_unique<Actor>());
        return actors.back().get();
    }
    int32_t GetActorControlMode(const Physics::IPhysicsActor&) override { return controlMode; }
    bool GetActorPose(const Physics::IPhysicsActor&, Math::Matrix4x4f& out) override
    {
        // One pose answers for whichever actor is asked. Poses that were set go to posesSet and do
        // not change it.
        out = pose;
        return true;
    }
    void SetActorPose(Physics::IPhysicsActor&, const Math::Matrix4x4f& value) override { posesSet.push_back(value); }

    Physics::ISimulatable* simulatable = nullptr;
    uint32_t flags = 0;
    std::vector<std::unique_ptr<Actor>> actors;
    // What the actors answer and were handed.
    int32_t controlMode = -1;
    Math::Matrix4x4f pose = Math::Matrix4x4f::Identity();
    std::vector<Math::Matrix4x4f> posesSet;

private:
    void Note(const std::string& line)
    {
        if (m_log)
            m_log->push_back(line);
    }
    std::vector<std::string>* m_log;
    int32_t m_kind;
};

// An object with a root node "root" and the nodes added below it.
struct TestObject
{
    explicit TestObject(const char16_t* name = u"Test", bool doNotRegister = true)
        : object(std::make_unique<Object>(name, 0, 0, 0, doNotRegister))
    {
        auto node = std::make_unique<FakeNode>(object.get(), u"root");
        // The raw pointer is taken before the move, which leaves the unique_ptr empty.
        root = node.get();
        object->SetRootNode(std::move(node));
    }
    FakeNode* Add(const char16_t* name, uint32_t kind = ObjectNode::kKindPlain, ObjectNode* parent = nullptr,
                  const ObjectNodeBlueprint* blueprint = nullptr)
    {
        auto node = std::make_unique<FakeNode>(object.get(), name, kind, blueprint);
        FakeNode* raw = node.get();
        (parent ? parent : root)->AddChild(std::move(node));
        // Offered whatever its kind; the Contains check below tells whether the object took it as
        // an emitter.
        object->AddEmitterNode(raw);
        // The fakes' emitters are given spawn rules: their object spawns on attachments.
        if (object->GetEmitterNodes().Contains(raw))
            object->SetHasEmitterAttachments();
        return raw;
    }
    Object* operator->() const { return object.get(); }

    std::unique_ptr<Object> object;
    // Not owned: the node lives in the object's tree and goes with it.
    FakeNode* root = nullptr;
};
}
