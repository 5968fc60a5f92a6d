// The pre-made heroes on the character generator: the hero files of the "SEEDEDCHARACTERS" folder
// listed on the paperdoll (a broken one with defaults and no file name, one notification, also
// for an empty folder), replayed through the generator's selection handlers in order, an index
// past the list refused, the hero's portrait framing put on the creature and into the game state,
// and the folder's resource source gone again after every read.

#include "tests/support/ScreenHarness.h"

#include "base/files/PathCategories.h"
#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/HeroFile.h"
#include "gui/chargen/core/SeededCharacters.h"
#include "messages/core/MessageHandler.h"
#include "resources/manager/ResourceManager.h"
#include "tests/gui/chargen/GameStateSaveFixture.h"
#include "resources/manager/ResourceSource.h"
#include "tests/messages/smartdata/SmartDataFixtures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextOf.h"
#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitProperties.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace SeededCharactersTestLocal
{
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// Drives a paperdoll with messages and checks what comes out: the listed entries, the events
// queued on the host, and the values left on a creature and in a save struct. Hero files go into a
// scratch folder first, through AddHero or as raw text, and are read when
// LoadSeededCharactersMessage is sent. A replay takes an index into that list, so the load has to
// come before UpdatePaperDollFromSeededCharacterMessage. Three tests take the paperdoll of the
// shown generator screen; the last builds one with no generator behind it.
class SeededCharacters : public ScreenTest::ScreenHarness
{
protected:
    SeededCharacters() : ScreenHarness({"CharGen"})
    {
        // The categories sit behind a global accessor and outlive the fixture, so an entry already
        // under this name is removed first. The premade member is constructed before this body
        // runs, so its path can be used here.
        PathCategories* categories = YDBase::GetPathCategories();
        categories->Remove(YDString(u"SEEDEDCHARACTERS"));
        categories->Add(YDString(u"SEEDEDCHARACTERS"), QmTest::Wide(premade.Path() + "/"));
    }
    // The body runs before the members are destroyed, so the category is gone before its scratch
    // folder.
    ~SeededCharacters() override { YDBase::GetPathCategories()->Remove(YDString(u"SEEDEDCHARACTERS")); }
    static void SetUpTestSuite() { GUI::RegisterCharGenScreens(); }
    static void TearDownTestSuite() { GUI::RegisterScreenFactory(Screen::CharGen, nullptr); }

    void AddHero(const std::string& fileName, const char16_t* name, uint8_t gender, int32_t race, int32_t heroClass,
                 int32_t background, std::vector<float> portrait = {})
    {
        GUI::HeroFileChoices choices;
        choices.portraitValues = std::move(portrait);
        choices.name = name;
        choices.gender = gender;
        choices.race = race;
        choices.heroClass = heroClass;
        choices.background = background;
        // The head is a default one; only the choices differ between heroes. The string below
        // serves as a byte container, and building it from iterators keeps zero bytes inside the
        // file.
        const std::vector<uint8_t> bytes = GUI::BuildHeroFile(GUI::HeadMorphDescription(), choices);
        premade.Write(fileName, std::string(bytes.begin(), bytes.end()));
    }

    GUI::GUIPaperdoll& ShownPaperdoll()
    {
        // EXPECT is used because an ASSERT returns void and cannot stand in a function that
        // returns a reference.
        EXPECT_TRUE(game->ShowGameScreen(Screen::CharGen));
        GUI::GUIPaperdoll* paperdoll = ScreenOf<GUI::GUICharGen>(Screen::CharGen).GetPaperdoll();
        EXPECT_NE(paperdoll, nullptr);
        return *paperdoll;
    }

    static std::vector<const GUI::GUIPaperdoll::CharData*> Listed(const GUI::GUIPaperdoll& paperdoll)
    {
        std::vector<const GUI::GUIPaperdoll::CharData*> listed;
        // The list holds base pointers and the cast is unchecked, so it relies on each entry being
        // a CharData. The pointers are borrowed; the tests call this again after each load.
        for (SmartData::SmartObject* entry : paperdoll.GetSeededCharacters())
            listed.push_back(static_cast<const GUI::GUIPaperdoll::CharData*>(entry));
        return listed;
    }

    static bool SourceListed()
    {
        // A disabled source does not count, so the check passes whether the source was removed or
        // only disabled.
        for (YDResMan::ResourceSource* source : YDResMan::ResourceManager::Instance().GetSources())
            if (!source->IsDisabled() && source->GetName() == YDString(GUI::kSeededCharacterSource))
                return true;
        return false;
    }

    // Each queued event as its type and ints.
    std::vector<std::vector<int32_t>> Events() const
    {
        std::vector<std::vector<int32_t>> out;
        for (const auto& event : host.events)
        {
            // The braces make a vector of one element, the type; the ints follow it, so type 46
            // with ints 1 and 1 becomes {46, 1, 1}.
            std::vector<int32_t> line{event.eventType};
            line.insert(line.end(), event.ints.begin(), event.ints.end());
            out.push_back(line);
        }
        return out;
    }

    QmTest::ScratchFolder premade;
};
}

