// The explore mode on the game-mode controller's own instance, with the physics stand-in under a
// pinhole camera that looks straight down, scripted input actions, a recording interface, orders
// recorded through a PlayerInteraction of the test's, and rules tables of the test's: the pick
// under the cursor, the cursors and input contexts, drag selection, the hover look, the pause of
// the radial targeting input, the input filter after a scene, the message handlers reached from
// their texts, and ability and script targeting with its preview.

#include "tests/gamemodes/camera/CameraPhysicsStandIn.h"
#include "tests/world/areas/PlayerWorldFixture.h"
#include "tests/world/objects/CreatureEventFixture.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "tests/world/objects/PlacedObjectFixture.h"

#include "base/math/SharedRandom.h"
#include "base/memory/Allocation.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeExplore.h"
#include "gamemodes/PlayerInteraction.h"
#include "gamemodes/targeting/TargetingState.h"
#include "graphics/scene/PinholeCamera.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberNames.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GameModeExploreTestLocal
{
using GameLayerTest::Calls;
using GameLayerTest::Narrow;
using Math::Vector3f;
using Explore = GameModeExplore;

// The tags decide how the pick treats a shape: solid bodies and selection volumes carry an object
// id, ground does not.
constexpr uint32_t BodyTag = 0x2u;
constexpr uint32_t VolumeTag = 0x20000u;
// In the pick's mask through 0x200, ground by 0x8.
constexpr uint32_t GroundTag = 0x208u;
// Added to the ground's tag with OR, so the shape is still hit as ground: 0x208 becomes 0x1000208.
constexpr uint32_t NotWalkable = 0x1000000u;
// The rules tables are keyed by table, row and hashed column name.
constexpr uint32_t ValueColumn = Crc32Wide(u"value");

// Input whose state is set directly by the tests: held actions, cursor position, and the contexts
// that the mode activates. Nothing changes between frames unless a test changes it.
struct ScriptedInput final : Ydrin::IInputSystem
{
    bool IsActionActive(int32_t action) override { return held.count(action) != 0; }
    // Only the cursor action has a point. Any other action answers -1, -1, the same as a cursor
    // outside the window.
    void GetActionPoint(int32_t action, int32_t& x, int32_t& y) override
    {
        x = action == CursorPositionAction ? cursorX : -1;
        y = action == CursorPositionAction ? cursorY : -1;
    }
    void SetActiveContext(int32_t slot, const YDBase::YDString& name) override { contexts[slot] = Narrow(name); }
    // Clears the slot only if it still holds the named context, so clearing an old context after a
    // new one was set leaves the new one in place.
    void ClearActiveContext(int32_t slot, const YDBase::YDString& name) override
    {
        if (contexts[slot] == Narrow(name))
            contexts[slot].clear();
    }
    // A set, not a counter: adding a context twice and removing it once leaves it gone.
    void AddInputContext(const YDBase::YDString& name) override { added.insert(Narrow(name)); }
    void RemovePendingInputContext(const YDBase::YDString& name) override { added.erase(Narrow(name)); }
    std::set<int32_t> held;
    // The middle of the 800 by 600 viewport. With the camera straight above the origin, the
    // cursor's ray runs down the z axis until a test moves the cursor.
    int32_t cursorX = 400;
    int32_t cursorY = 300;
    std::map<int32_t, std::string> contexts;
    std::set<std::string> added;
};

// Cursor and selection box are kept as the latest state, while console lines and sounds go into
// the shared call list, where their order and number can be checked.
struct InterfaceRecorder final : IGUISystem
{
    void SetCursor(const YDBase::YDString& name) override { cursor = Narrow(name); }
    bool IsCursorOverInterface() const override { return overInterface; }
    bool HasSelectionBox() const override { return true; }
    // Written as corner and size, for example "380,280 40x40".
    void ShowSelectionBox(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        box = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
    }
    void HideSelectionBox() override { box = "hidden"; }
    void PrintToConsole(const YDBase::YDString& text, int32_t a, int32_t b) override
    {
        Calls().push_back("console " + Narrow(text) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void PlayInterfaceSound(const YDBase::YDString& name, int32_t category) override
    {
        Calls().push_back("sound " + Narrow(name) + " " + std::to_string(category));
    }
    std::string cursor;
    std::string box = "hidden";
    bool overInterface = false;
};

// The signed cast makes an invalid id print as -1, which the expected strings rely on.
std::string Id(ObjectId id)
{
    return std::to_string(static_cast<int32_t>(id));
}

// Installed over the controller's own orders for the test.
struct Orders final : PlayerInteraction
{
    // Orders are recorded and not carried out, so a test sees what was asked for without any
    // creature acting on it.
    void Attack(ObjectId actor, ObjectId target) override { Calls().push_back("attack " + Id(actor) + " " + Id(target)); }
    void Interact(ObjectId actor, ObjectId target, int32_t action) override
    {
        Calls().push_back("use " + Id(actor) + " " + Id(target) + " " + std::to_string(action));
    }
    void Talk(ObjectId actor, ObjectId target, const YDBase::YDString&) override
    {
        Calls().push_back("talk " + Id(actor) + " " + Id(target));
    }
    // The point is rounded to whole units because the aimed position comes back from a whole pixel
    // and is seldom exact.
    void UseAbility(int32_t ability, ObjectId actor, ObjectId item, ObjectId target, const Vector3f& at) override
    {
        Calls().push_back("ability " + std::to_string(ability) + " by " + Id(actor) + " item " + Id(item) + " at " +
                          Id(target) + " (" + std::to_string(std::lround(at.x)) + "," +
                          std::to_string(std::lround(at.y)) + ")");
    }
    void SignalInteraction(ObjectId actor, ObjectId target) override
    {
        Calls().push_back("signal " + Id(actor) + " " + Id(target));
    }
    // The orders that were installed before, returned by Install and put back in TearDown.
    PlayerInteraction* previous = nullptr;
};

// Puts itself in place on construction and restores the former manager on destruction, so the swap
// lasts as long as the object does.
struct Effects final : VisualEffectManager
{
    Effects() { previous = SetInstance(this); }
    ~Effects() override { SetInstance(previous); }
    int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId) override
    {
        // Ids start at 1 and are never reused. The row is kept under its id so that GetEffectRow
        // can tell the mode which preview it is showing.
        rows[++next] = request.row;
        Calls().push_back("effect " + std::to_string(request.row) + " at (" +
                          std::to_string(std::lround(request.position.x)) + "," +
                          std::to_string(std::lround(request.position.y)) + ")");
        return next;
    }
    // Forgets the effect without recording a call, so the expected lists contain creations only.
    void DestroyEffect(int32_t id, int32_t) override { rows.erase(id); }
    int32_t GetEffectRow(int32_t id) override { return rows.count(id) ? rows[id] : -1; }
    std::map<int32_t, int32_t> rows;
    int32_t next = 0;
    VisualEffectManager* previous = nullptr;
};

// Script events that reach the AI master.
struct Events final : CreatureServices
{
    // Installed for the lifetime of the object, like the effects above.
    Events() { previous = Install(this); }
    ~Events() override { Install(previous); }
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId caller, ObjectId target, int32_t kind, void* payload) override
    {
        // The payload arrives as an untyped pointer and is owned from here on: the event is read
        // for the record and deleted on return. The cast holds only for events whose payload is a
        // CScriptEvent.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        const Vector3f at = event->GetVector(0);
        Calls().push_back("event " + std::to_string(event->GetEventType()) + " " + Id(caller) + "->" + Id(target) +
                          " kind " + std::to_string(kind) + " object " + Id(event->GetObjectId(0)) + " (" +
                          std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)) + ")");
        return 1;
    }
    CreatureServices* previous = nullptr;
};

