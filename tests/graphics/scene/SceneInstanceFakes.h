/*
 * Stands in for what surrounds a scene instance and records how the scene uses it, as counters,
 * pointers and lines of text that a test reads afterwards. Physics calls pass from the manager to
 * a world and its scene, and all end in the manager's one journal, which outlasts the worlds.
 * Animation trees and zone records are only addresses to compare, with no real content behind
 * them. The object services must be installed before a test makes its objects, because the run
 * counter reads the task they hand out.
 */
#pragma once
// What the scene instance tests share: an object that records what the scene does to it, a
// recording physics world and manager, an animation manager with one tree, a room, an
// environment provider, and an object-services stand-in whose animation tasks count their runs.

#include "base/app/services/AppServices.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/ISystems.h"
#include "base/threads/Task.h"
#include "graphics/scene/AtmosphereParameters.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/PhysicsWorld.h"
#include "world/IPhysicsScene.h"
#include "world/areas/IPlacementArea.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace SceneFakes
{
// An object that notes the scene's calls; `clothNode` answers the cloth-node question.
class RecordingObject final : public GraphicsStructures::Object
{
public:
    // Flags are set after the base is built and only when they are not zero, so a default object
    // keeps whatever flags the base gave it.
    explicit RecordingObject(const char16_t* name = u"Thing", uint32_t flags = 0)
        : Object(YDBase::YDString(name), 0, 0, 0, true)
    {
        if (flags)
            SetFlags(flags);
    }
    // Counts the call and then runs the real update, so bounds and transforms still change. The
    // other overrides here replace the base behaviour entirely.
    bool UpdateTransform(RenderableArray** out) override
    {
        ++transformUpdates;
        return Object::UpdateTransform(out);
    }
    // Says yes to kind 10 alone, and only while clothNode is set; any other kind gets false.
    bool HasRenderableNodeOfKind(uint32_t kind) override { return kind == 10 && clothNode; }
    void WarmUpEmitters() override { ++warmUps; }
    void FreezeBounds() override { ++freezes; }
    void SetMeshSwitch(bool on) override { meshSwitches.push_back(on); }
    void SetZoneRecord(const void* record) override { zoneRecord = record; }
    // A null tree is stored as well and answered with false, so it also wipes an earlier binding.
    bool AddAnimationTree(const Animation::AnimationTree* resource) override
    {
        boundTree = resource;
        return resource != nullptr;
    }
    bool PlayAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                       float time) override
    {
        // One line per call, such as "Door/Open 1.000000 0.500000": tree, animation, weight and
        // time, the numbers with the six decimals of std::to_string. Names are narrowed unit by
        // unit, so tests should keep to plain ASCII.
        plays.push_back(std::string(tree.begin(), tree.end()) + "/" + std::string(animation.begin(), animation.end()) +
                        " " + std::to_string(weight) + " " + std::to_string(time));
        // The call is noted before this answer, so a play that is told to fail still appears in
        // the list.
        return playSucceeds;
    }

    int transformUpdates = 0;
    int warmUps = 0;
    int freezes = 0;
    bool clothNode = false;
    bool playSucceeds = true;
    std::vector<bool> meshSwitches;
    const void* zoneRecord = nullptr;
    const Animation::AnimationTree* boundTree = nullptr;
    std::vector<std::string> plays;
};

// A scene with nothing in it: it makes no controllers, overlaps nothing and leaves a raycast's hit
// list untouched. Only the enabled and restored states are kept.
class FakePhysicsScene final : public Physics::IPhysicsScene
{
public:
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                        const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f&, const Math::Vector3f&, uint32_t, std::vector<Physics::RayHit>&) override {}
    void SetEnabled(bool on) override { enabled = on; }
    bool IsEnabled() const override { return enabled; }
    bool IsRestoredFromSave() const override { return restored; }

    // Starts off, so a test can tell that the code using the scene switched it on.
    bool enabled = false;
    bool restored = false;
};

