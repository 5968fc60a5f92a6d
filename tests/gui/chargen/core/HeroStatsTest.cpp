// The hero statistics export of the player party's focus creature: the whole document read back by
// an independent XML reader and checked by xmllint, the rules that decide what is left out (an
// empty ability list stays, a single item has no stack size, the weapon set of a stored weapon),
// the experience still needed at every level, and a write that fails or is refused.

#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeroStats.h"

#include "base/files/PathCategories.h"
#include "client/SaveGameGff.h"
#include "platform/win32/FileFaults.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/CreaturePropertyFake.h"
#include "tests/support/CreatureSaveSample.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/PlayerWorldFixture.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace HeroStatsTestLocal
{
using namespace GdaTest;
using QmTest::Wide;

// The ability, attribute, heroic and level tables the export reads.
void WriteRulesTables(QmTest::ScriptFolder& folder)
{
    // The worksheet names are the file names used below without their extension, so a table
    // renamed in one place must be renamed in the other.
    Table master;
    master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    master.rows = {{I(1), S(u"abilities")},    {I(98), S(u"properties")},     {I(269), S(u"own_heroics")},
                   {I(270), S(u"party_heroics")}, {I(9000), S(u"exptable")}};
    folder.Add("m2da_base.gda", AsString(Write(master)));

    // Fill gives the hero abilities 10, 11 and 20. Number 11 is left out of this table on purpose:
    // the document then lists it with ID=0 instead of dropping the entry.
    Table abilities;
    abilities.columns = {{H(u"ID"), Kind::Int}, {H(u"label"), Kind::String}};
    abilities.rows = {{I(10), S(u"dual_wield")}, {I(20), S(u"herbalism")}};
    folder.Add("abilities.gda", AsString(Write(abilities)));

    // Row 5's text is no XML name.
    Table properties;
    properties.columns = {{H(u"ID"), Kind::Int}, {H(u"stat"), Kind::String}};
    properties.rows = {{I(1), S(u"Strength")}, {I(2), S(u"Dexterity")}, {I(3), S(u"Willpower")},
                       {I(4), S(u"Magic")},    {I(5), S(u"2nd sight")}, {I(6), S(u"Constitution")}};
    folder.Add("properties.gda", AsString(Write(properties)));

    // Fill places values for 60 and 61 but not for 62, so the party list also covers a statistic
    // that comes out as zeros.
    Table own;
    own.columns = {{H(u"ID"), Kind::Int}, {H(u"stat"), Kind::String}};
    own.rows = {{I(0), S(u"Skipped")}, {I(60), S(u"Kills")}, {I(61), S(u"Deaths")}};
    folder.Add("own_heroics.gda", AsString(Write(own)));
    Table party;
    party.columns = own.columns;
    party.rows = {{I(0), S(u"Skipped")}, {I(62), S(u"Gold")}};
    folder.Add("party_heroics.gda", AsString(Write(party)));

    // Each row holds the experience at which a level ends. With 1500 points the first row is
    // passed and the second is not, so 3000 is the figure expected in the document.
    Table levels;
    levels.columns = {{H(u"ID"), Kind::Int}, {H(u"xp"), Kind::Int}};
    levels.rows = {{I(1), I(1000)}, {I(2), I(3000)}, {I(3), I(6000)}};
    folder.Add("exptable.gda", AsString(Write(levels)));
}

// Reads in binary so that the bytes are compared as they stand on disk. A file that cannot be
// opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns what the command prints to standard output. The exit status is dropped and a pipe that
// cannot be opened gives an empty string, so a failing command shows up only as a text mismatch in
// the caller.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    // A count of zero, at the end or on an error, ends the loop. Exactly n bytes are appended, so
    // the buffer needs no terminator.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Gives one line per element with its attributes, indented two spaces per level. The path stands
// between single quotes for the shell and so must not contain one itself.
std::string Outline(const std::string& path)
{
    return RunCommand("python3 '" QM_SOURCE_DIR "/tests/gui/chargen/core/xml_outline.py' '" + path + "'");
}

// Gives each test a player world, loaded rules tables, a hero and an empty hero folder under a
// scratch PLAYERS path. The hero is plain until a test calls Fill.
class HeroStats : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        // The table files must exist before LoadTables runs, and the base SetUp must come first
        // because it provides the game layer used from here on.
        WriteRulesTables(tables);
        CRules::GetInstance()->LoadTables();
        PathCategories* categories = YDBase::GetPathCategories();
        // The old PLAYERS entry is taken out first so that the path resolves to the scratch
        // folder; TearDown removes the new entry again.
        categories->Remove(YDBase::YDString(u"PLAYERS"));
        std::filesystem::create_directories(scratch / "Characters/Alda");
        categories->Add(YDBase::YDString(u"PLAYERS"), Wide(scratch / "Characters/"));
        app->NewSaveStorage();
        // A failure here ends SetUp; the test body is then skipped, but TearDown still runs.
        ASSERT_TRUE(app->GetSaveGameGff()->SetHeroFolderName(YDBase::YDString(u"Alda")));
        app->GetPlayer()->CreateParty(InvalidObjectId);
        hero = world.NewCreature(InvalidObjectId, 0, 1);
        world.FinishCreatureLoad(*hero, YDBase::YDString(u"hero_rogue"));
    }
    void TearDown() override
    {
        // Cleared here too, because a fatal assertion in the write fault test returns before that
        // test lifts the fault itself.
        Win32::SetWriteFault("");
        YDBase::GetPathCategories()->Remove(YDBase::YDString(u"PLAYERS"));
        GameLayerWithPlayerWorld::TearDown();
    }

    // A hero with something of every kind the document records.
    void Fill()
    {
        // Quotes and angle brackets have to be escaped in an XML attribute, and the reader must
        // give them back unchanged.
        hero->SetName(TlkString(u"Alda \"the\" <Bold>"));
        hero->LoadSoundSet(YDBase::YDString(u"rogue_f"), true);
        CCCreatureStats& stats = *hero->GetStats();
        stats.SetRace(3);
        CreaturePropertySet& properties = stats.GetProperties();
        // The three trailing numbers are the base, the current value and the modifier, as the
        // expected document shows. Class is read from the base: 2.0 becomes Class=2.
        QmTest::PlaceProperty(properties, CCCreatureStats::ClassProperty, 0, 2.0f);
        QmTest::PlaceProperty(properties, 37, 0, 4.0f);
        // The modifiers run from -1.5 to 3.5 to show that fractions are cut towards zero: id 1
        // gives -1, ids 2 and 3 (-0.5 and 0.5) both give 0, and id 6 gives 3.
        for (int32_t id = 1; id <= 6; ++id)
            QmTest::PlaceProperty(properties, id, 0, 10.0f + id, 0.0f, id - 2.5f);
        // The maximum is base plus modifier, cut after adding: 90 + 5.7 = 95.7 gives MaxHealth=95,
        // and the current 40.9 gives 40.
        QmTest::PlaceProperty(properties, 7, 0, 90.0f, 40.9f, 5.7f);
        QmTest::PlaceProperty(properties, 8, 0, 60.0f, 59.5f);
        QmTest::PlaceProperty(properties, 19, 0, 1500.0f);
        // A heroic total leaves the current value out: base 12 plus modifier 1 gives 13, while
        // Current stays 3.
        QmTest::PlaceProperty(properties, 60, 0, 12.0f, 3.0f, 1.0f);
        QmTest::PlaceProperty(properties, 61, 0, 2.0f);
        // List 1 comes out as talents and list 3 as skills. No spell is given, which leaves
        // SpellList as an empty element.
        stats.GetAbilityList(1) = {10, 11};
        stats.GetAbilityList(3) = {20};
        hero->GetAppearance()->SetGender(2);
        hero->GetPortraitProperties()->SetTint(3.75f);
        hero->GetInventory()->GetMoney().Set(1234);

        Equipment& equipment = *hero->GetEquipment();
        // With set 1 active, the bow and arrows are listed first, then the plate, and the sword of
        // set 0 last.
        equipment.SetActiveWeaponSet(1);
        equipment.PutItem(CreatureSaveSample::MakeItem(u"sword"), Equipment::MainHand, 0);
        equipment.PutItem(CreatureSaveSample::MakeItem(u"bow"), Equipment::MainHand, 1);
        auto arrows = CreatureSaveSample::MakeItem(u"arrows");
        arrows->SetMaxStackSize(99);
        arrows->SetStackSize(20);
        // The equipment takes over the item here, so its stack sizes have to be set beforehand.
        equipment.PutItem(std::move(arrows), 2, 1);
        auto plate = CreatureSaveSample::MakeItem(u"plate");
        // Each property is split over two parallel lists joined by index: 12 with power 5 becomes
        // ID=12 in the property list and ID=5 in the power list, both at Index=0.
        plate->AddProperty(12, 5);
        plate->AddProperty(40, 1);
        equipment.PutItem(std::move(plate), Equipment::BodyArmour, -1);
    }

    std::string StatsPath() const { return scratch / "Characters/Alda/Alda.xml"; }

    QmTest::ScratchFolder scratch;
    QmTest::ScriptFolder tables;
    CCCreature* hero = nullptr;
    GUI::IPaperdollWorld paperdollWorld;
};
}

