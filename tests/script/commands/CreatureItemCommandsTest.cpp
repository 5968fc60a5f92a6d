// The combat, item, money and placeable commands against a real creature, items and placeable,
// with doubles for the party, the interface, the combat operations and the cutscene player.
#include "tests/script/commands/CombatItemCommandsSupport.h"
#include "tests/script/commands/CommandsTestSupport.h"

#include "client/story/MapLocation.h"
#include "world/actions/CommandQueue.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"
#include "tests/support/CreaturePropertyFake.h"

#include <limits>

namespace CommandsTest::CreatureItemCommandsTestLocal
{
namespace
{
// Pops an effect type from the stack and leaves a new effect of that type, so Int(1024) followed
// by this command gives an effect whose GetType() is 1024.
constexpr int16_t Effect = 19;

// Each test scripts against one real creature and reads the outcome either from the values the
// script leaves behind or straight from the C++ object. The doubles are members, so they exist
// before a test body runs and outlive the creature and the placeable.
class CreatureItemCommands : public CommandsFixture
{
protected:
    CreatureItemCommands() { creature = std::make_unique<CCCreature>(InvalidObjectId); }
    ~CreatureItemCommands() override
    {
        // Resetting by hand destroys the creature before the placeable, the reverse of what the
        // declaration order would give. Both go while the doubles and the base fixture still
        // exist.
        creature.reset();
        placeable.reset();
    }

    void TearDown() override
    {
        // The nodes made in Command() come from the fixture's handler, so the creature gives up
        // its queue and its current command before the base class tears down.
        creature->GetCommandQueue().ReleaseAll();
        creature->GetActionState()->ReleaseAll();
        CommandsFixture::TearDown();
    }

    int32_t Id() const { return static_cast<int32_t>(creature->GetId()); }
    // Pushes a raw id and turns it into an object value. Arguments go on the stack last first, so
    // Obj(code.Int(1), Id()) followed by a two-argument command passes the creature first and 1
    // second. It returns the same assembler, which lets calls nest.
    ScriptAssembler& Obj(ScriptAssembler& a, int32_t id) { return a.Int(id).Command(ObjectOf, 1); }

    CCItem& Give(const char16_t* tag, int32_t maxStack = 1, int32_t stack = 1)
    {
        // The items' base item fits every equipment slot.
        rules.ints[{6, 0, EquippableSlotsColumn}] = 0xFFFFF;
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetMaxStackSize(maxStack);
        item->SetStackSize(stack);
        // The reference must be taken before the move, because the pointer is null afterwards. The
        // inventory then owns the item, and the reference holds only as long as the item exists.
        CCItem& placed = *item;
        EXPECT_TRUE(creature->GetInventory()->AddItem(std::move(item)).Succeeded());
        return placed;
    }
    // Makes a command whose object 0 is the target the creature's current command.
    void Command(int32_t target, int32_t ability = 0)
    {
        // Besides the target, the node carries fixed values that a test can recognise later:
        // object 1 is 99 and vector 0 is (1, 2, 3). Integer 0 is the ability, which is 0 unless
        // the test asks for another.
        CommandNode* node = handler.NewCommandNode();
        auto parameters = std::make_unique<CDataArrays>();
        parameters->SetObjectId(0, static_cast<ObjectId>(target));
        parameters->SetObjectId(1, 99);
        parameters->SetInt(0, ability);
        parameters->SetVector(0, Math::Vector3f(1.0f, 2.0f, 3.0f));
        node->SetParameters(std::move(parameters));
        // From here the action state holds the raw node pointer, and TearDown() lets go of it
        // through ReleaseAll().
        creature->GetActionState()->SetCurrentCommand(node);
    }

