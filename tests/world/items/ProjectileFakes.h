/*
 * Stands in for the services a projectile calls and turns each call into a record or a scripted
 * answer. A test fills maps and lists such as hooks, lengths, ray hits or animation events first,
 * runs the code, then reads what was recorded. Creatures, Game, Audio and ModelFactory install
 * themselves when built and put the previous service back when destroyed, so they must be
 * destroyed in reverse order of construction. Models made by the factory are reached again through
 * ModelOf. The model log is the one record shared by all models.
 */
#pragma once
// Doubles for projectile and visual-effect tests: a recording model with hooks, nodes, bounds and
// animations; ray and sweep queries that answer from a script; an audio director, world services
// and creature services that record what they were asked; a placed object to launch from and aim
// at; a thread manager whose loading thread is real and whose update queue the test drains.

#include "base/app/services/AppServices.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "base/objects/CGameObjectArray.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "client/GameLayerServices.h"
#include "script/data/CScriptEvent.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ProjectileFakes
{
struct Node final : IModelNode
{
    Math::Vector3f position;
    Math::Quaternion rotation;
    Math::Vector3f GetWorldPosition() const override { return position; }
    Math::Quaternion GetWorldRotation() const override { return rotation; }
};

// What every recording model was told, in order, across models.
inline std::vector<std::string>& ModelLog()
{
    // Lives for the whole test run and nothing here empties it, so a test that compares it must
    // clear it first. There is no lock: a load on the loading thread writes here, so read it only
    // after that load's update task has run.
    static std::vector<std::string> log;
    return log;
}

struct RecordingModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t animation, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
        started.push_back(animation);
    }
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool value) override { hidden = value; }
    int32_t GetStateIndex() const override { return 0; }

    // Having an entry in lengths is what makes an animation playable, even with a length of 0. An
    // animation without an entry cannot be played and reports length 0.
    bool CanPlay(uint32_t animation) const override { return lengths.count(animation) != 0; }
    int32_t GetAnimationLength(uint32_t animation) const override
    {
        const auto it = lengths.find(animation);
        return it == lengths.end() ? 0 : it->second;
    }
    void StopAnimation(uint32_t animation) override { stopped.push_back(animation); }
    void EndAnimation(uint32_t animation) override { ended.push_back(animation); }
    IModelNode* FindNode(const YDBase::YDString& name) override
    {
        const auto it = nodes.find(name.ToNarrow().c_str());
        // Pointers into a std::map stay valid while other entries are added, so a test may add
        // nodes after the code has taken one.
        return it == nodes.end() ? nullptr : &it->second;
    }
    IModelNode* GetHook(int32_t index) override
    {
        const auto it = hooks.find(index);
        return it == hooks.end() ? nullptr : &it->second;
    }
    // Names are looked up in nodes, not in hooks: a hook set by index is not found by name.
    IModelNode* GetHookByName(const YDBase::YDString& name) override { return FindNode(name); }
    bool GetBounds(Math::Vector3f& low, Math::Vector3f& high) const override
    {
        // The same box for each call and never a failure. The defaults give a model 0.1 wide and 1
        // long, lying along Y.
        low = boundsLow;
        high = boundsHigh;
        return true;
    }
    bool AttachToNode(IModelNode& node, const Math::Vector3f& offset, const Math::Quaternion&) override
    {
        // Keeps the bare address, so the model that owns the node must outlive any use of it. The
        // rotation is dropped.
        attachedTo = &node;
        attachOffset = offset;
        return true;
    }
    void DetachFromNode() override
    {
        attachedTo = nullptr;
        ModelLog().push_back("detach");
    }
    bool LoadByName(uint32_t, const YDBase::YDString& name, const Math::Vector3f&, const Math::Quaternion&) override
    {
        // Waits on the calling thread before anything is recorded. While the gate is shut, loaded
        // still has its old value. With no loading thread the test would block itself here.
        if (loadGate)
            loadGate->Wait(-1);
        loaded = name.ToNarrow().c_str();
        ModelLog().push_back("load " + loaded);
        // A failed load still leaves its name in loaded and in the log; failLoad changes only the
        // answer.
        return !failLoad;
    }
    // Widens character by character, which is right for plain ASCII names such as "arrow".
    YDBase::YDString GetLoadedName() const override { return YDBase::YDString(std::u16string(loaded.begin(), loaded.end()).c_str()); }
    void ReleaseResources() override { loaded.clear(); }
    bool LoadEffectModel(uint32_t, const YDBase::YDString& name, IAnimatedModel*, bool) override
    {
        if (loadGate)
            loadGate->Wait(-1);
        loaded = name.ToNarrow().c_str();
        ModelLog().push_back("effect " + loaded);
        return !failLoad;
    }
    bool LoadAnimationSet(const YDBase::YDString& name) override
    {
        animationSet = name.ToNarrow().c_str();
        return true;
    }
    void SetPosition(const Math::Vector3f& position) override
    {
        // The position itself is not kept. The hook runs inside the caller's move, so it may
        // create or destroy projectiles while the manager is in the middle of its update.
        if (onMove)
            onMove(position);
    }
    void SetOpacity(float value) override { opacity.push_back(value); }
    void SetScale(float value) override { scale = value; }
    void SetTint(const Math::Vector4f& colour) override { tint = colour; hasTint = true; }
    void AttachToScene(void* scene) override
    {
        inScene = scene;
        ModelLog().push_back("scene");
    }
    void SetEmittersEnabled(bool enabled) override { emitters = enabled; }
    bool AttachChild(IAnimatedModel&) override { return acceptsChildren; }

    std::map<uint32_t, int32_t> lengths;
    std::map<std::string, Node> nodes;
    std::map<int32_t, Node> hooks;
    Math::Vector3f boundsLow{-0.05f, -0.5f, -0.05f};
    Math::Vector3f boundsHigh{0.05f, 0.5f, 0.05f};
    std::vector<uint32_t> started;
    std::vector<uint32_t> stopped;
    std::vector<uint32_t> ended;
    std::vector<float> opacity;
    IModelNode* attachedTo = nullptr;
    Math::Vector3f attachOffset;
    std::string loaded;
    std::string animationSet;
    float scale = 1.0f;
    Math::Vector4f tint;
    bool hasTint = false;
    bool hidden = false;
    bool emitters = false;
    bool failLoad = false;
    bool acceptsChildren = false;
    void* inScene = nullptr;
    // Run on every move: lets a test act in the middle of a projectile's step.
    std::function<void(const Math::Vector3f&)> onMove;
    // When set, loads wait for it (the test holds a load on the loading thread).
    Multithreading::Semaphore* loadGate = nullptr;
};