// The creature's published "IsHostile", as its perception sets it.
void SetHostile(CCCreature& creature, bool hostile)
{
    // Goes through the published attribute because readers of the flag look there. The ASSERT
    // below ends this helper only, not the test that called it.
    SmartData::BoolAttribute value{hostile};
    SmartData::IAttribute* member = creature.GetMember(SmartData::MemberIdOf(YDBase::YDString(u"IsHostile")));
    ASSERT_NE(member, nullptr);
    member->CopyFrom(value);
}

// Health refers to its creature, so it is declared second and destroyed first. Both live on the
// heap, which lets a Body be moved while that reference stays valid.
struct Body
{
    std::unique_ptr<CCCreature> creature;
    std::unique_ptr<CreatureWorld::Health> health;
    ObjectId Id() const { return creature->GetId(); }
};

// Places the real explore mode over a small world: a camera 40 units up looking down, one slab of
// ground, and a hero who is the player and the first party member. Tests add creatures and shapes,
// set the cursor, call single steps of the mode and read the recorders.
class ExploreMode : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        return factories;
    }

    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        Use(graphics, &input);
        ui = new InterfaceRecorder();
        app->SetGUISystem(ui);
        // The family's state lives for the process: each test starts from the program's start.
        Explore::GetFamilyState() = ExploreFamilyState{};
        // Targeting state and class attributes are shared by the whole process too, so they are
        // returned to neutral before InitClass runs.
        TargetingState::Get().Reset();
        Explore::GetClassAttributes().guiTargetedPlayer.SetValue(0);
        Explore::GetClassAttributes().pendingTargetId.SetValue(0xFFFFFFFFu);
        mode().InitClass();
        // The mode is given pointers to members of the fixture; TearDown has to take them back.
        mode().SetScreenCamera(&screen);
        mode().SetPickScene(&scene);
        area = std::make_unique<CCArea>(YDBase::YDString(u"explore"), InvalidObjectId);
        area->SetPhysicsScene(&scene);
        // The camera is turned by minus a quarter turn about the x axis to face down, so the
        // viewport's middle pixel, 400 by 300, falls on the world's origin.
        screen.position = {0.0f, 0.0f, 40.0f};
        screen.orientation = Math::Quaternion::FromAxisAngle({1.0f, 0.0f, 0.0f}, -1.5707963f);
        screen.fieldOfViewDegrees = 60.0f;
        screen.viewportWidth = 800;
        screen.viewportHeight = 600;
        // The slab's top lies at z = 0. It must remain the first shape in the scene, because tests
        // return to bare ground by cutting the list to one entry and change the ground through
        // shapes.front().
        scene.AddBox({-100, -100, -1}, {100, 100, 0}, GroundTag);
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
        // Five units to the side, so that the hero is not under the cursor's initial position.
        hero = &Make({-5, 0, 0});
        party->AddActiveMember(hero->Id());
        app->GetPlayer()->SetPlayerObjectId(hero->Id());
        // A fixed seed makes the random draws, such as the hover delay, the same in each run.
        GraphicsStructures::SeedRandom(1);
        orders.previous = PlayerInteraction::Install(&orders);
        // Drops whatever the set-up itself recorded, so each test starts with an empty list.
        Calls().clear();
    }

    // The former orders return first, then the mode loses its camera and scene. Creatures go
    // before the party and the area they belong to, all while the base's game layer still stands.
    void TearDown() override
    {
        PlayerInteraction::Install(orders.previous);
        mode().SetScreenCamera(nullptr);
        mode().SetPickScene(nullptr);
        Explore::GetFamilyState() = ExploreFamilyState{};
        TargetingState::Get().Reset();
        bodies.clear();
        app->GetPlayer()->DestroyParty();
        area.reset();
        GameLayerWithPlayerWorld::TearDown();
    }

    GameModeController& Modes() { return static_cast<GameModeController&>(*app->GetGameModeController()); }
    // The unchecked casts rest on Factories creating this controller and on the mode's number.
    Explore& mode() { return static_cast<Explore&>(*Modes().GetMode(GameModeNumber::Explore)); }

    // A living creature of the area at the point.
    Body& Make(const Vector3f& at)
    {
        // The creature has its position and area id before it joins the area's list. The result
        // refers to the stored body, since the local one has been moved from.
        Body body;
        body.creature = std::make_unique<CCCreature>(InvalidObjectId);
        body.creature->SetPosition(at, true);
        body.creature->SetAreaId(area->GetId());
        body.health = std::make_unique<CreatureWorld::Health>(*body.creature);
        area->AddObject(body.creature->GetId(), false);
        bodies.push_back(std::move(body));
        return bodies.back();
    }
    // A creature under the cursor: a solid body, or a selection volume around it.
    Body& MakeUnderCursor(float height, bool volume, float x = 0.0f)
    {
        // The creature stands at the given x on the ground, but the ray sees only the added shape.
        // A volume is a sphere of radius 1 centred at `height`; a body is a box of unit width from
        // the ground up to `height`.
        Body& body = Make({x, 0, 0});
        if (volume)
            scene.AddSphere({x, 0, height}, 1.0f, VolumeTag, body.Id());
        else
            scene.AddBox({x - 0.5f, -0.5f, 0}, {x + 0.5f, 0.5f, height}, BodyTag, body.Id());
        return body;
    }
    void Pick() { mode().UpdatePick(); }
    // The left button held over a box of 40 pixels around the body, drawn over three frames; the
    // box's corner.
    std::pair<int32_t, int32_t> DragBoxAround(const Body& body)
    {
        // For a body at pixel 450, 300 the button goes down at 430, 280 and the cursor moves to
        // 470, 320. The first update sets the anchor, the next sees the sideways pull and starts
        // the drag, and one more brings the box and marks up to date.
        int32_t x = 0;
        int32_t y = 0;
        screen.Project(body.creature->GetPositionValue(), x, y);
        input.cursorX = x - 20;
        input.cursorY = y - 20;
        input.held.insert(Explore::DragSelectAction);
        mode().UpdateDragSelect();
        input.cursorX = x + 20;
        input.cursorY = y + 20;
        mode().UpdateDragSelect();
        mode().UpdateDragSelect();
        return {x - 20, y - 20};
    }
    void Deselect() { party->GetFollowers().SetSelected({}); }
    // Returns everything recorded since the last call and starts a new list, so consecutive checks
    // in a test do not see each other's calls.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out = Calls();
        Calls().clear();
        return out;
    }
    // A message made from its text through the input catalogue and sent to the mode.
    bool Send(const char16_t* text)
    {
        // Building the message from text checks the catalogue's registration together with the
        // handler. The result is the handler's own answer; a text that yields no message fails the
        // test and returns false without sending.
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInputCatalogue().MessageFromText(YDBase::YDString(text)));
        EXPECT_TRUE(message) << Narrow(YDBase::YDString(text));
        return message && Messages::Send(*message, &mode());
    }

    ScriptedInput input;
    InterfaceRecorder* ui = nullptr;
    Graphics::PinholeCamera screen;
    PhysicsStandIn::Scene scene;
    ObjectFakes::TableRules rules;
    Orders orders;
    // Both recorders install themselves when the fixture is constructed, so they are in place
    // before SetUp and stay until after TearDown. The orders, in contrast, are installed by hand
    // in SetUp once the controller has its own.
    Effects effects;
    Events events;
    std::unique_ptr<CCArea> area;
    CCParty* party = nullptr;
    // Stable addresses: tests keep references to earlier bodies.
    std::deque<Body> bodies;
    Body* hero = nullptr;
};