    static constexpr uint32_t EquippableSlotsColumn = 0xd5b0ae22u;
    RulesCells rules;
    // The creature is not a member until a test puts its id in the list, which matters for the
    // commands that treat party members differently.
    PartyDouble party;
    // Collects the notices a command sends; the second half of each entry is the amount.
    InterfaceDouble gui;
    std::unique_ptr<CCCreature> creature;
    std::unique_ptr<CCPlaceable> placeable;
};
}

TEST_F(CreatureItemCommands, CombatStateAndBodyBagAreTheCreaturesOwn)
{
    // 525 writes the combat state and 526 reads it back. The writes and 672 leave nothing on the
    // stack, so the three reads give exactly three values: 1, 0 and -1.
    ScriptAssembler code;
    Obj(code.Int(1), Id()).Command(525, 2);
    Obj(code, Id()).Command(526, 1);
    Obj(code.Int(0), Id()).Command(525, 2);
    Obj(code, Id()).Command(526, 1);
    // A living creature outside any area leaves no bag, even when forced.
    Obj(code.Int(1), Id()).Command(672, 2);
    Obj(code, Id()).Command(827, 1);
    // Capture() takes the code without a closing Return, while the code handed to Run() in these
    // tests ends with one.
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].i, 1);
    EXPECT_EQ(values[1].i, 0);
    EXPECT_EQ(values[2].i, -1);
    EXPECT_FALSE(creature->IsInCombat());
}

TEST_F(CreatureItemCommands, AttackResultsRecordImpactsExceptForAMiss)
{
    const int32_t target = TestWorld::Id(objects.Placed(GameObjectType::Creature));
    // The attack command takes no target argument. It uses object 0 of the creature's current
    // command, so this must be set before the script runs.
    Command(target);
    // attacker, result1, impact1, result2, impact2: emitted last first.
    ScriptAssembler code;
    // Read backwards, this is result 2 with an impact of type 1024, then result 3 with an impact
    // of type 1013. Result 3 is the miss, so the 1013 effect is dropped and only one impact is
    // stored.
    code.Int(1013).Command(Effect, 1).Int(3).Int(1024).Command(Effect, 1).Int(2);
    Obj(code, Id()).Command(691, 5).Return();
    ASSERT_EQ(Run(code), 1);
    const CombatState& combat = *creature->GetCombatState();
    EXPECT_EQ(combat.attackResults[0].result, 2);
    EXPECT_EQ(static_cast<int32_t>(combat.attackResults[0].targetId), target);
    EXPECT_NE(combat.attackResults[0].impactEffectId, 0);
    EXPECT_EQ(combat.attackResults[1].result, 3);
    EXPECT_EQ(static_cast<int32_t>(combat.attackResults[1].targetId), target);
    EXPECT_EQ(combat.attackResults[1].impactEffectId, 0) << "a miss lands no impact";
    EXPECT_EQ(combat.GetAttackResultCount(), 1u);

    // The stored impact comes back by id; the store keeps the last five.
    const int32_t first = combat.attackResults[0].impactEffectId;
    // 695 takes the creature and then the impact id. The id was copied into a local first because
    // the runs below overwrite attackResults.
    const auto found = Capture(Obj(ScriptAssembler().Int(first), Id()).Command(695, 2));
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0].effect);
    EXPECT_EQ(found[0].effect->GetType(), 1024);
    // Each pass stores one impact, since its second result is again 3. With the one from above
    // that makes six, so the count stops at five and the oldest, first, is pushed out.
    for (int i = 0; i < 5; ++i)
    {
        ScriptAssembler more;
        more.Int(0).Command(Effect, 1).Int(3).Int(1024).Command(Effect, 1).Int(1);
        Obj(more, Id()).Command(691, 5).Return();
        ASSERT_EQ(Run(more), 1);
    }
    EXPECT_EQ(combat.GetAttackResultCount(), 5u);
    const auto gone = Capture(Obj(ScriptAssembler().Int(first), Id()).Command(695, 2));
    ASSERT_EQ(gone.size(), 1u);
    // An id that has left the store gives an empty effect rather than ending the script.
    EXPECT_TRUE(gone[0].empty);
}

TEST_F(CreatureItemCommands, AbilityResultComesFromTheCurrentCommand)
{
    // The script below hands over only the result, 6, and the extra value, 8. Ability 4021, target
    // 55, second object 99 and the position must all be copied from this command.
    Command(55, 4021);
    ASSERT_EQ(Run(Obj(ScriptAssembler().Int(8).Int(6), Id()).Command(715, 3).Return()), 1);
    const AbilityResult& record = creature->GetCombatState()->abilityResult;
    EXPECT_EQ(record.abilityId, 4021);
    EXPECT_EQ(static_cast<int32_t>(record.targetId), 55);
    EXPECT_EQ(record.result, 6);
    EXPECT_EQ(record.targetPosition.y, 2.0f);
    EXPECT_EQ(static_cast<int32_t>(record.secondObjectId), 99);
    EXPECT_EQ(record.extra, 8);
}

