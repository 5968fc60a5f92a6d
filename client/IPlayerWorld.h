#pragma once
// The world as the local player (CCPlayer) and the story record see it: the player's party, the
// player creature and the placed object that stands for the player. The party and the creatures
// live in the world library above the game layer, so the game layer reaches them only through this
// interface; the world implements it and the program registers it (app/ProgramServices.cpp).
// Without a registered world there is no party and no creature: every creation fails and every
// query answers as for a player who has none.
//
// The handles are the world's own classes, declared here only by name: the game layer passes them
// back and never looks inside.
//
// Update thread only; the registration is not locked.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

class CCCreature;
class CCObject;
class CCParty;
class CResGFF;
class GFF4Document;
class GFF4Struct;
struct CResStruct;
struct SaveMetadataFacts;

namespace Client
{
// What a level snapshot of the story record holds of the player creature.
struct LevelSnapshot
{
    struct Attribute
    {
        int32_t base = 0;
        int32_t modifier = 0;
    };
    struct ItemProperty
    {
        uint32_t id = 0;
        uint32_t power = 0;
    };
    struct EquippedItem
    {
        uint32_t slot = 0;
        YDBase::YDString templateName;
        int32_t stackSize = 0;
        std::vector<ItemProperty> properties;
    };

    int32_t level = 0;
    YDBase::YDString areaName;
    int32_t money = 0;
    int32_t currentHealth = 0;
    int32_t maxHealth = 0;
    int32_t currentStamina = 0;
    int32_t maxStamina = 0;
    int32_t experience = 0;
    std::vector<uint32_t> spells;
    std::vector<uint32_t> talents;
    std::vector<uint32_t> skills;
    // Properties 1 to 6 in this order.
    Attribute attributes[6];
    std::vector<EquippedItem> equipped;
};

class IPlayerWorld
{
public:
    virtual ~IPlayerWorld() = default;

    // --- save schema ---
    // The creature struct and the player record "PLYR"; the index of "PLYR", -1 when refused.
    virtual int32_t DefinePlayerStructs(GFF4Document& document) = 0;
    // The party struct "PRTY"; its index, -1 when refused.
    virtual int32_t DefinePartyStruct(GFF4Document& document) = 0;

    // --- the party ---
    // A new party of that owner (partyId -1: a new id), registered with the token manager.
    virtual CCParty* CreateParty(ObjectId ownerId, ObjectId partyId) = 0;
    virtual void DeleteParty(CCParty* party) = 0;
    // Makes the party the token root "Party" again (after another party took the name).
    virtual void PublishParty(CCParty& party) = 0;
    virtual void GetPartyMembers(const CCParty& party, std::vector<ObjectId>& out) = 0;
    virtual void AddPartyMember(CCParty& party, ObjectId creatureId) = 0;
    // The party's focus creature (the player character), -1 when none.
    virtual ObjectId GetPartyFocusCreatureId(const CCParty& party) = 0;
    virtual bool LoadParty(CCParty& party, const GFF4Struct& data) = 0;
    // Writes the party into its struct, after its preparation for a save.
    virtual void SaveParty(CCParty& party, GFF4Struct& data) = 0;
    // A hero imported from a save of its own brings the party's plots and inventory, not its
    // followers.
    virtual void LoadPartyPlotsAndInventory(CCParty& /*party*/, const GFF4Struct& /*data*/) {}

    // --- creatures ---
    // A creature under the requested id (-1: a new id), owned by `ownerId`, of that CharType.
    virtual CCCreature* NewCreature(ObjectId requestedId, ObjectId ownerId, uint8_t charType) = 0;
    // Deletes the creature; with `withOwnAreaEffects` first every area-of-effect object it lists
    // as its own.
    virtual void DeleteCreature(CCCreature* creature, bool withOwnAreaEffects) = 0;
    // The creature's loader: the template's top-level struct and, when given, its saved struct.
    virtual bool LoadCreature(CCCreature& creature, const CResGFF& gff, CResStruct top, const GFF4Struct* saved,
                              uint32_t flag) = 0;
    // Stores the template name and runs the creature's after-load step.
    virtual void FinishCreatureLoad(CCCreature& creature, const YDBase::YDString& templateName) = 0;
    virtual void SaveCreature(CCCreature& creature, GFF4Struct& data) = 0;
    virtual ObjectId GetCreatureId(CCCreature& creature) = 0;
    virtual YDBase::YDString GetCreatureName(CCCreature& creature) = 0;
    // Sets the name attribute again to the name's text, so that its observers hear of it.
    virtual void AnnounceCreatureName(CCCreature& creature) = 0;
    virtual int32_t GetCreatureLevel(CCCreature& creature) = 0;
    // Current health below 1.
    virtual bool IsCreatureDead(CCCreature& creature) = 0;
    // The event is not among the creature's suppressed events.
    virtual bool CreatureRaisesEvent(CCCreature& creature, int32_t eventType) = 0;
    // Sets the event script and marks it changed, so that it is saved.
    virtual void SetCreatureEventScript(CCCreature& creature, const YDBase::YDString& script) = 0;
    // Fills a level snapshot; false when the creature lacks its stats, its inventory or its
    // equipment.
    virtual bool TakeLevelSnapshot(CCCreature& creature, LevelSnapshot& out) = 0;
    // What a save's metadata tells of the hero: class, gender, race, background and the module
    // lists of the ability set, the running module (`facts.moduleName`) included.
    virtual void DescribeCreature(CCCreature& /*creature*/, SaveMetadataFacts& /*facts*/) {}

    // --- placed objects and areas ---
    virtual ObjectId GetObjectId(CCObject& object) = 0;
    virtual ObjectId GetObjectAreaId(CCObject& object) = 0;
    // Where the object stands and which way it faces; false (both unchanged) when the world cannot
    // tell.
    virtual bool GetObjectPlacement(CCObject& /*object*/, Math::Vector3f& /*position*/, Math::Vector3f& /*facing*/)
    {
        return false;
    }
    // Puts the object there, facing that way; false (nothing moved) when the world cannot.
    virtual bool SetObjectPlacement(CCObject& /*object*/, const Math::Vector3f& /*position*/,
                                    const Math::Vector3f& /*facing*/)
    {
        return false;
    }
    // The object's notification that it became (true) or stopped being (false) the player object.
    virtual void NotifyPlayerObjectChanged(CCObject& object, bool isPlayerObject) = 0;
    // The area's player-presence notification: 1 entered, 0 left.
    virtual void NotifyAreaOfPlayer(ObjectId areaId, bool present) = 0;
    // The text of the area's localized name; empty for no area.
    virtual YDBase::YDString GetAreaName(ObjectId areaId) = 0;
};

// Not owned; null removes it.
void RegisterPlayerWorld(IPlayerWorld* world);
IPlayerWorld* GetPlayerWorld();
}
