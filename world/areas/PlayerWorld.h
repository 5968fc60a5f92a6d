/*
 * Declares a class without fields, so a call works only on what it is handed and on the program's
 * shared services. The references it takes must name live objects, as they are used without a
 * check. Parties and creatures it makes are returned as plain pointers, which the caller keeps and
 * gives back to the matching delete call.
 */
#pragma once
// PlayerWorld: the world's side of Client::IPlayerWorld, through which the local player makes and
// keeps its party and creatures. The program registers one (app/ProgramServices.cpp).

#include "client/IPlayerWorld.h"

class PlayerWorld final : public Client::IPlayerWorld
{
public:
    int32_t DefinePlayerStructs(GFF4Document& document) override;
    int32_t DefinePartyStruct(GFF4Document& document) override;

    // Null when memory runs out, so check before use. PublishParty is a separate call that
    // creation does not make.
    CCParty* CreateParty(ObjectId ownerId, ObjectId partyId) override;
    void DeleteParty(CCParty* party) override;
    void PublishParty(CCParty& party) override;
    void GetPartyMembers(const CCParty& party, std::vector<ObjectId>& out) override;
    void AddPartyMember(CCParty& party, ObjectId creatureId) override;
    ObjectId GetPartyFocusCreatureId(const CCParty& party) override;
    bool LoadParty(CCParty& party, const GFF4Struct& data) override;
    void SaveParty(CCParty& party, GFF4Struct& data) override;
    void LoadPartyPlotsAndInventory(CCParty& party, const GFF4Struct& data) override;

    CCCreature* NewCreature(ObjectId requestedId, ObjectId ownerId, uint8_t charType) override;
    // Null is accepted and ignored. With the flag off, this call does not go through the
    // creature's area effects.
    void DeleteCreature(CCCreature* creature, bool withOwnAreaEffects) override;
    bool LoadCreature(CCCreature& creature, const CResGFF& gff, CResStruct top, const GFF4Struct* saved,
                      uint32_t flag) override;
    void FinishCreatureLoad(CCCreature& creature, const YDBase::YDString& templateName) override;
    void SaveCreature(CCCreature& creature, GFF4Struct& data) override;
    ObjectId GetCreatureId(CCCreature& creature) override;
    YDBase::YDString GetCreatureName(CCCreature& creature) override;
    void AnnounceCreatureName(CCCreature& creature) override;
    int32_t GetCreatureLevel(CCCreature& creature) override;
    bool IsCreatureDead(CCCreature& creature) override;
    bool CreatureRaisesEvent(CCCreature& creature, int32_t eventType) override;
    void SetCreatureEventScript(CCCreature& creature, const YDBase::YDString& script) override;
    // False means that stats, inventory or equipment is absent, and the record is then unchanged.
    bool TakeLevelSnapshot(CCCreature& creature, Client::LevelSnapshot& out) override;
    // Reads facts.moduleName, which the caller sets beforehand.
    void DescribeCreature(CCCreature& creature, SaveMetadataFacts& facts) override;

    ObjectId GetObjectId(CCObject& object) override;
    ObjectId GetObjectAreaId(CCObject& object) override;
    bool GetObjectPlacement(CCObject& object, Math::Vector3f& position, Math::Vector3f& facing) override;
    bool SetObjectPlacement(CCObject& object, const Math::Vector3f& position, const Math::Vector3f& facing) override;
    void NotifyPlayerObjectChanged(CCObject& object, bool isPlayerObject) override;
    // Serves only as a signal here; the id and the flag have no effect on the outcome.
    void NotifyAreaOfPlayer(ObjectId areaId, bool present) override;
    YDBase::YDString GetAreaName(ObjectId areaId) override;
};