inline RecordingModel* ModelOf(const CCObject& object)
{
    // Null when the object has no model or one of another type. The tests dereference the result
    // directly, so use it on objects whose model came from ModelFactory or Target.
    return dynamic_cast<RecordingModel*>(object.GetAnimatedModel());
}

// Every object that asks for a model gets a recording one while this stands.
struct ModelFactory
{
    ModelFactory() { previous = InstallAnimatedModelFactory(&Make); }
    ~ModelFactory() { InstallAnimatedModelFactory(previous); }
    static std::unique_ptr<IAnimatedModel> Make(int32_t) { return std::make_unique<RecordingModel>(); }
    AnimatedModelFactory previous = nullptr;
};

struct Target final : CCObject
{
    explicit Target(const Math::Vector3f& at) : CCObject(GameObjectType::Placeable, InvalidObjectId)
    {
        // Placed before the model exists, so the model sees no move for it. The model is built
        // here rather than through the factory, which keeps GetModel's cast valid whichever
        // factory is installed.
        SetPosition(at, true);
        CreateAnimatedModel(std::make_unique<RecordingModel>());
    }
    void UpdateHostility() override {}
    void AITick() override {}
    void OnProjectileImpact(int32_t type, const Math::Vector3f& point) override
    {
        impacts.push_back({type, point});
    }
    RecordingModel& GetModel() { return *ModelOf(*this); }
    struct Impact
    {
        int32_t type;
        Math::Vector3f point;
    };
    std::vector<Impact> impacts;
};