// --- the pick ------------------------------------------------------------------------------------------

TEST_F(ExploreMode, TheCursorOutsideTheWindowFindsNothingAndPicksAgainOnTheNextFrame)
{
    Body& body = MakeUnderCursor(2.0f, false);
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), body.Id());

    // The position that stands for a cursor outside the window.
    input.cursorX = input.cursorY = -1;
    mode().Update(0.01f);
    EXPECT_EQ(mode().GetHitCount(), 0);
    EXPECT_EQ(mode().GetObjectUnderCursor(), InvalidObjectId);
    // A negative timer means that a pick is due. Otherwise a step of only 0.01 seconds would leave
    // the old, empty result in place for some frames.
    EXPECT_EQ(mode().GetPickTimer(), -1.0f);

    input.cursorX = 400;
    input.cursorY = 300;
    mode().Update(0.01f);
    EXPECT_EQ(mode().GetObjectUnderCursor(), body.Id()) << "picked on the very next frame";
}

TEST_F(ExploreMode, ASolidObjectWinsAtOnceAndGroundBehindItIsNeverChosen)
{
    Body& body = MakeUnderCursor(2.0f, false);
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), body.Id());
    // The ray goes through the body into the ground, and both are counted as hits, yet no ground
    // hit is offered once an object has been chosen.
    EXPECT_EQ(mode().GetGroundHit(), nullptr);
    EXPECT_EQ(mode().GetHitCount(), 2) << "body and ground, nearest first";
    EXPECT_EQ(mode().GetHit(0).objectId, body.Id());

    // A volume also wins over the ground behind it.
    scene.shapes.clear();
    // Clearing the scene removed the ground as well, so it is put back before the new creature's
    // volume.
    scene.AddBox({-100, -100, -1}, {100, 100, 0}, GroundTag);
    // The sphere's centre is 0.2 off the ray, well within its radius of 1.
    Body& other = MakeUnderCursor(1.0f, true, 0.2f);
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), other.Id());
}

TEST_F(ExploreMode, AmongOverlappingSelectionVolumesTheCreaturePickedLastKeepsThePick)
{
    // On the central ray both spheres are hit: the higher one at z = 5 and the lower one, 0.9 to
    // the side, at about 2 + 0.44 = 2.44. The higher is nearer to the camera.
    Body& high = MakeUnderCursor(4.0f, true, 0.0f);
    Body& low = MakeUnderCursor(2.0f, true, 0.9f);
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), high.Id()) << "nearest first";

    // The cursor moves onto the lower creature alone, then back where both volumes overlap.
    const Vector3f lowOnScreen(1.5f, 0.0f, 2.0f);
    // The ray from (0, 0, 40) to (1.5, 0, 2) passes the higher sphere's level at about x = 1.42,
    // outside its radius of 1, and the lower centre at a distance of about 0.6. Only the lower
    // creature is hit.
    screen.Project(lowOnScreen, input.cursorX, input.cursorY);
    Pick();
    ASSERT_EQ(mode().GetObjectUnderCursor(), low.Id());
    input.cursorX = 400;
    input.cursorY = 300;
    Pick();
    // The higher creature is still nearer here, so the result can come only from the memory of the
    // last pick. That memory keeps the choice from flickering between overlapping creatures.
    EXPECT_EQ(mode().GetObjectUnderCursor(), low.Id());
    EXPECT_EQ(mode().GetLastPick(), low.Id());
}

TEST_F(ExploreMode, ThePartyMemberTheInterfacePointsAtOverridesTheRay)
{
    MakeUnderCursor(2.0f, false);
    // Far from the cursor's ray, which meets another creature; the member can be found through the
    // interface attribute alone.
    Body& member = Make({30, 30, 0});
    Explore::GetClassAttributes().guiTargetedPlayer.SetValue(static_cast<uint32_t>(member.Id()));
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), member.Id());
    EXPECT_EQ(mode().GetGroundHit(), nullptr);
}

TEST_F(ExploreMode, TheLoneSelectedCreatureIsPickedOnlyWhileTargeting)
{
    Body& member = MakeUnderCursor(2.0f, false);
    party->AddActiveMember(member.Id());
    // The creature under the cursor is now the whole selection. Outside targeting the ray passes
    // through it, so that a click near the selected character can reach the ground.
    party->GetFollowers().SetSelected({member.Id()});
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), InvalidObjectId);
    EXPECT_NE(mode().GetGroundHit(), nullptr) << "the ray goes on to the ground";

    // While targeting, the selected character is itself a possible target and must be found.
    TargetingState::Get().SetActive(true);
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), member.Id());

    TargetingState::Get().SetActive(false);
    party->GetFollowers().SetSelected({member.Id(), hero->Id()});
    Pick();
    EXPECT_EQ(mode().GetObjectUnderCursor(), member.Id()) << "one of two selected";
}

TEST_F(ExploreMode, OneThousandPicksAllocateNothing)
{
    MakeUnderCursor(2.0f, true);
    MakeUnderCursor(4.0f, false, 0.3f);
    // Keeps the scene's own list of masks from growing during the count: 4096 entries leave room
    // for four in each of the 1010 picks.
    scene.masks.reserve(4096);
    // What a first pick makes once (the pool's own bookkeeping included) is not counted.
    for (int i = 0; i < 10; ++i)
        Pick();
    uint32_t usedBefore = 0;
    uint32_t sizeBefore = 0;
    // Reports whether figures are available. Without them the comparison is left out and the test
    // checks only that picking still works.
    const bool pools = YDPrivate::GetPoolStatistics(&usedBefore, &sizeBefore, nullptr, -1);
    for (int i = 0; i < 1000; ++i)
        Pick();
    uint32_t usedAfter = 0;
    uint32_t sizeAfter = 0;
    YDPrivate::GetPoolStatistics(&usedAfter, &sizeAfter, nullptr, -1);
    // The statistics are the whole process's: the worker threads of earlier tests may still settle
    // a few bytes meanwhile, but one record kept per pick would show as thousands.
    if (pools)
    {
        EXPECT_LE(usedAfter, usedBefore + 64u);
    }
    // The ray meets the sphere, the box, which spans x from -0.2 to 0.8, and the ground.
    EXPECT_EQ(mode().GetHitCount(), 3);
}