TEST_F(CreatureItemCommands, ModifyPropertyEffectsChangeTheCallersModifiers)
{
    // Eight attributes start with base 0, so each modifier checked at the end is purely the sum of
    // what the effects added and removed.
    CreaturePropertySet& properties = creature->GetStats()->GetProperties();
    std::vector<QmTest::CreaturePropertyFake*> attributes;
    for (int32_t id = 0; id <= 7; ++id)
        attributes.push_back(&QmTest::PlaceProperty(properties, id, CreaturePropertyKind::Attribute, 0.0f));
    // Property 0 in the first pair still counts; -1000 stands for properties 1 to 6; removing
    // negates.
    ScriptAssembler code;
    // The first pair is property 0 with 1.5. The other two pairs also name property 0, with 9.0,
    // and must be ignored there: if they counted, the modifier would be 19.5.
    code.Float(9.0f).Int(0).Float(9.0f).Int(0).Float(1.5f).Int(0).Command(835, 6).Command(854, 1);
    // Properties 1 to 6 get 2.0 from the -1000 pair and property 7 gets 4.0 from the second pair;
    // the third pair names 0 and is skipped.
    code.Float(0.0f).Int(0).Float(4.0f).Int(7).Float(2.0f).Int(-1000).Command(847, 6).Command(854, 1);
    // Goes through 855 instead of 854, so the 0.5 is taken off property 7: 4.0 - 0.5 leaves the
    // 3.5 expected below.
    code.Float(0.0f).Int(0).Float(0.0f).Int(0).Float(0.5f).Int(7).Command(835, 6).Command(855, 1);
    // Any other effect type changes nothing.
    code.Int(1013).Command(Effect, 1).Command(855, 1);
    code.Return();
    // 854 and 855 receive nothing but the effect, so the creature has to be passed as the caller
    // for its modifiers to change.
    ASSERT_EQ(Run(code, Id()), 1);
    const float added[] = {1.5f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 3.5f};
    for (size_t id = 0; id < attributes.size(); ++id)
        EXPECT_EQ(attributes[id]->modifier, added[id]) << id;
}

TEST_F(CreatureItemCommands, WeaponReadsNeedTheCreatureNotTheWeapon)
{
    // The creature has no weapon equipped, and the first four reads answer zero for that.
    ScriptAssembler code;
    Obj(code.Int(1), Id()).Command(693, 2);
    Obj(code.Int(0), Id()).Command(699, 2);
    Obj(code, Id()).Command(700, 1);
    Obj(code.Int(1), Id()).Command(701, 2);
    // Here the creature is valid but the target is -1. That alone is enough for the failure value
    // -0.1 instead of a plain zero.
    Obj(Obj(code.Int(1), -1), Id()).Command(703, 3);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].f, 0.0f);
    EXPECT_EQ(values[1].i, 0);
    EXPECT_EQ(values[2].i, 0);
    EXPECT_EQ(values[3].f, 0.0f);
    EXPECT_FLOAT_EQ(values[4].f, -0.1f) << "the target must be a creature too";
}

TEST_F(CreatureItemCommands, GoldSaturatesAtTheCopperLimitsAndNotifiesTheDifference)
{
    // Makes the creature a party member, the setting in which the notices below are expected.
    party.members = {creature->GetId()};
    // 406 adds to the gold and 409 replaces it. Adding 100 at five below the maximum stops at the
    // maximum, so the notice is 5, not 100. Going from the minimum to the maximum is a change of
    // 4294967295, which does not fit in 32 bits, so the notice stops at the maximum too. Setting
    // 300 over 300 changes nothing and sends no notice.
    struct Case
    {
        int16_t command;
        int32_t start;
        int32_t amount;
        int32_t total;
        int32_t notice;
    } cases[] = {{406, 100, 50, 150, 50},
                 {406, std::numeric_limits<int32_t>::max() - 5, 100, std::numeric_limits<int32_t>::max(), 5},
                 {406, std::numeric_limits<int32_t>::min() + 5, -100, std::numeric_limits<int32_t>::min(), -5},
                 {409, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                  std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
                 {409, 300, 300, 300, 0}};
    for (const Case& c : cases)
    {
        creature->GetInventory()->GetMoney().Set(c.start);
        // Cleared after the starting amount is set, so that only a notice from the command itself
        // is counted.
        gui.notices.clear();
        ScriptAssembler code;
        Obj(code.Int(1), Id()).Int(c.amount).Command(c.command, 3);
        Obj(code, Id()).Command(408, 1);
        const auto values = Capture(code);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].i, c.total) << c.command << " " << c.amount;
        if (c.notice == 0)
            EXPECT_TRUE(gui.notices.empty());
        else
        {
            ASSERT_EQ(gui.notices.size(), 1u);
            EXPECT_EQ(gui.notices[0].second, c.notice);
        }
    }
}