// Every call, in order, as text; the scenes it made stay readable until it is deleted.
struct PhysicsJournal
{
    std::vector<std::string> calls;
    // An entry is null when the simulatable added is not also a base object.
    std::vector<Graphics::IBaseObject*> added;
    std::vector<Graphics::IBaseObject*> removed;
    // Points into the world that made the scene, so it may be read only until that scene is
    // destroyed; it is not reset then.
    FakePhysicsScene* lastScene = nullptr;
    int worldsAlive = 0;
    // Goes down only in DestroyScene. A world deleted with its scene still in place leaves the
    // count up, which shows that the scene was never handed back.
    int scenesAlive = 0;
    // Copied into a scene when it is created, so it has to be set before CreateScene is called.
    bool restoreNextScene = false;
};

// Writes to a journal it does not own, so the calls can still be read after the world is deleted.
// The journal must outlive it, as the destructor writes there too.
class RecordingWorld final : public Physics::IPhysicsWorld
{
public:
    explicit RecordingWorld(PhysicsJournal& journal) : m_journal(journal) { ++m_journal.worldsAlive; }
    ~RecordingWorld() override { --m_journal.worldsAlive; }
    void BeginStep() override { m_journal.calls.push_back("begin"); }
    void Simulate(Physics::IPhysicsScene* scene) override
    {
        // Tells the world's own scene from a foreign one, so a mix-up shows in the text.
        m_journal.calls.push_back(scene == m_scene.get() ? "simulate" : "simulate other");
    }
    // The world holds one scene at a time; an earlier one should go through DestroyScene before
    // the next is made, or the count of live scenes no longer fits.
    Physics::IPhysicsScene* CreateScene(int32_t owner) override
    {
        m_journal.calls.push_back("create scene " + std::to_string(owner));
        m_scene = std::make_unique<FakePhysicsScene>();
        m_scene->restored = m_journal.restoreNextScene;
        m_journal.lastScene = m_scene.get();
        ++m_journal.scenesAlive;
        return m_scene.get();
    }
    void DestroyScene(Physics::IPhysicsScene* scene) override
    {
        // A scene that this world does not hold is ignored and leaves no entry, so "destroy scene"
        // in the journal means one really went.
        if (scene != m_scene.get())
            return;
        m_journal.calls.push_back("destroy scene");
        m_scene.reset();
        --m_journal.scenesAlive;
    }
    void AddToScene(Physics::IPhysicsScene*, Physics::ISimulatable* simulatable) override
    {
        // The two interfaces are unrelated as far as this signature tells, so the object is found
        // by a dynamic cast. The scene argument is not recorded.
        m_journal.added.push_back(dynamic_cast<Graphics::IBaseObject*>(simulatable));
    }
    void RemoveFromScene(Physics::IPhysicsScene*, Physics::ISimulatable* simulatable) override
    {
        m_journal.removed.push_back(dynamic_cast<Graphics::IBaseObject*>(simulatable));
    }

private:
    PhysicsJournal& m_journal;
    std::unique_ptr<FakePhysicsScene> m_scene;
};

class RecordingPhysics final : public Ydrin::IPhysicsManager
{
public:
    // The caller takes ownership of the world, which refers to this manager's journal; the manager
    // therefore has to live longer than its worlds.
    Physics::IPhysicsWorld* CreateWorld() override { return new RecordingWorld(journal); }
    PhysicsJournal journal;
};

// One tree, "Door.anb", that is ready or not; every other name is missing.
class OneTreeAnimation final : public Ydrin::IAnimationManager
{
public:
    // Notes the name even when it is missing, so failed lookups can be checked too.
    std::shared_ptr<const Animation::AnimationTree> FindAnimationTree(const YDBase::YDString& name) override
    {
        asked.push_back(std::string(name.begin(), name.end()));
        if (!(name == YDBase::YDString(u"Door.anb")))
            return nullptr;
        ++handlesOut;
        // The deleter frees nothing and only lowers the count once the last copy of this handle
        // goes. Two lookups that are both still held give 2, and copies of one handle add nothing.
        // It captures this object, which must outlive the handles.
        return std::shared_ptr<const Animation::AnimationTree>(Tree(), [this](const auto*) { --handlesOut; });
    }
    // With ready off, the tree can be found but not yet used, a different case from a missing
    // tree.
    bool IsAnimationTreeReady(const Animation::AnimationTree* tree) override
    {
        return tree == Tree() && ready;
    }
    const Animation::AnimationTree* Tree() const
    {
        // The token's address serves as the tree's identity. There is no tree behind it, so it may
        // be compared but not dereferenced.
        return reinterpret_cast<const Animation::AnimationTree*>(&m_token);
    }

