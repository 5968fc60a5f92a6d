// Party tactics on creatures of a real party: the list queries over tactics tables built in code,
// the command check, and the tactics screen's messages made by name through the interface
// catalogue.
#include "PlayerWorldFixture.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "messages/core/MessageManager.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/actions/PartyTactics.h"
#include "world/areas/CCParty.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilitySet.h"
#include "world/objects/CCCreature.h"

#include <memory>
#include <vector>

namespace PartyTacticsTestLocal
{
// Columns of the tactics tables.
constexpr uint32_t Id = 0x66FBC936u, Available = 0x2A1AF533u, PerMember = 0x1F36EA4Eu, Type = 0x12A02374u,
                   TargetMask = 0x77485DB5u, OwnTarget = 0x8A2E61DFu, Base = 0x56BB2EC7u, Self = 0x0A7453A1u,
                   UseType = 0xACEFC4C2u, UseItem = 0x58D1DE43u, AbilityTargets = 0x0F642429u,
                   OwnTargetAllowed = 0x2EB7565Cu, Tactics = 0x50A30845u;
constexpr ObjectId None = InvalidObjectId;

// Tables 140, 139, 137, 141 and 1, each row at the index of its id.
struct TacticsTables
{
    // Rows are keyed by table, id and column. The masks below are bits: 1 for the creature itself,
    // 2 for another creature, 4 for a place. A base condition or command suits a target when the
    // two masks share a bit.
    TacticsTables()
    {
        // Targets: 1 self, 2 enemy, 3 a place, 5 another member, 6 each member, 7 unavailable.
        Target(1, 1, false);
        Target(2, 2, false);
        Target(3, 4, false);
        Target(5, 2, false);
        Target(6, 2, true);
        Target(7, 2, false, 0);
        // The row count is the highest id plus one, because a row's index is its id: target 7
        // gives 8. Indexes 0 and 4 have no entry.
        rules.rows[140] = 8;
        // Base conditions: 10 for anyone, 11 self only with abilities on the target itself.
        BaseCondition(10, 3, 0);
        BaseCondition(11, 1, 1);
        // This one is unavailable and no condition is based on it, so a query for its conditions
        // finds nothing.
        BaseCondition(12, 2, 0, 0);
        rules.rows[139] = 13;
        // Conditions: (base, per member, self).
        Condition(100, 10, false, true);
        // Without the self flag, condition 101 is offered for target 2 but not for target 1.
        Condition(101, 10, false, false);
        Condition(102, 10, true, true);
        Condition(103, 11, false, true);
        rules.rows[137] = 104;
        // Commands: 1 attack, 4 use an ability, 7 use an item, 8 a modal ability.
        Command(1, 2, 0, 0);
        // Use type 4 ties the command to the abilities of use type 4 below, as command 8 with use
        // type 2 goes with the modal ability 202. Mask 3 lets it suit both self and other
        // creatures.
        Command(4, 3, 4, 0);
        Command(7, 2, 4, 1);
        Command(8, 1, 2, 0);
        rules.rows[141] = 9;
        // Abilities: (use type, tactics flag, target bits, own target allowed).
        AbilityRow(200, 4, 1, 6, 0);
        // Ability 201 works on the creature itself (bit 1) and is the one row allowed on the own
        // target, which base condition 11 asks for.
        AbilityRow(201, 4, 1, 1, 1);
        AbilityRow(202, 2, 1, 0, 0);
        // Its bits would suit an enemy, but the tactics flag is 0, so it must stay out of the
        // lists although the hero knows it.
        AbilityRow(203, 4, 0, 2, 0);
        rules.rows[1] = 204;
    }
    void Target(int32_t id, int32_t mask, bool perMember, int32_t available = 1)
    {
        rules.ints[{140, id, Id}] = id;
        rules.ints[{140, id, Available}] = available;
        // Flags go into bools and numbers into ints, which are separate maps, so a column has to
        // be written to the map it is read from.
        rules.bools[{140, id, PerMember}] = perMember;
        rules.ints[{140, id, Type}] = mask;
    }
    void BaseCondition(int32_t id, int32_t mask, int32_t ownTarget, int32_t available = 1)
    {
        rules.ints[{139, id, Id}] = id;
        rules.ints[{139, id, Available}] = available;
        rules.ints[{139, id, TargetMask}] = mask;
        rules.ints[{139, id, OwnTarget}] = ownTarget;
    }
    void Condition(int32_t id, int32_t base, bool perMember, bool self)
    {
        rules.ints[{137, id, Id}] = id;
        rules.ints[{137, id, Available}] = 1;
        rules.ints[{137, id, Base}] = base;
        rules.bools[{137, id, PerMember}] = perMember;
        rules.bools[{137, id, Self}] = self;
    }
    void Command(int32_t id, int32_t mask, int32_t useType, int32_t useItem)
    {
        rules.ints[{141, id, Id}] = id;
        rules.ints[{141, id, Available}] = 1;
        rules.ints[{141, id, TargetMask}] = mask;
        rules.ints[{141, id, UseType}] = useType;
        rules.ints[{141, id, UseItem}] = useItem;
    }
    void AbilityRow(int32_t id, int32_t useType, int32_t tactics, int32_t targets, int32_t ownTarget)
    {
        rules.ints[{1, id, UseType}] = useType;
        rules.ints[{1, id, Tactics}] = tactics;
        rules.ints[{1, id, AbilityTargets}] = targets;
        rules.ints[{1, id, OwnTargetAllowed}] = ownTarget;
    }
    ObjectFakes::TableRules rules;
};

class PartyTacticsTest : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
        // The loop runs over the addresses of the three fields, so each new creature is stored in
        // the fixture and can be deleted in TearDown.
        for (CCCreature** member : {&hero, &ally, &other})
        {
            *member = world.NewCreature(InvalidObjectId, 0, 0);
            ASSERT_TRUE((*member)->CreateTactics());
        }
        // The members join in this order, which is the order the per-member queries are expected
        // to follow: ally, then other.
        for (CCCreature* member : {hero, ally, other})
            party->SetFollowerState(member->GetId(), 1);
        // The creatures were made with 0 as the last argument, so the hero has to be named here.
        party->SetHero(hero);
        ASSERT_EQ(party->GetFocusCreatureId(), hero->GetId());
        // Just the hero learns abilities. Several expected results depend on the ally knowing
        // none.
        for (uint32_t id : {200u, 201u, 202u, 203u})
            Learn(*hero, id);
        auto potion = std::make_unique<CCItem>(InvalidObjectId);
        // The potion grants ability 200, whose target bits are 6, that is 2 + 4. It therefore
        // suits an enemy and a place but not the creature itself, as the ListItems checks show.
        potion->SetAbilityId(200);
        // The id is read before the item is moved into the inventory.
        potionId = potion->GetId();
        party->GetInventory().AddItem(std::move(potion));
    }
    void TearDown() override
    {
        for (CCCreature* member : {hero, ally, other})
            world.DeleteCreature(member, true);
        GameLayerWithPlayerWorld::TearDown();
    }
    // The creature knows the ability as a talent.
    void Learn(CCCreature& creature, uint32_t id)
    {
        auto record = std::make_unique<Ability>();
        record->id.SetValue(id);
        auto* instance = new AbilityInstance();
        // The instance gets a plain pointer to the record, so the record must outlive it. The
        // fixture keeps the records until after TearDown has deleted the creatures, and growth of
        // the vector moves the owning pointers but not the abilities.
        instance->abilityTemplate.SetValue(record.get());
        creature.GetStats()->GetAbilitySet().GetList(AbilitySet::Talent).MutableValue().Add(instance);
        records.push_back(std::move(record));
    }
    // Sends the message that the text names, made through the interface catalogue.
    bool SendText(PartyTactics& tactics, const char16_t* text)
    {
        // Text that makes no message gives a null pointer, and the function then returns false
        // without sending.
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDBase::YDString(text)));
        return message && Messages::Send(*message, &tactics);
    }

    // Built together with the fixture, so the tables are filled before SetUp creates the first
    // tactics.
    TacticsTables tables;
    std::vector<std::unique_ptr<Ability>> records;
    CCParty* party = nullptr;
    CCCreature* hero = nullptr;
    CCCreature* ally = nullptr;
    CCCreature* other = nullptr;
    ObjectId potionId = InvalidObjectId;
};

