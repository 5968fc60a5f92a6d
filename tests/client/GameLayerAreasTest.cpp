// The game layer's calls into the areas, the creature layer and the module when it unloads, over
// recording areas, path finder and mode controller.
#include "GameLayerFixture.h"

#include "base/math/Vector3f.h"
#include "client/IGameArea.h"
#include "client/CCPlayer.h"
#include "resources/rules/CRules.h"
#include "script/vm/CVirtualMachine.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/support/FakeScriptImplementer.h"
#include "tests/support/ScriptAssembler.h"
#include "tests/support/ScriptFolder.h"
#include "world/core/CGameObject.h"

#include <map>

namespace GameLayerAreasTestLocal
{
using namespace GameLayerTest;

namespace
{
// An area with a fixed id and a fixed creature list. It logs the calls it gets together with its
// id, so a test can tell which area was reached.
struct Area final : Client::IGameArea
{
    Area(ObjectId id, std::vector<ObjectId> creatureIds) : id(id), creatures(std::move(creatureIds)) {}
    ObjectId GetAreaId() const override { return id; }
    void GetCreatureIds(YDBase::YDDynArray<ObjectId>& out) const override
    {
        // Adds to the array without emptying it; what it already held stays in front.
        for (ObjectId creature : creatures)
            out.Add(creature);
    }
    void InvalidateRoomRenderStates() override { Calls().push_back("rooms " + std::to_string(id)); }
    void UpdateAudioVolumes(const Math::Vector3f& listener) override
    {
        // The position is cut to whole numbers to keep the log text simple: x = 3.0 is written as
        // "at 3".
        Calls().push_back("volumes " + std::to_string(id) + " at " + std::to_string(static_cast<int>(listener.x)));
    }
    ObjectId id;
    std::vector<ObjectId> creatures;
};

// Answers from plain members that the tests change directly. Which area a creature is in comes
// from creatureAreas alone, not from the creature lists of the areas.
struct Areas final : Client::IAreaDirectory
{
    ObjectId GetCreatureAreaId(ObjectId creature) const override
    {
        // Uses find because operator[] would insert an entry, which a const method cannot do. A
        // creature that is not in the map is in no area.
        const auto found = creatureAreas.find(creature);
        return found == creatureAreas.end() ? InvalidObjectId : found->second;
    }
    Client::IGameArea* FindArea(ObjectId id) const override
    {
        // The pointers handed out lead into this object, so they are good only as long as the
        // fixture lives.
        for (Area* area : {&first, &second})
            if (area->id == id)
                return area;
        return nullptr;
    }
    // The module id is ignored. The answer stays null until a test sets loaded, which gives the
    // case of a module without a loaded area.
    Client::IGameArea* GetModuleLoadedArea(ObjectId) const override { return loaded; }

