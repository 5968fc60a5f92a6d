// The tag lookup, conjuring, ability availability, force-visible, trap, owner item and party pool
// commands through assembled scripts.
#include "ObjectCommandsSupport.h"
#include "tests/script/commands/CombatItemCommandsSupport.h"

#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Inventory.h"
#include "base/hash/Crc32.h"
#include "tests/world/objects/ItemRulesFake.h"

#include <cmath>
#include <set>

namespace ObjectLookupCommandsTestLocal
{
using namespace ObjectCommandsTest;

namespace
{
constexpr int16_t GetObjectByTag = 211, IsConjuring = 731, IsAbilityAvailable = 610, SetForceVisible = 187,
                  SetTrapDetected = 416, ItemsInInventory = 180, PartyPoolList = 395, MeleeRingPosition = 606, CreaturesInMeleeRing = 205,
                  ItemSubItems = 821;

// Commands with an optional last argument appear twice, with and without it, since both counts
// must clear the stack. The fallback number is not read for array results, which are checked for
// being empty.
const CensusRow Rows[] = {
    {GetObjectByTag, "si", 'o', -1}, {IsConjuring, "o", 'i', 0},        {IsAbilityAvailable, "oi", 'i', 0},
    {SetForceVisible, "oi", '-', 0}, {SetTrapDetected, "oi", '-', 0},   {ItemsInInventory, "oiis", 'a', 0},
    {ItemsInInventory, "oiisi", 'a', 0}, {PartyPoolList, "", 'a', 0},
    {ItemSubItems, "o", 'a', 0},      {CreaturesInMeleeRing, "offi", 'a', 0}, {CreaturesInMeleeRing, "offii", 'a', 0},
};

// A vector result: three floats, x first.
// Commands whose default is a vector (0, 0, 0).
const int16_t VectorRows[] = {MeleeRingPosition};

// Points at a module the test owns. The pointer is null until a test sets it.
struct ModuleLayer final : FakeGameLayer
{
    CCModule* GetModule() const override { return module; }
    CCModule* module = nullptr;
};

// Installed for as long as it lives, and the former services are put back at the end. The nullptr
// default of previous is applied before the constructor body, so it does not overwrite what
// Install returned.
struct PoolParty final : PartyServices
{
    PoolParty() { previous = Install(this); }
    ~PoolParty() override { Install(previous); }
    PartyFollowers* GetPlayerParty() override { return &party; }
    PartyFollowers party{[](ObjectId) { return 0; }};
    PartyServices* previous = nullptr;
};

// Pairs are ordered: hostility of first towards second says nothing about the reverse, unlike the
// creature services double, which tries both orders.
struct HostileFactions final : Client::IFactionTable
{
    int32_t GetGroupCount() const override { return 2; }
    int32_t AreCreaturesHostile(ObjectId first, ObjectId second) const override
    {
        return hostile.count({first, second}) != 0 ? 1 : 0;
    }
    std::set<std::pair<ObjectId, ObjectId>> hostile;
};

// Hands out a faction table that the test owns, or null while none is set.
struct FactionLayer final : FakeGameLayer
{
    Client::IFactionTable* GetFactionTable() const override { return factions; }
    Client::IFactionTable* factions = nullptr;
};

// Keeps every call to ShowTrap in order, so a repeated show would be noticed as well as a wrong
// one.
struct TrapPlaceable final : CCPlaceable
{
    TrapPlaceable() : CCPlaceable(InvalidObjectId) {}
    void ShowTrap(bool shown) override { shows.push_back(shown); }
    std::vector<bool> shows;
};

// Returns a reference into the capture. Given a temporary, as in Ids(One(code)), it is valid only
// until the end of that full expression.
const std::vector<int32_t>& Ids(const Captured& c)
{
    return c.elements;
}
}

namespace
{
// The vector the code left: three floats, x first; NaNs when it left something else.
Math::Vector3f PositionOf(const std::vector<Captured>& v)
{
    EXPECT_EQ(v.size(), 3u);
    // EXPECT does not stop the function, so this return keeps v[1] and v[2] from being read past
    // the end. NaN equals no number, so no component can match an expected position.
    if (v.size() != 3u)
        return {std::nanf(""), std::nanf(""), std::nanf("")};
    for (const Captured& c : v)
        EXPECT_EQ(c.type, TypeFloat);
    return {v[0].f, v[1].f, v[2].f};
}
}

TEST_F(ObjectCommands, LookupCommandsPopTheirArgumentsAndPushTheirDefaults)
{
    ExpectDefaults(Rows);
    // Vectors are checked apart from the rows because they arrive as three captured floats, while
    // ExpectDefaults accepts at most one value per command.
    for (const int16_t id : VectorRows)
    {
        EXPECT_NE(commands.GetHandler(id), nullptr) << id;
        ScriptAssembler code;
        code.Int(0).Object(-1).Command(id, 2);
        EXPECT_EQ(PositionOf(Values(code)), Math::Vector3f(0.0f, 0.0f, 0.0f)) << id;
    }
}

TEST_F(ObjectCommands, MeleeRingPositionIsTheRingsCentreWhileTheRingExists)
{
    auto& knight = Make<TestCreature>({0, 0, 0});
    // Ring 9 is the last one: the cases below expect zeros for 10 and for -1. The centre is set to
    // values other than zero so that it cannot be mistaken for that default.
    knight.GetEngagementRings()[9].centre = {1.0f, 2.0f, 3.0f};
    for (const auto& [ring, expected] : {std::pair{9, Math::Vector3f(1.0f, 2.0f, 3.0f)},
                                         {10, Math::Vector3f(0.0f, 0.0f, 0.0f)}, {-1, Math::Vector3f(0.0f, 0.0f, 0.0f)}})
    {
        ScriptAssembler code;
        PushObject(code.Int(ring), knight).Command(MeleeRingPosition, 2);
        EXPECT_EQ(PositionOf(Values(code)), expected) << ring;
    }
}

TEST_F(ObjectCommands, TagLookupTakesTheNthEntryOfThatTagOnly)
{
    CCModule module(YDBase::YDString(u"campaign"));
    ModuleLayer layer;
    layer.module = &module;
    // The command finds tags through the module of the game layer. The layer is a local, so the
    // fixture's own one is put back at the end of the test.
    commands.SetGameLayer(&layer);
    // Added in this order the newest comes first; "Guardian" sorts right after "Guard".
    module.AddObjectTag(u"Guard", 11);
    module.AddObjectTag(u"Guard", 12);
    module.AddObjectTag(u"Guardian", 13);
    module.AddObjectTag(YDBase::YDString(std::u16string(70, u'x').c_str()), 14);

    struct Case
    {
        const char* tag;
        int32_t nth;
        int32_t expected;
    };
    // Entry 2 of "Guard" is the telling case: the next tag in sorted order is "Guardian", and the
    // answer must be -1, not 13. Lower-case "guard" finds nothing, so case matters, and a negative
    // index finds nothing either.
    const Case cases[] = {{"Guard", 0, 12},  {"Guard", 1, 11}, {"Guard", 2, -1},   {"Guard", -1, -1},
                          {"guard", 0, -1},  {"Guardian", 0, 13}, {"Nobody", 0, -1},
                          // Tags are cut to 64 characters on both sides.
                          {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0, 14}};
    for (const Case& c : cases)
    {
        ScriptAssembler code;
        // The index is pushed first, so the handler pops the tag and then the index.
        code.Int(c.nth).String(c.tag).Command(GetObjectByTag, 2);
        const Captured v = One(code);
        EXPECT_EQ(v.type, TypeObject) << c.tag;
        EXPECT_EQ(v.i, c.expected) << c.tag << " " << c.nth;
    }
    commands.SetGameLayer(&world);
    // A module going away deletes every object still registered: the fixture's go first.
    made.clear();
    // The area goes after the objects that stood in it, the same order as in the fixture's
    // destructor, which later finds both already empty.
    area.reset();
}

TEST_F(ObjectCommands, ConjuringAndAbilityAvailabilityOfACreature)
{
    // Ability 6 costs more than the creature has.
    ObjectFakes::TableRules rules;
    // Cells are addressed by table, row and the hash of the column name. Both abilities are
    // talents, but only 6 has a cost, so the cost alone separates them.
    rules.ints[{AbilitySet::AbilityTable, 5, Crc32Wide(u"abilitytype")}] = AbilitySet::Talent;
    rules.ints[{AbilitySet::AbilityTable, 6, Crc32Wide(u"abilitytype")}] = AbilitySet::Talent;
    rules.floats[{AbilitySet::AbilityTable, 6, Crc32Wide(u"cost")}] = 10.0f;
    auto& mage = Make<TestCreature>({0, 0, 0});
    auto& door = Make({1, 0, 0});

    const auto conjuring = [&](const CGameObject& o) {
        ScriptAssembler code;
        PushObject(code, o).Command(IsConjuring, 1);
        return One(code).i;
    };
    EXPECT_EQ(conjuring(mage), 0);
    CSSubActionHandler subActions;
    // The first argument is the kind of sub-action: 7 counts as conjuring, and the 3 added further
    // down does not.
    ASSERT_EQ(mage.AddSubAction(7, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(conjuring(mage), 1);
    EXPECT_EQ(conjuring(door), 0) << "only creatures conjure";
    ASSERT_EQ(mage.AddSubAction(3, nullptr, 1, 0, 0), 1);
    EXPECT_EQ(conjuring(mage), 0) << "the first sub-action counts";
    // Drops the sub-actions, so the availability checks below run on a creature that is doing
    // nothing.
    mage.GetActionState()->ReleaseAll();

    // Ability 5 has a type and no cost and is available. Ability 6 needs 10. Ability 0 has no
    // cells at all and is not available.
    for (const auto& [ability, expected] : {std::pair{5, 1}, {6, 0}, {0, 0}})
    {
        ScriptAssembler code;
        PushObject(code.Int(ability), mage).Command(IsAbilityAvailable, 2);
        EXPECT_EQ(One(code).i, expected) << ability;
    }
    ScriptAssembler notCreature;
    // Uses ability 5, which the mage may use, so the 0 comes from the door not being a creature.
    PushObject(notCreature.Int(5), door).Command(IsAbilityAvailable, 2);
    EXPECT_EQ(One(notCreature).i, 0);
}

TEST_F(ObjectCommands, ForceVisibleAndTrapDetection)
{
    auto& statue = Make({0, 0, 0});
    auto& chest = Make<TrapPlaceable>({1, 0, 0});

    ScriptAssembler show;
    // Any value other than zero would do for the flag; 2 shows that it is not compared with 1.
    PushObject(show.Int(2), statue).Command(SetForceVisible, 2);
    Values(show);
    EXPECT_TRUE(statue.IsForceVisible());
    ScriptAssembler hide;
    PushObject(hide.Int(0), statue).Command(SetForceVisible, 2);
    Values(hide);
    EXPECT_FALSE(statue.IsForceVisible());

    // Only a change shows or hides the trap; an object that is no placeable is left alone.
    ScriptAssembler trap;
    PushObject(trap.Int(1), chest).Command(SetTrapDetected, 2);
    PushObject(trap.Int(5), chest).Command(SetTrapDetected, 2);
    PushObject(trap.Int(0), chest).Command(SetTrapDetected, 2);
    PushObject(trap.Int(1), statue).Command(SetTrapDetected, 2);
    Values(trap);
    // Four writes give two calls: 1 shows the trap, 5 means detected as well and changes nothing,
    // 0 hides it, and the write to the statue does not reach the chest.
    EXPECT_EQ(chest.shows, (std::vector<bool>{true, false}));
    EXPECT_FALSE(chest.IsTrapDetected());
}

TEST_F(ObjectCommands, AnOwnersItemsByOptionsBaseTypeAndTag)
{
    // Base item 3 fits every equipment slot.
    CommandsTest::RulesCells rules;
    rules.ints[{6, 3, 0xd5b0ae22u}] = 0xFFFFF;
    auto& hero = Make<TestCreature>({0, 0, 0});
    const auto give = [&](const char16_t* tag, uint16_t baseItem) {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTag(YDBase::YDString(tag));
        item->SetBaseItem(baseItem);
        // The reference is taken before the move because the inventory becomes the owner. The
        // returned pointer is valid as long as the item stays with the hero.
        CCItem& placed = *item;
        EXPECT_TRUE(hero.GetInventory()->AddItem(std::move(item)).Succeeded());
        return &placed;
    };
    CCItem* equipped = give(u"Sword", 3);
    const int32_t sword = static_cast<int32_t>(equipped->GetId());
    const int32_t potion = static_cast<int32_t>(give(u"Potion", 9)->GetId());
    const int32_t lowerSword = static_cast<int32_t>(give(u"sword", 3)->GetId());
    // Equipping takes the sword out of the backpack part of the listings, which is what lets the
    // options below tell the two places apart.
    ASSERT_TRUE(hero.EquipItem(*equipped, 0, -1));
    auto plot = std::make_unique<CCItem>(InvalidObjectId);
    plot->SetTag(YDBase::YDString(u"letter"));
    plot->SetBaseItem(40);
    plot->SetPlot(true);
    const int32_t letter = static_cast<int32_t>(plot->GetId());
    ASSERT_TRUE(hero.GetInventory()->AddItem(std::move(plot)).Succeeded());

    // The inventory lists its plot items after the backpack, unless the backpack alone is asked
    // for (-1: the argument is left out).
    struct Case
    {
        int32_t options;
        int32_t baseItem;
        const char* tag;
        int32_t backpackOnly;
        std::vector<int32_t> expected;
    };
    // Option 0 lists what is carried, 1 puts the equipped items in front, 2 lists the equipped
    // ones alone, and -3 acts like 0. Base item 0 does not filter, while 3 keeps both swords and
    // drops the potion (9) and the letter (40). Tags match by case, and an item must pass both
    // filters, so base item 9 with "Sword" finds nothing.
    const Case cases[] = {
        {0, 0, "", -1, {potion, lowerSword, letter}},
        {-3, 0, "", -1, {potion, lowerSword, letter}},
        {1, 0, "", -1, {sword, potion, lowerSword, letter}},
        {1, 0, "", 0, {sword, potion, lowerSword, letter}},
        {1, 0, "", 1, {sword, potion, lowerSword}},
        {0, 0, "", 1, {potion, lowerSword}},
        {2, 0, "", 1, {sword}},
        {1, 3, "", -1, {sword, lowerSword}},
        {1, 0, "sword", -1, {lowerSword}},
        {1, 9, "Sword", -1, {}},
    };
    for (const Case& c : cases)
    {
        ScriptAssembler code;
        // The optional argument is the last one, so it has to be pushed before all others; the
        // count passed to the command changes with it.
        if (c.backpackOnly >= 0)
            code.Int(c.backpackOnly);
        code.String(c.tag).Int(c.baseItem).Int(c.options);
        PushObject(code, hero).Command(ItemsInInventory, c.backpackOnly >= 0 ? 5 : 4);
        const Captured v = One(code);
        EXPECT_EQ(v.type, TypeArrayObject);
        EXPECT_EQ(Ids(v), c.expected) << c.options << " " << c.baseItem << " " << c.tag << " " << c.backpackOnly;
    }
    equipped->SetSubItems({static_cast<ObjectId>(potion), static_cast<ObjectId>(lowerSword)});
    ScriptAssembler subItems;
    // Both lists come from one script. The hero is no item but still gets an empty array pushed,
    // which is why two results are expected.
    PushObject(subItems, *equipped).Command(ItemSubItems, 1);
    PushObject(subItems, hero).Command(ItemSubItems, 1);
    const std::vector<Captured> lists = Values(subItems);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(Ids(lists[0]), (std::vector<int32_t>{potion, lowerSword}));
    EXPECT_TRUE(Ids(lists[1]).empty()) << "only items have sub-items";

    // An owner that holds no items lists none.
    ScriptAssembler none;
    none.String("").Int(0).Int(1);
    PushObject(none, *area).Command(ItemsInInventory, 4);
    EXPECT_TRUE(One(none).elements.empty());
}

TEST_F(ObjectCommands, PartyPoolListsEveryRecruitInOrder)
{
    PoolParty pool;
    // The higher id is added first, so the expected order shows that the list follows entry order
    // and not the ids. The two different states are both listed.
    pool.party.SetFollowerState(31, 1);
    pool.party.SetFollowerState(30, 2);
    ScriptAssembler code;
    code.Command(PartyPoolList, 0);
    EXPECT_EQ(Ids(One(code)), (std::vector<int32_t>{31, 30}));
}

TEST_F(ObjectCommands, MeleeRingListsTheSectorAroundTheFacingOnceEach)
{
    auto& knight = Make<TestCreature>({0, 0, 0});
    // Bare ids with no creatures behind them: the ring command reports what the slots hold.
    const ObjectId a = 41, b = 42, c = 43;
    EngagementRing& ring = knight.GetEngagementRings()[2];
    // The radius is set before Rebuild, and the occupants are written only after it.
    ring.radius = 1.0f;
    ring.Rebuild();
    // Slots of 9 degrees from heading 0 (+y), growing towards -x.
    for (const auto& [slot, occupant] : {std::pair{1, a}, {2, a}, {30, b}, {39, c}})
        ring.GetSegments()[static_cast<size_t>(slot)].occupant = occupant;
    HostileFactions factions;
    // The hostile-only case rests on the first pair, the knight towards a. There is no pair for c,
    // so c drops out of that list.
    factions.hostile = {{knight.GetId(), a}, {b, knight.GetId()}};
    FactionLayer layer;
    layer.factions = &factions;
    commands.SetGameLayer(&layer);

    struct Case
    {
        Math::Vector3f facing;
        // Degrees relative to the facing, running from start up to end and wrapping past 360.
        float start;
        float end;
        int32_t hostileOnly;
        int32_t ring;
        std::vector<int32_t> expected;
    };
    // With 9 degrees per slot there are 40 slots. From -20 to 30 the sector runs from slot 37 over
    // 39 to slot 3, so it meets c (43) first and then a (41), which fills slots 1 and 2 but is
    // listed once. A hostileOnly of 2 does not filter; 1 does. Ring 3 has no occupants, and ring
    // 10 does not exist.
    const Case cases[] = {
        // In slot order from the sector's start.
        {{0, 1, 0}, -20.0f, 30.0f, 0, 2, {43, 41}},
        {{0, 1, 0}, -20.0f, 30.0f, 1, 2, {41}},
        {{0, 1, 0}, -20.0f, 30.0f, 2, 2, {43, 41}},
        // Facing east (heading 270) turns the sector onto slot 30.
        {{1, 0, 0}, -5.0f, 5.0f, 0, 2, {42}},
        {{0, 1, 0}, 0.0f, 360.0f, 0, 2, {41, 42, 43}},
        {{0, 1, 0}, -180.0f, 180.0f, 0, 2, {42, 43, 41}},
        // From 30 round to 330 the long way.
        {{0, 1, 0}, 30.0f, -30.0f, 0, 2, {42}},
        {{0, 1, 0}, -20.0f, 30.0f, 0, 3, {}},
        {{0, 1, 0}, -20.0f, 30.0f, 0, 10, {}},
    };
    for (const Case& k : cases)
    {
        // Set anew for every case, since the knight would otherwise keep the facing of the case
        // before and turn the sector with it.
        knight.SetOrientation(k.facing);
        ScriptAssembler code;
        // In reverse again: the handler pops the knight, the start, the end, the hostile switch
        // and then the ring.
        code.Int(k.ring).Int(k.hostileOnly).Float(k.end).Float(k.start);
        PushObject(code, knight).Command(CreaturesInMeleeRing, 5);
        EXPECT_EQ(Ids(One(code)), k.expected) << k.start << " " << k.end << " " << k.hostileOnly << " " << k.ring;
    }
    // The layer and its faction table are locals, so the fixture's layer goes back in before they
    // are destroyed.
    commands.SetGameLayer(&world);
}
}
