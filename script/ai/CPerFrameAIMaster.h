#pragma once
// CPerFrameAIMaster: the per-frame AI master. It keeps the update list of every placed object in
// the world and gives each its fade step and per-frame update once a frame, runs the timed events
// of client scripts (stored client situations, event 28), and closes the frame with the visual
// effects, the animation manager's retired items and the projectiles. While the game is paused it
// runs the paused step instead: no events, no per-frame updates, only what the objects refresh
// while paused and their fade steps.
//
// The walk over the update list reads the list's size after every object, so that objects
// appended while it runs are reached in the same walk; removals asked for during the walk wait
// until it ends. Its queue is not saved.
//
// Update thread only.

#include "client/GameLayerServices.h"
#include "script/ai/AIEventQueue.h"

#include <cstdint>
#include <vector>

namespace AI
{
class IAIObject;
class IAIWorld;

class CPerFrameAIMaster final : public Client::IPerFrameAI
{
public:
    // The world must outlive the master.
    explicit CPerFrameAIMaster(IAIWorld& world);
    ~CPerFrameAIMaster() override;
    CPerFrameAIMaster(const CPerFrameAIMaster&) = delete;
    CPerFrameAIMaster& operator=(const CPerFrameAIMaster&) = delete;

    // Appends the id to the update list (an id may be there more than once); 0 for -1.
    int32_t AddObject(ObjectId id) override;
    int32_t AddObject(const IAIObject* object);
    // Removes every occurrence of the id, or, during a walk, once the walk has ended. 1.
    int32_t RemoveObject(ObjectId id) override;
    // 1 when queued; 0 when the clock refused the time (the payload stays with the caller).
    int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                            void* payload) override;
    void Update() override;

    const std::vector<ObjectId>& GetUpdateList() const { return m_updateList; }
    const AIEventQueue& GetQueue() const { return m_queue; }
    bool IsWalking() const { return m_walking; }

private:
    // Milliseconds of world time since the previous update (0 on the first).
    uint32_t StepFrameTimer();
    void ProcessDueEvents();
    template <bool Paused>
    void Walk(float seconds);
    // The walk itself, with the way an entry's object is found.
    template <bool Paused, class Lookup>
    void WalkFrom(float seconds, Lookup lookup);
    void ApplyDeferredRemovals();
    // Every occurrence of the id, with what was found for it.
    void RemoveFromUpdateList(ObjectId id);
    void Dispatch(CAIEvent* event);

    // What the walk found for one entry of the update list, kept while the world's object change
    // count stands at `stamp`.
    struct FoundObject
    {
        IAIObject* object = nullptr;
        uint64_t stamp = 0;
    };

    // The object of an update-list entry: what was found for it while the world's change count
    // stands, else looked up (and kept) again.
    IAIObject* ObjectAt(size_t index, const uint64_t& changes);
    IAIObject* FindObjectAt(size_t index, const uint64_t& changes);

    IAIWorld& m_world;
    std::vector<ObjectId> m_updateList;
    // Parallel to the update list.
    std::vector<FoundObject> m_found;
    std::vector<ObjectId> m_deferredRemovals;
    AIEventQueue m_queue;
    // The world time at the previous update.
    bool m_timerStarted = false;
    int32_t m_previousDay = 0;
    int32_t m_previousMs = 0;
    bool m_walking = false;
};
}
