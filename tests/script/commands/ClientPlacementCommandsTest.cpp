// The client commands on where placed objects stand and face, the rooms they stand in, their
// activation, the module's flag, and the items and money of creatures and placeables, run from
// assembled scripts on the client implementer.

#include "tests/script/commands/ClientCommandsSupport.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/world/objects/ObjectTransformFakes.h"

#include "client/module/CCModule.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"

#include <map>
#include <optional>
#include <string>

namespace ClientPlacementCommandsTestLocal
{
namespace
{
using namespace ClientTest;

// An object id that the tests use to mean no object. A command given it is expected to leave its
// default, such as -1 when asked for a room.
constexpr int32_t None = 999;

// Pushes the id as an int and has the command ObjectOf turn it into an object on the script's
// stack. The same assembler comes back, so calls can be nested or chained. The id need not belong
// to a live object: 44 is passed this way further down.
ScriptAssembler& PushObject(ScriptAssembler& code, int32_t id)
{
    return code.Int(id).Command(ObjectOf, 1);
}

int32_t Id(const CGameObject& object)
{
    return static_cast<int32_t>(object.GetId());
}

// The player's id, and the links a move releases, as the world's services see them.
struct PlayerServices final : WorldObjectServices
{
    // Install hands back the services that were in place, and the destructor puts them back, so
    // instances have to go away in the reverse order of their creation.
    PlayerServices() { previous = Install(this); }
    ~PlayerServices() override { Install(previous); }
    ObjectId GetPlayerCreatureId() override { return player; }
    // Only counts the calls, so a test can tell whether a move asked for the links to be released.
    void RemoveClassifiedEffects(SEffectsHolder&) override { ++effectRemovals; }
    void AddToUpdateList(ObjectId) override {}
    void RemoveFromUpdateList(ObjectId) override {}

    WorldObjectServices* previous = nullptr;
    ObjectId player = InvalidObjectId;
    int effectRemovals = 0;
};

struct Room final : IAreaRoom
{
    Room(int32_t index, int32_t value) : index(index), value(value) {}
    int32_t GetRoomIndex() const override { return index; }
    int32_t GetRoomValue() const override { return value; }
    int32_t index;
    int32_t value;
};

// An area whose rooms are bands along x: room `index` holds every point with x in [from, to).
struct LayoutArea final : CGameObject, IPlacementArea
{
    LayoutArea() : CGameObject(GameObjectType::Area, InvalidObjectId)
    {
        // The area registers itself to get an id under which the registry can find it. The
        // destructor takes that id out again, so it does not outlive an area that sits on a test's
        // stack.
        SetId(ObjectRegistry::Register(InvalidObjectId, this));
    }
    ~LayoutArea() override { ObjectRegistry::UnregisterId(GetId()); }

    ObjectId GetAreaObjectId() const override { return GetId(); }
    void AddObject(ObjectId, bool) override {}
    void RemoveObject(ObjectId) override {}
    void AddToTeam(ObjectId, int32_t) override {}
    void RemoveFromTeam(ObjectId, int32_t) override {}
    void OnObjectMoved(ObjectId, const Math::Vector3f&) override {}
    // The ground is flat at height 0 everywhere; the vector argument is left as the caller passed
    // it.
    bool GetGroundHeight(const Math::Vector3f&, float& height, Math::Vector4f&) override
    {
        height = 0.0f;
        return true;
    }
    // Only x counts. Bands are half open, so with bands starting at 0 and 10, x = 10 belongs to
    // the second one. The pointer leads into the map, whose entries stay in place when more bands
    // are added.
    IAreaRoom* FindRoomAt(const Math::Vector3f& point) override
    {
        for (auto& [from, room] : bands)
        {
            if (point.x >= from && point.x < from + 10.0f)
                return &room;
        }
        return nullptr;
    }
    // Matches the room's own index, not the map key, which is where the band starts.
    IAreaRoom* GetRoomForPosition(int32_t roomId) override
    {
        for (auto& [from, room] : bands)
        {
            if (room.index == roomId)
                return &room;
        }
        return nullptr;
    }
    void* GetScene() override { return nullptr; }
    void SetCurrentRoom(IAreaRoom*) override {}
    bool IsPositionSafe(const Math::Vector3f&, float) override { return true; }
    // Ignores the point asked for and answers from freeSpot alone. When that is empty, the result
    // is 0 and found is left untouched.
    int32_t FindFreePosition(const Math::Vector3f&, float, const PathAgent*, bool, Math::Vector3f* found, bool, bool,
                             float) override
    {
        if (!freeSpot)
            return 0;
        *found = *freeSpot;
        return 1;
    }
    bool SweepTest(const Math::Vector3f&, const Math::Vector3f&, ObjectId, uint32_t) override { return true; }