TEST_F(CreatureItemCommands, BackpackLimitsAndStackSizes)
{
    // Pairs of the size asked for and the size that must result. The accepted range is 1 to 125:
    // 200 drops to 125, 0 rises to 1 and 124 stays.
    const std::pair<int32_t, int32_t> sizes[] = {{200, 125}, {0, 1}, {124, 124}};
    for (const auto& [asked, set] : sizes)
    {
        ScriptAssembler code;
        Obj(code, Id()).Int(asked).Command(405, 2);
        Obj(code, Id()).Command(404, 1);
        const auto values = Capture(code);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].i, set) << asked;
    }

    CCItem& single = Give(u"single");
    CCItem& arrows = Give(u"arrows", 20, 5);
    // The ids are copied out because the script destroys the arrows through a negative stack size.
    // After that the arrows reference must not be touched, while a stale id can still be passed to
    // a command.
    const int32_t singleId = static_cast<int32_t>(single.GetId());
    const int32_t arrowsId = static_cast<int32_t>(arrows.GetId());
    ScriptAssembler code;
    Obj(code, singleId).Command(300, 1);
    Obj(code, singleId).Command(299, 1);
    // Asks for 50 in a stack that holds at most 20; the next read must give 20.
    Obj(code.Int(50), arrowsId).Command(301, 2);
    Obj(code, arrowsId).Command(300, 1);
    Obj(code.Int(-3), arrowsId).Command(301, 2);
    Obj(code, arrowsId).Command(300, 1);
    // The tag search runs after the stack is destroyed, so it must give 0: the arrows have left
    // the inventory as well as the object lookup.
    code.String("arrows");
    Obj(code, Id()).Command(380, 2);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].i, 1) << "a single item counts one";
    EXPECT_EQ(values[1].i, 1);
    EXPECT_EQ(values[2].i, 20) << "clamped to the maximum";
    EXPECT_EQ(values[3].i, 0) << "the destroyed stack no longer resolves";
    EXPECT_EQ(values[4].i, 0);
}

TEST_F(CreatureItemCommands, EquipSlotZeroLooksAtSlotThirteenFirst)
{
    CCItem& sword = Give(u"sword");
    CCItem& torch = Give(u"torch");
    // Only slot 0 is filled at this point, so asking for slot 0 finds slot 13 empty and falls back
    // to the sword.
    ASSERT_TRUE(creature->EquipItem(sword, 0, -1));
    ScriptAssembler before;
    Obj(before, Id()).Int(0).Command(401, 2);
    const auto first = Capture(before);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].i, static_cast<int32_t>(sword.GetId()));
    // Equipping can be refused by the layout. The checks above have already run by then, and only
    // the slot 13 half is skipped.
    if (!creature->EquipItem(torch, 13, -1))
        GTEST_SKIP() << "this equipment layout has no slot 13";
    ScriptAssembler after;
    // The same question as before now gives the torch, although the sword was never taken out of
    // slot 0.
    Obj(after, Id()).Int(0).Command(401, 2);
    Obj(after, static_cast<int32_t>(torch.GetId())).Command(358, 1);
    const auto second = Capture(after);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].i, static_cast<int32_t>(torch.GetId()));
    EXPECT_EQ(second[1].i, 13);
}

