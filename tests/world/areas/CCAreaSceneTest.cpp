// The area's scene, layout archive, colour grading and room effects: the scene is made with its
// physics and trigger report and given back, a missing scene fails the load, "<layout>.rim" is
// mounted only while the area is loaded, the grading node and texture come from rules table 225,
// and a room's own effects blend in from those shown before.

#include "client/module/CCModule.h"
#include "resources/archives/ErfSource.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/client/GameLayerFixture.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ErfWriter.h"
#include "tests/support/IdleGameModeController.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/PhysicsStandIn.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "world/areas/CCArea.h"
#include "world/areas/AreaMusic.h"
#include "world/areas/FrameBufferEffects.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"
#include "world/items/CPhysicsTriggerReport.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace CCAreaSceneTestLocal
{
using LayoutTest::GffNode;

// A named node with the float parameters it was given, in order.
struct Node
{
    // Effects are matched by this name when one list gives way to another.
    YDBase::YDString name;
    std::vector<std::pair<YDBase::YDString, float>> floats;
};

// Frame-buffer effects that build the nodes named and record what the area asks.
struct RecordingEffects final : Areas::IFrameBufferEffects
{
    RecordingEffects() { previous = Install(this); }
    ~RecordingEffects() override { Install(previous); }
    // The struct is ignored: every call appends new nodes in the order of layoutNodes. The area's
    // list is therefore bloom at index 0 and the grading node at index 1.
    void BuildNodes(const GFF4StructView&, Areas::EffectNodes& out) override
    {
        for (const char16_t* name : layoutNodes)
            out.push_back(std::make_shared<Node>(Node{YDBase::YDString(name), {}}));
    }
    // Nodes travel as untyped pointers. The cast holds because every node in these tests, also
    // those put into a room's list by hand, is a Node.
    YDBase::YDString GetNodeName(const void* node) const override { return static_cast<const Node*>(node)->name; }
    bool SetFloatParameter(void* node, const YDBase::YDString& parameter, float value) override
    {
        static_cast<Node*>(node)->floats.emplace_back(parameter, value);
        return true;
    }
    // The address of the list is kept, not a copy, so tests can ask which list is shown and not
    // merely what it contains.
    void SetCurrentAreaEffects(const Areas::EffectNodes* list) override { current = list; }
    const Areas::EffectNodes* GetCurrentAreaEffects() const override { return current; }
    void StartTransition(void* node, const void* from, float seconds) override
    {
        transitions.push_back({static_cast<Node*>(node), static_cast<const Node*>(from), seconds});
    }
    void SetGradingTexture(const YDBase::YDString& name) override { textures.push_back(name); }

    struct Transition
    {
        Node* node;
        const Node* from;
        float seconds;
    };
    std::vector<const char16_t*> layoutNodes{u"bloom", u"qm_hsvmatrix"};
    const Areas::EffectNodes* current = nullptr;
    std::vector<Transition> transitions;
    std::vector<YDBase::YDString> textures;
    IFrameBufferEffects* previous = nullptr;
};

// Scenes made for areas, with a physics scene each; null while `fail` is set.
struct SceneFactory
{
    SceneFactory()
    {
        // Both callbacks capture this object, so it must stay where it is until its destructor
        // puts the former maker back.
        previous = CCArea::InstallSceneMaker({[this]() -> Graphics::ISceneInstance* {
                                                  // Read at each call, so a test has to set the flag
                                                  // before it constructs the area.
                                                  if (fail)
                                                      return nullptr;
                                                  auto scene = std::make_unique<LayoutTest::RecordingScene>();
                                                  // The physics scene is kept in a list of its own and
                                                  // outlives the scene that points to it. That lets a
                                                  // test look at its trigger report after the scene
                                                  // was given back.
                                                  physics.push_back(std::make_unique<PhysicsStandIn::Scene>());
                                                  scene->physics = physics.back().get();
                                                  live.push_back(std::move(scene));
                                                  return live.back().get();
                                              },
                                              [this](Graphics::ISceneInstance* scene) {
                                                  // The address is noted before the scene is destroyed
                                                  // on the next line. From then on it serves for
                                                  // comparison only and must not be read through.
                                                  given.push_back(scene);
                                                  std::erase_if(live, [scene](const auto& s) { return s.get() == scene; });
                                              }});
    }
    ~SceneFactory() { CCArea::InstallSceneMaker(previous); }
    // The newest scene still held, or null when none was made or all were given back.
    LayoutTest::RecordingScene* Last() { return live.empty() ? nullptr : live.back().get(); }

    bool fail = false;
    std::vector<std::unique_ptr<LayoutTest::RecordingScene>> live;
    std::vector<std::unique_ptr<PhysicsStandIn::Scene>> physics;
    std::vector<Graphics::ISceneInstance*> given;
    CCArea::SceneMaker previous;
};

// The loading mode as the area asks it: where the party goes, whether a save is being restored.
struct EntryController final : QmTest::IdleGameModeController
{
    // Null means that no load is running, in which case the area turns to the module's own entry
    // point.
    const ModuleEntryPoint* GetLoadingEntry() const override { return entry; }
    bool IsLoadingFromSave() const override { return fromSave; }
    // Counted so that a test can tell a camera settled once from one left alone.
    void SettleCamera() override { ++settled; }
    const ModuleEntryPoint* entry = nullptr;
    bool fromSave = false;
    int32_t settled = 0;
};

// Names the creature the area takes for the player, for as long as this object is in scope.
struct PlayerServices final : WorldObjectServices
{
    PlayerServices() { previous = Install(this); }
    ~PlayerServices() override { Install(previous); }
    ObjectId GetPlayerCreatureId() override { return player; }
    ObjectId player = InvalidObjectId;
    WorldObjectServices* previous = nullptr;
};

class AreaScene : public GameLayerTest::GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        // The player placement test casts the game mode controller to EntryController, which is
        // valid only because it is made here.
        factories.gameModeController = [] { return std::make_unique<EntryController>(); };
        return factories;
    }

    void SetUp() override
    {
        // The base must be set up first, since the module's id is handed to the application it
        // provides.
        GameLayer::SetUp();
        module = std::make_unique<CCModule>(YDBase::YDString(u"scene_module"));
        app->SetModuleId(module->GetId());
    }
    void TearDown() override
    {
        // Taken down in reverse: the area while its module still exists, then the application's
        // link to the module, then the module.
        area.reset();
        app->SetModuleId(InvalidObjectId);
        module.reset();
        GameLayer::TearDown();
    }

    // An interior layout "lay" of one room "laya".
    void AddLayout()
    {
        GffNode row;
        row.Add(3031, 1).Add(3033, std::u16string(u"laya")).Add(3140, Math::Vector3f(0, 0, 0)).Add(3141,
                                                                                                   Math::Vector3f(1, 1, 1));
        GffNode layout;
        // The 0 in field 3122 makes the layout an interior; the ground test writes 1 there and
        // gets an exterior.
        layout.Add(3122, uint8_t(0)).Add(3016, std::vector<GffNode>{row});
        folder.Add("lay.arl", LayoutTest::GffBytes(layout));
        folder.Add("laya.rml", LayoutTest::GffBytes(GffNode{}));
    }
    // The area file "hall.are" (tag "Hall") naming layout "lay", its third integer variable the
    // grading row, with the waypoint "wp_gate" at (5, 6, 0) facing +x.
    void AddAreaFile(int32_t gradingRow)
    {
        Gff32Test::Builder file;
        file.String(0, "Tag", "Hall");
        file.String(0, "MusicPreset", "theme_hall");
        const uint32_t waypoint = file.AddStruct(5);
        file.String(waypoint, "Tag", "wp_gate");
        // The builder takes a field's value as a 32-bit word, so a float is passed by its bits and
        // not converted to an integer.
        const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
        // The quaternion is a turn of -90 degrees about z, the sine and cosine of -45 degrees
        // being -0.7071068 and 0.7071068. It takes +y to +x, the facing the placement test
        // expects.
        for (const auto& [label, value] : {std::pair{"XPosition", 5.0f}, {"YPosition", 6.0f}, {"ZPosition", 0.0f},
                                           {"XOrientation", 0.0f}, {"YOrientation", 0.0f}, {"ZOrientation", -0.7071068f},
                                           {"WOrientation", 0.7071068f}})
            file.Word(waypoint, label, GFF32::TypeFLOAT, f(value));
        file.LocString(waypoint, "LocName", 0xFFFFFFFFu, {});
        file.List(0, "WaypointList", {waypoint});
        file.String(0, "Layout", "lay");
        std::vector<uint32_t> variables;
        // The position counts, not the name. The values 7 and 8 are rows the grading test's table
        // does not have, so reading the wrong variable would leave the node without parameters.
        for (const int32_t value : {7, 8, gradingRow})
        {
            const uint32_t variable = file.AddStruct(0);
            // The size is read before the new entry is pushed, so the names run v0, v1, v2 and the
            // grading row is v2.
            file.String(variable, "Name", "v" + std::to_string(variables.size()));
            file.Word(variable, "Type", GFF32::TypeBYTE, 1);
            file.Word(variable, "Value", GFF32::TypeINT, static_cast<uint32_t>(value));
            variables.push_back(variable);
        }
        file.List(0, "VarTable", variables);
        const std::vector<uint8_t> bytes = file.Write("ARE ");
        // Calling this again writes the file anew, which is how the grading test changes the row
        // between areas.
        folder.Add("hall.are", std::string(bytes.begin(), bytes.end()));
    }

    QmTest::ScriptFolder folder;
    // Declared before the area: the area hands its scene back to the maker when it goes.
    SceneFactory scenes;
    std::unique_ptr<CCModule> module;
    std::unique_ptr<CCArea> area;
};

