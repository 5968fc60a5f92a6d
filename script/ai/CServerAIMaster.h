#pragma once
// CServerAIMaster: the main AI master. It keeps the placed objects in five AI levels (0 to 4) and
// gives them their AI step in turn within a time budget per level, delivers the timed events of
// game scripts and game code (stored situations, signalled script events, destruction and other
// deferred work) within an event budget, saves and restores its queue with the game, and owns the
// effect dispatcher, the command handler and the sub-action handler of the command layer (none
// until that layer registers its makers, AIServices.h).
//
// Budgets: events within 1000 µs plus 100 µs per ten queued events, lifted above 500 queued events
// and while loading; object AI within 3000, 1200, 480, 192 and 128 µs for levels 4 to 0, the
// overrun of one level taken from the next, lifted while loading. The first event of a step and
// the first object of each level always run, so every level makes progress every frame; the
// levels' cyclic cursors give every object its turn over the frames.
//
// Update thread only.

#include "client/GameLayerServices.h"
#include "script/ai/AIEventQueue.h"
#include "script/ai/AIServices.h"
#include "script/ai/AIWorld.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace AI
{
// The objects of one AI level, taken in turn.
class AILevelList
{
public:
    // The next object after the cursor (moving it, cyclically); null for an empty list or an id
    // that no longer resolves, which ends the level's step for this frame.
    IAIObject* NextObject(IAIWorld& world);
    // False when the id is there already.
    bool Add(ObjectId id);
    void Remove(ObjectId id);
    const std::vector<ObjectId>& GetIds() const { return m_ids; }
    int32_t GetCursor() const { return m_cursor; }

private:
    std::vector<ObjectId> m_ids;
    int32_t m_cursor = 0;
};

class CServerAIMaster final : public Client::IAIMaster
{
public:
    static constexpr int32_t LevelCount = 5;
    static constexpr uint64_t LevelBudgets[LevelCount] = {128, 192, 480, 1200, 3000};
    // Above this many queued events a step takes every due event at once.
    static constexpr int32_t UnlimitedEventCount = 500;
    // The field of the queue's list in "AIMS".
    static constexpr uint32_t EventListField = 16630;

    // The world must outlive the master; the clock defaults to the core services' one.
    explicit CServerAIMaster(IAIWorld& world, MicrosecondClock clock = nullptr, void* clockContext = nullptr);
    ~CServerAIMaster() override;
    CServerAIMaster(const CServerAIMaster&) = delete;
    CServerAIMaster& operator=(const CServerAIMaster&) = delete;

    // --- timed events ---
    int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                            void* payload) override;
    int32_t SendEventNow(ObjectId caller, ObjectId target, int32_t eventId, void* payload) override;
    void ProcessDueEvents(bool limited) override;
    void ClearEvents() override;
    void Update() override;
    void TraceScript(const YDBase::YDString& scriptName) override;

    // --- AI levels ---
    // 0 for an object whose level is fixed or a level outside -1 .. 4; -1 takes it out.
    int32_t SetObjectAILevel(IAIObject* object, int32_t level);
    int32_t AddObjectToLevel(IAIObject* object, int32_t level);
    int32_t RemoveObject(IAIObject* object);
    const AILevelList& GetLevel(int32_t level) const { return m_levels[level]; }

    // --- the command layer's handlers (null until it registers them) ---
    int32_t ExecuteCommand(CCObject* object, CommandNode* node);
    int32_t FinishCommand(CCObject* object, CommandNode* node, int32_t result, int32_t value);
    IEffectsManager* GetEffectsManager() const { return m_effects.get(); }
    ICommandHandler* GetCommandHandler() const { return m_commands.get(); }
    ISubActionHandler* GetSubActionHandler() const { return m_subActions.get(); }

    // --- save ---
    // Declares "EBAS", "ESCR" and "AIMS"; the index of "AIMS", or -1 when refused.
    int32_t DeclareSaveStruct(GFF4Document& document) override;
    void SaveEvents(const GFF4Struct& data) override;
    // Appends each restorable stored event in stored order; drops the others. 1.
    int32_t LoadEvents(const GFF4Struct& data) override;

    const AIEventQueue& GetQueue() const { return m_queue; }

    // The script trace: the names of the game scripts started while it is on, each followed by ",".
    void SetScriptTraceEnabled(bool enabled) { m_traceEnabled = enabled; }
    const YDBase::YDString& GetScriptTrace() const { return m_trace; }

private:
    uint64_t Now() const;
    void Dispatch(CAIEvent* event);
    void StepLevels(bool loading);

    IAIWorld& m_world;
    MicrosecondClock m_clock;
    void* m_clockContext;
    AILevelList m_levels[LevelCount];
    AIEventQueue m_queue;
    std::unique_ptr<IEffectsManager> m_effects;
    std::unique_ptr<ICommandHandler> m_commands;
    std::unique_ptr<ISubActionHandler> m_subActions;
    bool m_traceEnabled = false;
    YDBase::YDString m_trace;
};
}
