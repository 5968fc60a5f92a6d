/*
 * Checks party membership, leadership, approval, control, tactics and inventory commands, first on
 * a bare PartyFollowers and then through small scripts. Each script pushes its arguments from last
 * to first, so the object a command acts on goes on last, and Capture returns the values the
 * getters leave, in call order. The fixture's party.party holds the follower state that tests set
 * up directly and commands then change. party.calls and gui.calls record the outward effects in
 * order, so comparing the whole list also proves that nothing extra was sent.
 */
#include "tests/script/commands/FlowCommandsSupport.h"

#include <climits>

namespace CommandsTest::PartyCommandsTestLocal
{
namespace
{
// Script command numbers. A few partners are used below as bare numbers: 146 reads the lock that
// 147 sets, 769 writes what 768 reads, 714 reads what 814 writes, 624 returns the leader and 778 a
// tactic's command parameter.
constexpr int16_t AddToParty = 396, GetPartySize = 398, GetFollowerState = 399, SetFollowerState = 706,
                  GetFollowPartyLeader = 768, SetFollowerLocked = 147, AdjustApproval = 324, GetApproval = 622,
                  SetApprovalEnabled = 382, SetPartyLeader = 625, SetControllable = 814, SetTacticEntry = 319,
                  GetTacticCommandItem = 374, IsTacticEnabled = 774, GetTacticTargetObject = 372,
                  AddNonPartyFollower = 351, StorePartyInventory = 345, RestoreFollowerInventory = 348;

TEST(PartyFollowers, FollowerStatesMoveCreaturesBetweenTheLists)
{
    // Creature id to its kind, which decides the place in the active party. Joining in the order
    // 4, 2, 3, 1 gives {4}, then {4, 2}, then {4, 3, 2} as kind 2 goes before kind 3, and finally
    // {1, 4, 3, 2}.
    std::map<ObjectId, int32_t> charType = {{1, 1}, {2, 3}, {3, 2}, {4, 0}};
    PartyFollowers party([&](ObjectId id) { return charType[id]; });
    for (ObjectId id : {4u, 2u, 3u, 1u})
        party.SetFollowerState(id, 1);
    // The hero's kind goes first; another kind before the first member of a greater kind (a
    // CharType 0 member is of none), so the first joiner of kind 0 keeps its place.
    EXPECT_EQ(party.GetActiveParty(), (std::vector<ObjectId>{1, 4, 3, 2}));
    // Leadership does not follow the list order: 1 now stands in front, yet 4 still leads.
    EXPECT_EQ(party.GetLeader(), 4u) << "the first to join leads";

    // The rows run in order on one party, so each starts from the state the previous one left.
    // State 7 puts creature 2 back into the active party, which lets the following row show that
    // state 3 takes it out again.
    struct Case
    {
        ObjectId creature;
        int32_t state;
        bool active;
        bool follower;
        // The state kept in the entry, which can differ from the one passed in: 4 and 6 are both
        // kept as 2.
        int32_t storedState;
    } cases[] = {
        {2, 2, false, true, 2},  {2, 4, false, true, 2},  {2, 6, false, true, 2}, {2, 7, true, true, 7},
        {2, 3, false, true, 3},  {2, 5, false, true, 5},  {2, 0, false, false, 0},
        // The hero's kind leaves the active party but stays a follower.
        {1, 0, false, true, 1},
    };
    for (const Case& c : cases)
    {
        party.SetFollowerState(c.creature, c.state);
        EXPECT_EQ(party.IsActiveMember(c.creature), c.active) << c.creature << " state " << c.state;
        EXPECT_EQ(party.IsFollower(c.creature), c.follower) << c.creature << " state " << c.state;
        // FindStatus can return null for a creature that has no entry, so the stored state is read
        // for followers alone.
        if (c.follower)
        {
            EXPECT_EQ(party.FindStatus(c.creature)->state, c.storedState) << c.creature << " state " << c.state;
        }
    }

    // The only member of the active party stays a member and a follower.
    PartyFollowers alone([](ObjectId) { return 0; });
    alone.SetFollowerState(9, 1);
    alone.SetFollowerState(9, 0);
    EXPECT_TRUE(alone.IsActiveMember(9));
    EXPECT_TRUE(alone.IsFollower(9));
    // A non-party follower becomes a follower without joining.
    alone.AddNonPartyFollower(10);
    alone.SetFollowerState(10, 1);
    EXPECT_TRUE(alone.IsFollower(10));
    EXPECT_FALSE(alone.IsActiveMember(10));
    EXPECT_FALSE(alone.AddNonPartyFollower(9)) << "a follower is no non-party follower";
}

using PartyCommands = FlowCommandsFixture;

TEST_F(PartyCommands, FollowerStateSendsJoinAndLeaveTelemetryForListedCompanions)
{
    // Both creatures carry a tag of the same form, but the picker table filled below lists dog and
    // not stranger. The dog sits in row 1, so the lookup has to go past the first row to find it.
    const ObjectId dog = Creature(), stranger = Creature();
    world.Add(static_cast<int32_t>(dog), 6, true, "gen00fl_dog");
    world.Add(static_cast<int32_t>(stranger), 6, true, "gen00fl_stranger");
    const ObjectId hero = Creature();
    // The hero joins directly rather than through the command, so this step adds no telemetry
    // line.
    party.party.SetFollowerState(hero, 1);
    rules.rows[RecordingStory::PickerTable] = 2;
    rules.strings[{RecordingStory::PickerTable, 0, Column(u"tag")}] = u"gen00fl_cat";
    rules.strings[{RecordingStory::PickerTable, 1, Column(u"tag")}] = u"gen00fl_dog";

    // The state is pushed before the creature because the creature is the first argument. A failed
    // ASSERT_EQ in here leaves the lambda but not the test.
    const auto set = [&](ObjectId who, int32_t state) {
        ScriptAssembler code;
        Obj(code.Int(state), static_cast<int32_t>(who)).Command(SetFollowerState, 2);
        ASSERT_EQ(Run(code.Return()), 1);
    };
    set(dog, 1);
    set(dog, 1);
    set(stranger, 1);
    set(dog, 4);
    set(dog, 0);
    set(dog, 0);
    // Six state changes give two lines: the repeated 1 and the repeated 0 add nothing, and going
    // through state 4 to 0 counts as one departure. The line names the companion without the
    // leading part of its tag.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"telemetry GAME FJON dog", "telemetry GAME FLEV dog"}))
        << "once on joining, once on leaving, and only for tags the picker table lists";
    EXPECT_FALSE(party.party.IsFollower(dog));
    EXPECT_TRUE(party.party.IsActiveMember(stranger));

    // Joining through the party command sends nothing and ignores its second object.
    const ObjectId other = Creature();
    ScriptAssembler join;
    // The -1 is pushed first and so is the second object, the one the command ignores.
    Obj(Obj(join, -1), static_cast<int32_t>(other)).Command(AddToParty, 2);
    Obj(join, -1).Command(GetPartySize, 1);
    const auto v = Capture(join);
    ASSERT_EQ(v.size(), 1u);
    // Hero, stranger and the new creature; the dog has left.
    EXPECT_EQ(v[0].i, 3);
    EXPECT_EQ(gui.calls.size(), 2u);
}

TEST_F(PartyCommands, StatusGettersAndSettersUseExistingEntriesOnly)
{
    const ObjectId follower = Creature(), never = Creature();
    // State 3 gives the creature an entry without making it an active member, so the status
    // commands work on followers outside the active party too.
    party.party.SetFollowerState(follower, 3);
    ScriptAssembler code;
    Obj(code.Int(1), static_cast<int32_t>(never)).Command(SetFollowerLocked, 2);
    Obj(code.Int(1), static_cast<int32_t>(follower)).Command(SetFollowerLocked, 2);
    Obj(code, static_cast<int32_t>(follower)).Command(146, 1);
    Obj(code, static_cast<int32_t>(never)).Command(146, 1);
    Obj(code, static_cast<int32_t>(follower)).Command(GetFollowerState, 1);
    Obj(code, static_cast<int32_t>(never)).Command(GetFollowPartyLeader, 1);
    Obj(code.Int(0), static_cast<int32_t>(follower)).Command(769, 2);
    Obj(code, static_cast<int32_t>(follower)).Command(GetFollowPartyLeader, 1);
    const auto v = Capture(code);
    // Five getters, five values; the three setter calls leave nothing to capture.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0);
    EXPECT_EQ(v[2].i, 3);
    EXPECT_EQ(v[3].i, 1) << "a creature that never followed follows the leader";
    EXPECT_EQ(v[4].i, 0);
    // Neither the lock setter nor the getters may create an entry as a side effect.
    EXPECT_EQ(party.party.FindStatus(never), nullptr);
}

TEST_F(PartyCommands, ApprovalClampsAndNotifiesFollowers)
{
    const ObjectId follower = Creature(), outsider = Creature();
    party.party.SetFollowerState(follower, 1);
    // Start is applied to a fresh approval of 0, then delta through the command. The INT32 rows
    // guard the order of adding and clamping: 50 + INT32_MAX does not fit in 32 bits, yet the
    // result has to be 100.
    struct Case
    {
        int32_t start;
        int32_t delta;
        int32_t expected;
    } cases[] = {{95, 10, 100}, {-95, -10, -100}, {0, 37, 37}, {50, INT32_MAX, 100}, {-50, INT32_MIN, -100},
                 {100, INT32_MIN, -100}, {-100, INT32_MAX, 100}};
    for (const Case& c : cases)
    {
        // Switching approval off and on again returns it to 0. Without this the second row would
        // start from the 100 left by the first and end at -5 instead of -100.
        party.party.SetApprovalEnabled(follower, false);
        party.party.SetApprovalEnabled(follower, true);
        party.party.AdjustApproval(follower, c.start);
        ScriptAssembler code;
        // The third argument, pushed first, asks for a notice; 0 keeps these adjustments silent,
        // as the empty call list after the loop confirms.
        Obj(code.Int(0).Int(c.delta), static_cast<int32_t>(follower)).Command(AdjustApproval, 3);
        Obj(code, static_cast<int32_t>(follower)).Command(GetApproval, 1);
        const auto v = Capture(code);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].i, c.expected) << c.start << " + " << c.delta;
    }
    EXPECT_TRUE(party.calls.empty());