TEST_F(AreaScene, IsMadeWithPhysicsAndTheTriggerReportAndGivenBack)
{
    AddLayout();
    AddAreaFile(0);
    area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    // The scene is there before Load is called, so making it is the constructor's work.
    LayoutTest::RecordingScene* scene = scenes.Last();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(area->GetScene(), scene);
    EXPECT_EQ(scene->physicsEnabled, 1);
    auto* physics = static_cast<PhysicsStandIn::Scene*>(scene->physics);
    ASSERT_NE(area->GetTriggerReport(), nullptr);
    // The physics scene must hold the area's own report, or trigger contacts would be reported
    // elsewhere.
    EXPECT_EQ(physics->triggerReport, area->GetTriggerReport());
    EXPECT_EQ(area->GetPhysicsScene(), physics);

    ASSERT_TRUE(area->Load());
    EXPECT_EQ(scene->layout, area->GetLayout()) << "the layout is attached to the area's scene";

    // Destroying the area has to hand the scene back once and take its report off the physics
    // scene, which would otherwise point to a report that is gone.
    area.reset();
    ASSERT_EQ(scenes.given.size(), 1u);
    EXPECT_EQ(scenes.given[0], scene);
    EXPECT_EQ(physics->triggerReport, nullptr);
}

TEST_F(AreaScene, OutdoorsTheGroundIsSoughtAgainPastWhatNobodyStandsOn)
{
    GffNode layout;
    layout.Add(3122, uint8_t(1)).Add(3123, 1).Add(3124, 1).Add(3125, 10.0f).Add(3126, 10.0f);
    folder.Add("lay.arl", LayoutTest::GffBytes(layout));
    AddAreaFile(0);
    area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    ASSERT_TRUE(area->Load());
    ASSERT_TRUE(area->IsExteriorLayout());
    auto* physics = static_cast<PhysicsStandIn::Scene*>(area->GetPhysicsScene());
    ASSERT_NE(physics, nullptr);
    constexpr uint32_t NotGround = CCArea::NotGroundTag;
    // Two floors ten units out from the centre, the lower with its top at 0 and the upper with its
    // top at 7.
    physics->AddBox({-10, -10, -1}, {10, 10, 0}, 0x20);
    physics->AddBox({-10, -10, 6}, {10, 10, 7}, 0x20);
    // An awning over each floor, and a canopy over a hole.
    physics->AddBox({-2, -2, 2}, {2, 2, 2.2f}, 0x4 | NotGround);
    physics->AddBox({-2, -2, 9}, {2, 2, 9.2f}, 0x4 | NotGround);
    // The floors end at x = 10, so nothing lies below this canopy, which spans 18 to 22.
    physics->AddBox({18, -2, 2}, {22, 2, 2.2f}, 0x4 | NotGround);
    struct Case
    {
        const char* what;
        Math::Vector3f point;
        float height;
        bool found;
    };
    // At (5, 5) a point is clear of the awnings, which reach 2 units out. At the centre a ray from
    // above first meets tops at 9.2 and 2.2, yet the answers must be 7 or 0, whichever floor is
    // near the asked height. Over the hole the asked 0.5 comes back with found false.
    const Case cases[] = {
        {"open ground", {5, 5, 0.5f}, 0.0f, true},
        {"under the awning: the floor nearest the asked height", {0, 0, 0.5f}, 0.0f, true},
        {"under the upper awning: the upper floor", {0, 0, 7.5f}, 7.0f, true},
        {"on the upper floor, in the open", {5, 5, 7.5f}, 7.0f, true},
        {"under a canopy over a hole", {20, 0, 0.5f}, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the check.
        bool found = !c.found;
        Math::Vector3f normal;
        EXPECT_FLOAT_EQ(area->GetGroundHeightAt(c.point, found, normal), c.height) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
    }
}

TEST_F(AreaScene, WithoutASceneTheAreaDoesNotLoad)
{
    // Set before the area is made, because the scene is asked for in the constructor.
    scenes.fail = true;
    AddLayout();
    AddAreaFile(0);
    area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    EXPECT_TRUE(area->HasSceneFailed());
    // The layout and area files are both present, so the missing scene is what stops the load.
    EXPECT_FALSE(area->Load());
    EXPECT_EQ(area->GetLayout(), nullptr);
    area.reset();
    EXPECT_TRUE(scenes.given.empty()) << "no scene was made, so none is given back";
}

TEST_F(AreaScene, TheLayoutArchiveIsMountedWhileTheAreaIsLoaded)
{
    // The layout itself lives in the archive: the area loads only when the archive is mounted.
    AddAreaFile(0);
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    YDResMan::RegisterArchiveSourceFactories(resources);
    GffNode layout;
    layout.Add(3122, uint8_t(0));
    // The layout goes into the archive and nowhere else; no loose "lay.arl" is written, so a load
    // that succeeds must have read it from there.
    const std::vector<uint8_t> archive = QmTest::WriteErf({{"lay.arl", LayoutTest::GffBytes(layout)}});
    folder.Add("lay.rim", std::string(archive.begin(), archive.end()));
    // The archive is registered on the directory source that holds the file, with that source's
    // priority. Registering makes it known but does not mount it, and the check after the loop
    // confirms it is known.
    for (YDResMan::ResourceSource* source : resources.GetSources())
    {
        if (dynamic_cast<YDResMan::DirectorySource*>(source))
            resources.RegisterRIM(source, u"lay.rim", source->GetPriority(), archive.size());
    }
    ASSERT_TRUE(resources.IsRIMRegistered(u"lay.rim"));

    struct Case
    {
        bool forbidden;
        bool loads;
    };
    // The same files are used both times. With archives allowed the area loads; with them
    // forbidden the layout cannot be found and the load fails.
    for (const Case c : {Case{false, true}, Case{true, false}})
    {
        SCOPED_TRACE(c.forbidden);
        // Set before the area is constructed and loaded, so that the area finds the module's
        // answer in place.
        module->SetForbidsLayoutArchives(c.forbidden);
        area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
        EXPECT_EQ(area->Load(), c.loads);
        EXPECT_EQ(area->HasMountedLayoutArchive(), c.loads);
        EXPECT_EQ(resources.GetSourceState(u"lay.rim") == YDResMan::ResourceManager::RIMLoaded, c.loads);
        // Unload is called after the failed load as well and must cope with nothing being mounted.
        area->Unload();
        EXPECT_NE(resources.GetSourceState(u"lay.rim"), YDResMan::ResourceManager::RIMLoaded);
        area.reset();
    }
}

TEST_F(AreaScene, ColourGradingComesFromItsRulesRow)
{
    using namespace GdaTest;
    // Any wait the table manager asks for returns at once. The null at the end of the test removes
    // this function again.
    C2DAManager::SetSleepFunction([](uint32_t) {});
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    // The master table leads from the table's number to the worksheet name, and that name to
    // "grading.gda". Both files must be in the folder before LoadTables runs.
    master.rows = {{I(CCArea::ColourGradingTable), S(u"grading")}};
    Table grading;
    grading.columns = {{H(u"ID"), Kind::Int},
                       {CCArea::GradingTextureColumn, Kind::String},
                       {CCArea::BrightnessColumn, Kind::Float},
                       {CCArea::ContrastColumn, Kind::Float},
                       {CCArea::HueColumn, Kind::Float},
                       {CCArea::SaturationColumn, Kind::Float}};
    grading.rows = {{I(3), S(u"warm_grade"), F(0.25f), F(1.5f), F(-0.5f), F(0.75f)},
                    {I(4), S(u""), F(1.0f), F(1.0f), F(1.0f), F(1.0f)}};
    folder.Add("m2da_base.gda", AsString(Write(master)));
    folder.Add("grading.gda", AsString(Write(grading)));
    CRules rules;
    rules.LoadTables();
    // The local rules take the global place for this test and are taken out before they go out of
    // scope.
    CRules* previousRules = CRules::GetInstance();
    CRules::SetInstance(&rules);
    RecordingEffects effects;
    AddLayout();

    struct Case
    {
        int32_t row;
        const char16_t* texture;
        std::vector<std::pair<YDBase::YDString, float>> parameters;
    };
    const Case cases[] = {
        {3, u"warm_grade", {{u"Brightness", 0.25f}, {u"Contrast", 1.5f}, {u"Hue", -0.5f}, {u"Saturation", 0.75f}}},
        // An empty texture cell keeps none; the parameters still apply.
        {4, u"", {{u"Brightness", 1.0f}, {u"Contrast", 1.0f}, {u"Hue", 1.0f}, {u"Saturation", 1.0f}}},
        // A row the table lacks changes nothing.
        {9, u"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        AddAreaFile(c.row);
        // The previous area left an empty name in the list when it went, which would spoil the
        // count below.
        effects.textures.clear();
        area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
        ASSERT_TRUE(area->Load());
        ASSERT_EQ(area->GetFrameBufferEffects().size(), 2u);
        const auto* bloom = static_cast<const Node*>(area->GetFrameBufferEffects()[0].get());
        const auto* hsv = static_cast<const Node*>(area->GetFrameBufferEffects()[1].get());
        EXPECT_TRUE(bloom->floats.empty()) << "only the grading node is tuned";
        // Compared as a list, so the order counts too: brightness, contrast, hue, saturation. The
        // values are exact in binary, so plain equality is enough.
        EXPECT_EQ(hsv->floats, c.parameters);
        EXPECT_EQ(area->GetGradingTextureName(), YDBase::YDString(c.texture));

        // Shown while active; switched off, the texture stays until the area goes.
        area->SetActive(true);
        EXPECT_EQ(effects.current, &area->GetFrameBufferEffects());
        area->SetActive(false);
        EXPECT_EQ(effects.current, nullptr);
        area->SetActive(true);
        // Two activations give two entries and the switching off between them adds none. An empty
        // name is handed over as well, so rows 4 and 9 also give two.
        EXPECT_EQ(effects.textures, (std::vector<YDBase::YDString>{c.texture, c.texture}));
        area.reset();
        EXPECT_EQ(effects.current, nullptr);
        EXPECT_EQ(effects.textures.back(), YDBase::YDString()) << "the area's going clears the texture";
    }
    CRules::SetInstance(previousRules);
    C2DAManager::SetSleepFunction(nullptr);
}

TEST_F(AreaScene, ARoomsOwnEffectsBlendInFromThoseShown)
{
    // Installed before the load, since the area's nodes are built through it.
    RecordingEffects effects;
    AddLayout();
    AddAreaFile(0);
    area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    ASSERT_TRUE(area->Load());
    IRoomLayout* room = area->GetRoom(0);
    ASSERT_NE(room, nullptr);
    // The area is active before a room is chosen, so its own list is already the one shown.
    area->SetActive(true);
    const Areas::EffectNodes& own = area->GetFrameBufferEffects();

    // A room without effects of its own shows the area's.
    area->SetCurrentRoom(room);
    EXPECT_EQ(scenes.Last()->currentRoom, room);
    EXPECT_EQ(effects.current, &own);
    // The list shown has not changed, so there is nothing to blend.
    EXPECT_TRUE(effects.transitions.empty());

    // With its own, the nodes both lists name blend from what was shown; the others start fresh.
    room->EnsureAttachedList();
    room->GetAttachedList()->push_back(std::make_shared<Node>(Node{YDBase::YDString(u"bloom"), {}}));
    room->GetAttachedList()->push_back(std::make_shared<Node>(Node{YDBase::YDString(u"fog"), {}}));
    // The same room is chosen again, but it now has a list of its own. The switch depends on the
    // list to show and not on whether the room changed.
    area->SetCurrentRoom(room);
    EXPECT_EQ(effects.current, room->GetAttachedList());
    // Only bloom is in both lists. The room's fog has no counterpart in the area's list, and the
    // area's grading node has none in the room's.
    ASSERT_EQ(effects.transitions.size(), 1u);
    EXPECT_EQ(effects.transitions[0].node, (*room->GetAttachedList())[0].get());
    EXPECT_EQ(effects.transitions[0].from, own[0].get());
    EXPECT_EQ(effects.transitions[0].seconds, CCArea::RoomEffectTransitionSeconds);
    // Choosing the list already shown starts nothing.
    area->SetCurrentRoom(room);
    EXPECT_EQ(effects.transitions.size(), 1u);

    // Leaving every room goes back to the area's effects.
    area->SetCurrentRoom(static_cast<IRoomLayout*>(nullptr));
    EXPECT_EQ(scenes.Last()->currentRoom, nullptr);
    EXPECT_EQ(effects.current, &own);
    ASSERT_EQ(effects.transitions.size(), 2u);
    // The way back blends too, now from the room's bloom to the area's.
    EXPECT_EQ(effects.transitions[1].from, (*room->GetAttachedList())[0].get());
}

TEST_F(AreaScene, ThePlayerIsPlacedAtTheLoadingEntry)
{
    PlayerServices services;
    AddLayout();
    AddAreaFile(0);
    auto& controller = static_cast<EntryController&>(*app->GetGameModeController());
    ModuleEntryPoint entry;
    // The entry names the area by its tag, "Hall", as written in the area file, and not by the
    // resource name "hall".
    entry.area = u"Hall";
    entry.position = Math::Vector3f(1, 2, 0);
    entry.facing = Math::Vector3f(0, 1, 0);
    module->GetEntryPoint().area = u"Hall";
    // Differs from the loading entry's point, so the final position tells which of the two entries
    // was used.
    module->GetEntryPoint().position = Math::Vector3f(-3, -4, 0);

    struct Case
    {
        const char* what;
        bool loadingEntry;
        const char16_t* area;
        const char16_t* waypoint;
        bool fromSave;
        Math::Vector3f where;
        int32_t settled;
    };
    const Math::Vector3f start(40, 40, 0);
    // A known waypoint wins over the entry's point, and an unknown one falls back to it. An entry
    // for another area leaves player and camera alone. A restored save keeps the player at (40,
    // 40, 0) but still settles the camera.
    const Case cases[] = {
        {"the entry's point", true, u"Hall", u"", false, {1, 2, 0}, 1},
        {"the entry's waypoint", true, u"Hall", u"wp_gate", false, {5, 6, 0}, 1},
        {"a waypoint the module lacks", true, u"Hall", u"wp_none", false, {1, 2, 0}, 1},
        {"another area's entry", true, u"Elsewhere", u"", false, start, 0},
        {"a save restored", true, u"Hall", u"", true, start, 1},
        {"no load running: the module's entry", false, u"", u"", false, {-3, -4, 0}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCCreature player(InvalidObjectId);
        player.SetPosition(start, true);
        // The player must be known before Load, because the load itself does the placing.
        services.player = player.GetId();
        entry.area = c.area;
        entry.waypointTag = c.waypoint;
        controller.entry = c.loadingEntry ? &entry : nullptr;
        controller.fromSave = c.fromSave;
        controller.settled = 0;
        area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
        ASSERT_TRUE(area->Load());
        EXPECT_EQ(player.GetPositionValue(), c.where);
        EXPECT_EQ(controller.settled, c.settled);
        // Checked for the known waypoint alone. The tolerance covers the rounded quaternion in the
        // area file.
        if (std::u16string(c.waypoint) == u"wp_gate")
        {
            EXPECT_NEAR(player.GetFacing().x, 1.0f, 1e-5f) << "the waypoint's facing";
        }
        // The area goes before the player, which is a local of this loop pass; then the services
        // stop naming a creature about to be destroyed.
        area.reset();
        services.player = InvalidObjectId;
    }
}

// Themes and level changes go into one list, so a test can check their order against each other.
struct RecordingMusic final : Areas::IMusicController
{
    RecordingMusic() { previous = Install(this); }
    ~RecordingMusic() override { Install(previous); }
    bool PlayTheme(const YDBase::YDString& theme, bool) override
    {
        calls.push_back(theme);
        return true;
    }
    void SetLevels(float first, float second) override
    {
        // Both levels at zero count as silence; with either one above it the entry is "levels".
        calls.push_back(YDBase::YDString(first == 0.0f && second == 0.0f ? u"silent" : u"levels"));
    }
    std::vector<YDBase::YDString> calls;
    IMusicController* previous = nullptr;
};

TEST_F(AreaScene, ArrivingPlaysTheAreasThemeAndLeavingSilencesIt)
{
    AddLayout();
    AddAreaFile(0);
    area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    ASSERT_TRUE(area->Load());
    // Without a music controller the sounds still switch and nothing else happens.
    area->SetSoundsActive(true);
    // Installed after the first switch, so that call leaves no entry in the list.
    RecordingMusic music;
    // The sounds are already on, and the theme must still be started for the new controller.
    area->SetSoundsActive(true);
    area->SetSoundsActive(false);
    // The theme is the area file's MusicPreset. Switching off adds one entry, the levels set to
    // zero, and starts no other theme.
    EXPECT_EQ(music.calls, (std::vector<YDBase::YDString>{u"theme_hall", u"silent"}));
}
}