// The hero is never offered target 5; per-member targets leave out the hero and the creature
// itself; a target only appears when some command suits it.
TEST_F(PartyTacticsTest, TargetsFollowTheMemberRules)
{
    struct Case
    {
        const char* who;
        CCCreature* creature;
        std::vector<int32_t> targets;
        // Runs parallel to targets: the member an entry stands for, or None where the target is
        // not per member.
        std::vector<ObjectId> members;
    };
    // Target 6 appears twice for the hero, once for each other member, and once for the ally,
    // since the hero and the ally itself are left out. Target 3 is missing from both because its
    // mask 4 shares no bit with the command masks 2, 3, 2 and 1.
    const Case cases[] = {
        {"the hero", hero, {1, 2, 6, 6}, {None, None, ally->GetId(), other->GetId()}},
        // Knowing no ability, nothing suits the ally's own self.
        {"an ally", ally, {2, 5, 6}, {None, None, other->GetId()}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.who);
        std::vector<int32_t> targets;
        std::vector<ObjectId> members;
        EXPECT_TRUE(PartyTactics::ListTargets(c.creature->GetId(), &targets, &members));
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(members, c.members);
        // Without output lists the call just answers whether there is a target.
        EXPECT_TRUE(PartyTactics::ListTargets(c.creature->GetId(), nullptr, nullptr));
    }
    EXPECT_FALSE(PartyTactics::ListAbilities(InvalidObjectId, 2, 0, nullptr)) << "no creature, no abilities";
}