    // Approval exists only once enabled; the notice goes to followers only.
    ScriptAssembler code;
    Obj(code.Int(1).Int(5), static_cast<int32_t>(outsider)).Command(AdjustApproval, 3);
    Obj(code.Int(1), static_cast<int32_t>(outsider)).Command(SetApprovalEnabled, 2);
    Obj(code.Int(1).Int(5), static_cast<int32_t>(outsider)).Command(AdjustApproval, 3);
    Obj(code.Int(1).Int(-7), static_cast<int32_t>(follower)).Command(AdjustApproval, 3);
    Obj(code, static_cast<int32_t>(outsider)).Command(GetApproval, 1);
    const auto v = Capture(code);
    ASSERT_EQ(v.size(), 1u);
    // The first 5 came before approval was enabled and is lost, so the total is 5 and not 10.
    EXPECT_EQ(v[0].i, 5);
    // The notice carries the change, -7, not the resulting approval, which the last row above left
    // at 100 before this step. The outsider asked for notices as well but is no follower.
    EXPECT_EQ(party.calls, (std::vector<std::string>{"approval notice " + std::to_string(follower) + " -7"}));
}

TEST_F(PartyCommands, LeaderMovesToTheFrontAndSelectsTheTalkTableVariant)
{
    const ObjectId first = Creature(), second = Creature();
    party.party.SetFollowerState(first, 1);
    party.party.SetFollowerState(second, 1);
    party.female = second;
    ScriptAssembler code;
    Obj(code, static_cast<int32_t>(second)).Command(SetPartyLeader, 1);
    // Naming the current leader again is allowed. Over both calls the talk tables are selected
    // twice but the order is refreshed once.
    Obj(code, static_cast<int32_t>(second)).Command(SetPartyLeader, 1);
    code.Command(624, 0);
    const auto v = Capture(code);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, static_cast<int32_t>(second));
    EXPECT_EQ(party.party.GetActiveParty(), (std::vector<ObjectId>{second, first}));
    EXPECT_EQ(party.calls, (std::vector<std::string>{"talk tables female", "refresh order", "talk tables female"}));
}

