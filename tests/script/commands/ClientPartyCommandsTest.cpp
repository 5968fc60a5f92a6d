// The client commands on the party's selection, the player's orders and the start menu, run from
// assembled scripts on the client implementer.

#include "tests/script/commands/ClientPartyCommandsSupport.h"

#include "client/module/CCModule.h"
#include "world/objects/CCCreature.h"

namespace ClientPartyCommandsTestLocal
{
namespace
{
using namespace ClientPartyTest;

using ClientPartyCommands = ClientPartyCommandsFixture;

constexpr int16_t IsGameReady = 1, ShowStartMenu = 2, MovePlayerTo = 3, GetSelectedMember = 12,
                  PlayerInteract = 18, PlayerAttack = 22, PlayerUseAbility = 26, GetSelectedCount = 35,
                  PlayerTalk = 40, ChooseResponse = 42, IsInConversation = 50, GetSelectedMembers = 142;

std::string Id(ObjectId id)
{
    return std::to_string(id);
}

// With nothing to act on, each command takes exactly its arguments and leaves its default.
TEST_F(ClientPartyCommands, EveryCommandPopsItsArgumentsAndPushesItsDefault)
{
    party.hasParty = false;
    struct Row
    {
        int16_t id;
        // Pushes the arguments, last first.
        void (*arguments)(ScriptAssembler&);
        uint8_t count;
        int32_t type; // 0: nothing pushed
        int32_t fallback;
    };
    const Row rows[] = {
        {IsGameReady, [](ScriptAssembler&) {}, 0, TypeInt, 0},
        {ShowStartMenu, [](ScriptAssembler&) {}, 0, 0, 0},
        {MovePlayerTo, [](ScriptAssembler& a) { a.Vector(1, 2, 3); }, 1, 0, 0},
        {GetSelectedMember, [](ScriptAssembler& a) { a.Int(0); }, 1, TypeObject, -1},
        {GetSelectedCount, [](ScriptAssembler&) {}, 0, TypeInt, 0},
        {GetSelectedMembers, [](ScriptAssembler& a) { a.Object(-1); }, 1, TypeArrayObject, 0},
        {PlayerInteract, [](ScriptAssembler& a) { a.Object(-1).Object(-1); }, 2, 0, 0},
        {PlayerAttack, [](ScriptAssembler& a) { a.Object(-1); }, 1, 0, 0},
        {PlayerUseAbility, [](ScriptAssembler& a) { a.Vector(0, 0, 0).Object(-1).Int(3).Object(-1); }, 4, 0, 0},
        {PlayerTalk, [](ScriptAssembler& a) { a.String("talk").Object(-1); }, 2, 0, 0},
        {ChooseResponse, [](ScriptAssembler& a) { a.Int(1); }, 1, TypeInt, 0},
    };
    for (const Row& row : rows)
    {
        EXPECT_NE(client.GetClientHandler(row.id), nullptr) << row.id;
        ScriptAssembler code;
        row.arguments(code);
        const auto left = Capture(code.Command(row.id, row.count));
        ASSERT_EQ(left.size(), row.type ? 1u : 0u) << row.id;
        if (!row.type)
            continue;
        EXPECT_EQ(left[0].type, row.type) << row.id;
        EXPECT_EQ(left[0].i, row.fallback) << row.id;
    }
    EXPECT_TRUE(interaction.calls.empty());
    EXPECT_TRUE(game.menu.empty());
}

TEST_F(ClientPartyCommands, SelectedMembersByIndexCountAndList)
{
    party.party.SetSelected({ObjectId{40}, ObjectId{41}});
    struct Case
    {
        int32_t index;
        int32_t expected;
    };
    // Outside the list, negative indexes included, reads as object 0 rather than the invalid one.
    for (const Case c : {Case{0, 40}, Case{1, 41}, Case{2, 0}, Case{-1, 0}, Case{INT32_MIN, 0}})
    {
        const auto left = Capture(ScriptAssembler().Int(c.index).Command(GetSelectedMember, 1));
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].type, TypeObject);
        EXPECT_EQ(left[0].i, c.expected) << c.index;
    }
    ScriptAssembler code;
    code.Command(GetSelectedCount, 0);
    code.Object(-1).Command(GetSelectedMembers, 1);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].i, 2);
    EXPECT_EQ(left[1].type, TypeArrayObject);
    EXPECT_EQ(left[1].elements, (std::vector<int32_t>{40, 41}));
}