using namespace HeroStatsTestLocal;

TEST_F(HeroStats, TheWholeDocumentReadsBackThroughAnIndependentReader)
{
    Fill();
    GUI::GUIPaperdoll paperdoll(-1, -1, paperdollWorld);
    ASSERT_TRUE(paperdoll.WriteHeroStats());
    const std::string path = StatsPath();
    // The result is zero only if xmllint was found and accepted the file, so the tool must be
    // installed where the tests run.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // nothing precedes the declaration.
    EXPECT_EQ(ReadFile(path).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u);

    // Spells: none, still listed. Talent 11 has no rules row. Stat 5's text makes no element
    // name. Heroic row 0 is skipped. The stored sword belongs to the set that is not active; the
    // plate has no weapon set and a single stack.
    const std::string bodyArmour = std::to_string(Equipment::BodyArmour);
    // The text is compared whole, so the order of elements counts as well as their values. The
    // level is taken from the hero because Fill does not set it.
    EXPECT_EQ(Outline(path),
              "PlayerCharacter Name=Alda \"the\" <Bold> Folder=Alda Portrait=Alda_portrait.png Avatar=Alda.jpg "
              "Race=3 Class=2 Gender=2 Area= Origin=4 SoundSet=rogue_f Money=1234 CurrentHealth=40 "
              "MaxHealth=95 CurrentStamina=59 MaxStamina=60 Level=" +
                  std::to_string(hero->GetLevel()) +
                  " XP=1500 XPNeeded=3000 Platform=PC Tint=3\n"
                  "  SpellList\n"
                  "  TalentList\n"
                  "    Talent Index=0 ID=10\n"
                  "    Talent Index=1 ID=0\n"
                  "  SkillList\n"
                  "    Skill Index=0 ID=20\n"
                  "  StatList\n"
                  "    Strength Base=11 Modifier=-1\n"
                  "    Dexterity Base=12 Modifier=0\n"
                  "    Willpower Base=13 Modifier=0\n"
                  "    Magic Base=14 Modifier=1\n"
                  "    Stat Base=15 Modifier=2\n"
                  "    Constitution Base=16 Modifier=3\n"
                  "  HeroicStatList\n"
                  "    Kills ID=60 Current=3 Base=12 Total=13\n"
                  "    Deaths ID=61 Current=0 Base=2 Total=2\n"
                  "  HeroicPartyStatList\n"
                  "    Gold ID=62 Current=0 Base=0 Total=0\n"
                  "  EquippedItems ActiveSet=1\n"
                  "    Slot Index=0 Set=1 ResRef=bow\n"
                  "    Slot Index=2 Set=1 ResRef=arrows StackSize=20\n"
                  "    Slot Index=" +
                  bodyArmour +
                  " ResRef=plate\n"
                  "      ItemPropertyList\n"
                  "        ItemProperty Index=0 ID=12\n"
                  "        ItemProperty Index=1 ID=40\n"
                  "      ItemPropertyPowerList\n"
                  "        ItemPropertyPower Index=0 ID=5\n"
                  "        ItemPropertyPower Index=1 ID=1\n"
                  "    Slot Index=0 Set=0 ResRef=sword\n");
}