// --- cursors and contexts -------------------------------------------------------------------------------

TEST_F(ExploreMode, EachSituationHasItsCursorAndInputContext)
{
    // The creatures of this test all stand at the origin but have no shape yet. Each case adds the
    // one shape it needs, so only that object can be picked.
    Body& hostile = Make({0, 0, 0});
    SetHostile(*hostile.creature, true);
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* cursor;
        const char* context;
    };
    // The returned function stores the id by value and adds a box with it when the case runs, not
    // when the table is built.
    const auto under = [&](Body& body) {
        return [this, id = body.Id()] { scene.AddBox({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 2.0f}, BodyTag, id); };
    };
    Body& friendly = Make({0, 0, 0});
    Body& member = Make({0, 0, 0});
    party->AddActiveMember(member.Id());
    CCItem item(InvalidObjectId);
    // Each row is arranged from the same neutral state. The interface row expects an empty cursor
    // name right after "invalid_move", so the mode must have set it explicitly. The two rows with
    // the interface and a further condition show that targeting and a pointed-at portrait take
    // precedence over the plain interface context.
    const std::vector<Case> cases = {
        {"hostile", under(hostile), "attack", "CursorOverHostileNPC"},
        {"friendly without a conversation", under(friendly), "standard", "CursorOverFriendlyNPC"},
        {"party member", under(member), "converse", "CursorOverPartyMember"},
        {"unwalkable ground", [&] { scene.shapes.front().tags |= NotWalkable; }, "invalid_move", "CursorOverNull"},
        {"interface", [&] { ui->overInterface = true; }, "", "CursorOverGUI"},
        {"interface while targeting",
         [&] {
             ui->overInterface = true;
             TargetingState::Get().SetActive(true);
         },
         "standard_targeting", "TargetingModeOverGUI"},
        {"ground with a move armed", [&] { Explore::GetFamilyState().movePending = true; }, "standard_pressed",
         "CursorOverStaticGeometry"},
        {"party member's portrait",
         [&] {
             ui->overInterface = true;
             Explore::GetClassAttributes().guiTargetedPlayer.SetValue(static_cast<uint32_t>(member.Id()));
         },
         "converse", "CursorOverPortrait"},
        {"item", [&] { scene.AddBox({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1.0f}, BodyTag, item.GetId()); }, "standard",
         "CursorOverNull"},
        {"drag", [&] { Explore::GetFamilyState().dragSelecting = true; }, "standard", "DragSelectMode"},
        {"selection press", [&] { input.held.insert(Explore::PreSelectionAction); }, "standard_pressed",
         "CursorOverStaticGeometry"},
    };
    for (const Case& c : cases)
    {
        // Cuts the scene back to the ground and restores its tag, which the unwalkable case has
        // changed. Without the resets that follow, each case would inherit the conditions of the
        // one before.
        scene.shapes.resize(1);
        scene.shapes.front().tags = GroundTag;
        ui->overInterface = false;
        TargetingState::Get().Reset();
        Explore::GetFamilyState().dragSelecting = false;
        Explore::GetFamilyState().movePending = false;
        Explore::GetClassAttributes().guiTargetedPlayer.SetValue(0);
        input.held.clear();
        c.arrange();
        // The order matters: the context and the cursor are both chosen from the result of the
        // latest pick.
        Pick();
        mode().UpdateCursorOverGUIContext();
        mode().UpdateCursor(0.0f);
        EXPECT_EQ(ui->cursor, c.cursor) << c.what;
        EXPECT_EQ(input.contexts[Explore::CursorContextSlot], c.context) << c.what;
    }
}

TEST_F(ExploreMode, TargetingCursorsFollowTheShapeTheValidityAndThePress)
{
    // Its box is the last shape in the scene, which the loop reaches through shapes.back().
    Body& hostile = MakeUnderCursor(2.0f, false);
    SetHostile(*hostile.creature, true);
    TargetingState& state = TargetingState::Get();
    struct Case
    {
        int32_t shape;
        int32_t flags;
        bool object;
        bool pressed;
        const char* cursor;
        const char* context;
    };
    // Flag 0x20 admits ground and 0x04 a hostile creature, so 0x24 admits both. A valid object
    // shows the lock cursor whatever the shape, as in the rows with shapes 2 and 1; over valid
    // ground and over anything invalid the shape names the cursor. Flag 0x02 fits neither the
    // ground nor this hostile creature.
    const std::vector<Case> cases = {
        {0, 0x20, false, false, "target_creature", "TargetingModeOverValidTarget"},
        {1, 0x20, false, false, "target_circle", "TargetingModeOverValidTarget"},
        {2, 0x20, false, true, "target_cone_pressed", "TargetingModeOverValidTarget"},
        {2, 0x24, true, false, "target_creatureLock", "TargetingModeOverValidTarget"},
        {1, 0x04, true, true, "target_creatureLock_pressed", "TargetingModeOverValidTarget"},
        {0, 0x02, false, false, "target_creature_invalid", "TargetingModeOverInvalidTarget"},
        {1, 0x02, true, true, "target_circle_invalid_pressed", "TargetingModeOverInvalidTarget"},
        {2, 0x00, false, false, "target_cone_invalid", "TargetingModeOverInvalidTarget"},
    };
    for (const Case& c : cases)
    {
        state.Reset();
        state.SetActive(true);
        state.scriptTargetFlags = c.flags;
        state.shape = c.shape;
        // With no tag the box is invisible to the pick, and the same ray reaches the ground
        // instead.
        scene.shapes.back().tags = c.object ? BodyTag : 0u;
        input.held.clear();
        if (c.pressed)
            input.held.insert(Explore::PrePerformAbilityAction);
        Pick();
        mode().UpdateCursorOverGUIContext();
        mode().UpdateCursor(0.0f);
        EXPECT_EQ(ui->cursor, c.cursor) << c.shape << " " << c.flags;
        EXPECT_EQ(input.contexts[Explore::CursorContextSlot], c.context) << c.shape << " " << c.flags;
    }
}