// Ready and the start menu both want a module whose area the game layer can name; ready also
// wants somebody selected.
TEST_F(ClientPartyCommands, GameReadyAndStartMenuNeedTheModuleAndItsArea)
{
    CCModule module(YDBase::YDString(u"Single Player"));
    struct Case
    {
        bool module;
        bool area;
        bool selected;
        int32_t ready;
    };
    const Case cases[] = {
        {true, true, true, 1}, {true, true, false, 0}, {false, true, true, 0}, {true, false, true, 0},
    };
    for (const Case& c : cases)
    {
        game.module = c.module ? &module : nullptr;
        game.playerArea = c.area ? ObjectId{77} : InvalidObjectId;
        party.party.SetSelected(c.selected ? std::vector<ObjectId>{ObjectId{40}} : std::vector<ObjectId>{});
        game.menu.clear();
        ScriptAssembler code;
        code.Command(IsGameReady, 0).Command(ShowStartMenu, 0);
        const auto left = Capture(code);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].i, c.ready) << c.module << c.area << c.selected;
        const std::vector<std::string> shown = c.module && c.area ? std::vector<std::string>{"start menu 0"}
                                                                  : std::vector<std::string>{};
        EXPECT_EQ(game.menu, shown);
    }
}

// Quitting with restart set goes back to the start menu through the game layer, whatever the
// exit code, and the program goes on.
TEST_F(ClientPartyCommands, QuitWithRestartShowsTheStartMenu)
{
    game.menu.clear();
    ScriptAssembler code;
    code.Int(5).Int(1).Command(20, 2);
    EXPECT_TRUE(Capture(code).empty());
    EXPECT_EQ(game.menu, std::vector<std::string>{"start menu 0"});
}

// A repeat of nearly the same point within a second is dropped; the distance that counts is the
// one on the ground, and the tick count may wrap between two orders.
TEST_F(ClientPartyCommands, MovePlayerToDropsRepeatsWithinASecond)
{
    ScopedTickClock clock;
    CCCreature player(InvalidObjectId);
    player.SetPosition({0.0f, 0.0f, 0.0f}, true);
    player.SetInParty(true);
    party.player = player.GetId();
    struct Step
    {
        uint32_t tick;
        Math::Vector3f target;
        bool moves;
    };
    const Step steps[] = {
        {10000, {5.0f, 0.0f, 0.0f}, true},
        {10500, {5.05f, 0.0f, 0.0f}, false},  // 0.05 away: the same point
        {10600, {5.0f, 0.05f, 3.0f}, false},  // only the height differs much
        {10700, {5.2f, 0.0f, 0.0f}, true},    // another point
        {11699, {5.2f, 0.0f, 0.0f}, false},   // 999 ms after the last order
        {11700, {5.2f, 0.0f, 0.0f}, true},    // a full second after it
        {11800, {0.05f, 0.0f, 0.0f}, false},  // where the player stands already
        {11900, {4.0f, 0.0f, 0.0f}, true},
        {0xFFFFFF00u, {7.0f, 0.0f, 0.0f}, true},
        {0x00000100u, {7.0f, 0.0f, 0.0f}, false}, // 512 ms later, across the wrap
    };
    size_t expected = 0;
    for (const Step& step : steps)
    {
        ScopedTickClock::now = step.tick;
        ScriptAssembler code;
        code.Vector(step.target.x, step.target.y, step.target.z).Command(MovePlayerTo, 1);
        EXPECT_TRUE(Capture(code).empty());
        expected += step.moves ? 1 : 0;
        ASSERT_EQ(party.moves.size(), expected) << step.tick;
        if (step.moves)
        {
            EXPECT_EQ(party.moves.back(), Text(step.target) + " 1");
        }
    }

    // A player outside the party, or no party at all, sends nobody.
    ScopedTickClock::now = 50000;
    player.SetInParty(false);
    ASSERT_TRUE(Capture(ScriptAssembler().Vector(20, 0, 0).Command(MovePlayerTo, 1)).empty());
    player.SetInParty(true);
    party.hasParty = false;
    ScopedTickClock::now = 60000;
    ASSERT_TRUE(Capture(ScriptAssembler().Vector(30, 0, 0).Command(MovePlayerTo, 1)).empty());
    EXPECT_EQ(party.moves.size(), expected);
}

