// A game started, saved and loaded in-process through the loading mode's registered work: a new
// game makes the party and the hero from "default_player", a save writes the slot, and loading it
// brings back the hero, the party and the world clock. The save's player, party and story records
// are read back from the written file.
#include "tests/client/ModuleObjectSupport.h"
#include "tests/support/FrozenWorldClock.h"

#include "base/files/PathCategories.h"
#include "base/time/WorldTimer.h"
#include "client/CCPlayer.h"
#include "client/IPlayerWorld.h"
#include "client/SaveGameGff.h"
#include "client/saves/LoadingWork.h"
#include "client/saves/SaveParticipants.h"
#include "client/story/StoryExport.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/SaveFixture.h"
#include "world/areas/CCParty.h"
#include "world/areas/PlayerWorld.h"
#include "world/objects/CCCreature.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace SaveFlowTestLocal
{
namespace
{
using namespace ModuleObjectTest;
using Gff32Test::Builder;

// Numbers of the records in the root structure of a save, used to read the written file without
// going through the game's own loading.
constexpr uint32_t PlayerField = 16002;
constexpr uint32_t PartyField = 16003;
constexpr uint32_t StoryField = 16008;

// Fixture that puts a one-area campaign and a player template in a folder and points the player
// files at a scratch folder, so that RunWork can start, save and load a game without the loading
// mode itself. TearDown takes the global registrations back while the objects they point to still
// exist.
class SaveFlow : public ModuleWorld
{
protected:
    void SetUp() override
    {
        // The clock is set before the base class builds its world and removed after that world is
        // gone. The tests compare world time to the millisecond, so it must not run on by itself.
        CClientExoApp::SetWorldTimerClock(&QmTest::FrozenWorldClock, nullptr);
        ModuleWorld::SetUp();
        Client::RegisterPlayerWorld(&world);
        LoadingWork::RegisterSaveParticipants();
        YDBase::YDString players;
        // The category's folder ends in a slash because file names are appended to it; a save of
        // the hero "Alda" then lands under Characters/Alda in the scratch folder.
        players.AssignNarrow((saves / "Characters/").c_str());
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"PLAYERS"), players);

        // The files lead to one another: the campaign description names the area list "entry", and
        // entry.lst names the single area "meadow". Changing one name means changing the other
        // file too.
        Builder description;
        description.ResRef(0, "Mod_Entry_ArLst", "entry");
        Write("CAMPAIGN.ifo", description.Write("IFO "));
        Builder list;
        const uint32_t area = list.AddStruct(0);
        list.ResRef(area, "Area_Name", "meadow");
        list.List(0, "Area_List", {area});
        Write("entry.lst", list.Write("LST "));
        Write("default_player.utc", Fixtures::DefaultPlayerTemplate());
        // Mounting comes last, when the files written above are already in the folder.
        Mount();
    }

    void TearDown() override
    {
        // The party goes first, while the player, the registered world and the module objects are
        // all still there.
        app->GetPlayer()->DestroyParty();
        GetSaveParticipants() = SaveParticipants{};
        // The registered world is a member of this fixture, so the global pointer has to be
        // cleared before the fixture is destroyed.
        Client::RegisterPlayerWorld(nullptr);
        ModuleWorld::TearDown();
        CClientExoApp::SetWorldTimerClock(nullptr, nullptr);
    }

    // Runs the registered work of the kind frame by frame, as the loading mode does, leaving out
    // the campaign mount and the check of its archive tree (the test's folder source stands for the
    // mounted campaign). The failing call's code, or 1.
    int32_t RunWork(int16_t kind, GameModeLoadingData& data)
    {
        // Only starting a module and loading a save leave out the two steps; a plain save runs
        // every step of its work.
        const bool moduleLoad = kind == GameModeLoadingData::StartModule || kind == GameModeLoadingData::LoadSave;
        // The work is the loading mode's current data while it runs.
        auto& modes = static_cast<GameModes&>(*app->GetGameModeController());
        modes.loading = &data;
        // The guard clears the pointer on every way out, including the early return of a failing
        // call, so the mode never keeps a pointer to data that the caller is about to destroy.
        const struct Done
        {
            GameModes& modes;
            ~Done() { modes.loading = nullptr; }
        } done{modes};
        for (const LoadingWork::Work& work : LoadingWork::AllWork())
        {
            if (work.kind != kind)
                continue;
            // Steps are numbered from 1 to match kMountStep and kArchiveTreeStep, hence the
            // "number - 1" when the list is indexed.
            for (size_t number = 1; number <= work.steps.size(); ++number)
            {
                if (moduleLoad && (number == LoadingWork::kMountStep || number == LoadingWork::kArchiveTreeStep))
                    continue;
                for (const LoadingWork::Step step : work.steps[number - 1])
                {
                    int32_t result = 0;
                    // A call returns 0 while it needs more frames, 1 when it is done and another
                    // code when it fails. It is repeated up to 1000 times; if it still returns 0
                    // then, RunWork gives back 0, so a call that never finishes fails the test
                    // instead of hanging it.
                    for (int frame = 0; frame < 1000 && (result = step(&data, 0.25f)) == 0; ++frame)
                    {
                    }
                    if (result != 1)
                        return result;
                }
            }
            return 1;
        }
        // No work is registered for this kind, which differs from the 0 of a call that did not
        // finish.
        return -1;
    }

    // The hero is taken to be the party's focus creature. The result is null without a party, so
    // callers check it before use.
    CCCreature* Hero()
    {
        CCParty* party = app->GetPlayerParty();
        return party ? app->GetCreatureByObjectId(party->GetFocusCreatureId()) : nullptr;
    }

    QmTest::ScratchFolder saves;
    PlayerWorld world;
};
}