TEST_F(ExploreMode, TheHeroLooksAtAHoveredObjectOnlyAfterResting)
{
    // Both ends of the range are set to 100, so the draw has no room and the delay is known in
    // advance.
    rules.floats[{Explore::ValueTable, Explore::HoverDelayMinRow, ValueColumn}] = 100.0f;
    rules.floats[{Explore::ValueTable, Explore::HoverDelayMaxRow, ValueColumn}] = 100.0f;
    Body& body = MakeUnderCursor(2.0f, false);
    HeadTrackingController& head = hero->creature->GetHeadTrackingController();
    Pick();
    mode().UpdateCursor(0.0f);
    // The first update over an object only draws the delay; it does not yet count down.
    EXPECT_EQ(mode().GetHoverLookDelay(), 100) << "an empty random range leaves the least delay";

    // Passing over and back restarts the delay.
    for (int i = 0; i < 3; ++i)
        mode().UpdateCursor(0.03f);
    // Three steps of 0.03 seconds take about 90 from the 100, so some delay is left and the hero
    // has not turned.
    EXPECT_EQ(head.GetTargetId(Explore::HeadLookChannel), InvalidObjectId);
    // Forgetting the hovered object makes the next update treat it as new and draw a full delay
    // again instead of using up the remaining 10.
    mode().ClearHover();
    mode().UpdateCursor(0.03f);
    EXPECT_EQ(mode().GetHoverLookDelay(), 100);

    for (int i = 0; i < 4; ++i)
        mode().UpdateCursor(0.03f);
    // Four steps would take away about 120, but the delay stops at 0. That value means the look is
    // due, while -1 below means it has been started and is not repeated.
    EXPECT_EQ(mode().GetHoverLookDelay(), 0);
    EXPECT_EQ(head.GetTargetId(Explore::HeadLookChannel), InvalidObjectId) << "the look starts a frame later";
    mode().UpdateCursor(0.03f);
    EXPECT_EQ(head.GetTargetId(Explore::HeadLookChannel), body.Id());
    EXPECT_EQ(mode().GetHoverLookDelay(), -1);

    // With a range, the delay is drawn from it.
    rules.floats[{Explore::ValueTable, Explore::HoverDelayMaxRow, ValueColumn}] = 300.0f;
    // The new range is used only for a new hover, so the old one is cleared first. The upper end
    // is exclusive: 100 up to but not including 300.
    mode().ClearHover();
    mode().UpdateCursor(0.0f);
    EXPECT_GE(mode().GetHoverLookDelay(), 100);
    EXPECT_LT(mode().GetHoverLookDelay(), 300);
}

// --- frame -------------------------------------------------------------------------------------------------

TEST_F(ExploreMode, DragSelectionStartsSidewaysAndAnEmptyBoxKeepsTheSelection)
{
    Body& other = Make({5, 0, 0});
    party->AddActiveMember(other.Id());
    party->GetFollowers().SetSelected({hero->Id()});
    ExploreFamilyState& family = Explore::GetFamilyState();
    input.held.insert(Explore::DragSelectAction);
    // The first update with the button held sets the anchor at 400, 300.
    mode().UpdateDragSelect();
    // 200 pixels straight up from the anchor with no sideways movement.
    input.cursorY = 100;
    mode().UpdateDragSelect();
    EXPECT_FALSE(family.dragSelecting) << "a vertical pull starts nothing";

    // A sideways pull over an empty corner of the screen, released.
    input.cursorX = 380;
    mode().UpdateDragSelect();
    ASSERT_TRUE(family.dragSelecting);
    input.held.clear();
    mode().UpdateDragSelect();
    EXPECT_FALSE(family.dragSelecting);
    // The box from 380, 100 to 400, 300 holds no party member. Releasing it leaves the hero
    // selected, so a stray drag does not clear the selection.
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{hero->Id()});
    EXPECT_EQ(ui->box, "hidden");

    // A box around the second member selects it alone.
    const auto [left, top] = DragBoxAround(other);
    // Members inside the box are marked while it is still being drawn; the selection itself
    // changes only on release, which also removes the mark.
    EXPECT_TRUE(other.creature->HasBoxMark());
    EXPECT_EQ(ui->box, std::to_string(left) + "," + std::to_string(top) + " 40x40");
    input.held.clear();
    mode().UpdateDragSelect();
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{other.Id()});
    EXPECT_FALSE(other.creature->HasBoxMark());
}

TEST_F(ExploreMode, TheReleasesMessageEndsARunningDragSelectionWithWhatItsBoxHolds)
{
    Body& other = Make({5, 0, 0});
    party->AddActiveMember(other.Id());
    party->GetFollowers().SetSelected({hero->Id()});
    ExploreFamilyState& family = Explore::GetFamilyState();
    // Made from its text, as the left button's release binding makes it.
    EXPECT_TRUE(Send(u"StopDragSelectMessage")) << "taken with no box running";
    // Without a running box the message counts as handled but changes nothing, so an ordinary
    // release of the button does not disturb the selection.
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{hero->Id()});

    DragBoxAround(other);
    ASSERT_TRUE(family.dragSelecting);
    ASSERT_TRUE(other.creature->HasBoxMark());
    // The message comes before the frame that would see the button up.
    EXPECT_TRUE(Send(u"StopDragSelectMessage"));
    // The action is still held in the test's input, so the message alone has ended the drag. It
    // selects and tidies up in the same way as an update that sees the button up.
    EXPECT_FALSE(family.dragSelecting);
    EXPECT_EQ(party->GetFollowers().GetSelected(), std::vector<ObjectId>{other.Id()});
    EXPECT_FALSE(other.creature->HasBoxMark());
    EXPECT_EQ(ui->box, "hidden");
    // Anchor -1 means that none is set, so a later press starts from its own position and not from
    // this one.
    EXPECT_EQ(family.dragAnchorX, -1);
}

TEST_F(ExploreMode, HoldingTheRadialTargetingInputPausesTheGameEveryFrame)
{
    input.held.insert(Explore::RadialTargetModeAction);
    mode().Update(0.01f);
    EXPECT_TRUE(app->IsUserPaused());
    // The pause is lifted by hand while the input stays held; the next update sets it again, so
    // the state is renewed each frame and not just when the input is first pressed.
    app->SetPaused(false, true);
    mode().Update(0.01f);
    EXPECT_TRUE(app->IsUserPaused());
    input.held.clear();
    // With the input released, the lifted pause stays lifted through the next update.
    app->SetPaused(false, true);
    mode().Update(0.01f);
    EXPECT_FALSE(app->IsPaused());
}

TEST_F(ExploreMode, AfterAConversationInputIsFilteredForTwoSeconds)
{
    // A time left in the family state is what tells OnEnter to add the filter context.
    Explore::GetFamilyState().postCutsceneFilterTime = Explore::PostCutsceneFilterSeconds;
    mode().OnEnter();
    EXPECT_EQ(input.added.count("PostCutsceneInputFilter"), 1u);
    EXPECT_EQ(input.contexts[Explore::ModeContextSlot], "GameModeExplore");
    // 19 steps of 0.1 come to 1.9 seconds, just short of the limit. The last step is 0.11 so that
    // the sum of about 2.01 passes 2 clearly despite rounding.
    for (int i = 0; i < 19; ++i)
        mode().Update(0.1f);
    EXPECT_EQ(input.added.count("PostCutsceneInputFilter"), 1u);
    mode().Update(0.11f);
    EXPECT_EQ(input.added.count("PostCutsceneInputFilter"), 0u);
    // The timer ends at exactly 0 and not at the small negative rest.
    EXPECT_EQ(Explore::GetFamilyState().postCutsceneFilterTime, 0.0f);
    // Pairs with the OnEnter that the test called directly, past the controller.
    mode().OnExit(GameModeNumber::Loading);
}

