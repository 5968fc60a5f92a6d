#pragma once
// CCPlayer: the local player, the one object that stands for the person playing (as opposed to the
// hero creature the player controls). It owns the player's party, remembers which game object is
// the player object, counts the time played on the application's frame timer (so pauses of the
// world do not stop it) and publishes two settings of the world map, "MapZoom" and
// "LegendVisible". The game layer creates one at its initialisation and registers it as the
// token root "Player".
//
// It writes the player record "PLYR" of a save and, when a game is loaded or a new one starts,
// creates the party and the player creature again, from the save or from the template
// "default_player". The party and the creatures are the world's (Client::IPlayerWorld).
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>

class CCCreature;
class CCObject;
class CCParty;
class GFF4Document;
class GFF4Struct;
class GameModeLoadingData;

namespace YD
{
class ITimer;
}

class CCPlayer final : public SmartData::SmartObject
{
public:
    // Fields of the player record.
    static constexpr uint32_t CreatureStructField = 16208;
    static constexpr uint32_t MapZoomField = 16295;
    static constexpr uint32_t LegendVisibleField = 16296;
    static constexpr uint32_t TimePlayedField = 16298;
    // What LoadCreatureFromTemplate answers for a creature that could not be loaded.
    static constexpr int32_t CreatureLoadError = 63767;

    explicit CCPlayer(int32_t flags);
    ~CCPlayer() override;

    CCPlayer* Clone() const override { return nullptr; }

    CCParty* GetParty() const { return m_party; }
    ObjectId GetPlayerObjectId() const { return m_playerObjectId; }
    ObjectId GetOwnerId() const { return m_ownerId; }
    // Takes the id alone, without the notifications of SetPlayerObject.
    void SetPlayerObjectId(ObjectId id) { m_playerObjectId = id; }

    // The player object as a placed object; null when the id names none.
    CCObject* GetPlayerObject() const;
    // The area id of the player object; -1 without one.
    ObjectId GetPlayerObjectField() const;
    // Makes the object the player object; nothing for null or the current one.
    void SetPlayerObject(CCObject* object);

    // Brings the time played up to date and returns it, in seconds.
    uint32_t GetTimePlayed();
    void ResetTimePlayed();

    float GetMapZoom() const { return m_mapZoom.Value(); }
    void SetMapZoom(float zoom) { m_mapZoom.SetValue(zoom); }
    bool IsLegendVisible() const { return m_legendVisible.Value(); }
    void SetLegendVisible(bool visible) { m_legendVisible.SetValue(visible); }

    // A new party (partyId -1: a new id) in place of none; resets the map settings.
    CCParty* CreateParty(ObjectId partyId);
    // Deletes the party, its creatures and their own area-of-effect objects.
    void DestroyParty();

    // The player record "PLYR" in a save document being built, referring to the creature struct
    // of that index (-1: a creature struct of any type). Its index, -1 when refused.
    static int32_t DeclarePlayerRecord(GFF4Document& document, int32_t creatureStructIndex);
    // The player record with the world's creature struct; without a world, with a reference of
    // any type. The index of "PLYR", -1 when refused.
    static int32_t DeclareSaveStructs(GFF4Document& document);

    // The player creature struct that the record's field 16208 refers to; with `create`, made
    // when the reference is still unset. Empty when the record does not declare the field.
    static GFF4Struct GetPlayerCreatureStruct(const GFF4Struct& record, bool create);

    // Writes the player record: the creature into its struct, the map settings and the time
    // played. Nothing when either struct is missing.
    void SaveToDocument(GFF4Struct& record, GFF4Struct& creatureStruct);
    // Creates the player creature; from the saved record and creature struct when given (a load
    // from a save), else a fresh one from "default_player". True when the creature was made and
    // is the party's player character.
    bool RestorePlayer(uint32_t flag, const GFF4Struct* record = nullptr, const GFF4Struct* creatureStruct = nullptr);
    // A player creature under that id (-1: new), from the template named by the struct's field 3
    // ("default_player" without a struct); null when it cannot be loaded.
    CCCreature* CreatePlayerCreature(ObjectId objectId, const GFF4Struct* creatureStruct, uint32_t flag);
    // 0, or CreatureLoadError for a null creature, a template that cannot be opened or a
    // creature that fails to load.
    int32_t LoadCreatureFromTemplate(const YDBase::YDString& templateName, CCCreature* creature,
                                     const GFF4Struct* creatureStruct, uint32_t flag);
    // Announces the player creature to the module, and its death to the player object.
    void FirePlayerEvents(CCCreature& creature);
    // Takes the hero (or only its appearance) from another save's player creature struct and
    // party struct. The new creature and party are built first; the current ones are replaced
    // only when that succeeded, so a failed import keeps the hero.
    bool ImportPlayerFromSave(const GFF4Struct& creatureStruct, const GFF4Struct& partyStruct, bool appearanceOnly);
    // A new game: time played 0, no creature, a fresh party and a fresh creature.
    bool StartNewPlayer();

    // The timer whose running total counts the time played; null: the application's frame timer.
    static void SetTimePlayedTimer(YD::ITimer* timer);

private:
    // Deletes the party's creatures, their own area-of-effect objects and the party.
    static void DeletePartyAndMembers(CCParty* party);
    // The party's player character is this creature.
    bool IsPartyPlayerCreature(CCParty* party, CCCreature& creature) const;
    void DeletePlayerCreature();
    uint32_t ReadTimer() const;

    CCParty* m_party = nullptr;
    ObjectId m_playerObjectId = InvalidObjectId;
    ObjectId m_ownerId = 0;
    SmartData::FloatAttribute m_mapZoom{1.0f};
    SmartData::BoolAttribute m_legendVisible{false};
    uint32_t m_lastTimerReading = 0;
    uint32_t m_timePlayed = 0;
};

// The party and player steps of a new game (the loading mode's start of a module, once the module
// exists). Each answers 1 when done or the loading mode's error code.
namespace PlayerStart
{
// A fresh save storage and a new party.
int32_t CreateNewGameParty(GameModeLoadingData* data);
// The player creature from "default_player"; 35 when it cannot be made.
int32_t CreateNewGamePlayer(GameModeLoadingData* data);
}
