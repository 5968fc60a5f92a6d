#pragma once
// Which player inputs the game listens to at a given moment. Inputs are filtered in two
// vocabularies: game states (the numbered actions of YDInput::ActionMap) and game messages (the
// whole texts of the messages bound to raw inputs, such as "SaveGameMessage -1 2"). A named
// InputContext enables or blocks some of each; the manager keeps every context ever named and makes
// some of them active: three slots (the game mode's, the interface's, the cursor's) and an open set
// of activated contexts (console, text input, tutorials, creature effects). A state or message is
// accepted exactly when some active context enables it and no active context blocks it; with nothing
// active nothing is accepted.
//
// Contexts are never removed and sit in a node-based map, so the slots and the activated set hold
// plain pointers into it. Update thread only: no locks.

#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <set>

namespace YDInput
{
class InputContext
{
public:
    // Every message (state) this context does not enable is blocked, even one another context enables.
    bool blockGameMessagesByDefault = false;
    bool blockGameStatesByDefault = false;
    std::set<int32_t> enabledGameStates;
    std::set<int32_t> blockedGameStates;
    bool allGameMessagesEnabled = false;
    // Whole bound texts, compared exactly: "SaveGameMessage" is not "SaveGameMessage -1 2".
    std::set<YDBase::YDString> enabledGameMessages;
    std::set<YDBase::YDString> blockedGameMessages;

    void EnableGameState(int32_t actionId) { enabledGameStates.insert(actionId); }
    void BlockGameState(int32_t actionId) { blockedGameStates.insert(actionId); }
    void EnableGameMessage(const YDBase::YDString& text) { enabledGameMessages.insert(text); }
    void BlockGameMessage(const YDBase::YDString& text) { blockedGameMessages.insert(text); }
    void SetAllGameMessagesEnabled(bool on) { allGameMessagesEnabled = on; }

    bool HasGameState(int32_t actionId) const { return enabledGameStates.count(actionId) != 0; }
    bool BlocksGameState(int32_t actionId) const;
    bool HasGameMessage(const YDBase::YDString& text) const;
    bool BlocksGameMessage(const YDBase::YDString& text) const;
};

// The slot numbers callers pass as plain integers; anything outside 0..2 is ignored.
enum ContextSlot : int32_t
{
    GameModeSlot = 0,
    InterfaceSlot = 1,
    CursorSlot = 2,
};

class InputContextManager
{
public:
    static constexpr int32_t kSlotCount = 3;

    // The process's manager, made on first use and kept until the process ends.
    static InputContextManager& Get();
    // A manager of one's own (tests, benchmarks); the process's one is Get's.
    InputContextManager() = default;
    InputContextManager(const InputContextManager&) = delete;
    InputContextManager& operator=(const InputContextManager&) = delete;

    // Adds an empty context unless one of that name exists.
    void CreateContext(const YDBase::YDString& name);
    // The named context, made empty first when there is none: filling a context creates it.
    InputContext& GetContext(const YDBase::YDString& name);
    // Null when no context has the name; never creates one.
    const InputContext* FindContext(const YDBase::YDString& name) const;

    // Puts the named context into the slot, unless it does not exist or is activated.
    void SetActiveContext(int32_t slot, const YDBase::YDString& name);
    // Empties the slot only while it holds exactly that context, so that clearing a context another
    // owner has already replaced keeps the replacement.
    void ClearActiveContext(int32_t slot, const YDBase::YDString& name);
    // Adds the named context to the activated set, unless it does not exist or sits in a slot.
    void ActivateContext(const YDBase::YDString& name);
    void DeactivateContext(const YDBase::YDString& name);

    bool IsGameStateAllowed(int32_t actionId) const;
    bool IsGameMessageAllowed(const YDBase::YDString& text) const;

    // What is active: the slot's context name (empty when the slot is empty or out of range), and
    // whether the name is in the activated set.
    YDBase::YDString GetSlotName(int32_t slot) const;
    bool IsActivated(const YDBase::YDString& name) const { return m_activated.count(name) != 0; }
    size_t GetContextCount() const { return m_contexts.size(); }

private:
    using ContextMap = std::map<YDBase::YDString, InputContext>;
    ContextMap::iterator FindEntry(const YDBase::YDString& name) { return m_contexts.find(name); }
    bool IsInASlot(const InputContext* context) const;

    ContextMap m_contexts;
    const InputContext* m_slots[kSlotCount] = {};
    std::map<YDBase::YDString, const InputContext*> m_activated;
};
}