TEST_F(HeroStats, ExperienceNeededIsTheNextRowAndAtTheTopTheLast)
{
    CreaturePropertySet& properties = hero->GetStats()->GetProperties();
    struct Case
    {
        float xp;
        const char* needed;
    };
    // The boundaries matter: 999.9 still needs 1000, while exactly 1000 already needs the next
    // row, 3000. At or beyond the last row the answer stays 6000.
    for (const Case c : {Case{0.0f, R"(XPNeeded="1000")"}, Case{999.9f, R"(XPNeeded="1000")"}, Case{1000.0f, R"(XPNeeded="3000")"},
                         Case{6000.0f, R"(XPNeeded="6000")"}, Case{90000.0f, R"(XPNeeded="6000")"}})
    {
        SCOPED_TRACE(c.xp);
        QmTest::PlaceProperty(properties, 19, 0, c.xp);
        const std::string xml = GUI::BuildHeroStatsXml(*hero, YDBase::YDString(u"Alda"));
        // The needle includes the quotes, so a longer number that merely begins with the same
        // digits does not match.
        EXPECT_NE(xml.find(c.needed), std::string::npos) << xml.substr(0, 400);
    }
}

TEST_F(HeroStats, AFailedWriteKeepsThePreviousFileAndIsReported)
{
    GUI::GUIPaperdoll paperdoll(-1, -1, paperdollWorld);
    scratch.Write("Characters/Alda/Alda.xml", "previous");
    // The fault is set only after the earlier file is in place, and it matches any name ending in
    // .xml.
    Win32::SetWriteFault("*.xml");
    {
        QmTest::LogCapture log{QmTest::LogCapture::Borrowed{}};
        EXPECT_FALSE(paperdoll.WriteHeroStats());
        const std::vector<std::string> errors = log.Lines("Error");
        // Must be fatal, since back() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("Alda.xml\" could not be written"), std::string::npos) << errors.back();
    }
    EXPECT_EQ(ReadFile(StatsPath()), "previous");
    Win32::SetWriteFault("");
    // The same paperdoll object is used again, which shows that a failed write does not block a
    // later one.
    EXPECT_TRUE(paperdoll.WriteHeroStats());
    EXPECT_NE(ReadFile(StatsPath()), "previous");
}

TEST_F(HeroStats, NothingIsWrittenWithoutAHeroFolderOrAFocusCreature)
{
    GUI::GUIPaperdoll paperdoll(-1, -1, paperdollWorld);
    ASSERT_TRUE(app->GetSaveGameGff()->SetHeroFolderName(YDBase::YDString()));
    EXPECT_FALSE(paperdoll.WriteHeroStats());
    // The folder name is put back first, so that the second refusal can only come from the missing
    // party.
    ASSERT_TRUE(app->GetSaveGameGff()->SetHeroFolderName(YDBase::YDString(u"Alda")));
    app->GetPlayer()->DestroyParty();
    EXPECT_FALSE(paperdoll.WriteHeroStats());
    // Neither refusal may leave even an empty or partial file behind.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "Characters/Alda"));
}
