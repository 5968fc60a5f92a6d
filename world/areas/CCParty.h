#pragma once
// CCParty: the player's party (game object type 16). It lists its members by id and knows its
// focus creature, the hero being played (the player character), whom it makes the local player's
// player object. The interface reaches it as the token root "Party"; saves hold it as "PRTY".
//
// This is its first form: members, focus creature and the party struct with its id; who follows
// and who is selected are kept in its PartyFollowers. The party picker and the party's messages
// join it later in this class.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "messages/smartdata/SmartObject.h"
#include "world/areas/Formation.h"
#include "world/areas/PartyPlotManager.h"
#include "world/areas/PartyFollowers.h"
#include "world/core/CGameObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFF4Document;
class Inventory;
class GFF4Struct;
class GFF4StructDefinition;

class CCParty final : public CGameObject, public SmartData::SmartObject
{
public:
    static constexpr uint32_t PartyStructType = YDBase::FourCC("PRTY");

    // `partyId` -1 asks the registry for a new id. Registers the party as the token root "Party".
    CCParty(ObjectId ownerId, ObjectId partyId);
    ~CCParty() override;

    CCParty* Clone() const override { return nullptr; }

    ObjectId GetOwnerId() const { return m_ownerId; }
    const std::vector<ObjectId>& GetMemberIds() const { return m_members; }
    int32_t GetMemberCount() const { return static_cast<int32_t>(m_members.size()); }
    // Adds the creature once; the first member becomes the focus creature and the local player's
    // player object. False for -1 or a member already listed.
    bool AddMember(ObjectId creatureId, int32_t flag);
    // Takes the creature out of the member list; the creature itself stays (not RemoveMember: that
    // name is the attribute table's, which the party is as a SmartObject). When it was the focus
    // creature the party has none until the next member joins. False when it was not listed.
    bool RemovePartyMember(ObjectId creatureId);
    bool IsMember(ObjectId creatureId) const;
    // Orders two members by their places in the member list: negative when `a` comes first,
    // positive when `b` does, 0 when they are the same or either is not a member.
    int32_t CompareMemberOrder(ObjectId a, ObjectId b) const;

    // The kinds of member change that OnMemberEvent carries.
    static constexpr int32_t MemberAdded = 0;
    static constexpr int32_t MemberRemoved = 1;
    // A member change by kind: 0 adds the creature, 1 removes it. Other kinds concern the follower
    // states, which the party does not keep yet; they change nothing.
    void OnMemberEvent(ObjectId creatureId, int32_t event);
    // The player character; -1 while the party has none.
    ObjectId GetFocusCreatureId() const { return m_focusCreature; }
    // Who follows the party and how, as the story's scripts arrange it.
    PartyFollowers& GetFollowers() { return m_followers; }
    // The party's inventory (its owner is the party): coins added to it become money.
    Inventory& GetInventory() const { return *m_inventory; }
    static constexpr int32_t PartyBackpackRows = 9;
    static constexpr int32_t PartyBackpackColumns = 12;

    // Nothing to settle yet before the party is written.
    void PrepareForSave() {}
    // The party from its save struct: its id was taken when the party was made, and its members
    // rejoin as they are loaded.
    bool LoadFromGff(const GFF4Struct& data);

    // "PRTY": the party id (field 23). Its index, -1 when refused.
    static int32_t DeclareSaveStruct(GFF4Document& document);

    // --- following the leader in formation ---
    // The per-frame step: followers out of place walk to their formation points.
    void Update();
    // Everyone who walks behind the leader, in formation order: the active party, then the
    // non-party followers.
    std::vector<ObjectId> GetFormationOrder() const;
    const std::array<float, FormationSlotCount>& GetSlotDistances() const { return m_slotDistances; }
    // The party holds its position: nobody follows the leader.
    bool IsHoldingPosition() const { return m_holdPosition; }
    void SetHoldingPosition(bool hold) { m_holdPosition = hold; }
    // The table for ordinary following and whether slots keep their sides (game options).
    int32_t GetFormationSelector() const { return m_formationSelector; }
    void SetFormationSelector(int32_t selector) { m_formationSelector = selector; }
    bool GetFormationMirror() const { return m_formationMirror; }
    void SetFormationMirror(bool mirror) { m_formationMirror = mirror; }

    // --- the plot manager: the story side's, made on first need and destroyed with the party ---
    // True when the party has one (made now, with every plot file loaded, when it had none).
    bool EnsurePlotManager();
    // Null until made.
    IPartyPlotManager* GetPlotManager() const { return m_plotManager.get(); }
    // Field 16400 of "PRTY", the manager's "PLMR": declared with the party struct, written and read
    // with the party.
    static void DeclarePlotManagerField(GFF4StructDefinition& definition, GFF4Document& document);
    void SavePlotManager(const GFF4Struct& data);
    void LoadPlotManager(const GFF4Struct& data);

private:
    std::unique_ptr<IPartyPlotManager> m_plotManager;

    std::array<float, FormationSlotCount> m_slotDistances{};
    bool m_holdPosition = false;
    int32_t m_formationSelector = 0;
    bool m_formationMirror = false;

    ObjectId m_ownerId;
    std::vector<ObjectId> m_members;
    ObjectId m_focusCreature = InvalidObjectId;
    PartyFollowers m_followers;
    std::unique_ptr<Inventory> m_inventory;
};