struct Query final : Client::IWorldQuery
{
    bool RayCast(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t mask, Client::RayHit& hit) override
    {
        // Recorded before the answer is chosen, so rays that hit nothing are counted too.
        rays.push_back({from, to, mask});
        if (rayHits.empty())
            return false;
        hit = rayHits.front();
        // The last scripted hit stays and answers every later ray: hits A, B give A, B, B, B. A
        // single entry therefore means that each ray hits.
        if (rayHits.size() > 1)
            rayHits.erase(rayHits.begin());
        return true;
    }
    void SweepObjects(const Math::Vector3f&, const Math::Vector3f&, uint32_t mask, std::vector<ObjectId>& out) override
    {
        sweepMasks.push_back(mask);
        if (sweepHits.empty())
            return;
        // Sweep answers are used up, unlike ray hits: once the lists run out, sweeps find nothing.
        // The ids are appended, so what the caller already had in out stays.
        out.insert(out.end(), sweepHits.front().begin(), sweepHits.front().end());
        sweepHits.erase(sweepHits.begin());
    }
    struct Ray
    {
        Math::Vector3f from;
        Math::Vector3f to;
        uint32_t mask;
    };
    std::vector<Ray> rays;
    std::vector<Client::RayHit> rayHits;
    std::vector<uint32_t> sweepMasks;
    // One list per sweep call, in order.
    std::vector<std::vector<ObjectId>> sweepHits;
};

// Holds copies of an event's contents, because the event itself is deleted as soon as it has been
// recorded.
struct Posted
{
    ObjectId caller;
    ObjectId target;
    int32_t eventType;
    std::vector<ObjectId> objects;
    std::vector<int32_t> ints;
    YDBase::YDString script;
};

struct Creatures final : CreatureServices
{
    Creatures() { previous = Install(this); }
    ~Creatures() override { Install(previous); }
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId caller, ObjectId target, int32_t, void* payload) override
    {
        // The payload arrives as a raw pointer that the receiver owns. The unique_ptr frees it on
        // return, so whatever a test wants to see must be copied before that.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        Posted record{caller, target, event->GetEventType(), {}, {}, event->GetScriptName()};
        // Reads at most eight entries from each list, and either list may be null. A test that
        // expects more entries needs a higher limit here.
        for (uint32_t i = 0; i < 8; ++i)
        {
            if (event->GetObjectList() && i < event->GetObjectList()->size())
                record.objects.push_back(event->GetObjectId(i));
            if (event->GetIntList() && i < event->GetIntList()->size())
                record.ints.push_back(event->GetInt(i));
        }
        posted.push_back(record);
        return 1;
    }
    CreatureServices* previous = nullptr;
    std::vector<Posted> posted;
};

struct Game final : WorldObjectServices
{
    Game() { previous = Install(this); }
    ~Game() override { Install(previous); }
    int32_t GetGameMode() override { return mode; }
    void FetchAnimationEvents(ObjectId id, std::vector<AnimationEvent>& out) override
    {
        const auto it = events.find(id);
        if (it == events.end())
            return;
        // Events are handed over once: the list replaces out and its entry is erased, so a second
        // fetch for the same object leaves out untouched.
        out = it->second;
        events.erase(it);
    }
    WorldObjectServices* previous = nullptr;
    int32_t mode = 0;
    std::map<ObjectId, std::vector<AnimationEvent>> events;
};