// --- handlers ----------------------------------------------------------------------------------------------

TEST_F(ExploreMode, PrimaryActionsIssueOrdersForTheSelectedMembersOnly)
{
    party->GetFollowers().SetSelected({hero->Id()});
    // The answer is false when there is nothing to act on, in contrast to the last case, where a
    // target exists but nobody is selected.
    EXPECT_FALSE(Send(u"PerformPrimaryActionOnTargetUnderCursor")) << "nothing under the cursor";

    Body& hostile = MakeUnderCursor(2.0f, false);
    SetHostile(*hostile.creature, true);
    Pick();
    EXPECT_TRUE(Send(u"PerformPrimaryActionOnTargetUnderCursor"));
    EXPECT_EQ(Take(), std::vector<std::string>{"attack " + Id(hero->Id()) + " " + Id(hostile.Id())});
    // Besides giving the order, the handler notes the target on the creature itself.
    EXPECT_EQ(hero->creature->GetAttackTarget(), hostile.Id());

    // A party member is spoken to; with nobody selected nothing is ordered, yet the action
    // counts as carried out.
    party->AddActiveMember(hostile.Id());
    // Membership has just been added; with hostility gone as well, the same creature now gets a
    // conversation instead of an attack.
    SetHostile(*hostile.creature, false);
    EXPECT_TRUE(Send(u"PerformPrimaryActionOnTargetUnderCursor"));
    EXPECT_EQ(Take(), std::vector<std::string>{"talk " + Id(hero->Id()) + " " + Id(hostile.Id())});
    Deselect();
    EXPECT_TRUE(Send(u"PerformPrimaryActionOnTargetUnderCursor"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(ExploreMode, AnItemUnderTheCursorIsNoAction)
{
    CCItem item(InvalidObjectId);
    party->GetFollowers().SetSelected({hero->Id()});
    scene.AddBox({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1.0f}, BodyTag, item.GetId());
    Pick();
    // The item is found by the pick, so the refusal below comes from its kind of action and not
    // from an empty cursor.
    ASSERT_EQ(mode().GetObjectUnderCursor(), item.GetId());
    EXPECT_EQ(mode().GetPrimaryActionKind(&item), Explore::ActionItem);
    EXPECT_FALSE(Send(u"PerformPrimaryActionOnTargetUnderCursor"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(ExploreMode, AMoveIsArmedByThePressAndCarriedOutByTheRelease)
{
    EXPECT_TRUE(Send(u"MoveCharacterToLocation"));
    EXPECT_EQ(Take(), std::vector<std::string>{"sound Click 3"}) << "a release that was not armed only clicks";

    // The press only sets the flag. The release consumes it, so one press allows one move and a
    // second release would again just click.
    EXPECT_TRUE(Send(u"PreMoveCharacterToLocation"));
    EXPECT_TRUE(Explore::GetFamilyState().movePending);
    EXPECT_TRUE(Send(u"MoveCharacterToLocation"));
    EXPECT_FALSE(Explore::GetFamilyState().movePending);
}

TEST_F(ExploreMode, HandlersAnswerWithTheirHandledFlags)
{
    struct Case
    {
        const char16_t* text;
        bool handled;
    };
    // The hero is the only creature here, so these commands count as handled even when there is no
    // hostile, usable or other target to step to.
    const std::vector<Case> cases = {
        {u"SelectNextHostileTarget", true},     {u"SelectPreviousHostileTarget", true},
        {u"SelectNextUsableObject", true},      {u"SelectPreviousUsableObject", true},
        {u"SelectNextCreatureTarget", true},    {u"SelectPreviousCreatureTarget", true},
        {u"ToggleTacticalCamera", true},        {u"EnableObjectGlow", true},
        {u"CameraZoomIn", true},                {u"CenterOnMainPartyMember", true},
        {u"PerformDefaultActionOnTarget", true}, {u"CancelAbilityTargeting", true},
        {u"ToggleRunWalk", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.text), c.handled) << Narrow(YDBase::YDString(c.text));
    // Set by the glow message in the loop above, which has to run first.
    EXPECT_TRUE(Explore::GetFamilyState().glowEnabled);
    EXPECT_TRUE(Send(u"DisableObjectGlow"));
    EXPECT_FALSE(Explore::GetFamilyState().glowEnabled);
}

TEST_F(ExploreMode, ATargetModeTargetsWhereCyclingStartsAndCancellingTargetingClicks)
{
    // Without a target of the hero's own, cycling starts at the hero.
    EXPECT_TRUE(Send(u"ActivateLinearTargetMode"));
    // Nothing was targeted before, so the hero becomes the current target.
    EXPECT_EQ(Explore::GetFamilyState().currentTargetId, hero->Id());
    // The double space is an empty creature name followed by " targeted".
    EXPECT_EQ(Take(), std::vector<std::string>{"console  targeted 9 5"});
    EXPECT_EQ(Explore::GetClassAttributes().pendingTargetId.Value(), static_cast<uint32_t>(hero->Id()));
    EXPECT_EQ(hero->creature->GetHeadTrackingController().GetTargetId(Explore::HeadLookChannel), InvalidObjectId)
        << "a creature does not look at itself";
    EXPECT_TRUE(Send(u"ActivateAnalogTargetMode"));
    EXPECT_TRUE(Take().empty()) << "the same target again changes nothing";

    // Started as a script request with ground as its only permitted target, which opens targeting
    // without needing an ability's rows in the rules tables.
    mode().RequestScriptTarget(0x20, 0.0f, 0.0f, 1234, hero->Id(), hero->Id(), YDBase::YDString());
    ASSERT_TRUE(Explore::IsTargeting());
    EXPECT_TRUE(Send(u"CancelAbilityTargeting"));
    EXPECT_FALSE(Explore::IsTargeting());
    EXPECT_EQ(Take(), std::vector<std::string>{"sound Click 3"});
    // Cancelling resets the cursor at once, without waiting for the next cursor update.
    EXPECT_EQ(ui->cursor, "standard");
}

TEST_F(ExploreMode, TheHostileCommandTargetIsTheFirstHostileTheHeroIsOrderedAgainst)
{
    PlacedObjectTest::CountingNodeSource nodes;
    Body& hostile = Make({3, 0, 0});
    SetHostile(*hostile.creature, true);
    Body& friendly = Make({4, 0, 0});
    CommandQueue& queue = hero->creature->GetCommandQueue();
    // Queues a command whose first object, index 0, is its target; that is the entry the lookup
    // reads.
    const auto order = [&](uint8_t type, ObjectId target) {
        auto data = std::make_unique<CDataArrays>();
        data->SetObjectId(0, target);
        hero->creature->AddCommand(type, std::move(data), 0, 0, 0, 0, 0);
    };
    order(1, friendly.Id());
    order(31, hostile.Id());
    order(25, hostile.Id());
    // The first order is aimed at a friendly creature and is passed over, and the walk goes on to
    // the later ones.
    EXPECT_EQ(Explore::GetHostileCommandTarget(hero->creature.get()), hostile.Id()) << "attacks and abilities only";

    queue.ReleaseAll();
    // The order without a target comes first, so the hostile one behind it is never reached.
    order(1, InvalidObjectId);
    order(1, hostile.Id());
    EXPECT_EQ(Explore::GetHostileCommandTarget(hero->creature.get()), InvalidObjectId)
        << "an order without a target ends the walk";

    queue.ReleaseAll();
    order(1, hostile.Id());
    // The same queue that would give the hostile creature gives nobody while the hero's health is
    // 0. The health is put back afterwards so that the rest of the test has a living hero.
    hero->health->current = 0.0f;
    EXPECT_EQ(Explore::GetHostileCommandTarget(hero->creature.get()), InvalidObjectId) << "the dead order nobody";
    hero->health->current = 30.0f;
    // The hero lasts until TearDown, but the node source is local to this test. The queue and the
    // action state are therefore emptied while it still exists.
    queue.ReleaseAll();
    hero->creature->GetActionState()->ReleaseAll();
}

TEST_F(ExploreMode, TheFollowerTelemetryTextStartsAtTheNinthCharacter)
{
    // The prefix "gen00fl_" is eight characters long, so "gen00fl_alistair" gives "alistair". A
    // text of exactly eight characters, a shorter one and an empty one all give an empty result.
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"gen00fl_alistair", "alistair"}, {u"gen00fl_", ""}, {u"short", ""}, {u"", ""}};
    for (const auto& [cell, text] : cases)
        EXPECT_EQ(Narrow(Explore::GetFollowerTelemetryText(YDBase::YDString(cell.c_str()))), text);
}

// --- targeting ---------------------------------------------------------------------------------------------

constexpr int32_t Fireball = 50;
// The expected calls spell this number out, as the messages and calls do with 50, so a change here
// has to be made in those texts too.
constexpr int32_t Cone = 51;

// Adds rules rows for two abilities, one aimed as a circle and one as a cone. Both may be aimed at
// hostile creatures and at ground.
class ExploreTargeting : public ExploreMode
{
protected:
    void SetUp() override
    {
        ExploreMode::SetUp();
        for (const int32_t ability : {Fireball, Cone})
            ObjectFakes::AddAbilityRow(rules, ability, 1);
        // 0x24 is the hostile bit 0x04 together with the ground bit 0x20.
        rules.ints[{1, Fireball, 0x0F642429u}] = 0x24;
        // The shape column: 1 makes a circle, and the cone's row below holds 2.
        rules.ints[{1, Fireball, 0x2EB7565Cu}] = 1;
        rules.floats[{1, Fireball, 0x5E269FD0u}] = 4.0f;
        // The range column holds a row number and not a distance. Row 3 of table 134, filled in
        // next, gives the distance of 10 that both abilities share.
        rules.ints[{1, Fireball, Crc32Wide(u"range")}] = 3;
        rules.floats[{134, 3, 0x45BD822Cu}] = 10.0f;
        rules.ints[{1, Cone, 0x0F642429u}] = 0x24;
        rules.ints[{1, Cone, 0x2EB7565Cu}] = 2;
        rules.floats[{1, Cone, 0x5E269FD0u}] = 60.0f;
        rules.floats[{1, Cone, 0x750BCC13u}] = 8.0f;
        rules.ints[{1, Cone, Crc32Wide(u"range")}] = 3;
    }
    // The cursor on a ground point of the world.
    void Aim(const Vector3f& at)
    {
        // The point passes through a whole pixel and back, so the picked position can be slightly
        // off; the recorders round it away.
        screen.Project(at, input.cursorX, input.cursorY);
        Pick();
    }
};

TEST_F(ExploreTargeting, ValidityFollowsEveryFlagBit)
{
    Body& friendly = Make({1, 1, 0});
    Body& hostile = Make({2, 2, 0});
    SetHostile(*hostile.creature, true);
    // Both hostile and in the party. It has a bit of its own, 0x80, and the plain hostile bit 0x04
    // does not cover it.
    Body& hostileMember = Make({3, 3, 0});
    party->AddActiveMember(hostileMember.Id());
    SetHostile(*hostileMember.creature, true);
    Body& dead = Make({4, 4, 0});
    dead.health->current = 0.0f;
    CCPlaceable chest(InvalidObjectId);
    CCItem item(InvalidObjectId);
    struct Case
    {
        const char* what;
        CCObject* object;
        int32_t bit;
    };
    const std::vector<Case> cases = {
        {"player", hero->creature.get(), 0x01},         {"friend", friendly.creature.get(), 0x02},
        {"hostile", hostile.creature.get(), 0x04},      {"placeable", &chest, 0x08},
        {"dead", dead.creature.get(), 0x40},            {"hostile member", hostileMember.creature.get(), 0x80},
    };
    for (const Case& c : cases)
    {
        // Each object must be accepted by its own bit alone and refused by all the others
        // together. For the hostile creature that is 0x04 against 0xFB, which shows that no second
        // bit lets it through.
        EXPECT_TRUE(Explore::IsValidTarget(c.object, c.bit)) << c.what;
        EXPECT_FALSE(Explore::IsValidTarget(c.object, 0xFF & ~c.bit)) << c.what;
    }
    // Accepted even when no flag is set at all, while a null object is refused even with all of
    // them.
    EXPECT_TRUE(Explore::IsValidTarget(&item, 0)) << "items are always valid";
    EXPECT_FALSE(Explore::IsValidTarget(nullptr, 0xFF));

    // A ground target needs three things: a hit on scenery, walkable ground and the bit 0x20. 0xDF
    // is every other bit, and the later checks remove walkability and then the hit itself.
    CollisionQueryResult ground;
    ground.kind = CollisionQueryResult::KindScenery;
    ground.walkable = true;
    EXPECT_TRUE(Explore::IsValidGroundTarget(&ground, 0x20));
    EXPECT_FALSE(Explore::IsValidGroundTarget(&ground, 0xDF));
    ground.walkable = false;
    EXPECT_FALSE(Explore::IsValidGroundTarget(&ground, 0x20));
    ground.kind = CollisionQueryResult::KindNone;
    EXPECT_FALSE(Explore::IsValidGroundTarget(&ground, 0xFF));
}

TEST_F(ExploreTargeting, AnAbilityWithoutTargetFlagsDoesNothingAndAValidTargetIsCastAtOnce)
{
    rules.ints[{1, Fireball, 0x0F642429u}] = 0;
    // The message still counts as handled, but with no permitted target there is nothing to aim at
    // and no cast.
    EXPECT_TRUE(Send(u"PerformAbilityMessage 50 0 -1"));
    EXPECT_FALSE(Explore::IsTargeting());
    EXPECT_TRUE(Take().empty());

    rules.ints[{1, Fireball, 0x0F642429u}] = 0x24;
    Body& hostile = Make({3, 0, 0});
    SetHostile(*hostile.creature, true);
    // The cast takes this current target. It is hostile and the ability allows that, so the player
    // is not asked to aim.
    Explore::GetFamilyState().currentTargetId = hostile.Id();
    // The hero's id is known only at run time and is therefore inserted into the text. The closing
    // -1 stands for no item, as the recorded call shows.
    const YDBase::YDString text =
        YDBase::YDString(u"PerformAbilityMessage 50 ") + QmTest::Wide(Id(hero->Id())) + YDBase::YDString(u" -1");
    EXPECT_TRUE(Send(text.c_str()));
    EXPECT_FALSE(Explore::IsTargeting());
    // The creature stands at (3, 0), but the recorded point is (0, 0): a cast at an object names
    // the object and leaves the point at zero.
    EXPECT_EQ(Take(), std::vector<std::string>{"ability 50 by " + Id(hero->Id()) + " item -1 at " +
                                               Id(hostile.Id()) + " (0,0)"});
}

TEST_F(ExploreTargeting, ACircleAimedBeyondItsRangeShowsTheOutOfRangePreviewAndCastsWhereClicked)
{
    mode().PerformAbility(Fireball, hero->Id(), InvalidObjectId);
    ASSERT_TRUE(Explore::IsTargeting());
    EXPECT_EQ(TargetingState::Get().shape, TargetingState::ShapeCircle);
    // The hero is at x = -5, so this point is 25 units away and beyond the range of 10.
    Aim({20, 0, 0});
    mode().UpdateTargetingVisual();
    EXPECT_EQ(Take(), std::vector<std::string>{"effect 30019 at (20,0)"});

    // Five units from the hero, within range; the preview changes to another row and is therefore
    // created anew.
    Aim({0, 0, 0});
    mode().UpdateTargetingVisual();
    EXPECT_EQ(Take(), std::vector<std::string>{"effect 30017 at (0,0)"}) << "in range";

    Aim({20, 0, 0});
    EXPECT_TRUE(Send(u"PerformAbilityOnTargetUnderCursor"));
    const std::vector<std::string> calls = Take();
    // The list must not be empty before front() is read. Only the first call is compared, as the
    // cast may be followed by others.
    ASSERT_FALSE(calls.empty());
    // The circle keeps the clicked point although it lies out of range, unlike the cone in the
    // next test, and the target is -1 because ground was clicked.
    EXPECT_EQ(calls.front(), "ability 50 by " + Id(hero->Id()) + " item -1 at -1 (20,0)");
    EXPECT_FALSE(Explore::IsTargeting());
}

TEST_F(ExploreTargeting, AConePreviewStandsAtTheHeroAndItsCastIsClampedToItsRange)
{
    // A local object that the area refers to by id. It stands 4 units from the hero in the
    // direction of aim, and it has to leave the area before the test ends.
    CCPlaceable near(InvalidObjectId);
    near.SetPosition({-5, 4, 0}, true);
    area->AddObject(near.GetId(), false);
    mode().PerformAbility(Cone, hero->Id(), InvalidObjectId);
    ASSERT_EQ(TargetingState::Get().shape, TargetingState::ShapeCone);
    Aim({-5, 20, 0});
    mode().UpdateTargetingVisual();
    EXPECT_EQ(Take(), std::vector<std::string>{"effect 30018 at (-5,0)"}) << "apex at the hero";
    // A reference to the live state, so it is read before the cast ends the targeting.
    const Math::Vector4f& direction = TargetingState::Get().direction;
    // From the aimed point (-5, 20) to the hero at (-5, 0) the unit vector is (0, -1).
    EXPECT_NEAR(direction.y, -1.0f, 1e-5f) << "from the aimed point toward the apex";
    EXPECT_TRUE(near.HasAreaEffectMark()) << "inside the cone";
    EXPECT_FALSE(hero->creature->HasAreaEffectMark()) << "the player's creature is never marked";

    EXPECT_TRUE(Send(u"PerformAbilityOnTargetUnderCursor"));
    const std::vector<std::string> calls = Take();
    ASSERT_FALSE(calls.empty());
    // The aimed point is 20 units from the hero. It is pulled back along the same line to the
    // range of 10, which gives (-5, 10).
    EXPECT_EQ(calls.front(), "ability 51 by " + Id(hero->Id()) + " item -1 at -1 (-5,10)");
    EXPECT_FALSE(near.HasAreaEffectMark()) << "the preview went with the cast";
    area->RemoveObject(near.GetId());
}

TEST_F(ExploreTargeting, AScriptRequestWithoutRadiusTargetsSingleObjectsAndIsAnsweredByItsEvent)
{
    const ObjectId caller = hero->Id();
    // The second argument is the radius. With 0 the request picks single objects or points and
    // shows no preview; 5 at the end of the test turns the same request into a circle.
    mode().RequestScriptTarget(0x24, 0.0f, 0.0f, 1234, caller, caller, YDBase::YDString(u"picked"));
    EXPECT_EQ(TargetingState::Get().shape, TargetingState::ShapeSingle);
    Aim({2, 0, 0});
    mode().UpdateTargetingVisual();
    EXPECT_TRUE(Take().empty()) << "no preview";

    EXPECT_TRUE(Send(u"PerformAbilityOnTargetUnderCursor"));
    // The answer carries the requested event type, caller and receiver. Ground was clicked, so the
    // object is -1 and the point is filled in.
    EXPECT_EQ(Take(), std::vector<std::string>{"event 1234 " + Id(caller) + "->" + Id(caller) + " kind 10 object -1 (2,0)"});
    EXPECT_FALSE(Explore::IsTargeting());

    mode().RequestScriptTarget(0x24, 5.0f, 0.0f, 1234, caller, caller, YDBase::YDString());
    EXPECT_EQ(TargetingState::Get().shape, TargetingState::ShapeCircle);
}

TEST_F(ExploreTargeting, SwitchingTheControlledCharacterCancelsTargetingOnTheNextFrame)
{
    Body& other = Make({5, 0, 0});
    party->AddActiveMember(other.Id());
    mode().PerformAbility(Fireball, hero->Id(), InvalidObjectId);
    ASSERT_TRUE(Explore::IsTargeting());
    // Validation with the same controlled character leaves targeting alone, so the later
    // cancellation is due to the switch alone.
    mode().ValidateTargeting();
    EXPECT_TRUE(Explore::IsTargeting());
    // Targeting was begun for the hero. Once another character is controlled, the next validation
    // drops it and restores the cursor.
    app->GetPlayer()->SetPlayerObjectId(other.Id());
    mode().ValidateTargeting();
    EXPECT_FALSE(Explore::IsTargeting());
    EXPECT_EQ(ui->cursor, "standard");
}
}
