#pragma once
// What the two AI masters see of the world. The masters sit below the placed objects, the areas
// and the module, so they reach them only through these faces: the placed object's AI face
// (implemented by CCObject), the AI-event owner face of an area and of the module, and the world
// itself (clock, pause flag, game mode, lookups by id, the two script machines). The running game
// answers through GameLayerAIWorld; tests hand in their own.
//
// Everything here is used on the update thread only.

#include "base/objects/ObjectId.h"

#include <cstdint>

class CDataArrays;
class CScriptEvent;
class CVirtualMachine;

namespace YD
{
class WorldTimer;
}

namespace AI
{
// The placed object as the masters drive it.
class IAIObject
{
public:
    virtual ObjectId GetAIObjectId() const = 0;
    // The receiver takes the payload; what it is depends on the event id.
    virtual void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) = 0;
    // The per-frame step of the update list, with the frame time in seconds.
    virtual void AIUpdate(float seconds) = 0;
    // The AI-level step and the hook that follows it.
    virtual void AITick() = 0;
    virtual void AfterAITick() = 0;
    virtual void SetAILevel(int32_t level) = 0;
    // -1 while the object is in no level list.
    virtual int32_t GetAILevel() const = 0;
    // Set once the object's instance fixed its level; the level then no longer changes.
    virtual bool IsAILevelSet() const = 0;
    virtual bool IsActive() const = 0;
    // The fade step of every frame, and the re-application of the fade; objects without a fade
    // have nothing to do.
    virtual void UpdateFade() {}
    virtual void ApplyFade(bool /*force*/) {}
    // What the object refreshes while the game is paused (before its fade step).
    virtual void RefreshWhilePaused() {}

protected:
    ~IAIObject() = default;
};

// An area or the module: the owner of AI events and script events that are not for a placed object.
class IAIEventOwner
{
public:
    // Event 1 resumes its stored game situation with the owner as caller; other payloads go to its
    // script-event handling. The receiver takes the payload.
    virtual void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) = 0;
    // The area's per-frame AI bookkeeping, or the module's per-frame step.
    virtual void AIFrameStep() = 0;
    // A listener forward: `forwarded` is the event that was signalled to the object listened to,
    // borrowed while `event` (type 21, owned by the receiver) is handled.
    virtual void HandleForwardedEvent(CScriptEvent* event, CDataArrays* forwarded) = 0;

protected:
    ~IAIEventOwner() = default;
};

// The world as the masters see it.
class IAIWorld
{
public:
    virtual ~IAIWorld() = default;
    // The world clock; null while there is none (nothing is queued or due then).
    virtual YD::WorldTimer* GetWorldTimer() = 0;
    virtual bool IsPaused() = 0;
    virtual int32_t GetGameMode() = 0;
    // The placed object with that id, or null.
    virtual IAIObject* GetAIObject(ObjectId id) = 0;
    // A count that changes whenever an object GetAIObject found may have gone (its id removed or
    // given up, the table cleared); read through the pointer, which stays valid while the world
    // lives. While it stands, an object found earlier is still the one under its id, so the
    // per-frame walk keeps what it found instead of looking every id up each frame. Null for a
    // world that keeps no such count: every walk then looks its objects up afresh.
    virtual const uint64_t* GetObjectChangeCounter() { return nullptr; }
    // The area (type 4) or the module (type 3) with that id, or null.
    virtual IAIEventOwner* GetEventOwner(ObjectId id) = 0;
    virtual IAIEventOwner* GetPlayerArea() = 0;
    virtual IAIEventOwner* GetModule() = 0;
    virtual CVirtualMachine* GetGameMachine() = 0;
    virtual CVirtualMachine* GetClientMachine() = 0;
};

// The clock of the masters' time budgets, in microseconds; tests drive their own.
using MicrosecondClock = uint64_t (*)(void* context);

// Game mode numbers the masters test.
constexpr int32_t LoadingGameMode = 9;
}