using namespace SeededCharactersTestLocal;

TEST_F(SeededCharacters, TheFolderIsListedWithBrokenFilesAndOneNotification)
{
    AddHero("aldra.chr", u"Aldra", 1, 2, 3, 4);
    // Begins like a hero file but has no content, so it is still listed, with empty names and race
    // 0: "||0" below.
    premade.Write("broken.chr", "GFF V4.0 and nothing more");
    premade.Write("notes.txt", "not a hero");
    GUI::GUIPaperdoll& paperdoll = ShownPaperdoll();
    SmartDataTest::RecordingObserver observer;
    // Watching starts before the message, so two entries giving one notification shows that the
    // list is announced as a whole.
    observer.Watch(paperdoll.GetMember(Crc32Wide(u"SeededCharacters"))->GetObservable());

    EXPECT_TRUE(Messages::Send(LoadSeededCharactersMessage(), &paperdoll));
    EXPECT_EQ(observer.sources.size(), 1u);
    EXPECT_FALSE(SourceListed());
    // A set leaves the listing order open. It would also hide duplicates, which the size check
    // after the second load rules out.
    std::set<std::string> names;
    for (const GUI::GUIPaperdoll::CharData* entry : Listed(paperdoll))
        names.insert(QmTest::Narrow(entry->GetName()) + "|" + QmTest::Narrow(entry->GetFilename()) + "|" +
                     std::to_string(entry->GetRace()));
    EXPECT_EQ(names, (std::set<std::string>{"Aldra|aldra.chr|2", "||0"}));

    // A second request lists anew rather than adding; an emptied folder still tells once.
    EXPECT_TRUE(Messages::Send(LoadSeededCharactersMessage(), &paperdoll));
    EXPECT_EQ(Listed(paperdoll).size(), 2u);
    // notes.txt stays behind, so the folder counts as empty once it has no hero file, not once it
    // has no file.
    std::filesystem::remove(premade / "aldra.chr");
    std::filesystem::remove(premade / "broken.chr");
    observer.sources.clear();
    EXPECT_TRUE(Messages::Send(LoadSeededCharactersMessage(), &paperdoll));
    EXPECT_TRUE(Listed(paperdoll).empty());
    EXPECT_EQ(observer.sources.size(), 1u);
}

