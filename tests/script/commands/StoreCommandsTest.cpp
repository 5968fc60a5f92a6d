// Stores, factions and teams, the command queue as scripts see it, a creature's items and runes,
// and sounds and music, from scripts against world objects and recording services.
#include "tests/script/commands/ServiceCommandsSupport.h"
#include "tests/script/commands/CombatItemCommandsSupport.h"

#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoreMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/CCArea.h"
#include "world/items/CCItem.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"

namespace StoreCommandsTestLocal
{
namespace
{
using namespace CommandsTest;

// Headless a sound object has no emitter and plays nothing: the commands' requests are recorded.
struct HeardSound final : CCSoundObject
{
    HeardSound() : CCSoundObject(InvalidObjectId) {}
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    // Keeps just the latest request: a Play followed by a Stop reads false again, which is how the
    // river ends in the sound test.
    bool playing = false;
};

// The party's inventory that detached runes go to, and the panels the interface was asked for.
struct RunesAndPanels final : ItemInterfaceServices
{
    // Construction installs the recorder and keeps the services that were there before;
    // destruction puts those back. Several instances must therefore be destroyed in reverse order
    // of construction, which scoped locals guarantee.
    RunesAndPanels() { previous = Install(this); }
    ~RunesAndPanels() override { Install(previous); }
    Inventory* GetPlayerPartyInventory() override { return party; }
    bool SendToInterface(const Messages::Message& message) override
    {
        // The pointer form of dynamic_cast gives null for other message types, so those leave no
        // entry in panels, yet the sender is still told that they were delivered.
        if (const auto* panel = dynamic_cast<const SetFullScreenGUIMessage*>(&message))
            panels.push_back(panel->panel);
        return true;
    }
    ItemInterfaceServices* previous = nullptr;
    // Not owned, and null until a test sets it; the inventory must outlive its use here.
    Inventory* party = nullptr;
    std::vector<YDBase::YDString> panels;
};

class StoreCommands : public ServiceCommandsFixture
{
protected:
    // A command node of the type from the command handler's pool, queued on the object.
    CommandNode& Queue(CCObject& object, uint8_t type, uint8_t isStatic = 0, uint8_t playerIssued = 0)
    {
        // The node is fully set up before it enters the queue, and PushBack keeps the order of the
        // calls, so positions in a test follow its Queue calls.
        CommandNode* node = handler.NewCommandNode();
        node->SetCommandType(type);
        node->SetStatic(isStatic);
        node->SetPlayerIssued(playerIssued);
        object.GetCommandQueue().PushBack(node);
        return *node;
    }
    static std::vector<int32_t> Types(CCObject& object)
    {
        // Reads the waiting commands front to back without removing them. A command taken out with
        // TakeAt and made current no longer shows up here.
        std::vector<int32_t> types;
        for (int32_t i = 0; i < object.GetCommandQueue().Count(); ++i)
            types.push_back(object.GetCommandQueue().At(i)->GetCommandType());
        return types;
    }
    static std::vector<int32_t> Ints(const std::vector<Captured>& values)
    {
        // Takes the integer field whatever the value's type, so object ids and plain ints can be
        // compared in one list, in the order the script pushed them.
        std::vector<int32_t> out;
        for (const Captured& v : values)
            out.push_back(v.i);
        return out;
    }
};

TEST_F(StoreCommands, StoreValuesStartUnsetAndEachAttributeKeepsItsOwn)
{
    // Must exist before the script runs command 447, since the request to open the panel goes to
    // the installed services.
    RunesAndPanels gui;
    ::Store store;
    TestPlacedObject& plain = objects.Placed();
    const int32_t s = TestWorld::Id(store);
    ScriptAssembler code;
    // Read before anything is set: both values answer -1, the first two entries of the expected
    // list.
    PushObject(code, s).Command(448, 1);
    PushObject(code, s).Command(450, 1);
    // A setter's value is pushed before the object because arguments go on last first. Each setter
    // pairs with a getter: 449 with 448, 451 with 450, 453 with 452 and 314 with 313.
    code.Int(500);
    PushObject(code, s).Command(449, 2);
    code.Int(2000);
    PushObject(code, s).Command(451, 2);
    code.Int(120);
    PushObject(code, s).Command(453, 2);
    PushObject(code, s).Command(448, 1);
    PushObject(code, s).Command(450, 1);
    PushObject(code, s).Command(452, 1);
    // 453 has just stored 120, yet this still reads the default 100: the values behind 452 and 313
    // are separate. After 314 stores 80 the next read gives 80.
    PushObject(code, s).Command(313, 1);
    code.Int(80);
    PushObject(code, s).Command(314, 2);
    PushObject(code, s).Command(313, 1);
    PushObject(code, s).Command(447, 1);
    // A placed object is not a store, so 447 asks for no panel and 452 answers its default of 100
    // instead of the 120 held by the store.
    PushObject(code, TestWorld::Id(plain)).Command(447, 1);
    PushObject(code, TestWorld::Id(plain)).Command(452, 1);
    EXPECT_EQ(Ints(Values(code)), (std::vector<int32_t>{-1, -1, 500, 2000, 120, 100, 80, 100}));
    EXPECT_EQ(gui.panels, std::vector<YDBase::YDString>{YDBase::YDString(u"Store")}) << "only the store opens";
    // Opening the panel also publishes the store as a root object under the panel's name, and it
    // must be this very object, not a copy.
    EXPECT_EQ(SmartData::TokenManager::GetInstance().GetRootObject(YDBase::YDString(u"Store")), &store);
    EXPECT_EQ(store.GetIntByName(YDBase::YDString(u"MarkUp")), 120) << "the interface reads the published value";
}

TEST_F(StoreCommands, TheItemUpgradeScreenIsAskedOfTheGUI)
{
    RecordingGUI gui;
    game.gui = &gui;
    // The script pushes nothing of interest, so its values are dropped; the request recorded by
    // the GUI is the result.
    Values(ScriptAssembler().Command(636, 0));
    EXPECT_EQ(gui.offered, (std::vector<std::string>{"full screen ItemUpgrade"}));
}

TEST_F(StoreCommands, GroupHostilityGroupsAndReactions)
{
    // Lives in the test and is handed over by address, so it has to outlast both scripts below.
    FactionTable factions;
    game.factions = &factions;
    TestPlacedObject& a = objects.Placed();
    TestPlacedObject& b = objects.Placed();
    const int32_t ia = TestWorld::Id(a);
    const int32_t ib = TestWorld::Id(b);
    ScriptAssembler code;
    // The flag is pushed first and is thus the last argument: the first call reads as groups 1 and
    // 2 with flag 1. The three queries answer 1, 1 and 0.
    code.Int(1).Int(2).Int(1).Command(467, 3)  // 1 and 2 hostile
        .Int(1).Int(3).Int(3).Command(467, 3)  // a group is never hostile to itself
        .Int(2).Int(1).Command(466, 2)
        .Int(1).Int(2).Command(466, 2)         // the pair either way round
        .Int(3).Int(3).Command(466, 2);
    // a joins group 1 and b group 2, the pair just made hostile. A 0 from 468 in either order
    // therefore comes from the kind of object and not from the groups; 469 confirms that b really
    // is in group 2.
    code.Int(1);
    PushObject(code, ia).Command(470, 2);
    code.Int(2);
    PushObject(code, ib).Command(470, 2);
    PushObject(code, ib);
    PushObject(code, ia).Command(468, 2);
    PushObject(code, ia);
    PushObject(code, ib).Command(468, 2);
    PushObject(code, ib).Command(469, 1);
    code.Int(5);
    PushObject(code, ia).Command(471, 2);
    // Objects that are not creatures are hostile to nothing.
    EXPECT_EQ(Ints(Values(code)), (std::vector<int32_t>{1, 1, 0, 0, 0, 2}));
    EXPECT_TRUE(a.IsReactionOverridden());
    EXPECT_EQ(a.GetReactionOverride(), 5);

    ScriptAssembler reset;
    // The reset has to clear both the override mark and the stored 5; checking the mark alone
    // would miss a leftover value.
    PushObject(reset, ia).Command(669, 1);
    Values(reset);
    EXPECT_FALSE(a.IsReactionOverridden());
    EXPECT_EQ(a.GetReactionOverride(), 0);
}

TEST_F(StoreCommands, TeamsChangeOnlyForObjectsInAnArea)
{
    CCArea area(YDBase::YDString(u"town"), InvalidObjectId);
    // The area is given by id, so it has to exist first and stay alive while the scripts change
    // teams.
    TestPlacedObject& inside = objects.Placed(GameObjectType::Placeable, TestWorld::Id(area));
    TestPlacedObject& outside = objects.Placed();
    ScriptAssembler code;
    // The object inside joins team 4 and then team 5. The second change has to take it off the
    // area's list for 4 as well as add it to 5, which the two list checks at the end verify.
    code.Int(4);
    PushObject(code, TestWorld::Id(inside)).Command(806, 2);
    code.Int(5);
    PushObject(code, TestWorld::Id(inside)).Command(806, 2);
    // This object has no area to keep a team list, so the change is dropped and 807 later answers
    // -1 for it.
    code.Int(4);
    PushObject(code, TestWorld::Id(outside)).Command(806, 2);
    PushObject(code, TestWorld::Id(inside)).Command(807, 1);
    PushObject(code, TestWorld::Id(outside)).Command(807, 1);
    EXPECT_EQ(Ints(Values(code)), (std::vector<int32_t>{5, -1}));
    EXPECT_TRUE(area.GetTeam(4).empty()) << "the old team lost it";
    EXPECT_EQ(area.GetTeam(5), (std::vector<ObjectId>{inside.GetId()}));
}

TEST_F(StoreCommands, TheQueueByPositionAndItsClearing)
{
    TestPlacedObject& object = objects.Placed();
    const int32_t id = TestWorld::Id(object);
    // The static command is queued and at once taken out to become the current one. The next two
    // then wait at positions 0 and 1, with 12 marked as player issued.
    Queue(object, 10, 1);
    object.GetActionState()->SetCurrentCommand(object.GetCommandQueue().TakeAt(0));
    Queue(object, 11);
    Queue(object, 12, 0, 1);

    ScriptAssembler read;
    // With 11 and 12 waiting, index 1 gives 12. 65536 is 0x10000, whose low 16 bits are 0, so it
    // gives 11. Index 5 lies past the two entries and gives an empty command.
    for (int32_t index : {1, 65536, 5})
    {
        read.Int(index);
        PushObject(read, id).Command(536, 2);
    }
    PushObject(read, id).Command(539, 1);
    // 628 consumes the command that 536 has just pushed, so each pair leaves one int: 1 for
    // position 1, the player issued 12, and 0 for position 0.
    read.Int(1);
    PushObject(read, id).Command(536, 2).Command(628, 1);
    read.Int(0);
    PushObject(read, id).Command(536, 2).Command(628, 1);
    std::vector<Captured> values = Values(read);
    ASSERT_EQ(values.size(), 6u);
    // These three are dereferenced below, so a missing command has to end the test here.
    ASSERT_TRUE(values[0].command && values[1].command && values[3].command);
    EXPECT_EQ(values[0].command->GetCommandType(), 12) << "positions count the commands not yet started";
    EXPECT_EQ(values[1].command->GetCommandType(), 11) << "the index is taken as 16 bits";
    EXPECT_TRUE(values[2].empty) << "past the end";
    EXPECT_EQ(values[3].command->GetCommandType(), 10) << "the current command";
    EXPECT_EQ(values[4].i, 1) << "player issued";
    EXPECT_EQ(values[5].i, 0);

    ScriptAssembler change;
    // Removing position 1 takes out 12. Index 9 is past the end and must leave the queue alone, so
    // 11 remains.
    change.Int(1);
    PushObject(change, id).Command(534, 2);
    change.Int(9);
    PushObject(change, id).Command(534, 2);
    Values(change);
    EXPECT_EQ(Types(object), (std::vector<int32_t>{11}));

    // A static current command survives both clears; the rest goes.
    Queue(object, 13);
    // 11 and 13 are waiting now. 540 pushes nothing, so the two results both come from 538: 1 for
    // the object and 0 for id -1, which names no object.
    ScriptAssembler clear;
    PushObject(clear, id).Command(540, 1);
    clear.Int(1);
    PushObject(clear, id).Command(538, 2);
    clear.Int(1);
    PushObject(clear, -1).Command(538, 2);
    EXPECT_EQ(Ints(Values(clear)), (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(Types(object).empty());
    ASSERT_NE(object.GetCurrentCommand(), nullptr);
    EXPECT_EQ(object.GetCurrentCommandType(), 10);
}

TEST_F(StoreCommands, TheEndedCommandIsThePreviousOneWithItsResult)
{
    TestPlacedObject& object = objects.Placed();
    const int32_t id = TestWorld::Id(object);
    handler.Initialize();
    // Not static, unlike the current command of the previous test, so a clear is able to end it.
    // 21 stays behind it in the queue.
    Queue(object, 20);
    object.GetActionState()->SetCurrentCommand(object.GetCommandQueue().TakeAt(0));
    Queue(object, 21);
    ScriptAssembler code;
    // The 20 here is the script command that reads the ended command; it is unrelated to the
    // queued node, which merely has the same number as its type.
    PushObject(code, id).Command(20, 1);
    // Clearing ends the current command, which then becomes the previous one. That is why the same
    // query is empty before this step and gives type 20 after it.
    PushObject(code, id).Command(540, 1);
    PushObject(code, id).Command(20, 1);
    PushObject(code, id).Command(539, 1);
    std::vector<Captured> values = Values(code);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(values[0].empty) << "nothing has ended yet";
    ASSERT_TRUE(values[1].command);
    EXPECT_EQ(values[1].command->GetCommandType(), 20);
    EXPECT_TRUE(values[2].empty) << "the next command starts only at the next update";
    // The clear itself leaves -2 as the result. A script can then overwrite it through 716, as the
    // next run does with 7.
    EXPECT_EQ(object.GetCommandResult(), -2);

    ScriptAssembler result;
    result.Int(7);
    PushObject(result, id).Command(716, 2);
    Values(result);
    EXPECT_EQ(object.GetCommandResult(), 7);
}

TEST_F(StoreCommands, AnInteractionQueuesOnBothCreaturesButOnlyOnTheStarterForAPlaceable)
{
    CCCreature starter(InvalidObjectId);
    CCCreature partner(InvalidObjectId);
    TestPlacedObject& chest = objects.Placed();
    // With a creature the partner takes its half; with a placeable only the starter queues, and a
    // starter already in an interaction queues no second one.
    for (int32_t target : {TestWorld::Id(partner), TestWorld::Id(chest)})
    {
        ScriptAssembler code;
        // Pushed last first, so the script's order is starter, target, 1, 2, 3, 0, 1. The first
        // three numbers come back below as object parameters 1 to 3, and the last two as integer
        // parameters 4 and 1.
        code.Int(1).Int(0).Int(3).Int(2).Int(1);
        PushObject(code, target);
        PushObject(code, TestWorld::Id(starter)).Command(587, 7);
        Values(code);
        // The interactions start before the next request comes.
        for (CCCreature* creature : {&starter, &partner})
        {
            // In the first pass both creatures start their half. In the second both still have a
            // current command, so nothing is taken, and anything the placeable's request had
            // queued would show in the counts below.
            if (!creature->GetCurrentCommand())
                creature->GetActionState()->SetCurrentCommand(creature->GetCommandQueue().TakeAt(0));
        }
    }
    EXPECT_EQ(starter.GetCommandQueue().Count(), 0);
    EXPECT_EQ(partner.GetCommandQueue().Count(), 0);
    EXPECT_EQ(chest.GetCommandQueue().Count(), 0);
    ASSERT_TRUE(starter.GetCurrentCommand() && partner.GetCurrentCommand());
    const CDataArrays* mine = starter.GetCurrentCommand()->GetParameters();
    const CDataArrays* theirs = partner.GetCurrentCommand()->GetParameters();
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(starter.GetCurrentCommand()->GetCommandType(), 37);
    // Each half names the other creature in object parameter 0. Object and integer parameters are
    // numbered separately: object 2 is the id 2, while integer 2 is the role.
    EXPECT_EQ(mine->GetObjectId(0), partner.GetId());
    EXPECT_EQ(mine->GetInt(2), 1) << "the starter's role";
    EXPECT_EQ(theirs->GetObjectId(0), starter.GetId());
    EXPECT_EQ(theirs->GetInt(2), 0) << "the partner's role";
    for (const CDataArrays* p : {mine, theirs})
    {
        EXPECT_EQ(p->GetObjectId(1), 1u);
        EXPECT_EQ(p->GetObjectId(2), 2u);
        EXPECT_EQ(p->GetObjectId(3), 3u);
        EXPECT_EQ(p->GetInt(4), 0) << "i4 0";
        EXPECT_EQ(p->GetInt(1), 1) << "i5 1";
    }
    // Both creatures still hold their interaction as the current command; it is released here
    // while the creatures and the fixture's handler still exist.
    starter.GetActionState()->ReleaseAll();
    partner.GetActionState()->ReleaseAll();
}

TEST_F(StoreCommands, ItemsOfACreatureWeaponSetsAndRunes)
{
    // The sword's base item fits every equipment slot.
    CommandsTest::RulesCells rules;
    rules.ints[{6, 0, 0xd5b0ae22u}] = 0xFFFFF;
    CCCreature creature(InvalidObjectId);
    auto owned = std::make_unique<CCItem>(InvalidObjectId);
    owned->SetTag(YDBase::YDString(u"sword"));
    // Taken before the pointer is moved into the inventory, after which owned is null. The
    // inventory keeps the item alive, so the reference stays valid.
    CCItem& sword = *owned;
    ASSERT_TRUE(creature.GetInventory()->AddItem(std::move(owned)).Succeeded());
    const int32_t c = TestWorld::Id(creature);
    const int32_t s = TestWorld::Id(sword);

    ScriptAssembler code;
    // The lookup by tag finds the sword's id for the first tag and gives -1 for a tag that no item
    // of the creature has.
    code.String("sword");
    PushObject(code, c).Command(675, 2);
    code.String("shield");
    PushObject(code, c).Command(675, 2);
    // In script order the arguments are creature, item, slot and -1. This equips the sword and
    // answers 1, the third expected value.
    code.Int(-1).Int(Equipment::MainHand);
    PushObject(code, s);
    PushObject(code, c).Command(392, 4);
    code.Int(-1);
    // 273 pushes nothing, so the next entry in the expected list is the 1 answered by 167.
    PushObject(code, c).Command(273, 2);
    PushObject(code, c).Command(167, 1);
    PushObject(code, s);
    PushObject(code, c).Command(393, 2);
    PushObject(code, s);
    // The same request with no creature behind the id answers 0, where the creature itself gave 1.
    PushObject(code, -1).Command(393, 2);
    const std::vector<Captured> values = Values(code);
    EXPECT_EQ(Ints(values), (std::vector<int32_t>{s, -1, 1, 1, 1, 0}));
    EXPECT_EQ(sword.GetLocation(), creature.GetInventory()) << "unequipped into the backpack";

    // A script that does not run for a game object sees nothing in a possessor.
    commands.SetCaller(0, -1);
    // The command is run directly, so its arguments are pushed by hand: the tag first, the
    // creature on top. The sword is back in the creature's inventory by now, so a -1 can only come
    // from the changed caller.
    ASSERT_TRUE(machine->StackPushString(YDBase::YDString(u"sword")));
    ASSERT_TRUE(machine->StackPushObject(c));
    // A 0 means the command itself succeeded; finding nothing is reported through the pushed id,
    // not as a failure.
    ASSERT_EQ(commands.RunCommand(675, 2), 0);
    int32_t found = 0;
    ASSERT_TRUE(machine->StackPopObject(found));
    EXPECT_EQ(found, -1);

    // Two rune slots: the base item's count, open because the sword's integer variable 13 is set.
    RunesAndPanels gui;
    gui.party = creature.GetInventory();
    rules.ints[{6, 0, Crc32Wide(u"runecount")}] = 2;
    // Runs from va to vn, fourteen names, so that index 13 exists when counting from 0.
    for (int i = 0; i <= 13; ++i)
        sword.GetVariables().SetInt(ScriptVarTable::Name(YDBase::YDString((std::u16string(u"v") + static_cast<char16_t>(u'a' + i)).c_str())), 1,
                                    true, false);
    std::vector<int32_t> runeIds;
    for (const char16_t* tag : {u"rune1", u"rune2"})
    {
        auto rune = std::make_unique<CCItem>(InvalidObjectId);
        rune->SetTag(YDBase::YDString(tag));
        // The id is noted before the move, because the item is reached only by id afterwards.
        runeIds.push_back(TestWorld::Id(*rune));
        ASSERT_TRUE(creature.GetInventory()->AddItem(std::move(rune)).Succeeded());
    }
    ScriptAssembler runes;
    for (const int32_t rune : runeIds)
    {
        // Both runes are aimed at slot 1 although the sword has two slots, so the second request
        // meets a filled slot and must change nothing.
        runes.Int(1);
        PushObject(runes, rune);
        PushObject(runes, s).Command(822, 3);
    }
    Values(runes);
    EXPECT_EQ(sword.GetRune(1), static_cast<ObjectId>(runeIds[0])) << "a filled slot keeps its rune";
    EXPECT_EQ(CCItem::Find(static_cast<ObjectId>(runeIds[0]))->GetLocation(), nullptr) << "the sword holds it";
    ScriptAssembler detach;
    // Detaching has to do two things: empty the slot and put the rune into the party's inventory,
    // which here is the creature's own.
    detach.Int(1);
    PushObject(detach, s).Command(823, 2);
    Values(detach);
    EXPECT_EQ(sword.GetRune(1), InvalidObjectId);
    EXPECT_EQ(CCItem::Find(static_cast<ObjectId>(runeIds[0]))->GetLocation(), creature.GetInventory());
}

TEST_F(StoreCommands, SoundsMusicAndThePlayerAreasTags)
{
    services.Register();
    CCArea area(YDBase::YDString(u"forest"), InvalidObjectId);
    HeardSound birds;
    HeardSound river;
    CCTriggerAudioMusicVolume cave(InvalidObjectId);
    ASSERT_TRUE(cave.SetTag(YDBase::YDString(u"cave")));
    cave.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    ASSERT_TRUE(birds.SetTag(YDBase::YDString(u"birds")));
    ASSERT_TRUE(river.SetTag(YDBase::YDString(u"river")));
    area.AddObject(birds.GetId(), false);
    area.AddObject(river.GetId(), false);
    // These coordinates have to appear in the recorded play request, which shows that 477 plays at
    // the position of its object.
    birds.SetPosition(Math::Vector3f{1.0f, 2.0f, 3.0f}, true);

    ScriptAssembler code;
    PushObject(code, TestWorld::Id(birds)).Command(480, 1);
    PushObject(code, TestWorld::Id(river)).Command(480, 1);
    PushObject(code, TestWorld::Id(river)).Command(481, 1);
    code.String("boom");
    PushObject(code, TestWorld::Id(birds)).Command(477, 2);
    code.String("boom");
    // Without an object no request reaches the audio service, so the recorded list holds one play
    // and not two.
    PushObject(code, -1).Command(477, 2);
    // Of these four commands the first two are recorded, as the stop and as intensity 3. The two
    // that take the theme leave no call in the list.
    code.String("boom").Command(478, 1).Int(3).Command(486, 1).String("theme").Command(484, 1).String("theme")
        .Command(485, 1);
    // The tag is looked up in the player's area, and none is set yet, so birds stays active and
    // the cave's state stays 0.
    code.Int(0).String("birds").Command(487, 2).Int(2).String("cave").Command(488, 2);
    EXPECT_TRUE(Values(code).empty());
    EXPECT_TRUE(birds.playing);
    EXPECT_FALSE(river.playing);
    EXPECT_EQ(services.audio.calls, (std::vector<std::string>{"play boom 1.000000 2.000000 3.000000 0 -1", "stop boom",
                                                              "intensity 3.000000 0.000000"}));
    EXPECT_TRUE(birds.IsSoundActive()) << "no player area yet";
    EXPECT_EQ(area.GetMusicVolumeStateByTag(YDBase::YDString(u"cave")), 0);

    game.playerArea = area.GetId();
    // The same two requests now find their objects. River lies in the same area under another tag
    // and has to stay active.
    Values(ScriptAssembler().Int(0).String("birds").Command(487, 2).Int(2).String("cave").Command(488, 2));
    EXPECT_FALSE(birds.IsSoundActive());
    EXPECT_TRUE(river.IsSoundActive());
    EXPECT_EQ(area.GetMusicVolumeStateByTag(YDBase::YDString(u"cave")), 2);
}
}
}