TEST_F(CreatureItemCommands, EquippedItemsScaleByTier)
{
    CCItem& armour = Give(u"armour");
    // Matches the 4 in the two rule cells below, which is how the armour finds its materials.
    armour.SetMaterialProgression(4);
    ASSERT_TRUE(creature->EquipItem(armour, 2, -1));
    rules.ints[{199, 4, 0xEE7D8E65u}] = 31; // tier 0
    rules.ints[{199, 4, 0x3FBF352Cu}] = 38; // tier 7
    // Level 2 reads the tier 0 cell and level 23 the tier 7 cell. Level 24 lies past the last
    // tier, so the armour keeps material 1 and the 38 in that row is not used.
    struct Case
    {
        int32_t level;
        int32_t material;
    } cases[] = {{2, 31}, {23, 38}, {24, 38}};
    for (const Case& c : cases)
    {
        // The flag and the material are put back before each run, so an earlier level cannot
        // decide the result of the next one.
        creature->SetItemsScaled(false);
        armour.SetMaterial(1);
        ASSERT_EQ(Run(Obj(ScriptAssembler().Int(c.level), Id()).Command(386, 2).Return()), 1);
        EXPECT_EQ(armour.GetMaterial(), c.level >= 24 ? 1 : c.material) << c.level;
    }
    // A party member is never scaled.
    party.members = {creature->GetId()};
    // With the flag cleared, and level 2 known from above to give 31, party membership is the only
    // thing left that can keep the material at 1.
    creature->SetItemsScaled(false);
    armour.SetMaterial(1);
    ASSERT_EQ(Run(Obj(ScriptAssembler().Int(2), Id()).Command(386, 2).Return()), 1);
    EXPECT_EQ(armour.GetMaterial(), 1);
}

TEST_F(CreatureItemCommands, ItemFlagsPropertiesAndMaterial)
{
    CCItem& rune = Give(u"rune");
    // Property 5 at power 2 has no effect on the first script. It counts once the rune sits in the
    // blade.
    rune.AddProperty(5, 2);
    CCItem& blade = Give(u"blade");
    const int32_t id = static_cast<int32_t>(blade.GetId());
    ScriptAssembler code;
    Obj(code.Int(1), id).Command(375, 2);
    Obj(code, id).Command(376, 1);
    // The arguments read item, property, power: property 5 gets power 4, and property 6 gets power
    // 0 and so is not added. The property count from 316 is therefore 1.
    Obj(code.Int(4).Int(5), id).Command(303, 3);
    Obj(code.Int(0).Int(6), id).Command(303, 3);
    Obj(code.Int(1).Int(5), id).Command(784, 3);
    Obj(code.Int(0), id).Command(316, 2);
    Obj(code.Int(300), id).Command(172, 2);
    Obj(code, id).Command(171, 1);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].i, 1);
    EXPECT_EQ(values[1].i, 4);
    EXPECT_EQ(values[2].i, 1) << "power 0 adds nothing";
    // Only the low byte is kept: 300 - 256 = 44.
    EXPECT_EQ(values[3].i, 300 & 0xFF);

    blade.SetRuneSlots({rune.GetId()});
    // Set on the item directly, which works even with the rune in place. The script's attempt to
    // change it to 9 through 137 is what must be refused.
    blade.SetMaterial(3);
    ScriptAssembler runes;
    Obj(runes.Int(9), id).Command(137, 2);
    Obj(runes, id).Command(136, 1);
    // The blade's own power 4 and the rune's 2 give 6. The count stays at 1 because both carry the
    // same property, 5.
    Obj(runes.Int(1).Int(5), id).Command(784, 3);
    Obj(runes.Int(1), id).Command(316, 2);
    const auto withRune = Capture(runes);
    ASSERT_EQ(withRune.size(), 3u);
    EXPECT_EQ(withRune[0].i, 3) << "an item with a rune keeps its material";
    EXPECT_EQ(withRune[1].i, 6) << "the rune's power counts";
    EXPECT_EQ(withRune[2].i, 1) << "property ids are distinct";
}

