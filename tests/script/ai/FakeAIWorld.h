/*
 * Plays the game's side of AI::IAIWorld: a master asks it for the clock, the pause state and
 * objects by id, then calls into what it got back. The event, update and tick calls append a line
 * to the world's single log before a hook runs, so a test can compare a whole frame as a list of
 * strings. The world owns its objects, and they and the two owners hold a reference back to it.
 * Tests steer it through public fields, set before the step they should affect.
 */
#pragma once
// A world for the AI masters' tests: a real world clock whose date the test sets, a microsecond
// clock the test moves (objects can move it while they run), recording objects, an area and a
// module, and a log of everything that happened in order.

#include "base/time/WorldTimer.h"
#include "script/ai/AIWorld.h"
#include "script/data/CScriptEvent.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AITest
{
// Object and Owner only keep a reference to the world, so this is enough here; their bodies that
// use its members follow after its definition.
struct FakeAIWorld;

// Records the master's calls under its id. The hooks let a test change the world or the master in
// the middle of a step.
struct Object final : AI::IAIObject
{
    Object(FakeAIWorld& world_, ObjectId id_) : world(world_), id(id_) {}
    ObjectId GetAIObjectId() const override { return id; }
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t, uint32_t) override;
    void AIUpdate(float seconds) override;
    void AITick() override;
    void AfterAITick() override;
    void SetAILevel(int32_t l) override { level = l; }
    int32_t GetAILevel() const override { return level; }
    bool IsAILevelSet() const override { return levelLocked; }
    bool IsActive() const override { return active; }
    void UpdateFade() override;
    void RefreshWhilePaused() override;

    FakeAIWorld& world;
    ObjectId id;
    int32_t level = -1;
    bool levelLocked = false;
    bool active = true;
    // Run inside the object's calls.
    std::function<void()> onUpdate;
    std::function<void()> onTick;
    // When set, it replaces the default handling of the payload, so the hook must free what events
    // 10 and 24 carry.
    std::function<void(int32_t eventId, void* payload)> onEvent;
    // Microseconds each AITick takes.
    uint64_t tickCost = 0;
};

// Receives events for the area or the module and logs them under its name. A forwarded event is
// deleted without a log line.
struct Owner final : AI::IAIEventOwner
{
    Owner(FakeAIWorld& world_, std::string name_) : world(world_), name(std::move(name_)) {}
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t, uint32_t) override;
    void AIFrameStep() override;
    void HandleForwardedEvent(CScriptEvent* event, CDataArrays*) override { delete event; }

    FakeAIWorld& world;
    std::string name;
};

struct FakeAIWorld final : AI::IAIWorld
{
    // Delays in the tests count from this date: one of 200 ms falls due on day 100 at 5200.
    FakeAIWorld() { clock.SetDate(100, 5000, false); }

    YD::WorldTimer* GetWorldTimer() override { return hasClock ? &clock : nullptr; }
    bool IsPaused() override { return paused; }
    int32_t GetGameMode() override { return gameMode; }
    AI::IAIObject* GetAIObject(ObjectId id) override
    {
        // Counts misses as well as hits, which lets a test tell a fresh lookup from a kept
        // pointer.
        ++lookups;
        const auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second.get();
    }
    // Answers by id alone, regardless of hasArea and hasModule; those flags affect only the two
    // getters below.
    AI::IAIEventOwner* GetEventOwner(ObjectId id) override
    {
        if (id == areaId)
            return &area;
        if (id == moduleId)
            return &module;
        return nullptr;
    }
    AI::IAIEventOwner* GetPlayerArea() override { return hasArea ? &area : nullptr; }
    AI::IAIEventOwner* GetModule() override { return hasModule ? &module : nullptr; }
    CVirtualMachine* GetGameMachine() override { return nullptr; }
    CVirtualMachine* GetClientMachine() override { return nullptr; }
    // Null means this world does not count changes. Otherwise the caller gets the address of the
    // live counter and can compare its value later.
    const uint64_t* GetObjectChangeCounter() override { return countsChanges ? &changes : nullptr; }

    // Adding an id again destroys the earlier object and leaves the change counter alone. A test
    // that counts changes calls Destroy first, so that the replacement is noticed.
    Object& Add(ObjectId id)
    {
        auto& slot = objects[id];
        slot = std::make_unique<Object>(*this, id);
        return *slot;
    }
    // Frees the object, so references returned by Add for this id end here. The counter moves even
    // if the id was not present.
    void Destroy(ObjectId id)
    {
        objects.erase(id);
        ++changes;
    }
    void SetDate(int32_t day, int32_t ms) { clock.SetDate(day, ms, false); }

    // The context must be the FakeAIWorld itself. The value moves only when a test sets it or an
    // object's tickCost is added.
    static uint64_t Micros(void* context) { return static_cast<FakeAIWorld*>(context)->micros; }

    // The time source is constant, so the machine's own time does not enter the tests.
    YD::WorldTimer clock{[](void*) -> int64_t { return 0; }, nullptr};
    bool hasClock = true;
    bool paused = false;
    int32_t gameMode = 0;
    bool hasArea = false;
    bool hasModule = false;
    uint64_t micros = 0;
    // A world that counts changes lets the per-frame walk keep the objects it found.
    bool countsChanges = false;
    uint64_t changes = 0;
    int32_t lookups = 0;
    std::map<ObjectId, std::unique_ptr<Object>> objects;
    ObjectId areaId = 900;
    ObjectId moduleId = 901;
    // Both owners are bound to this very object, so the world must stay where it was built.
    Owner area{*this, "area"};
    Owner module{*this, "module"};
    std::vector<std::string> log;
};

inline void Object::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t, uint32_t)
{
    // Reads as event id, caller, receiver: "event 28 1>1" is event 28 sent by object 1 to itself.
    world.log.push_back("event " + std::to_string(eventId) + " " + std::to_string(caller) + ">" + std::to_string(id));
    if (onEvent)
        onEvent(eventId, payload);
    else if (eventId == 10 || eventId == 24)
        delete static_cast<CScriptEvent*>(payload);
}
inline void Object::AIUpdate(float) { world.log.push_back("update " + std::to_string(id)); if (onUpdate) onUpdate(); }
inline void Object::AITick()
{
    world.log.push_back("tick " + std::to_string(id));
    // The cost is added before the hook, so onTick already sees the time after this tick.
    world.micros += tickCost;
    if (onTick)
        onTick();
}
inline void Object::AfterAITick() { world.log.push_back("after " + std::to_string(id)); }
inline void Object::UpdateFade() { world.log.push_back("fade " + std::to_string(id)); }
inline void Object::RefreshWhilePaused() { world.log.push_back("paused " + std::to_string(id)); }
// Frees the script event of ids 10 and 24, as Object does when it has no hook; other payloads are
// left alone.
inline void Owner::HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t, uint32_t)
{
    world.log.push_back(name + " event " + std::to_string(eventId) + " " + std::to_string(caller));
    if (eventId == 10 || eventId == 24)
        delete static_cast<CScriptEvent*>(payload);
}
inline void Owner::AIFrameStep() { world.log.push_back(name + " step"); }
}