    // Mutable because FindArea is const but has to hand out areas that can be changed.
    mutable Area first{40, {7, 8, 9}};
    mutable Area second{41, {}};
    std::map<ObjectId, ObjectId> creatureAreas;
    Client::IGameArea* loaded = nullptr;
};

struct Pathfinder final : Client::IPathfinder
{
    // Nothing to free: the path finder is a member of the fixture.
    void Release() override {}
    void SnapCreatureToGrid(ObjectId creature) override { Calls().push_back("snap " + std::to_string(creature)); }
};

// Only what unloading a module asks of the controller.
struct Controller final : QmTest::IdleGameModeController
{
    void SendPlayTimeTelemetry() override { Calls().push_back("play time"); }
};

// Reports its own destruction through a flag in the test, which must outlive it. UnloadModule
// deletes the module, so it has to be made with new and not on the stack.
struct Module final : CGameObject
{
    explicit Module(bool& deleted) : CGameObject(GameObjectType::Module, InvalidObjectId), deleted(deleted) {}
    ~Module() override { deleted = true; }
    bool& deleted;
};

// Notes who the machine named as the caller when a script calls a command.
struct CallerRecorder final : QmTest::FakeScriptImplementer
{
    explicit CallerRecorder(CVirtualMachine* machine) : FakeScriptImplementer(machine) {}
    int32_t RunCommand(int32_t id, int32_t argumentCount) override
    {
        // Logged before the base class runs the command, so the caller and context are those of
        // the call itself. The base result is passed on and the script continues as usual.
        Calls().push_back("caller " + std::to_string(GetCallerId()) + " context " + std::to_string(GetCallerKind()));
        return FakeScriptImplementer::RunCommand(id, argumentCount);
    }
};

class GameLayerAreas : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        // The areas and the path finder are lent as pointers to fixture members, so a test can
        // change them while app is running. The mode controller is created anew and handed over.
        factories.areas = [this]() -> Client::IAreaDirectory* { return &areas; };
        factories.pathfinder = [this]() -> Client::IPathfinder* { return &pathfinder; };
        factories.gameModeController = [] { return std::make_unique<Controller>(); };
        factories.readLookAtDistances = [](const CRules&) { Calls().push_back("look-at distances"); };
        factories.clearAbilityCaches = [] { Calls().push_back("ability caches"); };
        factories.clientCommands = [](CVirtualMachine& machine, IScriptGameLayer&) {
            return std::make_unique<CallerRecorder>(&machine);
        };
        return factories;
    }

    // Sets only ids; no creature object is registered. Calling it again with another creature
    // moves the player there and leaves the earlier map entries in place.
    void PlacePlayer(ObjectId creature, ObjectId area)
    {
        app->GetPlayer()->SetPlayerObjectId(creature);
        areas.creatureAreas[creature] = area;
    }

    Areas areas;
    Pathfinder pathfinder;
};
}

TEST_F(GameLayerAreas, InitialisationReadsTheLookAtDistancesOnce)
{
    // The log still reaches back to the fixture's start, which is where the one call was made.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "look-at distances"), 1);
}

TEST_F(GameLayerAreas, ThePlayerAreaFollowsThePlayerCreature)
{
    EXPECT_EQ(app->GetPlayerAreaId(), InvalidObjectId);
    EXPECT_EQ(app->GetPlayerArea(), nullptr);

    // Creature 7 is in the creature list of area 40, yet the answer is 41, since the map decides.
    PlacePlayer(7, 41);
    EXPECT_EQ(app->GetPlayerAreaId(), 41);
    EXPECT_EQ(app->GetPlayerArea(), &areas.second);

    // A creature in no area, or in an id that is no area.
    PlacePlayer(8, InvalidObjectId);
    EXPECT_EQ(app->GetPlayerArea(), nullptr);
    PlacePlayer(9, 99);
    // The id is passed on as the directory gives it, without a check that such an area exists.
    // Only GetPlayerArea turns the unknown 99 into null.
    EXPECT_EQ(app->GetPlayerAreaId(), 99);
    EXPECT_EQ(app->GetPlayerArea(), nullptr);
}

TEST_F(GameLayerAreas, ResnapAndRoomInvalidationReachTheAreasCreaturesAndRooms)
{
    Calls().clear();
    app->ResnapAreaCreatures(&areas.first);
    // A null area must simply do nothing. The room call after it finds no player area yet, so the
    // log holds only the three snaps, in list order.
    app->ResnapAreaCreatures(nullptr);
    app->InvalidatePlayerAreaRooms();
    EXPECT_EQ(Calls(), std::vector<std::string>({"snap 7", "snap 8", "snap 9"}));

    PlacePlayer(7, 40);
    Calls().clear();
    app->InvalidatePlayerAreaRooms();
    EXPECT_EQ(Calls(), std::vector<std::string>({"rooms 40"}));
}