TEST_F(CreatureItemCommands, PartyWideApplicationCopiesTheEffectToEveryMember)
{
    TestPlacedObject& other = objects.Placed(GameObjectType::Creature);
    // 12345 is not taken from any object made here. Such a member must not stop the command from
    // reaching the others.
    party.members = {creature->GetId(), other.GetId(), 12345};
    // Duration type 7 is stored as 3 with no duration, while type 2 keeps its time multiplied by
    // 1000, so 1.5 becomes 1500. The last case excludes the creator, which is the creature itself,
    // so only the other member receives the effect.
    struct Case
    {
        int32_t durationType;
        float seconds;
        int32_t exclude;
        int32_t storedType;
        int32_t duration;
        int32_t creatureCount;
    } cases[] = {{7, 2.0f, 0, 3, 0, 1}, {2, 1.5f, 0, 2, 1500, 1}, {2, 1.5f, 1, 2, 1500, 0}};
    for (const Case& c : cases)
    {
        // Both lists start empty in each case, so the counts show what this one run applied.
        creature->GetEffectList()->Clear();
        other.GetEffectList()->Clear();
        // durationType, effect, seconds, creator, ability, excludeCreator: emitted last first.
        ScriptAssembler code;
        Obj(code.Int(c.exclude).Int(40), Id()).Float(c.seconds).Int(5).Command(Effect, 1).Int(c.durationType);
        code.Command(148, 6).Return();
        ASSERT_EQ(Run(code), 1);
        EXPECT_EQ(creature->GetEffectList()->Count(), c.creatureCount);
        ASSERT_EQ(other.GetEffectList()->Count(), 1);
        const CGameEffect& applied = *other.GetEffectList()->At(0);
        EXPECT_EQ(applied.GetDurationType(), c.storedType);
        EXPECT_EQ(applied.GetDuration(), c.duration);
        EXPECT_EQ(applied.GetAbilityId(), 40);
        EXPECT_EQ(static_cast<int32_t>(applied.GetCreatorId()), Id());
    }
}

TEST_F(CreatureItemCommands, PlaceableValuesAndState)
{
    placeable = std::make_unique<CCPlaceable>(InvalidObjectId);
    placeable->SetKeyTag(YDBase::YDString(u"key_vault"));
    placeable->SetPickLock(40);
    placeable->SetTreasureRank(3);
    placeable->SetTreasureCategory(8);
    const int32_t id = static_cast<int32_t>(placeable->GetId());
    ScriptAssembler code;
    Obj(code, id).Command(156, 1);
    Obj(code, id).Command(157, 1);
    Obj(code, id).Command(818, 1);
    Obj(code, id).Command(817, 1);
    // Asks for state 2 on a placeable that has no state table, so the read that follows must still
    // give 0. The read on object -1 gives -1, which keeps a missing object apart from state 0.
    Obj(code.Int(2), id).Command(287, 2);
    Obj(code, id).Command(286, 1);
    Obj(code, -1).Command(286, 1);
    Obj(code.Int(1).Int(1).Int(6), id).Command(151, 4);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].s, u"key_vault");
    EXPECT_EQ(values[1].i, 40);
    EXPECT_EQ(values[2].i, 3);
    EXPECT_EQ(values[3].i, 8);
    EXPECT_EQ(values[4].i, 0) << "a placeable without a state table has no states to change to";
    EXPECT_EQ(values[5].i, -1);
    // 151 leaves no value on the stack, so its effect is checked on the placeable: the action is 6
    // and the flag after it means success.
    EXPECT_EQ(placeable->GetLastActionResult().action, 6);
    EXPECT_TRUE(placeable->GetLastActionResult().success);
}

TEST_F(CreatureItemCommands, WorldMapLocationIsFlaggedOnlyOnItsFirstActivation)
{
    MapLocation location(InvalidObjectId);
    const int32_t id = static_cast<int32_t>(location.GetId());
    // With two arguments the highlight is on. The old state is kept as the last state, so 0 then 2
    // gives last state 0, and the next change to 1 gives last state 2.
    ASSERT_EQ(Run(Obj(ScriptAssembler().Int(2), id).Command(753, 2).Return()), 1);
    EXPECT_TRUE(location.IsRecentlyActivated());
    EXPECT_EQ(location.GetState(), 2);
    EXPECT_EQ(location.GetLastState(), 0);
    ASSERT_EQ(Run(Obj(ScriptAssembler().Int(1), id).Command(753, 2).Return()), 1);
    EXPECT_EQ(location.GetLastState(), 2);

    MapLocation quiet(InvalidObjectId);
    const int32_t quietId = static_cast<int32_t>(quiet.GetId());
    // The third argument, 1, switches the highlight off. The location still counts as activated
    // but is not marked as recent.
    ASSERT_EQ(Run(Obj(ScriptAssembler().Int(1).Int(2), quietId).Command(753, 3).Return()), 1);
    EXPECT_FALSE(quiet.IsRecentlyActivated()) << "no highlight asked";
    EXPECT_TRUE(quiet.WasActivated());
}
}