// Conditions of target type 1 need their self flag; per-member conditions never offer the hero.
TEST_F(PartyTacticsTest, ConditionsAndBaseConditions)
{
    std::vector<int32_t> conditions;
    std::vector<ObjectId> members;
    EXPECT_TRUE(PartyTactics::ListConditions(10, 1, &conditions, &members));
    // Condition 102 is per member and so appears once for the ally and once for the other
    // companion, while 101 drops out for want of the self flag.
    EXPECT_EQ(conditions, (std::vector<int32_t>{100, 102, 102}));
    EXPECT_EQ(members, (std::vector<ObjectId>{None, ally->GetId(), other->GetId()}));
    conditions.clear();
    members.clear();
    EXPECT_TRUE(PartyTactics::ListConditions(10, 2, &conditions, &members));
    EXPECT_EQ(conditions, (std::vector<int32_t>{100, 101, 102, 102}));
    EXPECT_FALSE(PartyTactics::ListConditions(12, 2, nullptr, nullptr));

    std::vector<int32_t> bases;
    EXPECT_TRUE(PartyTactics::ListBaseConditions(1, &bases));
    EXPECT_EQ(bases, (std::vector<int32_t>{10, 11}));
    bases.clear();
    EXPECT_TRUE(PartyTactics::ListBaseConditions(2, &bases));
    EXPECT_EQ(bases, (std::vector<int32_t>{10}));
    // Id 9 lies past the 8 rows of the target table.
    EXPECT_FALSE(PartyTactics::ListBaseConditions(9, nullptr)) << "a target without a mask";
}

TEST_F(PartyTacticsTest, AbilitiesActionsAndItems)
{
    std::vector<int32_t> list;
    // Ability 200 fits by its bits, 6 against 2. Ability 202 is left to the modal list, and 203 is
    // not open to tactics.
    PartyTactics::ListAbilities(hero->GetId(), 2, 0, &list);
    EXPECT_EQ(list, (std::vector<int32_t>{200, 201})) << "any target, or self-only abilities";
    list.clear();
    PartyTactics::ListAbilities(hero->GetId(), 1, 11, &list);
    EXPECT_EQ(list, (std::vector<int32_t>{201})) << "on the target itself only with permission";
    list.clear();
    PartyTactics::ListModalAbilities(hero->GetId(), &list);
    EXPECT_EQ(list, (std::vector<int32_t>{202}));
    list.clear();
    EXPECT_TRUE(PartyTactics::ListActions(hero->GetId(), 2, 0, &list));
    // Target 2 has mask 2, which commands 1, 4 and 7 share with their masks 2, 3 and 2. For target
    // 1 below, the masks 3 and 1 leave commands 4 and 8.
    EXPECT_EQ(list, (std::vector<int32_t>{1, 4, 7}));
    list.clear();
    EXPECT_TRUE(PartyTactics::ListActions(hero->GetId(), 1, 0, &list));
    EXPECT_EQ(list, (std::vector<int32_t>{4, 8}));

    std::vector<ObjectId> items;
    EXPECT_FALSE(PartyTactics::ListItems(2, &items)) << "with an output array the answer is false";
    // The list is filled in spite of the false result, so a caller that passes a list must look at
    // its contents.
    EXPECT_EQ(items, std::vector<ObjectId>{potionId});
    EXPECT_TRUE(PartyTactics::ListItems(3, nullptr));
    EXPECT_FALSE(PartyTactics::ListItems(1, nullptr));
}