struct Sound final : Ydrin::ISoundInstance
{
    // Refers to the director's log, so bindings, starts, stops and direct plays end up in one
    // sequence. The Audio object must outlive the instances it creates.
    explicit Sound(std::vector<std::string>& log_) : log(log_) {}
    void Set3D(bool) override {}
    void SetLevel(float) override {}
    void Stop() override { log.push_back("stop"); }
    YDBase::YDString GetEventName() const override { return name; }
    bool Bind(const YDBase::YDString& event) override
    {
        name = event;
        log.push_back("bind " + std::string(event.ToNarrow().c_str()));
        // An empty event name is logged like any other but refused.
        return !event.empty();
    }
    void SetParameter(const YDBase::YDString&, float) override {}
    bool Start() override
    {
        log.push_back("start " + std::string(name.ToNarrow().c_str()));
        return true;
    }
    YDBase::YDString GetPlayingResource() const override { return name; }
    std::vector<std::string>& log;
    YDBase::YDString name;
};

struct Emitter final : Ydrin::ISoundEmitter
{
    const Math::Vector3f& GetPosition() const override { return position; }
    void MoveTo(const Math::Vector3f& at) override { position = at; }
    bool IsChanged() const override { return false; }
    void ClearChanged() override {}
    void SetEnvironment(const YDBase::YDString&) override {}
    void StopAll() override {}
    Math::Vector3f position;
};

struct Audio final : Ydrin::IAudioDirector
{
    Audio() : previous(Ydrin::GetAppServices())
    {
        // Copies the whole set of services and replaces only the audio, so the others stay
        // reachable while the double stands.
        Ydrin::AppServices services = previous;
        services.audio = this;
        Ydrin::RegisterAppServices(services);
    }
    ~Audio() override { Ydrin::RegisterAppServices(previous); }
    void PlaySound(const YDBase::YDString& name, const Math::Vector3f&, uint32_t, ObjectId) override
    {
        log.push_back("play " + std::string(name.ToNarrow().c_str()));
    }
    void PlayImpactSound(int32_t type, int32_t material, const Math::Vector3f&) override
    {
        // Written as type/material: type 4 on material 2 gives "impact 4/2".
        log.push_back("impact " + std::to_string(type) + "/" + std::to_string(material));
    }
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override { return std::make_unique<Emitter>(); }
    std::unique_ptr<Ydrin::ISoundInstance> CreateInstance(Ydrin::ISoundEmitter&) override
    {
        return std::make_unique<Sound>(log);
    }
    Ydrin::AppServices previous;
    std::vector<std::string> log;
};

struct ObjectTable
{
    ObjectTable() { CGameObjectArray::Create(); }
    ~ObjectTable() { CGameObjectArray::Destroy(); }
};

inline bool Exists(ObjectId id)
{
    CGameObject* object = nullptr;
    // Lookup returns 0 when the id is found. Tests ask by id because a pointer to a destroyed
    // projectile must not be touched.
    return ObjectRegistry::Lookup(id, object) == 0;
}

// A real loading thread (kind 5) and an update queue (kind 1) that only the test drains; the
// test's thread is the update thread.
class LoadingThreads final : public Multithreading::ThreadManager
{
public:
    LoadingThreads()
    {
        SetQueue(Multithreading::TaskKindUpdate, &m_update);
        AddThread(u"Test::Streaming", false, Multithreading::TaskKindStreaming, false);
        GetThread(0)->Resume();
        SetUpdateThreadId(Multithreading::GetCurrentThreadId());
        // Published last, when the queue, the running thread and the update thread id are in place
        // for whoever finds the manager.
        Multithreading::SetThreadManager(this);
    }
    ~LoadingThreads() override
    {
        // Withdrawn before the threads stop, so no code finds a manager that is closing down. The
        // threads must end in this body, because m_update is destroyed right after it.
        Multithreading::SetThreadManager(nullptr);
        StopAll();
        Shutdown();
    }
    void StartThreads(bool) override {}

    // Waits for the next update task and runs it.
    void RunNextUpdateTask()
    {
        // Blocks until a task has been queued, so call it only when one is certain to come.
        m_update.GetSemaphore().Wait(-1);
        m_update.GetLock().Lock(-1);
        Multithreading::Task* task = m_update.PopFront();
        // Unlocked before the task runs, so the task can queue further work without meeting its
        // own lock.
        m_update.GetLock().Unlock();
        if (task)
            task->RunNow();
    }

private:
    Multithreading::TaskQueue m_update;
};
}