TEST_F(PartyCommands, ControlPassesToTheFirstLivingControllableMember)
{
    const ObjectId a = Creature(), b = Creature(), c = Creature();
    for (ObjectId id : {a, b, c})
    {
        party.party.SetFollowerState(id, 1);
        party.party.SetControllable(id, true);
    }
    // With b dead and a made uncontrollable by the script, c is the one member left that can take
    // control.
    party.dead[b] = true;
    party.player = InvalidObjectId;
    ScriptAssembler code;
    Obj(code.Int(0), static_cast<int32_t>(a)).Command(SetControllable, 2);
    Obj(code, static_cast<int32_t>(a)).Command(714, 1);
    const auto v = Capture(code);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, 0);
    EXPECT_EQ(party.calls, (std::vector<std::string>{"controlled " + std::to_string(c)}));
}

TEST_F(PartyCommands, TacticEntriesAreCheckedThroughTheRulesTables)
{
    const ObjectId creature = Creature();
    party.tactics.resize(2);
    party.tactics[0].SetItemTag(W("potion"));
    // Condition 5: class through its base row 2; target type 1; command 4.
    rules.ints[{137, 5, 0x2A1AF533u}] = 50;
    // Condition 5 points to row 2 of table 139, whose value 8 is the class that shows up in the
    // tactic check below.
    rules.ints[{137, 5, 0x56BB2EC7u}] = 2;
    rules.ints[{139, 2, 0x2A1AF533u}] = 8;
    rules.ints[{140, 1, 0x2A1AF533u}] = 10;
    rules.ints[{141, 4, 0x2A1AF533u}] = 40;

    const auto write = [&](int32_t entry, int32_t condition, int32_t command) {
        ScriptAssembler code;
        // Read backwards for the argument order: creature, entry, two ones, condition, command and
        // the command parameter 77.
        Obj(code.Int(77).Int(command).Int(condition).Int(1).Int(1).Int(entry), static_cast<int32_t>(creature))
            .Command(SetTacticEntry, 7);
        ASSERT_EQ(Run(code.Return()), 1);
    };
    write(2, 6, 4); // no row for condition 6
    write(2, 5, 3); // no row for command 3
    // Script entries count from 1, so entry 2 is tactics[1]. A refused write leaves it untouched,
    // with command 0.
    EXPECT_EQ(party.tactics[1].GetCommand(), 0);
    // Even with every table row present, the write is refused while the party does not allow the
    // tactic.
    party.tacticAllowed = false;
    write(2, 5, 4);
    EXPECT_EQ(party.tactics[1].GetCommand(), 0);
    party.tacticAllowed = true;
    write(2, 5, 4);
    EXPECT_EQ(party.calls.back(), "tactic check 1 8 4 77");
    EXPECT_TRUE(party.tactics[1].IsEnabled());
    EXPECT_EQ(party.tactics[1].GetCondition(), 5);
    EXPECT_EQ(party.tactics[1].GetCommand(), 4);
    EXPECT_EQ(party.tactics[1].GetCommandParameter(), 77);

    ScriptAssembler read;
    Obj(read.Int(2), static_cast<int32_t>(creature)).Command(IsTacticEnabled, 2);
    Obj(read.Int(1), static_cast<int32_t>(creature)).Command(IsTacticEnabled, 2);
    Obj(read.Int(1), static_cast<int32_t>(creature)).Command(GetTacticCommandItem, 2);
    Obj(read.Int(0), static_cast<int32_t>(creature)).Command(GetTacticCommandItem, 2);
    // Entry 3 lies past the two entries, and the object getter answers -1.
    Obj(read.Int(3), static_cast<int32_t>(creature)).Command(GetTacticTargetObject, 2);
    Obj(read.Int(2), static_cast<int32_t>(creature)).Command(778, 2);
    const auto v = Capture(read);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0) << "an entry without condition or command is not enabled";
    EXPECT_EQ(v[2].s, u"potion");
    EXPECT_EQ(v[3].s, u"") << "entry 0 reads the missing entry -1";
    EXPECT_EQ(v[4].i, -1);
    EXPECT_EQ(v[5].i, 77);
}

TEST_F(PartyCommands, NonPartyFollowersAndInventoriesNeedTheirObjects)
{
    const ObjectId creature = Creature();
    const int32_t chest = TestWorld::Id(objects.Placed(GameObjectType::Placeable));
    ScriptAssembler code;
    Obj(code, static_cast<int32_t>(creature)).Command(AddNonPartyFollower, 1);
    // The second call finds the creature already added and returns 0.
    Obj(code, static_cast<int32_t>(creature)).Command(AddNonPartyFollower, 1);
    Obj(code, chest).Command(StorePartyInventory, 1);
    Obj(code, static_cast<int32_t>(creature)).Command(StorePartyInventory, 1);
    Obj(Obj(code, chest), static_cast<int32_t>(creature)).Command(RestoreFollowerInventory, 2);
    // The chest is no creature, so nothing is moved to it; likewise the store into a creature
    // above. Of the four inventory commands two reach the call list.
    Obj(Obj(code, chest), chest).Command(RestoreFollowerInventory, 2);
    const auto v = Capture(code);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0);
    EXPECT_EQ(party.calls, (std::vector<std::string>{Line("move", 0, InvalidObjectId, 2, chest),
                                                     Line("move", 2, chest, 1, creature)}));
}
}
}