TEST_F(PartyTacticsTest, CommandValidation)
{
    struct Case
    {
        const char* what;
        CCCreature* creature;
        int32_t target;
        int32_t base;
        int32_t command;
        int32_t parameter;
        ObjectId item;
        bool valid;
    };
    // A command that is listed for the creature and target passes as it is. One that is not listed
    // can still pass on its ability or item: on target 3, with mask 4, ability 200 with bits 6
    // suits, and so does the potion that grants it.
    const Case cases[] = {
        {"a listed command, whatever its parameter and item", hero, 2, 0, 1, 999, 12345u, true},
        {"an ability command of a creature without abilities", ally, 2, 0, 4, 200, None, false},
        // Command 4 suits no place, so only its ability decides there.
        {"an unlisted ability command with a suitable ability", hero, 3, 0, 4, 200, None, true},
        {"an unlisted ability command with a modal ability", hero, 3, 0, 4, 202, None, false},
        {"a listed use-item command without item", ally, 2, 0, 7, 0, None, true},
        {"an unlisted use-item command with a suitable item", ally, 3, 0, 7, 0, potionId, true},
        {"an unlisted use-item command without item", ally, 3, 0, 7, 0, None, false},
        {"an unlisted use-item command with another item", ally, 3, 0, 7, 0, potionId + 1, false},
        {"an unlisted command", ally, 1, 0, 1, 0, None, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartyTactics::ValidateCommand(c.creature->GetId(), c.target, c.base, c.command, c.parameter, c.item),
                  c.valid)
            << c.what;

    // The screen's check clears a row that its target and condition do not allow.
    PartyTactics& tactics = *hero->GetTactics();
    PartyTacticEntry& row = *tactics.GetEntry(1);
    // The values are enabled, target, condition, command and parameter. Command 1 has mask 2 and
    // cannot be used on target 1, so the check must empty the command, its parameter and its item.
    row.Assign(true, 1, 103, 1, 5);
    row.SetCommandItem(potionId);
    // The number is the row index, counted from 0 as in GetEntry. The text works with or without
    // the "Message" ending.
    EXPECT_TRUE(SendText(tactics, u"ValidateAction 1"));
    EXPECT_EQ(row.GetCommand(), 0);
    EXPECT_EQ(row.GetCommandParameter(), 0);
    EXPECT_EQ(row.GetCommandItem(), None);
    // Condition 103 rests on base 11, which admits abilities allowed on the own target. Ability
    // 201 is one, so this row keeps its command.
    row.Assign(true, 1, 103, 4, 201);
    EXPECT_TRUE(SendText(tactics, u"ValidateActionMessage 1"));
    EXPECT_EQ(row.GetCommand(), 4);
    EXPECT_TRUE(SendText(tactics, u"ValidateActionMessage 9")) << "a row past the list changes nothing";
}

TEST_F(PartyTacticsTest, CustomPresetsLoadAndSaveThroughMessages)
{
    PartyTactics& tactics = *hero->GetTactics();
    // The live list has four rows; a custom slot has to match that length to be saved or loaded.
    ASSERT_EQ(tactics.GetNumTactics(), 4);
    PartyTacticEntry& live = *tactics.GetEntry(0);
    live.Assign(true, 2, 100, 7, 200);
    live.SetTargetId(ally->GetId());
    live.SetCommandItem(potionId);

    // Slot 3 of three only switches tactics on and clears the dirty flag.
    tactics.SetEnabled(false);
    EXPECT_TRUE(SendText(tactics, u"DirtyPreset"));
    EXPECT_TRUE(tactics.IsDirty());
    // The first number is the slot or list index, the second the preset type: 0 none, 1 custom, 2
    // script. Index 3 is past the slots 0 to 2, so neither the rows nor the preset index change.
    EXPECT_TRUE(SendText(tactics, u"LoadPresetMessage 3 1"));
    EXPECT_TRUE(tactics.IsEnabled());
    EXPECT_FALSE(tactics.IsDirty());
    EXPECT_EQ(tactics.GetPresetIndex(), 0);
    EXPECT_EQ(live.GetCommand(), 7);

    // Saving copies the row but not its item; loading back leaves the live item alone.
    EXPECT_TRUE(SendText(tactics, u"SavePresetMessage 1"));
    const PartyTacticEntry& saved = *tactics.GetCustomPreset(1)[0];
    EXPECT_EQ(saved.GetCommand(), 7);
    EXPECT_EQ(saved.GetCommandParameter(), 200);
    EXPECT_EQ(saved.GetTargetId(), ally->GetId());
    EXPECT_EQ(saved.GetCommandItem(), None);
    EXPECT_EQ(tactics.GetPresetType(), PartyTactics::PresetCustom);
    EXPECT_EQ(tactics.GetPresetIndex(), 1);
    // Each value differs from the saved row, so the load has to bring them back. The new item id
    // must survive it.
    live.Assign(false, 1, 101, 1, 0);
    live.SetCommandItem(potionId + 1);
    EXPECT_TRUE(SendText(tactics, u"LoadPresetMessage 1 1"));
    EXPECT_TRUE(live.IsEnabled());
    EXPECT_EQ(live.GetCommand(), 7);
    EXPECT_EQ(live.GetCondition(), 100);
    EXPECT_EQ(live.GetCommandItem(), potionId + 1);

    // A slot of another length is neither saved into nor loaded from.
    PartyTactics::ResizeEntryList(tactics.GetCustomPreset(2), 2);
    // Command 8 marks the short slot. A save would overwrite it with 7 and a load would bring 8
    // into the live row, so both checks would notice a copy. The messages still count as handled.
    tactics.GetCustomPreset(2)[0]->SetCommand(8);
    EXPECT_TRUE(SendText(tactics, u"SavePresetMessage 2"));
    EXPECT_EQ(tactics.GetCustomPreset(2)[0]->GetCommand(), 8);
    EXPECT_TRUE(SendText(tactics, u"LoadPresetMessage 2 1"));
    EXPECT_EQ(live.GetCommand(), 7);

    // Type 0 switches tactics off and empties every row.
    EXPECT_TRUE(SendText(tactics, u"LoadPresetMessage 0 0"));
    EXPECT_FALSE(tactics.IsEnabled());
    EXPECT_EQ(tactics.GetPresetType(), PartyTactics::PresetNone);
    for (const PartyTacticEntry* row : tactics.GetTacticsList())
    {
        EXPECT_FALSE(row->IsEnabled());
        EXPECT_EQ(row->GetCommand(), 0);
    }
}

TEST_F(PartyTacticsTest, ScriptPresets)
{
    PartyTactics& tactics = *hero->GetTactics();
    tactics.GetEntry(0)->Assign(true, 2, 100, 1, 0);
    tactics.AddPresetId(0);
    tactics.AddPresetId(9);
    tactics.AddPresetId(9);
    // Id 9 was added twice but is listed once. Id 0 is kept in the list even though it is not
    // applied.
    EXPECT_EQ(tactics.GetPresetIds(), (std::vector<int32_t>{0, 9}));

    EXPECT_TRUE(SendText(tactics, u"LoadPresetMessage 0 2"));
    EXPECT_EQ(tactics.GetPresetType(), PartyTactics::PresetCustom) << "preset id 0 is never applied";
    EXPECT_EQ(tactics.GetEntry(0)->GetCommand(), 1);
    tactics.ApplyPresetId(0);
    EXPECT_EQ(tactics.GetPresetType(), PartyTactics::PresetCustom);
    tactics.ApplyPresetId(4);
    EXPECT_EQ(tactics.GetActivePresetId(), 0) << "an id not listed is ignored";

    // Index 1 of the list {0, 9} selects id 9. The rows are emptied but stay enabled.
    EXPECT_TRUE(SendText(tactics, u"LoadPresetMessage 1 2"));
    EXPECT_EQ(tactics.GetPresetType(), PartyTactics::PresetScript);
    EXPECT_EQ(tactics.GetPresetIndex(), 1);
    EXPECT_EQ(tactics.GetActivePresetId(), 9);
    EXPECT_EQ(tactics.GetEntry(0)->GetCommand(), 0) << "the rows wait for the scripts";
    EXPECT_TRUE(tactics.GetEntry(0)->IsEnabled());

    // The type stays script while the active id drops to 0, so the id is what tells a changed list
    // from an applied preset.
    EXPECT_TRUE(SendText(tactics, u"DirtyPresetMessage"));
    EXPECT_EQ(tactics.GetPresetType(), PartyTactics::PresetScript);
    EXPECT_EQ(tactics.GetActivePresetId(), 0) << "a changed list is no preset";
}

TEST_F(PartyTacticsTest, RefreshItemData)
{
    PartyTactics& tactics = *hero->GetTactics();
    CCItem* potion = app->GetItemByObjectId(potionId);
    ASSERT_NE(potion, nullptr);
    potion->SetTag(YDBase::YDString(u"potion_heal"));
    potion->SetTemplateName(YDBase::YDString(u"potion"));
    PartyTacticEntry& useItem = *tactics.GetEntry(0);
    // The parameter starts at 0, so the 200 expected later must come from the ability of the
    // potion.
    useItem.Assign(true, 2, 100, 7, 0);
    useItem.SetCommandItem(potionId);
    PartyTacticEntry& attack = *tactics.GetEntry(1);
    // Command 1 uses no item, so the item and tag left in this row must be cleared by the refresh.
    attack.Assign(true, 2, 100, 1, 0);
    attack.SetCommandItem(potionId);
    attack.SetItemTag(YDBase::YDString(u"left over"));
    PartyTacticEntry& gone = *tactics.GetEntry(2);
    gone.Assign(true, 2, 100, 7, 200);
    // This id names no item. The refresh drops it but has no ability to read, so the parameter
    // keeps the 200 assigned here.
    gone.SetCommandItem(potionId + 50);

    EXPECT_TRUE(SendText(tactics, u"RefreshTacticsDataMessage 0"));
    EXPECT_EQ(QmTest::Narrow(useItem.GetItemTag()), "potion_heal");
    EXPECT_EQ(QmTest::Narrow(useItem.GetItemTemplate()), "potion");
    EXPECT_EQ(useItem.GetCommandParameter(), 200) << "the ability the item grants";
    EXPECT_EQ(attack.GetCommandItem(), None);
    EXPECT_TRUE(attack.GetItemTag().IsEmpty());
    EXPECT_EQ(gone.GetCommandItem(), None) << "an item that no longer exists";
    EXPECT_EQ(gone.GetCommandParameter(), 200);
}

// A copy owns rows of its own, so deleting both frees each row once.
TEST_F(PartyTacticsTest, CloneCopiesTheRows)
{
    PartyTactics& tactics = *hero->GetTactics();
    tactics.GetEntry(2)->Assign(true, 2, 101, 4, 200);
    tactics.GetCustomPreset(0)[1]->SetCommand(8);
    tactics.AddPresetId(3);
    // Index 0 of the list {3} makes 3 the active preset id, which the copy must report as well.
    tactics.SetPreset(PartyTactics::PresetScript, 0);
    // The caller owns the copy that Clone returns.
    std::unique_ptr<PartyTactics> copy(tactics.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), hero->GetId());
    EXPECT_EQ(copy->GetActivePresetId(), 3);
    ASSERT_EQ(copy->GetNumTactics(), tactics.GetNumTactics());
    EXPECT_NE(copy->GetEntry(2), tactics.GetEntry(2));
    EXPECT_EQ(copy->GetEntry(2)->GetCommandParameter(), 200);
    EXPECT_NE(copy->GetCustomPreset(0)[1], tactics.GetCustomPreset(0)[1]);
    EXPECT_EQ(copy->GetCustomPreset(0)[1]->GetCommand(), 8);
    // A change in the copy must not reach the original, whose row still has command 4.
    copy->GetEntry(2)->SetCommand(1);
    EXPECT_EQ(tactics.GetEntry(2)->GetCommand(), 4);
}
}