TEST_F(SaveFlow, ANewGameIsSavedAndLoadedBackWithItsHeroAndClock)
{
    // The name is built from the running test, as
    // "SaveFlow_ANewGameIsSavedAndLoadedBackWithItsHeroAndClock", and is compared later with the
    // one read back from the save.
    const YDBase::YDString moduleName = Fixtures::WideText(std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                                                          "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    GameModeLoadingData start(GameModeLoadingData::StartModule);
    start.names.Add(moduleName);
    ASSERT_EQ(RunWork(GameModeLoadingData::StartModule, start), 1);
    ASSERT_NE(app->GetModule(), nullptr);
    CCCreature* hero = Hero();
    ASSERT_NE(hero, nullptr) << "the new game made the hero";
    EXPECT_EQ(Narrow(hero->GetName().GetText()), "Alda");
    EXPECT_EQ(app->GetPlayer()->GetPlayerObjectId(), hero->GetId());
    // Ids are kept as plain values because the load brings the hero back as a restored object; the
    // pointer is fetched anew after it.
    const ObjectId heroId = hero->GetId();
    const ObjectId partyId = app->GetPlayerParty()->GetId();

    SaveGameGff* storage = app->GetSaveGameGff();
    ASSERT_NE(storage, nullptr);
    // The folder name has to be set before saving, since it becomes the "Alda" part of the save's
    // path.
    ASSERT_TRUE(storage->SetHeroFolderName(YDBase::YDString(u"Alda")));
    app->GetPlayer()->SetMapZoom(2.5f);
    app->GetWorldTimer()->SetDate(3, 4500, false);
    // Slot 5 and type 0 give the folder Slot_5, and the last argument names the file Camp.das.
    // With an empty name, as in the next test, the file is savegame.das.
    std::unique_ptr<GameModeLoadingData> save(
        GameModeLoadingData::ForSave(5, 0, YDBase::YDString(), YDBase::YDString(u"Camp")));
    ASSERT_EQ(RunWork(GameModeLoadingData::Save, *save), 1);
    const std::filesystem::path written = saves / "Characters/Alda/Saves/Slot_5/Camp.das";
    ASSERT_TRUE(std::filesystem::exists(written));

    // The written file holds the player record with the hero's creature, the party and the story.
    {
        std::ifstream in(written, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GFF4Document reopened;
        ASSERT_TRUE(reopened.Load(bytes.data(), bytes.size()));
        const GFF4Struct root = reopened.GetRootStruct();
        const GFF4Struct record = root.GetStruct(PlayerField);
        ASSERT_FALSE(record.IsEmpty());
        EXPECT_EQ(record.GetStructType(), YDBase::FourCC("PLYR"));
        EXPECT_FLOAT_EQ(record.GetFloatField(CCPlayer::MapZoomField, 0.0f), 2.5f);
        const GFF4Struct creature = CCPlayer::GetPlayerCreatureStruct(record, false);
        // Field 23 holds the object id in both the creature and the party record. The fallback of
        // -1 makes a missing field fail the comparison.
        EXPECT_EQ(creature.GetInt32Field(23, -1), static_cast<int32_t>(heroId));
        const GFF4Struct party = root.GetStruct(PartyField);
        EXPECT_EQ(party.GetStructType(), CCParty::PartyStructType);
        EXPECT_EQ(party.GetInt32Field(23, -1), static_cast<int32_t>(partyId));
        EXPECT_EQ(root.GetStruct(StoryField).GetStructType(), StoryExport::StoryStructType);
    }

    // Play on, then load the save: the hero, the party and the clock come back.
    app->GetWorldTimer()->SetDate(9, 100, false);
    // Zoom and date are moved away from the saved 2.5 and day 3, 4500 ms, so a load that restored
    // nothing could not pass.
    app->GetPlayer()->SetMapZoom(1.0f);
    // Same folder, slot and type as the save above. This comes before the module name is asked
    // for, because that name is to come from this slot.
    ASSERT_TRUE(storage->LoadFromSlot(YDBase::YDString(u"Alda"), 5, 0));
    // A load names the module that the save was made in.
    GameModeLoadingData load(GameModeLoadingData::LoadSave);
    load.names.Add(storage->PeekModuleName());
    EXPECT_EQ(load.names[0], moduleName);
    ASSERT_EQ(RunWork(GameModeLoadingData::LoadSave, load), 1);
    int32_t day = 0;
    int32_t ms = 0;
    app->GetWorldTimer()->GetWorldTime(day, ms);
    EXPECT_EQ(day, 3);
    EXPECT_EQ(ms, 4500);
    hero = Hero();
    ASSERT_NE(hero, nullptr) << "the load restored the hero";
    EXPECT_EQ(hero->GetId(), heroId);
    EXPECT_EQ(Narrow(hero->GetName().GetText()), "Alda");
    EXPECT_EQ(app->GetPlayer()->GetPlayerObjectId(), heroId);
    EXPECT_FLOAT_EQ(app->GetPlayer()->GetMapZoom(), 2.5f);
    // Exactly one member: a load that added the hero a second time, or kept another creature from
    // the new game, would show here.
    EXPECT_EQ(app->GetPlayerParty()->GetMemberIds(), std::vector<ObjectId>{heroId});
}

TEST_F(SaveFlow, APostCampaignSavePlacesTheHeroFromTheRulesForTheWriteOnly)
{
    // Rules table 288 names where the hero stands after the campaign; its orientationz cell is
    // left out and reads as 0.
    using namespace GdaTest;
    // The master table links id 288 to the worksheet "postcampaign", the name under which the
    // placement table is written below. Both files must be in the folder before LoadTables runs.
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"Worksheet"), Kind::String}};
    master.rows = {{I(288), S(u"postcampaign")}};
    Table placement;
    placement.columns = {{H(u"ID"), Kind::Int},           {H(u"PositionX"), Kind::Float},
                         {H(u"positiony"), Kind::Float},  {H(u"positionz"), Kind::Float},
                         {H(u"orientationx"), Kind::Float}, {H(u"orientationy"), Kind::Float}};
    placement.rows = {{I(1), F(12.5f), F(-3.0f), F(0.25f), F(0.0f), F(1.0f)}};
    const std::filesystem::path folder(saves / "rules");
    std::filesystem::create_directories(folder);
    for (const auto& [name, table] : {std::pair{"m2da_base.gda", &master}, std::pair{"postcampaign.gda", &placement}})
    {
        const std::vector<uint8_t> bytes = GdaTest::Write(*table);
        // The stream is a temporary, closed at the end of the statement, so each file is complete
        // before the folder is added as a source.
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
    }
    YDBase::YDString category;
    category.AssignNarrow((folder.string() + "/").c_str());
    YDBase::GetPathCategories()->Add(YDBase::YDString(u"POSTRULES"), category);
    ASSERT_TRUE(Manager().AddSource(YDBase::YDString(u"POSTRULES:"), YDResMan::SourceKindFolderTree, 10));
    // A sleep function that does nothing keeps the table loading from waiting; the guard below
    // resets it.
    C2DAManager::SetSleepFunction([](uint32_t) {});
    CRules rules;
    rules.LoadTables();
    CRules* const gameRules = CRules::GetInstance();
    CRules::SetInstance(&rules);
    // Declared after the local rules, the guard is destroyed before them, so the global instance
    // never points to a destroyed object. It also runs when an ASSERT leaves the test early. The
    // source is removed before the path category that its name refers to.
    const struct Restore
    {
        CRules* rules;
        ~Restore()
        {
            CRules::SetInstance(rules);
            C2DAManager::SetSleepFunction(nullptr);
            YDResMan::ResourceManager::Instance().RemoveSource(YDBase::YDString(u"POSTRULES:"));
            YDResMan::ResourceManager::Instance().Update(0);
            YDBase::GetPathCategories()->Remove(YDBase::YDString(u"POSTRULES"));
        }
    } restore{gameRules};
    ASSERT_NE(rules.GetManager()->GetTable(288), nullptr);

    GameModeLoadingData start(GameModeLoadingData::StartModule);
    start.names.Add(YDBase::YDString(u"SaveFlow_PostCampaign"));
    ASSERT_EQ(RunWork(GameModeLoadingData::StartModule, start), 1);
    CCCreature* hero = Hero();
    ASSERT_NE(hero, nullptr);
    // Position and orientation differ from the rules row, (1, 2, 3) against (12.5, -3, 0.25), so
    // each coordinate in the file shows where it came from.
    hero->SetPosition(Math::Vector3f(1.0f, 2.0f, 3.0f), true);
    hero->SetOrientation(Math::Vector3f(1.0f, 0.0f, 0.0f));
    // The facing is read back rather than written out by hand, because SetOrientation takes a
    // direction and GetFacing returns four components.
    const Math::Vector4f facing = hero->GetFacing();
    ASSERT_TRUE(app->GetSaveGameGff()->SetHeroFolderName(YDBase::YDString(u"Alda")));

    // The same save kind by kind: only the post-campaign one moves the hero in the file.
    for (const int32_t saveType : {SaveGameGff::Manual, SaveGameGff::PostCampaign})
    {
        std::unique_ptr<GameModeLoadingData> save(
            GameModeLoadingData::ForSave(1, saveType, YDBase::YDString(), YDBase::YDString()));
        ASSERT_EQ(RunWork(GameModeLoadingData::Save, *save), 1) << saveType;
        // Both saves use number 1 and an empty name, so only the prefix of the save type keeps
        // their folders apart.
        const std::filesystem::path written =
            saves / ("Characters/Alda/Saves/" + Narrow(SaveGameGff::GetSaveTypePrefix(saveType)) + "1/savegame.das");
        std::ifstream in(written, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        GFF4Document reopened;
        ASSERT_TRUE(reopened.Load(bytes.data(), bytes.size())) << saveType;
        const GFF4Struct creature =
            CCPlayer::GetPlayerCreatureStruct(reopened.GetRootStruct().GetStruct(PlayerField), false);
        const Math::Vector3f saved = creature.GetVector3Field(CCObject::PositionField, Math::Vector3f());
        // The manual save must hold the hero's own position and the post-campaign save the one
        // from the rules row.
        const Math::Vector3f expected =
            saveType == SaveGameGff::PostCampaign ? Math::Vector3f(12.5f, -3.0f, 0.25f) : Math::Vector3f(1.0f, 2.0f, 3.0f);
        EXPECT_FLOAT_EQ(saved.x, expected.x) << saveType;
        EXPECT_FLOAT_EQ(saved.y, expected.y) << saveType;
        EXPECT_FLOAT_EQ(saved.z, expected.z) << saveType;

        // The hero is back where it stood once the record is written.
        EXPECT_FLOAT_EQ(hero->GetPositionValue().x, 1.0f);
        EXPECT_FLOAT_EQ(hero->GetPositionValue().y, 2.0f);
        EXPECT_FLOAT_EQ(hero->GetPositionValue().z, 3.0f);
        // The facing is compared with a small tolerance, which leaves room for rounding when it is
        // set back.
        EXPECT_NEAR(hero->GetFacing().x, facing.x, 1e-5f);
        EXPECT_NEAR(hero->GetFacing().y, facing.y, 1e-5f);
    }
}
}