TEST_F(SeededCharacters, APremadeHeroReplaysItsChoicesInOrderAndAnIndexPastTheListIsRefused)
{
    AddHero("ysolde.chr", u"Ysolde", 2, 1, 3, 5);
    GUI::GUIPaperdoll& paperdoll = ShownPaperdoll();
    ASSERT_TRUE(Messages::Send(LoadSeededCharactersMessage(), &paperdoll));
    ASSERT_EQ(Listed(paperdoll).size(), 1u);

    host.events.clear();
    // With one entry only index 0 is valid; index 1 must fail before any handler has queued an
    // event.
    EXPECT_FALSE(Messages::Send(UpdatePaperDollFromSeededCharacterMessage(1), &paperdoll));
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(Messages::Send(UpdatePaperDollFromSeededCharacterMessage(0), &paperdoll));
    // Gender, race, class, background: each the second choice of its handler.
    EXPECT_EQ(Events(), (std::vector<std::vector<int32_t>>{{54, 2}, {46, 1, 1}, {47, 3, 1}, {55, 5, 1}}));
    EXPECT_FALSE(SourceListed());

    // Without its file the entry replays the defaults.
    std::filesystem::remove(premade / "ysolde.chr");
    premade.Write("ysolde.chr", "broken");
    host.events.clear();
    // The list was not loaded again, so index 0 is still accepted and the file is read anew for
    // the replay. The default choices give a single gender event with 0, and none for race, class
    // or background.
    EXPECT_TRUE(Messages::Send(UpdatePaperDollFromSeededCharacterMessage(0), &paperdoll));
    EXPECT_EQ(Events(), (std::vector<std::vector<int32_t>>{{54, 0}}));
    EXPECT_FALSE(SourceListed());
}

TEST_F(SeededCharacters, APremadeHerosPortraitFramingGoesOntoTheHeroAndIntoTheGameState)
{
    const ChargenGameStateTest::ScopedGameStateSave gameState;
    ASSERT_TRUE(gameState.IsReady());
    SaveGameGff& save = gameState.Save();
    ObjectFakes::World objects;
    CCCreature hero{InvalidObjectId};
    // The hero is registered as creature 5 and made the focus, so that the reset message makes it
    // the paperdoll's source creature, which is asserted before the replay.
    host.creatures[5] = &hero;
    host.focusCreature = 5;
    const std::vector<float> framing{12.0f, -20.0f, 0.66f, 0.01f, 0.05f, 9.0f, 0.1f};
    AddHero("ysolde.chr", u"Ysolde", 2, 1, 3, 5, framing);
    ASSERT_TRUE(SendText(Screen::CharGen, YDString(u"CharGenResetCreatureMessage")));
    GUI::GUIPaperdoll& paperdoll = ShownPaperdoll();
    ASSERT_EQ(paperdoll.GetSourceCreature(), &hero);
    ASSERT_TRUE(Messages::Send(LoadSeededCharactersMessage(), &paperdoll));

    ASSERT_TRUE(Messages::Send(UpdatePaperDollFromSeededCharacterMessage(0), &paperdoll));
    const PortraitProperties& onHero = *hero.GetPortraitProperties();
    const GFF4Struct character = save.GetPlayerCreatureStruct();
    ASSERT_FALSE(character.IsEmpty());
    // Framing values 1 to 5, then the tint and the pose value.
    const uint32_t fields[7] = {16332, 16333, 16336, 16337, 16338, 16334, 16335};
    // Entries 5 and 6 have getters of their own: framing[5], 9.0, is compared with GetTint and
    // field 16334. The fallback -1.0 is none of the framing values, so an absent field fails.
    for (int32_t i = 0; i < 7; ++i)
    {
        const float onCreature = i < 5 ? onHero.GetFramingValue(i) : i == 5 ? onHero.GetTint() : onHero.GetPoseValue();
        EXPECT_FLOAT_EQ(onCreature, framing[static_cast<size_t>(i)]) << i;
        EXPECT_FLOAT_EQ(character.GetFloatField(fields[i], -1.0f), framing[static_cast<size_t>(i)]) << fields[i];
    }
}

TEST_F(SeededCharacters, NothingIsListedOrReplayedWithoutTheGenerator)
{
    // A good hero file is present, so the empty list below comes from the missing generator and
    // not from an empty folder.
    AddHero("aldra.chr", u"Aldra", 1, 2, 3, 4);
    GUI::IPaperdollWorld world;
    GUI::GUIPaperdoll alone(-1, -1, world);
    EXPECT_TRUE(Messages::Send(LoadSeededCharactersMessage(), &alone));
    EXPECT_TRUE(Listed(alone).empty());
    EXPECT_FALSE(Messages::Send(UpdatePaperDollFromSeededCharacterMessage(0), &alone));
}