    bool ready = true;
    int handlesOut = 0;
    std::vector<std::string> asked;

private:
    int m_token = 0;
};

class TestRoom final : public IAreaRoom
{
public:
    int32_t GetRoomIndex() const override { return 3; }
    Math::Vector4f GetWorldPosition() const override { return position; }
    Math::Quaternion GetWorldOrientation() const override { return orientation; }
    // The address is what matters: a test can compare it with the zoneRecord kept by a
    // RecordingObject.
    const void* GetZoneRecord() const override { return &zone; }
    int32_t GetSceneObjectCount() const override { return static_cast<int32_t>(objects.size()); }
    // The index is not checked, so it must be from 0 to one below GetSceneObjectCount. The room
    // keeps ownership of the object.
    Graphics::IBaseObject* GetSceneObject(int32_t index) const override { return objects[index].get(); }
    // Destroys the objects at once, so pointers obtained from GetSceneObject are dead afterwards.
    void DeleteSceneObjects() override { objects.clear(); }

    Math::Vector4f position{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Quaternion orientation;
    int32_t zone = 12;
    std::vector<std::unique_ptr<RecordingObject>> objects;
};

class TestProvider final : public Graphics::IEnvironmentProvider
{
public:
    // The returned address is the same on each call, so it cannot signal a change; a test that
    // edits the inputs raises revision to announce it.
    const Graphics::ScatteringInputs* GetScatteringInputs(uint32_t& current) override
    {
        current = revision;
        return &inputs;
    }
    bool GetEnvironmentColour(Math::Vector4f& colour) const override
    {
        colour = environmentColour;
        return true;
    }
    Graphics::ScatteringInputs inputs;
    uint32_t revision = 1;
    Math::Vector4f environmentColour{0.25f, 0.5f, 0.75f, 2.0f};
};

// A pool task that counts its runs; the object's animation task hands it out.
class CountingTask final : public Multithreading::Task
{
public:
    CountingTask() : Task(Multithreading::TaskKindPool) {}
    Multithreading::TaskResult Run(float) override
    {
        // Atomic because a pool task may run on a worker thread. Relaxed order keeps the count
        // exact but orders nothing else, so a test must wait for its tasks by other means before
        // reading it.
        runs.fetch_add(1, std::memory_order_relaxed);
        return Multithreading::TaskResultSucceeded;
    }
    std::atomic<int> runs{0};
};

class CountingAnimationTask final : public GraphicsStructures::ObjectAnimationTask
{
public:
    // Does nothing, so the counter rises only through the update task.
    void RunNow(double) override {}
    // The task is a member, so the pointer is valid only as long as this animation task exists.
    Multithreading::Task* GetUpdateTask() override { return &task; }
    CountingTask task;
};

// Every object made while installed gets a counting animation task.
class CountingObjectServices final : public GraphicsStructures::ObjectServices
{
public:
    // Keeps the services that were installed before, and the destructor puts them back. Nested
    // instances must therefore end in reverse order.
    CountingObjectServices() { m_previous = Install(this); }
    ~CountingObjectServices() override { Install(m_previous); }
    std::unique_ptr<GraphicsStructures::ObjectAnimationTask> CreateAnimationTask(GraphicsStructures::Object&) override
    {
        return std::make_unique<CountingAnimationTask>();
    }

private:
    GraphicsStructures::ObjectServices* m_previous = nullptr;
};

inline int RunsOf(GraphicsStructures::Object& object)
{
    // The cast is unchecked, so the object must have been made while CountingObjectServices was
    // installed. A result of -1 means it has no task at all, while 0 means its task has not run.
    auto* task = static_cast<CountingAnimationTask*>(object.GetAnimationTask());
    return task ? task->task.runs.load() : -1;
}
}