// The player's orders go to the game modes' interaction only when the controller and its current
// mode allow them; a conversation reply is applied only in the conversation mode.
TEST_F(ClientPartyCommands, PlayerOrdersFollowTheGameMode)
{
    CCCreature player(InvalidObjectId);
    party.player = player.GetId();
    InteractiveObject lever;
    lever.state = 3;
    TestOwner& area = objects.Owner(GameObjectType::Area);
    const ObjectId p = player.GetId();
    const int32_t leverId = static_cast<int32_t>(lever.GetId());
    const int32_t areaId = TestWorld::Id(area);

    const auto orders = [&](int32_t response) {
        ScriptAssembler code;
        PushObject(PushObject(code, leverId), 9).Command(PlayerInteract, 2);
        PushObject(PushObject(code, areaId), 9).Command(PlayerInteract, 2); // not a placed object
        PushObject(code, leverId).Command(PlayerAttack, 1);
        PushObject(PushObject(code.Vector(1, 2, 3), leverId).Int(30), 9).Command(PlayerUseAbility, 4);
        PushObject(code.String("greeting"), leverId).Command(PlayerTalk, 2);
        code.Command(IsInConversation, 0);
        code.Int(response).Command(ChooseResponse, 1);
        return code;
    };
    const std::string interact = "interact 9 " + Id(lever.GetId()) + " 3";
    const std::string attack = "attack " + Id(p) + " " + Id(lever.GetId());
    const std::string ability = "ability 30 9 " + Id(InvalidObjectId) + " " + Id(lever.GetId()) + " " +
                                Text({1.0f, 2.0f, 3.0f});
    const std::string talk = "talk " + Id(p) + " " + Id(lever.GetId()) + " greeting";

    struct Case
    {
        bool controller;
        int32_t mode;
        int32_t response;
        int32_t inConversation;
        int32_t applied;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, 4, 1, 0, 0, {}},
        {true, GameModeNumber::Explore, 1, 0, 0, {interact, attack, talk}},
        {true, GameModeNumber::Combat, 1, 0, 0, {interact, attack, ability, talk}},
        // No current mode: abilities pass, talking does not.
        {true, GameModeNumber::None, 1, 0, 0, {interact, attack, ability}},
        {true, GameModeNumber::Dialog, 2, 1, 1, {interact, attack, ability, talk, "response 2"}},
        {true, GameModeNumber::Dialog, -1, 1, 0, {interact, attack, ability, talk, "response -1"}},
    };
    for (const Case& c : cases)
    {
        game.modes = c.controller ? &modes : nullptr;
        modes.mode = c.mode;
        interaction.calls.clear();
        const auto left = Capture(orders(c.response));
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].i, c.inConversation) << c.mode;
        EXPECT_EQ(left[1].i, c.applied) << c.mode;
        EXPECT_EQ(interaction.calls, c.calls) << c.controller << " " << c.mode;
    }

    // Talking needs the player's creature.
    game.modes = &modes;
    modes.mode = GameModeNumber::Explore;
    party.player = InvalidObjectId;
    interaction.calls.clear();
    ScriptAssembler talk2;
    PushObject(talk2.String("greeting"), leverId).Command(PlayerTalk, 2);
    ASSERT_TRUE(Capture(talk2).empty());
    EXPECT_TRUE(interaction.calls.empty());
}
}
}