    // Each band is 10 units wide from its start.
    std::map<float, Room> bands;
    std::optional<Math::Vector3f> freeSpot;
};

// A chest whose contents keep their coins at one index.
struct Contents final : ListItemLocation
{
    // The starting index of -1 stands for a chest with no coins place; a test sets a real index to
    // make one of the items count as the coins.
    CCItem* GetItemAtMoneyPosition() const override { return FindItemByIndex(moneyIndex); }
    int32_t moneyIndex = -1;
};

struct Chest final : CCPlaceable
{
    Chest() : CCPlaceable(InvalidObjectId) {}
    ItemLocation* GetDefaultItemLocation() override { return &contents; }
    Contents contents;
};

// Builds an item, hands it to the location and returns a reference to it. The reference is taken
// before the move because the pointer is null afterwards; it holds as long as some owner keeps the
// item alive. The limit of 1000 is set ahead of the count, so a stack of 250 is within it by then.
CCItem& Put(ItemLocation& where, const char16_t* tag, uint16_t baseItem, int32_t stack = 1)
{
    auto item = std::make_unique<CCItem>(InvalidObjectId);
    item->SetTag(YDBase::YDString(tag));
    item->SetBaseItem(baseItem);
    item->SetMaxStackSize(1000);
    item->SetStackSize(stack);
    CCItem& placed = *item;
    EXPECT_TRUE(where.AddItem(std::move(item)).Succeeded());
    return placed;
}

// Both pointers start out null, so a test that sets neither runs with no module and no game-mode
// controller.
struct GameLayer final : FakeGameLayer
{
    CCModule* GetModule() const override { return module; }
    IGameModeController* GetGameModeController() const override { return controller; }
    CCModule* module = nullptr;
    IGameModeController* controller = nullptr;
};

class ClientPlacementCommands : public ClientCommandsFixture
{
protected:
    // Members are built before this body runs, so the client gets a finished layer. Tests fill in
    // the layer's module and controller later, through the same object.
    ClientPlacementCommands() { client.SetGameLayer(&layer); }

    // For scripts that leave exactly one value. An ASSERT cannot be used in a function that
    // returns a value, so a wrong count is reported by EXPECT, and a blank value is returned to
    // avoid reading past an empty list.
    Captured One(ScriptAssembler code)
    {
        const auto left = Capture(std::move(code));
        EXPECT_EQ(left.size(), 1u);
        return left.empty() ? Captured{} : left[0];
    }

