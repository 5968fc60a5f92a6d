#pragma once
// CCCreature: the placed object of type 6, every person and monster in an area, the player's hero
// and the party members included. This is its first form: identity and name from the template
// ("utc"), CharType, the player's marks (the owner id, the area-of-effect objects it owns) and the
// creature save struct "CRP1" with the player record "PLYR" that refers to it. Stats, inventory,
// equipment and appearance join it later in this class.
//
// A creature of CharType 1 that finishes loading while the player's party has no player character
// becomes that party's first member and so the player character.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <vector>

class CResGFF;
class GFF4Document;
struct CResStruct;

class CCCreature : public CCObject
{
public:
    static constexpr uint32_t CreatureStructType = YDBase::FourCC("CRP1");
    static constexpr uint32_t PlayerStructType = YDBase::FourCC("PLYR");

    // `requestedId` -1 asks the registry for a new id; the two flags are kept for the loaders.
    explicit CCCreature(ObjectId requestedId, int32_t loadFlagA = 1, int32_t loadFlagB = 1);
    ~CCCreature() override;

    CCCreature* AsCreature() override { return this; }
    void UpdateHostility() override {}
    void AITick() override {}
    int32_t GetCurrentHealth() override { return m_currentHealth; }
    void SetHealthDirect(int32_t health) override { m_currentHealth = health; }
    void OnPlayerObjectChanged(bool isPlayerObject) override { m_isPlayerObject = isPlayerObject; }
    // A creature of CharType 1 joins the player's party when that party has no player character.
    void OnLoadFinished() override;

    uint8_t GetCharType() const { return m_charType; }
    void SetCharType(uint8_t value) { m_charType = value; }
    ObjectId GetOwnerId() const { return m_ownerId; }
    void SetOwnerId(ObjectId owner) { m_ownerId = owner; }
    // The level: the value of property 15; 0 until the creature has stats.
    int32_t GetLevel() const { return m_level; }
    bool IsPlayerObject() const { return m_isPlayerObject; }

    // The area-of-effect objects the creature made; they are deleted with it when its party goes.
    const std::vector<ObjectId>& GetOwnAreaOfEffectIds() const { return m_ownAreaEffects; }
    void AddOwnAreaOfEffect(ObjectId id) { m_ownAreaEffects.push_back(id); }

    // The loader: the template's top-level struct (name, tag, CharType and the placed-object
    // fields) and, when given, the saved creature struct. False when the template's struct cannot
    // be read.
    bool LoadFromTemplate(const CResGFF& gff, CResStruct top, const GFF4Struct* saved, uint32_t flag);

    // The creature struct "CRP1" and its index, -1 when refused.
    static int32_t DeclareCreatureStruct(GFF4Document& document);
    // "PLYR", after the creature struct it refers to (declared here when it is not yet); its
    // index, -1 when refused.
    static int32_t DeclarePlayerStruct(GFF4Document& document);
    // Both, in that order; the index of "PLYR".
    static int32_t DefineSaveStructs(GFF4Document& document);

protected:
    bool AcceptsPlayerTag() override { return m_charType == 1; }

private:
    uint8_t m_charType = 0;
    ObjectId m_ownerId = 0;
    int32_t m_level = 0;
    // Alive until the property set says otherwise.
    int32_t m_currentHealth = 1;
    bool m_isPlayerObject = false;
    std::vector<ObjectId> m_ownAreaEffects;
};
