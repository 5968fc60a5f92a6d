#pragma once
// The services of higher subsystems that the AI masters drive: the effect dispatcher, the command
// handler and the sub-action handler that the main master owns, and the visual-effect, retired
// animation and projectile updates that close the per-frame step. Their owners register makers and
// update functions here (the program's entry does it); until they do, a master owns no handler and
// the per-frame step ends with the update list. The table is not locked: register before the
// masters are made.

#include <cstdint>
#include <functional>
#include <memory>

class CCObject;
class CommandNode;
struct SubActionNode;

namespace AI
{
class IEffectsManager
{
public:
    virtual ~IEffectsManager() = default;
    virtual void InitTables() = 0;
};

class ICommandHandler
{
public:
    virtual ~ICommandHandler() = default;
    virtual void Initialize() = 0;
    // Makes the node the object's current command and runs the execute handler of its type.
    virtual int32_t ExecuteCommand(CCObject* object, CommandNode* node) = 0;
    // Runs the finish handler of the node's type.
    virtual int32_t FinishCommand(CCObject* object, CommandNode* node, int32_t result, int32_t value) = 0;
};

class ISubActionHandler
{
public:
    virtual ~ISubActionHandler() = default;
    virtual void Initialize() = 0;
    // Runs the handler of the sub-action's id: 0 still running, 1 done, anything else a failure
    // that ends the command; -1 for a missing node, actor or handler.
    virtual int32_t Dispatch(CCObject* actor, SubActionNode* node) = 0;
};

struct AIServices
{
    std::function<std::unique_ptr<IEffectsManager>()> effectsManager;
    std::function<std::unique_ptr<ICommandHandler>()> commandHandler;
    std::function<std::unique_ptr<ISubActionHandler>()> subActionHandler;
    // The per-frame step's closing updates: the visual effects (frame seconds, flag), the
    // animation manager's deferred deletions (which list) and the projectiles (the world clock's
    // last frame time, only when positive).
    std::function<void(float seconds, bool flag)> updateVisualEffects;
    std::function<void(int32_t which)> deleteRetiredAnimations;
    std::function<void(float seconds)> updateProjectiles;
    // The player's party refreshes its members' views after the objects' steps; not while
    // the game is paused.
    std::function<void()> updateParty;
    // The party's timed step, with the frame's seconds.
    std::function<void(float)> updatePartyTimers;
};

// Replaces the whole table; an empty table unregisters everything.
void RegisterAIServices(const AIServices& services);
const AIServices& GetAIServices();
}
