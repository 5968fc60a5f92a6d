#pragma once
// The services that placed objects reach beyond the world: ambient dialogue, floating texts, the
// effects manager, the AI masters' update list and levels, the game layer's state (game mode, player
// creature, the running conversation or cutscene, options), the journal's plot lists, the camera,
// input, the rules table of animations and the animation manager's event queue.
//
// Their owners install an implementation; until they do, the default one below stands in: it reads
// what the game layer and the rules already offer and otherwise keeps nothing (no mode but
// Explore, no player, no camera, no input, no events).

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

namespace AI
{
class IAIObject;
}
class SEffectsHolder;
class CGameEffect;
struct AnimationEvent;

// One row of rules table 0 (animations).
struct AnimationRow
{
    // Bit 0: the animation loops; bit 1: it is layered over the current one.
    int32_t type = 0;
    int32_t state = 0;
    // The next animation of a chain, and the creature fallback.
    int32_t next = 0;
    int32_t fallback = 0;

    bool Loops() const { return (type & 1) != 0; }
    bool Layered() const { return (type & 2) != 0; }
};

class WorldObjectServices : public InstalledService<WorldObjectServices>
{
public:
    virtual ~WorldObjectServices() = default;

    // Stops every ambient dialogue that involves the object.
    virtual void StopAmbientDialogs(ObjectId) {}
    // Every ambient dialogue ends (a load begins).
    virtual void StopAllAmbientDialogs() {}
    // The ambient dialogues' frame, run by the game modes.
    virtual void UpdateAmbientDialogs(float /*seconds*/) {}
    // Drops the object's floating texts.
    virtual void DropFloatingTexts(ObjectId) {}
    // The marker text over the object; an empty text removes it.
    virtual void SetMarkerText(ObjectId, const YDBase::YDString&) {}

    // --- effects (through the holder and the game world's effects manager) ---
    // Removes every effect of the holder, quietly, and deletes them.
    virtual void RemoveAllEffects(SEffectsHolder& holder);
    // Applies the holder's effects again; `mode` 1 lets them signal their scripts.
    virtual void ReapplyEffects(SEffectsHolder& holder, int32_t mode);
    virtual void RemoveClassifiedEffects(SEffectsHolder& holder);
    // Removes the holder's effects of the type and duration type, past the default duration
    // filters.
    virtual void RemoveEffects(SEffectsHolder& holder, int32_t type, int32_t durationType);
    // Applies the effect to the holder, which owns it from then on; false when it was refused.
    virtual bool ApplyEffect(SEffectsHolder& holder, CGameEffect* effect);
    // Adds the object to (or takes it off) the objects that the main camera keeps in view.
    virtual void KeepInCameraView(ObjectId id, bool keep);
    // The creatures in a deathblow: the application's time-scale requesters, one list.
    virtual void AddDeathblowCreature(ObjectId id);
    virtual void RemoveDeathblowCreature(ObjectId id);
    // Whether the game's options let a victim with a special deathblow get it.
    virtual bool AllowsSpecialDeathblows() { return true; }
    // The option that shows the shimmer of lootable remains (effect type 2).
    virtual bool IsLootShimmerOn() { return false; }

    // --- the per-frame AI master's update list (the game layer's master, when there is one) ---
    virtual void AddToUpdateList(ObjectId id);
    virtual void RemoveFromUpdateList(ObjectId id);

    // --- the main AI master's levels, whose walk gives objects their AI step ---
    // -1 takes the object off every level.
    virtual void SetAILevel(AI::IAIObject& object, int32_t level);
    virtual void RemoveFromAILevels(AI::IAIObject& object);

    // --- the game layer ---
    virtual int32_t GetGameMode();
    // The world's frame time in milliseconds.
    virtual int32_t GetFrameMilliseconds();
    virtual ObjectId GetPlayerCreatureId();
    // The creature the player's party is focused on; InvalidObjectId without a party.
    virtual ObjectId GetPartyFocusCreatureId();
    // Whether the object takes part in the running conversation or cutscene.
    virtual bool IsObjectInCurrentScene(ObjectId id);
    // Blends the world's time scale toward the target on behalf of the object.
    virtual void BlendTimeScale(float target, float seconds, ObjectId requester);
    // The option "PlotAssist".
    virtual bool IsPlotAssistOn() { return false; }
    virtual bool HasPlayerParty() { return false; }
    virtual bool IsInPlayerParty(ObjectId) { return false; }
    // The global switches of highlighting every object and of low model detail.
    virtual bool IsHighlightAllOn() { return false; }
    virtual bool IsLowDetailOn() { return false; }
    // The journal rebuilds its lists of plot destinations and plot givers.
    virtual void RebuildPlotDestinations() {}
    virtual void RebuildPlotGivers() {}

    // --- camera and input ---
    // The current camera's position; false without camera.
    virtual bool GetCameraPosition(Math::Vector3f& out);
    // The point through the current camera in screen coordinates; false without camera.
    virtual bool ProjectToScreen(const Math::Vector3f& /*point*/, float& /*x*/, float& /*y*/) { return false; }
    virtual bool IsInputActionActive(int32_t action);

    // --- creatures on the move ---
    // Whether the current game mode lets creatures refresh their perception (the game-mode
    // controller's answer; true without one).
    virtual bool IsPerceptionAllowed();
    // The player's creature moved: the active scene's reference point follows its position.
    virtual void OnPlayerMoved(const Math::Vector3f& position);
    // The player's creature walked (or, negative, was refused its step): the camera's follow ease.
    virtual void RequestCameraFollowEase(float seconds);
    // A creature's trail on the area map runs on from `from` to `to`; nothing until the map keeps
    // trails.
    virtual void ExtendMapTrail(ObjectId /*creature*/, const Math::Vector3f& /*from*/, const Math::Vector3f& /*to*/) {}
    // In a conversation, a walker whose step from `from` to `to` enters the participants' box from
    // outside is kept out until the conversation ends: true when this step is refused.
    virtual bool BlocksDialogueStep(ObjectId /*creature*/, const Math::Vector3f& /*from*/,
                                    const Math::Vector3f& /*to*/)
    {
        return false;
    }

    // --- animation ---
    // The row of rules table 0 for the animation; false (row unchanged) when there is none.
    virtual bool GetAnimationRow(uint32_t animation, AnimationRow& out);
    // Moves the animation manager's pending events for the object into `out`.
    virtual void FetchAnimationEvents(ObjectId, std::vector<AnimationEvent>& /*out*/) {}
};