    PlayerServices services;
    GameLayer layer;
};

// Checks both sides of each call: a command that popped too few arguments would leave extra values
// behind, and the size checks would fail. Command 95 is listed with one to four arguments and 118
// with one or two, since their trailing arguments may be left out.
TEST_F(ClientPlacementCommands, EachCommandTakesItsArgumentsAndPushesItsDefault)
{
    struct Row
    {
        int16_t id;
        // What the script passes, pushed last first: 'o' object none, 'i' int 0, 'f' float,
        // 's' empty string, 'v' zero vector.
        const char* arguments;
        // 'i' int, 'o' object, 'v' vector, 'a' object array, '-' nothing.
        char result;
        // Compared only for the results 'i' and 'o'; the other kinds check for zeros or for
        // emptiness instead.
        int32_t fallback;
    };
    const Row rows[] = {
        {15, "si", 'o', -1},  {66, "o", 'i', -1},  {67, "i", 'i', -1},   {72, "", 'i', 0},
        {77, "o", '-', 0},    {81, "oiis", 'a', 0}, {95, "o", '-', 0},    {95, "oi", '-', 0},
        {95, "oii", '-', 0},  {95, "oiii", '-', 0}, {108, "o", 'v', 0},  {109, "ovi", '-', 0},
        {118, "o", 'i', 0},   {118, "oi", 'i', 0}, {148, "o", 'i', 0},
    };
    for (const Row& row : rows)
    {
        const std::string kinds = row.arguments;
        ScriptAssembler code;
        // Walks the letters backwards so that the first argument ends up on top. For "oiis" the
        // string goes first, then the two ints, then the object.
        for (auto k = kinds.rbegin(); k != kinds.rend(); ++k)
        {
            switch (*k)
            {
            case 'o': PushObject(code, None); break;
            case 'i': code.Int(0); break;
            case 'f': code.Float(0.0f); break;
            case 's': code.String(""); break;
            case 'v': code.Vector(0.0f, 0.0f, 0.0f); break;
            default: break;
            }
        }
        code.Command(row.id, static_cast<uint8_t>(kinds.size()));
        const auto left = Capture(code);
        const std::string what = std::to_string(row.id) + " " + kinds;
        switch (row.result)
        {
        case '-': EXPECT_TRUE(left.empty()) << what; break;
        // A vector is left on the stack as three separate floats, while an array is one value that
        // carries its elements.
        case 'v':
            ASSERT_EQ(left.size(), 3u) << what;
            for (const Captured& c : left)
                EXPECT_EQ(c.f, 0.0f) << what;
            break;
        case 'a':
            ASSERT_EQ(left.size(), 1u) << what;
            EXPECT_EQ(left[0].type, TypeArrayObject) << what;
            EXPECT_TRUE(left[0].elements.empty()) << what;
            break;
        default:
            ASSERT_EQ(left.size(), 1u) << what;
            EXPECT_EQ(left[0].type, row.result == 'o' ? TypeObject : TypeInt) << what;
            EXPECT_EQ(left[0].i, row.fallback) << what;
            break;
        }
    }
}

// Covers commands 107 and 108, which set and read the facing, and 109, which moves an object with
// or without a search for a free spot.
TEST_F(ClientPlacementCommands, OrientationIsReadAsStoredAndMovesKeepACreaturesLinks)
{
    LayoutArea area;
    TestPlacedObject& door = objects.Placed(GameObjectType::Placeable);
    const int32_t id = Id(door);
    ScriptAssembler turn;
    // The vector (0, 3, 4) has length 5, so it reads back at unit length, with 3/5 = 0.6 and 4/5 =
    // 0.8.
    PushObject(turn.Vector(0.0f, 3.0f, 4.0f), id).Command(107, 2);
    PushObject(turn, id).Command(108, 1);
    const auto facing = Capture(turn);
    ASSERT_EQ(facing.size(), 3u);
    EXPECT_FLOAT_EQ(facing[1].f, 0.6f);
    EXPECT_FLOAT_EQ(facing[2].f, 0.8f);

    // Anything but a creature goes straight to the target, whatever the free-spot switch says.
    ScriptAssembler move;
    PushObject(move.Int(1).Vector(5.0f, 6.0f, 0.0f), id).Command(109, 3);
    Capture(move);
    EXPECT_EQ(door.GetPositionValue(), Math::Vector3f(5.0f, 6.0f, 0.0f));

    CCCreature walker(InvalidObjectId);
    // The walker needs an area, because the search for a free spot is answered by LayoutArea;
    // freeSpot is still empty at this point.
    walker.AddToArea(&area, Math::Vector3f(1.0f, 1.0f, 0.0f), false);
    const auto place = [&](int32_t findFreeSpot) {
        ScriptAssembler code;
        PushObject(code.Int(findFreeSpot).Vector(8.0f, 8.0f, 0.0f), Id(walker)).Command(109, 3);
        Capture(code);
        return walker.GetPositionValue();
    };
    EXPECT_EQ(place(1), Math::Vector3f(1.0f, 1.0f, 0.0f)) << "no free spot: the creature stays";
    area.freeSpot = Math::Vector3f(7.5f, 8.0f, 0.0f);
    // The creature lands on the spot the area offered, (7.5, 8), and not on the requested (8, 8).
    EXPECT_EQ(place(1), *area.freeSpot);
    // With the switch at 0 the offered spot is ignored, although it is still set, and the target
    // is taken as given.
    EXPECT_EQ(place(0), Math::Vector3f(8.0f, 8.0f, 0.0f));
    // Covers all the moves above: neither the refused one nor the two that succeeded released any
    // links.
    EXPECT_EQ(services.effectRemovals, 0);
    walker.RemoveFromArea();
}

TEST_F(ClientPlacementCommands, RoomsOfAnObjectAndOfThePlayersArea)
{
    LayoutArea area;
    // Room 4 covers x from 0 up to 10 and room 6 from 10 up to 20. The value -5 shows that
    // negative room values come through unchanged.
    area.bands.emplace(0.0f, Room(4, 77));
    area.bands.emplace(10.0f, Room(6, -5));
    TestPlacedObject& inside = objects.Placed(GameObjectType::Placeable, Id(area));
    TestPlacedObject& outside = objects.Placed(GameObjectType::Placeable, Id(area));
    TestPlacedObject& nowhere = objects.Placed(GameObjectType::Placeable);
    // x = 12 falls in room 6 and x = 40 lies past both bands. The third object's x = 2 would be in
    // room 4, but it has no area to ask, so it also gives -1.
    inside.SetPosition(Math::Vector3f(12.0f, 0.0f, 0.0f), true);
    outside.SetPosition(Math::Vector3f(40.0f, 0.0f, 0.0f), true);
    nowhere.SetPosition(Math::Vector3f(2.0f, 0.0f, 0.0f), true);

    for (const auto& [object, room] :
         {std::pair{Id(inside), 6}, {Id(outside), -1}, {Id(nowhere), -1}, {None, -1}})
    {
        ScriptAssembler code;
        PushObject(code, object).Command(66, 1);
        EXPECT_EQ(One(code).i, room) << object;
    }

    // Command 67 takes only a room index; the area comes from the player's creature, so the answer
    // depends on services.player and on that creature's area id.
    const auto value = [&](int32_t room) {
        ScriptAssembler code;
        code.Int(room).Command(67, 1);
        return One(code).i;
    };
    EXPECT_EQ(value(4), -1) << "no player";
    TestPlacedObject& player = objects.Placed(GameObjectType::Creature, Id(area));
    services.player = player.GetId();
    EXPECT_EQ(value(4), 77);
    EXPECT_EQ(value(6), -5);
    EXPECT_EQ(value(5), -1);
    player.SetAreaId(InvalidObjectId);
    EXPECT_EQ(value(4), -1) << "a player in no area";
}

TEST_F(ClientPlacementCommands, ModuleFlagTagLookupAndCombatValue)
{
    CCModule module(YDBase::YDString(u"campaign"));
    layer.module = &module;
    module.AddObjectTag(u"Gate", 31);
    module.SetModuleFlag(3);
    CCCreature fighter(InvalidObjectId);
    ASSERT_NE(fighter.GetCombatState(), nullptr);
    fighter.GetCombatState()->animationCount = 7;

    // All five commands run in one script, and the captured values keep the order in which they
    // were pushed, so left[0] belongs to the first command.
    ScriptAssembler code;
    code.Command(72, 0);
    code.Int(0).String("Gate").Command(15, 2);
    // The int picks among the objects that share a tag. Only one is registered as "Gate", so index
    // 0 finds 31 and index 1 finds nothing.
    code.Int(1).String("Gate").Command(15, 2);
    PushObject(code, Id(fighter)).Command(118, 1);
    // The optional second argument, 9 here, makes no difference to the answer.
    PushObject(code.Int(9), Id(fighter)).Command(118, 2);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[0].i, 3);
    EXPECT_EQ(left[1].i, 31);
    EXPECT_EQ(left[2].i, -1);
    EXPECT_EQ(left[3].i, 7);
    EXPECT_EQ(left[4].i, 7);
}

TEST_F(ClientPlacementCommands, ActivationPlaysActsWhateverTheStateAndYieldsToAShownReaction)
{
    // The animation number the cases pass; it is the one animation the fake model is given below.
    constexpr int32_t Lever = 5;
    struct Case
    {
        const char* what;
        // The arguments after the object; fewer than three leaves the rest out of the call.
        std::vector<int32_t> arguments;
        bool startsActive;
        bool showsReaction;
        bool endsActive;
        // The queued command's type and int 0; type 0: none queued.
        int32_t queued;
        int32_t parameter;
        bool interactive;
        bool visualEffect;
    };
    // Going up takes effect at once and queues command 13. Going down with an animation leaves the
    // lever active, queues command 14 with the animation number and turns interaction off
    // meanwhile. When a reaction is shown or the animation is 0, the state changes at once and
    // nothing is queued, nor is the effect added.
    const Case cases[] = {
        {"object alone", {}, true, false, false, 0, 0, true, false},
        {"up with animation and effect", {1, Lever, 9}, false, false, true, 13, 800, true, true},
        {"up while already up", {1, Lever}, true, false, true, 13, 800, true, false},
        {"down after the animation", {0, Lever, 9}, true, false, true, 14, Lever, false, true},
        {"down while already down", {0, Lever}, false, false, false, 14, Lever, false, false},
        {"a reaction outranks the animation", {0, Lever, 9}, true, true, false, 0, 0, true, false},
        {"up without animation", {1, 0, 9}, false, false, true, 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new object, so commands and effects left by an earlier case cannot be
        // counted here.
        TestPlacedObject& lever = objects.Placed(GameObjectType::Placeable);
        ObjectFakes::GiveModel(lever).animations[Lever] = {1000, false};
        lever.SetActive(c.startsActive);
        // Switched on beforehand, so that a case ending with it off proves the command did it.
        lever.SetInteractive(true);
        if (c.showsReaction)
        {
            // A death pose outranks everything.
            auto pose = std::make_unique<CGameEffect>(2);
            pose->SetDurationType(6);
            // The id has to be read before the next line moves the pose into the effect list.
            lever.SetShownEffectId(pose->GetId());
            lever.GetEffectList()->Add(std::move(pose));
        }
        // Counted after the pose is added, so the pose is not taken for the command's effect. The
        // count also serves as the index of the effect the command appends.
        const int32_t effectsBefore = lever.GetEffectList()->Count();

        ScriptAssembler code;
        for (auto a = c.arguments.rbegin(); a != c.arguments.rend(); ++a)
            code.Int(*a);
        // The object is pushed last because it is the first argument, and it adds one to the
        // count: {1, Lever, 9} makes a call with four arguments.
        PushObject(code, Id(lever)).Command(95, static_cast<uint8_t>(c.arguments.size() + 1));
        EXPECT_TRUE(Capture(code).empty()) << c.what;

        EXPECT_EQ(lever.IsActive(), c.endsActive) << c.what;
        EXPECT_EQ(lever.IsInteractive(), c.interactive) << c.what;
        CommandQueue& queue = lever.GetCommandQueue();
        if (c.queued == 0)
            EXPECT_TRUE(queue.IsEmpty()) << c.what;
        else
        {
            // Stops the test on a wrong count, since the next lines read the front of the queue.
            ASSERT_EQ(queue.Count(), 1) << c.what;
            EXPECT_EQ(queue.Front()->GetCommandType(), c.queued) << c.what;
            EXPECT_EQ(queue.Front()->GetParameters()->GetInt(0), c.parameter) << c.what;
        }
        ASSERT_EQ(lever.GetEffectList()->Count(), effectsBefore + (c.visualEffect ? 1 : 0)) << c.what;
        if (c.visualEffect)
        {
            const CGameEffect* shown = lever.GetEffectList()->At(effectsBefore);
            EXPECT_EQ(shown->GetType(), 4);
            EXPECT_EQ(shown->GetDurationType(), 2);
            EXPECT_EQ(shown->GetDuration(), 1000);
            EXPECT_EQ(shown->GetInt(0), 9);
            EXPECT_EQ(shown->GetCreatorId(), lever.GetId());
        }
    }
}

TEST_F(ClientPlacementCommands, ItemsGoldAndTakingAllOfAChest)
{
    Chest chest;
    // Added first, so the coins sit at index 0, which moneyIndex is set to later on.
    CCItem& coins = Put(chest.contents, u"coins", 17, 250);
    const int32_t gem = Id(Put(chest.contents, u"Gem", 3));
    CCCreature hero(InvalidObjectId);
    ASSERT_NE(hero.GetInventory(), nullptr);
    hero.GetInventory()->GetMoney().Set(1234);
    const int32_t potion = Id(Put(*hero.GetInventory(), u"Potion", 9));
    // Same base item, but the tag differs in case. The filtered list below leaves it out, so tags
    // are compared with case.
    Put(*hero.GetInventory(), u"potion", 9);

    const auto items = [&](int32_t owner, int32_t baseItem, const char* tag) {
        ScriptAssembler code;
        PushObject(code.String(tag).Int(baseItem).Int(0), owner).Command(81, 4);
        return One(code).elements;
    };
    // A chest lists everything it holds, whatever the filters say; a creature's are filtered.
    EXPECT_EQ(items(Id(chest), 3, "Gem"), (std::vector<int32_t>{Id(coins), gem}));
    EXPECT_EQ(items(Id(hero), 9, "Potion"), std::vector<int32_t>{potion});

    const auto gold = [&](int32_t owner) {
        ScriptAssembler code;
        PushObject(code, owner).Command(148, 1);
        return One(code).i;
    };
    EXPECT_EQ(gold(Id(hero)), 1234);
    EXPECT_EQ(gold(Id(chest)), 0) << "no coins place";
    chest.contents.moneyIndex = 0;
    EXPECT_EQ(gold(Id(chest)), 250);
    // Only the base item changes; the stack still holds 250 at the same index. What counts as gold
    // therefore depends on the kind of item, not just on its place.
    coins.SetBaseItem(3);
    EXPECT_EQ(gold(Id(chest)), 0) << "the item there is no money";

    // Taking all needs both a game-mode controller and a player's creature. The calls below
    // withhold one at a time and expect the chest to keep its 2 items.
    const auto takeAll = [&] {
        ScriptAssembler code;
        PushObject(code, Id(chest)).Command(77, 1);
        EXPECT_TRUE(Capture(code).empty());
    };
    services.player = hero.GetId();
    takeAll();
    EXPECT_EQ(chest.contents.GetItemCount(), 2) << "no game-mode controller";
    QmTest::IdleGameModeController controller;
    layer.controller = &controller;
    services.player = InvalidObjectId;
    takeAll();
    EXPECT_EQ(chest.contents.GetItemCount(), 2) << "no player";
    services.player = hero.GetId();
    takeAll();
    EXPECT_EQ(chest.contents.GetItemCount(), 0);
    // The hero's two potions plus the coins and the gem. The coins were given base item 3 above
    // and arrive as an item of their own.
    EXPECT_EQ(hero.GetInventory()->GetItemCount(), 4);
    // The reference from Put is still good here, because the item itself changes owner and is not
    // replaced by a copy.
    EXPECT_EQ(coins.GetLocation(), hero.GetInventory());
}

TEST_F(ClientPlacementCommands, MoveToObjectBuildsItsCommandWithOneDistanceForBoth)
{
    // Taken before the script runs, as the baseline for the check of the node pool at the end.
    const size_t used = handler.GetNodePool().GetUsedCount();
    ScriptAssembler code;
    // Pushed last first, so the command receives object 44, then 1, 2.5 and 1. No object is
    // created for 44; the command only has to carry the id along.
    PushObject(code.Int(1).Float(2.5f).Int(1), 44).Command(115, 4);
    const Captured built = One(code);
    ASSERT_EQ(built.type, TypeEngineStructure0 + 2);
    ASSERT_TRUE(built.command);
    const CommandNode& node = *built.command;
    EXPECT_EQ(node.GetCommandType(), 21);
    const CDataArrays* p = node.GetParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetObjectId(0), 44u);
    EXPECT_EQ(p->GetBool(1), 1);
    // The single 2.5 from the script fills both float slots.
    EXPECT_EQ(p->GetFloat(0), 2.5f);
    EXPECT_EQ(p->GetFloat(1), 2.5f);
    EXPECT_EQ(p->GetBool(5), 1);
    // The captured command is still alive at this point, so it must not occupy a node of the
    // handler's pool.
    EXPECT_EQ(handler.GetNodePool().GetUsedCount(), used) << "the handler's own node went back";
}
}
}