TEST_F(GameLayerAreas, AmbientVolumesFollowTheModulesLoadedAreaElseThePlayers)
{
    PlacePlayer(7, 41);
    // An x of 3 would be logged as "at 3". The "at 0" expected below shows that the frame sets the
    // listener itself before the volumes are updated.
    audio.listener = Math::Vector3f(3.0f, 0.0f, 0.0f);
    // Without a module no area plays.
    Calls().clear();
    Frame(0.016f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "volumes 41 at 0"), 0);

    bool deleted = false;
    Module* module = new Module(deleted);
    const ObjectId moduleId = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, module);
    app->SetModuleId(moduleId);

    // The frame's listener is the camera's; without a camera it stands at the origin.
    Calls().clear();
    Frame(0.016f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "volumes 41 at 0"), 1);

    // The loaded area now wins over the player's: area 40 is updated once and area 41 not at all,
    // so the two are alternatives and not added up.
    areas.loaded = &areas.first;
    Calls().clear();
    Frame(0.016f);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "volumes 40 at 0"), 1);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "volumes 41 at 0"), 0);
    app->UnloadModule();
    EXPECT_TRUE(deleted);
}

TEST_F(GameLayerAreas, UnloadingAModuleDeletesItClearsTheCachesAndReportsPlayTime)
{
    // Nothing to unload: nothing happens.
    Calls().clear();
    app->UnloadModule();
    EXPECT_TRUE(Calls().empty());

    bool deleted = false;
    Module* module = new Module(deleted);
    const ObjectId moduleId = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, module);
    module->SetId(moduleId);
    app->SetModuleId(moduleId);
    Calls().clear();
    app->UnloadModule();

    EXPECT_TRUE(deleted);
    EXPECT_EQ(app->GetModuleId(), InvalidObjectId);
    CGameObject* left = nullptr;
    // The id must be free again; an entry left behind would lead to the deleted module.
    EXPECT_FALSE(CGameObjectArray::Instance()->Lookup(moduleId, left));
    const auto caches = std::find(Calls().begin(), Calls().end(), "ability caches");
    const auto playTime = std::find(Calls().begin(), Calls().end(), "play time");
    // Both must be found before they are compared: a missing "play time" would be end(), and the
    // order check below would then pass wrongly.
    ASSERT_NE(caches, Calls().end());
    ASSERT_NE(playTime, Calls().end());
    EXPECT_LT(caches, playTime);
}

TEST_F(GameLayerAreas, ClientScriptsRunForThePlayerCreatureInItsArea)
{
    QmTest::ScriptFolder folder;
    QmTest::ScriptAssembler code;
    // A script with a single command call, which is what makes CallerRecorder write its line.
    code.Int(5).Command(0, 1).Return();
    folder.Add("hud_refresh.ncc", code.File());
    // Compiled game scripts are not the client machine's.
    folder.Add("game_only.ncs", code.File());

    Calls().clear();
    // Without a player creature the script still runs and answers true, with -1 as caller and
    // context. After PlacePlayer the same script sees creature 7 as caller and area 40 as context.
    EXPECT_TRUE(app->RunClientScript(YDBase::YDString(u"hud_refresh")));
    PlacePlayer(7, 40);
    EXPECT_TRUE(app->RunClientScript(YDBase::YDString(u"hud_refresh")));
    EXPECT_FALSE(app->RunClientScript(YDBase::YDString(u"game_only")));
    EXPECT_FALSE(app->RunClientScript(YDBase::YDString(u"no_such_script")));
    // Two lines for four calls: the two that answer false never reach a command.
    EXPECT_EQ(Calls(), std::vector<std::string>({"caller -1 context -1", "caller 7 context 40"}));
}

TEST_F(GameLayerAreas, WithoutAModuleItHasNoWorldMapOrJournal)
{
    // Both answer null when no module is set, so a caller has to test the pointer before using it.
    EXPECT_EQ(app->GetWorldMap(), nullptr);
    EXPECT_EQ(app->GetJournal(), nullptr);
}
}
