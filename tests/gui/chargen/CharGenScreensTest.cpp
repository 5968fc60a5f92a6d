// The character screens as the game GUI system makes them: each chargen message made from its
// movie text, found in the interface catalogue under its name's hash; every handler of the
// character generator and the level-up screen turning the choice into the module's script events;
// the name confirmed, the import failing, the end of creation, the creature's token root; the
// imported hero shown and published, the closing of the generator on a saved hero; and the hero
// file name made from what the player typed.

#include "tests/support/ScreenHarness.h"

#include "base/files/PathCategories.h"
#include "client/CClientExoApp.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeroFileName.h"
#include "messages/MessageCatalogue.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "messages/smartdata/TokenStringObserver.h"
#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

namespace CharGenScreensTestLocal
{
using GUITest::Utf8;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;
using Event = GUI::GameGUIHost::ModuleEvent;

// Computes the catalogue key with zlib instead of the program's own hash, so an error there cannot
// hide on both sides. Each character goes in as two bytes, low byte first whatever the machine's
// byte order, without a terminator.
uint32_t ZlibNameHash(const std::u16string& name)
{
    std::vector<unsigned char> bytes;
    for (char16_t c : name)
    {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Gives null both for a null message and for one of another class, so tests assert on the result
// before reading fields through it.
template <class T>
const T* As(const Messages::Message* message)
{
    return dynamic_cast<const T*>(message);
}

class CharGenMessages : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so both registrations run several times in one
    // process and have to tolerate being repeated.
    CharGenMessages()
    {
        MessageCatalogue::RegisterGameMessages();
        GUI::RegisterCharGenMessages();
    }
    // The caller owns the message. A text whose name is not in the catalogue gives null, so tests
    // check the pointer first.
    std::unique_ptr<Messages::Message> Make(const char16_t* text)
    {
        return std::unique_ptr<Messages::Message>(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(text)));
    }
};

TEST_F(CharGenMessages, EveryClassIsCataloguedUnderTheHashOfItsName)
{
    const std::u16string names[] = {
        u"CharGenStartMessage", u"CharGenEndMessage", u"CharGenAssignAttributeMessage",
        u"CharGenAssignAbilityMessage", u"ResetMessage", u"AutoLevelUpMessage", u"LoadSeededCharactersMessage",
        u"UpdatePaperDollFromSeededCharacterMessage", u"CharGenSelectLevelupClassMessage",
        u"CharGenResetCreatureMessage", u"CharGenSelectGenderMessage", u"CharGenSelectRaceMessage",
        u"CharGenSelectClassMessage", u"CharGenSelectBackgroundMessage", u"CharGenSelectSpecializationMessage",
        u"CharGenStartAppearanceSceneMessage", u"CharGenSelectAppearanceAndSoundSetMessage",
        u"CharGenSelectNameMessage", u"CharGenUpdateBeardMessage", u"CharGenUploadInfoMessage",
        u"CharGenSaveInfoMessage", u"UpdateHeroAppearanceMessage", u"ImportHeroMessage"};
    for (const std::u16string& name : names)
    {
        const Messages::MessageFactoryEntry* entry = MessageCatalogue::GetInterfaceCatalogue().FindEntry(ZlibNameHash(name));
        ASSERT_NE(entry, nullptr) << Utf8(YDString(name.c_str()));
        // Finding an entry only shows that something sits under the hash; comparing the name shows
        // that it is the right class.
        EXPECT_EQ(Utf8(entry->className), Utf8(YDString(name.c_str())));
        std::unique_ptr<Messages::Message> made(entry->factory());
        EXPECT_NE(made, nullptr);
    }
}

TEST_F(CharGenMessages, TextsFillTheFieldsInOrderAndMissingOnesStayZero)
{
    auto race = Make(u"CharGenSelectRaceMessage 7 3");
    ASSERT_NE(As<CharGenSelectRaceMessage>(race.get()), nullptr);
    EXPECT_EQ(As<CharGenSelectRaceMessage>(race.get())->creatureId, 7u);
    EXPECT_EQ(As<CharGenSelectRaceMessage>(race.get())->firstValue, 3u);
    EXPECT_EQ(As<CharGenSelectRaceMessage>(race.get())->secondValue, 0u);
    EXPECT_EQ(As<CharGenSelectRaceMessage>(race.get())->refresh, 0u);

    // The amount is signed, unlike the ids before it, because the screens also use this message to
    // take points back.
    auto attribute = Make(u"CharGenAssignAttributeMessage 5 2 -1");
    ASSERT_NE(As<CharGenAssignAttributeMessage>(attribute.get()), nullptr);
    EXPECT_EQ(As<CharGenAssignAttributeMessage>(attribute.get())->attribute, 2u);
    EXPECT_EQ(As<CharGenAssignAttributeMessage>(attribute.get())->amount, -1);

    // The quotes keep the three words together as one string field.
    auto sound = Make(u"CharGenSelectAppearanceAndSoundSetMessage 5 1 \"deep voice one\"");
    ASSERT_NE(As<CharGenSelectAppearanceAndSoundSetMessage>(sound.get()), nullptr);
    EXPECT_EQ(Utf8(As<CharGenSelectAppearanceAndSoundSetMessage>(sound.get())->text), "deep voice one");

    auto beard = Make(u"CharGenUpdateBeardMessage 0.5");
    ASSERT_NE(As<CharGenUpdateBeardMessage>(beard.get()), nullptr);
    EXPECT_FLOAT_EQ(As<CharGenUpdateBeardMessage>(beard.get())->value, 0.5f);

    // "x" cannot be read as a number. The message is still made, and its mode comes out as 0.
    auto end = Make(u"CharGenEndMessage 9 x 1");
    ASSERT_NE(As<CharGenEndMessage>(end.get()), nullptr);
    EXPECT_EQ(As<CharGenEndMessage>(end.get())->mode, 0u);

    // An unknown name gives no message at all, not an empty one that a screen might act on.
    EXPECT_EQ(Make(u"CharGenNoSuchMessage 1 2"), nullptr);
}

// --- the screens on the harness

class CharGenScreens : public ScreenTest::ScreenHarness
{
protected:
    CharGenScreens() : ScreenHarness({"CharGen", "LevelUp"}) {}
    // The screens are registered once for the whole suite. Registering null at the end takes the
    // factories out again, so suites that run later in the same process do not get them.
    static void SetUpTestSuite() { GUI::RegisterCharGenScreens(); }
    static void TearDownTestSuite()
    {
        GUI::RegisterScreenFactory(Screen::CharGen, nullptr);
        GUI::RegisterScreenFactory(Screen::LevelUp, nullptr);
    }

    bool Send(int32_t screen, const char16_t* text) { return SendText(screen, YDString(text)); }
    GUI::GUICharGen& CharGen() { return ScreenOf<GUI::GUICharGen>(Screen::CharGen); }
    // Looks up what the token manager currently holds under the creature's root name, or null when
    // nothing is published. Tests use it to follow publishing and removal.
    SmartData::SmartObject* CreatureRoot()
    {
        return SmartData::TokenManager::GetInstance().GetRootObject(Crc32Wide(GUI::kCharGenCreatureRoot));
    }
};

struct HandlerCase
{
    int32_t screen;
    const char16_t* text;
    // Each posted event as its type and int entries.
    std::vector<std::vector<int32_t>> events;
};

// Flattens each event to its type followed by its ints, so that a case can be written as a plain
// list: {46, 4, 1} is event 46 with 4 and 1. Strings are left out and need their own checks. It
// also expects every event to be addressed to `creature` alone.
std::vector<std::vector<int32_t>> Posted(const std::vector<Event>& events, uint32_t creature)
{
    std::vector<std::vector<int32_t>> posted;
    for (const Event& event : events)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that gives one back.
        EXPECT_EQ(event.objects, std::vector<uint32_t>{creature}) << event.eventType;
        EXPECT_EQ(event.creator, 0xFFFFFFFFu) << "the module is the creator";
        std::vector<int32_t> line{event.eventType};
        line.insert(line.end(), event.ints.begin(), event.ints.end());
        posted.push_back(line);
    }
    return posted;
}

TEST_F(CharGenScreens, EveryChoicePostsTheEventsOfItsHandler)
{
    // For race, class and background a value of 0 means no choice, and the position is sent along:
    // race "2 4" gives {46, 2, 0} and {46, 4, 1}, class "0 3" only {47, 3, 1}. Gender differs: it
    // always posts one event, with the second value winning over the first, and 0 is a real choice
    // there. A specialization of 0 posts nothing, and both specialization and the level-up class
    // use event 52.
    const HandlerCase cases[] = {
        {Screen::CharGen, u"CharGenStartMessage 5 3", {{44, 3}}},
        {Screen::CharGen, u"CharGenSelectRaceMessage 5 0 0 0", {}},
        {Screen::CharGen, u"CharGenSelectRaceMessage 5 2 4 0", {{46, 2, 0}, {46, 4, 1}}},
        {Screen::CharGen, u"CharGenSelectClassMessage 5 0 3 0", {{47, 3, 1}}},
        {Screen::CharGen, u"CharGenSelectBackgroundMessage 5 6 0 1", {{55, 6, 0}}},
        {Screen::CharGen, u"CharGenSelectGenderMessage 5 0 0 0", {{54, 0}}},
        {Screen::CharGen, u"CharGenSelectGenderMessage 5 1 2 0", {{54, 2}}},
        {Screen::CharGen, u"CharGenSelectSpecializationMessage 5 0 0", {}},
        {Screen::CharGen, u"CharGenSelectSpecializationMessage 5 8 0", {{52, 8}}},
        {Screen::CharGen, u"CharGenAssignAttributeMessage 5 2 -1", {{50, 2, -1}}},
        {Screen::CharGen, u"CharGenAssignAbilityMessage 5 11 1", {{51, 11, 1}}},
        {Screen::CharGen, u"AutoLevelUpMessage 5", {{56}}},
        {Screen::LevelUp, u"CharGenStartMessage 5 1", {{44, 1}}},
        {Screen::LevelUp, u"CharGenSelectLevelupClassMessage 5 9", {{52, 9}}},
        {Screen::LevelUp, u"CharGenAssignAttributeMessage 5 1 2", {{50, 1, 2}}},
        {Screen::LevelUp, u"AutoLevelUpMessage 5", {{56}}},
    };
    for (const HandlerCase& c : cases)
    {
        // The host keeps its events from one case to the next, so they are cleared to compare each
        // handler's own.
        host.events.clear();
        // A message counts as handled even when its choice posts no event, as with race "0 0".
        EXPECT_TRUE(Send(c.screen, c.text)) << Utf8(YDString(c.text));
        EXPECT_EQ(Posted(host.events, 5), c.events) << Utf8(YDString(c.text));
    }
}

TEST_F(CharGenScreens, WithoutAModuleNothingIsPostedAndTheAbilityIsNotHandled)
{
    host.moduleLoaded = false;
    EXPECT_TRUE(Send(Screen::CharGen, u"CharGenSelectRaceMessage 5 2 4 0"));
    EXPECT_TRUE(Send(Screen::LevelUp, u"CharGenSelectLevelupClassMessage 5 9"));
    // The ability handler is the exception: without a module it reports the message as not
    // handled, while the race and level-up class handlers still accept theirs and post nothing.
    EXPECT_FALSE(Send(Screen::CharGen, u"CharGenAssignAbilityMessage 5 11 1"));
    EXPECT_TRUE(host.events.empty());
}

TEST_F(CharGenScreens, TheAppearanceTextAndTheConfirmedNameAreTheEventsStrings)
{
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenSelectAppearanceAndSoundSetMessage 5 1 \"deep voice\""));
    // No name has been typed yet, so this confirms the fallback and stores it in the screen. The
    // name set afterwards must replace it in the next confirmation.
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenSelectNameMessage 5"));
    EXPECT_EQ(Utf8(CharGen().GetTempCharName()), "Hero");
    CharGen().SetTempCharName(YDString(u"Aldra"));
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenSelectNameMessage 5"));
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[0].eventType, 48);
    EXPECT_EQ(Utf8(host.events[0].strings.at(0)), "deep voice");
    // An empty name is confirmed as "Hero", in the attribute too.
    EXPECT_EQ(host.events[1].eventType, 49);
    EXPECT_EQ(Utf8(host.events[1].strings.at(0)), "Hero");
    EXPECT_EQ(Utf8(host.events[2].strings.at(0)), "Aldra");
}

TEST_F(CharGenScreens, TheEndOfCreationDispatchesEvent59BeforeTheLoadingModeAndDropsTheRoot)
{
    SmartData::SmartObject creature;
    // The host has to know the creature by its id before the reset message can publish it, because
    // the screen gets only the id of the focus creature and looks the object up.
    host.creatures[5] = &creature;
    host.focusCreature = 5;
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenResetCreatureMessage"));
    EXPECT_EQ(CreatureRoot(), &creature);
    EXPECT_EQ(CharGen().GetCharGenCreature(), 5u);

    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenEndMessage 5 0 1"));
    // Event 59 is posted and dispatched before creation ends. If the end came first, the script
    // would hear the final choices only after the game had moved on.
    EXPECT_EQ(host.log, (std::vector<std::string>{"event 59", "level snapshot", "dispatch", "end creation"}));
    EXPECT_EQ(Posted(host.events, 5), (std::vector<std::vector<int32_t>>{{59, 0, 1}}));
    // The creature is a local of this test. A root left behind would point at a destroyed object
    // for every test that follows.
    EXPECT_EQ(CreatureRoot(), nullptr);
    EXPECT_TRUE(interface.telemetry.empty());
}

TEST_F(CharGenScreens, TheEndOfALevelUpAsksForNoModeAndReportsTheHerosOwn)
{
    host.focusCreature = 5;
    // The first message is for the focus creature with no level-up waiting, so it is the one that
    // logs "level snapshot". Creature 6 is not the hero and logs its event alone.
    ASSERT_TRUE(Send(Screen::LevelUp, u"CharGenEndMessage 5 1 1"));
    ASSERT_TRUE(Send(Screen::LevelUp, u"CharGenEndMessage 6 1 1"));
    // The hero's level is recorded only once no further level-up waits, and only for flag 1.
    host.levelUpPending = true;
    ASSERT_TRUE(Send(Screen::LevelUp, u"CharGenEndMessage 5 1 1"));
    host.levelUpPending = false;
    ASSERT_TRUE(Send(Screen::LevelUp, u"CharGenEndMessage 5 1 0"));
    ASSERT_TRUE(Send(Screen::LevelUp, u"ResetMessage"));
    // Four messages give four events and a single snapshot. Neither "dispatch" nor "end creation"
    // appears, in contrast to the end of the generator, because a level-up leaves the game mode as
    // it is.
    EXPECT_EQ(host.log, (std::vector<std::string>{"event 59", "level snapshot", "event 59", "event 59", "event 59",
                                                  "reset hero"}));
    ASSERT_EQ(interface.telemetry.size(), 2u);
    EXPECT_EQ(interface.telemetry[0].code, CClientExoApp::TelemetryCode("LAUT"));
    EXPECT_EQ(interface.telemetry[0].text, "0");
}

TEST_F(CharGenScreens, AFailedImportLeavesTheRootRemovedAndIsNotHandled)
{
    SmartData::SmartObject creature;
    host.creatures[5] = &creature;
    // A focus creature that no longer resolves publishes nothing.
    host.focusCreature = 7;
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenResetCreatureMessage"));
    EXPECT_EQ(CreatureRoot(), nullptr);
    // With the focus on a known creature the reset publishes a root, so the null after the failed
    // import shows that the import took it away and not that it was never there.
    host.focusCreature = 5;
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenResetCreatureMessage"));
    EXPECT_FALSE(Send(Screen::CharGen, u"ImportHeroMessage 2 3"));
    EXPECT_EQ(CreatureRoot(), nullptr);
    EXPECT_EQ(host.log, (std::vector<std::string>{"load hero 2 3 0 1"}));
    EXPECT_TRUE(interface.telemetry.empty());

    // The same screen can try again after a failure. Only the successful load publishes the root
    // and reports telemetry.
    host.heroLoads = true;
    EXPECT_TRUE(Send(Screen::CharGen, u"ImportHeroMessage 2 3"));
    EXPECT_EQ(CreatureRoot(), &creature);
    ASSERT_EQ(interface.telemetry.size(), 1u);
    EXPECT_EQ(interface.telemetry[0].code, CClientExoApp::TelemetryCode("PIMP"));
}

TEST_F(CharGenScreens, HidingTheGeneratorRemovesTheCreatureRoot)
{
    SmartData::SmartObject creature;
    host.creatures[5] = &creature;
    host.focusCreature = 5;
    ASSERT_TRUE(game->ShowGameScreen(Screen::CharGen));
    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenResetCreatureMessage"));
    // Confirms that the root is there before the screen is hidden; otherwise the null afterwards
    // would prove nothing.
    ASSERT_EQ(CreatureRoot(), &creature);
    game->HideGameScreen(Screen::CharGen);
    EXPECT_EQ(CreatureRoot(), nullptr);
}

TEST_F(CharGenScreens, TheGeneratorsPaperdollKeepsTheChoicesAndTakesMoviePresetsWhileShown)
{
    auto& tokens = SmartData::TokenManager::GetInstance();
    const uint32_t root = Crc32Wide(u"Paperdoll");
    // The paperdoll exists only while the screen is shown. Here nothing has been shown yet, and
    // hiding at the end makes it null again.
    EXPECT_EQ(CharGen().GetPaperdoll(), nullptr);
    ASSERT_TRUE(game->ShowGameScreen(Screen::CharGen));
    GUI::GUIPaperdoll* paperdoll = CharGen().GetPaperdoll();
    ASSERT_NE(paperdoll, nullptr);
    EXPECT_EQ(tokens.GetRootObject(root), paperdoll);

    // Attribute 3 gets +2 and then -2, and a total of 0 removes the entry, so only {4, 1} is left.
    // Ability 9 is sent twice and kept once.
    for (const char16_t* text : {u"CharGenAssignAttributeMessage 0 3 2", u"CharGenAssignAttributeMessage 0 4 1",
                                 u"CharGenAssignAttributeMessage 0 3 -2", u"CharGenAssignAbilityMessage 0 9 0",
                                 u"CharGenAssignAbilityMessage 0 9 0"})
        Send(Screen::CharGen, text);
    EXPECT_EQ(paperdoll->GetCharGenState().attributePoints, (std::map<uint32_t, int32_t>{{4, 1}}));
    EXPECT_EQ(paperdoll->GetCharGenState().abilities, (std::vector<int32_t>{9}));

    // The modes' per-frame call reaches the paperdoll through the screen.
    const float idle = paperdoll->GetIdleTimer();
    // The idle timer counts down by the step it is given, so a step of 1 lowers it by 1.
    ModeFrontEnd::Get().UpdateScreen(Screen::CharGen, 1.0f);
    EXPECT_FLOAT_EQ(paperdoll->GetIdleTimer(), idle - 1.0f);

    // A movie reaches the paperdoll by its root, as "SendMessage Paperdoll.SetCameraPreset 1" does.
    std::unique_ptr<Messages::Message> preset(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(u"SetCameraPreset 1")));
    ASSERT_NE(preset, nullptr);
    Messages::Send(*preset, paperdoll);
    EXPECT_EQ(paperdoll->GetCameraMode(), 1);

    // The local `paperdoll` pointer must not be used after this line: hiding the screen drops the
    // paperdoll and its root, and showing it again needs a new lookup.
    game->HideGameScreen(Screen::CharGen);
    EXPECT_EQ(CharGen().GetPaperdoll(), nullptr);
    EXPECT_EQ(tokens.GetRootObject(root), nullptr);
}

TEST_F(CharGenScreens, TheScreensAreMadeUnderTheirIdsAndTakeTheScriptsCreature)
{
    auto* levelUp = dynamic_cast<GUI::GUILevelUp*>(game->GetScreen(Screen::LevelUp));
    ASSERT_NE(levelUp, nullptr);
    // Before a script names a creature the screen holds 0xFFFFFFFF, the value that stands for
    // none.
    EXPECT_EQ(levelUp->GetCharGenCreature(), 0xFFFFFFFFu);
    auto* generator = dynamic_cast<GUI::ICharacterCreationScreen*>(game->GetScreen(Screen::CharGen));
    ASSERT_NE(generator, nullptr);
    generator->SetCharGenCreature(12);
    // The clone is a separate screen owned by the caller, and it takes over the creature set on
    // the original.
    std::unique_ptr<GUI::GUICharGen> copy(CharGen().Clone());
    EXPECT_EQ(copy->GetCharGenCreature(), 12u);
}

// --- heroes the generator shows: made, imported, confirmed and closed on

class CharGenHeroes : public CharGenScreens
{
protected:
    CharGenHeroes()
    {
        host.creatures[5] = &made;
        host.focusCreature = 5;
    }
    // Shown, with the made hero given to its paperdoll.
    GUI::GUIPaperdoll& Open()
    {
        // Showing comes first because it creates the paperdoll; a reset sent earlier would have
        // none to give the hero to. The returned reference is good only until the screen is
        // hidden.
        EXPECT_TRUE(game->ShowGameScreen(Screen::CharGen));
        EXPECT_TRUE(Send(Screen::CharGen, u"CharGenResetCreatureMessage"));
        GUI::GUIPaperdoll* paperdoll = CharGen().GetPaperdoll();
        EXPECT_NE(paperdoll, nullptr);
        return *paperdoll;
    }

    // Declared before the creatures so that it exists when they are built and is destroyed after
    // them. Members are built in the order of declaration.
    ObjectFakes::World objects;
    CCCreature made{InvalidObjectId};
    CCCreature imported{InvalidObjectId};
};

// Updates whenever what the token "CharGenCreature" reaches changes.
class CharGenCreatureWatch final : public SmartData::TokenStringObserver
{
public:
    // Binding in the constructor already counts as one update, so a test that creates the watch
    // starts from 1 and not from 0.
    CharGenCreatureWatch() : TokenStringObserver(YDString(GUI::kCharGenCreatureRoot), 0.0f) { Rebind(); }
    void Update() override { ++updates; }
    int32_t updates = 0;
};

TEST_F(CharGenHeroes, AnImportedHeroIsShownPublishedToTheTokensWatchersAndRecordedOnItsName)
{
    GUI::GUIPaperdoll& paperdoll = Open();
    ASSERT_EQ(paperdoll.GetSourceCreature(), &made);
    CharGenCreatureWatch watch;
    ASSERT_EQ(watch.updates, 1);

    // The load makes the save's hero the party's focus creature.
    host.heroLoads = true;
    // The imported hero gets a different id and object from the made one, so each check below can
    // tell a real switch from a screen that kept what it had.
    host.creatures[6] = &imported;
    host.focusCreature = 6;
    host.log.clear();
    ASSERT_TRUE(Send(Screen::CharGen, u"ImportHeroMessage 2 0"));
    EXPECT_EQ(paperdoll.GetSourceCreature(), &imported) << "the paperdoll shows the imported hero";
    EXPECT_EQ(CharGen().GetCharGenCreature(), 6u) << "the generator goes on with it";
    EXPECT_EQ(CreatureRoot(), &imported);
    EXPECT_TRUE(imported.IsImportedHero());
    // Observers are told on the next tick, not at the moment the root changes. Without this call
    // the count would still be 1.
    SmartData::TokenManager::GetInstance().TickObservers(0.0f);
    EXPECT_EQ(watch.updates, 2) << "what watched the token hears of the new hero";
    ASSERT_EQ(interface.telemetry.size(), 1u);
    EXPECT_EQ(interface.telemetry[0].code, CClientExoApp::TelemetryCode("PIMP"));

    ASSERT_TRUE(Send(Screen::CharGen, u"CharGenSelectNameMessage 6"));
    // The import logs the load alone. Recording the party's hero waits until the name is
    // confirmed, and then comes after event 49.
    EXPECT_EQ(host.log, (std::vector<std::string>{"load hero 2 0 0 1", "event 49", "party hero 6"}))
        << "the party records the hero after the script hears the name";

    // The appearance's re-edit shows and publishes the reloaded hero the same way.
    host.creatures[5] = &made;
    // The focus goes back to the first hero, so that the message has to replace the imported one
    // in both the paperdoll and the root.
    host.focusCreature = 5;
    ASSERT_TRUE(Send(Screen::CharGen, u"UpdateHeroAppearanceMessage 0 1 1"));
    EXPECT_EQ(paperdoll.GetSourceCreature(), &made);
    EXPECT_EQ(CreatureRoot(), &made);
}

TEST_F(CharGenHeroes, ClosingTheGeneratorRunsItsPaperdollOutOnlyOnceTheHeroIsSaved)
{
    GUI::GUIPaperdoll& paperdoll = Open();
    // The reset asked for a head and a display creature: both still queued.
    ASSERT_FALSE(paperdoll.GetQueue().empty());
    host.log.clear();
    // Closing is refused as a whole while the hero is unsaved: the queue is left as it was and
    // nothing is logged, so the player can go on in the generator.
    game->CloseFullScreenMode();
    EXPECT_FALSE(paperdoll.GetQueue().empty()) << "an unsaved hero keeps the generator up";
    EXPECT_TRUE(host.log.empty());

    host.heroSaved = true;
    game->CloseFullScreenMode();
    // The queued head and display creature are worked off before the generator finishes, so no
    // request is left for a screen that is about to go.
    EXPECT_TRUE(paperdoll.GetQueue().empty()) << "everything queued is carried out";
    EXPECT_EQ(host.log, (std::vector<std::string>{"finish chargen"}));

    // heroSaved is still true here, so only the game mode can hold the close back. The reset
    // message fills the queue again first, which gives the check something that could be carried
    // out.
    host.gameMode = 0;
    host.log.clear();
    Send(Screen::CharGen, u"CharGenResetCreatureMessage");
    game->CloseFullScreenMode();
    EXPECT_FALSE(paperdoll.GetQueue().empty()) << "outside character generation nothing is finished";
    EXPECT_TRUE(host.log.empty());
}

// --- the hero file name

TEST(HeroFileName, GivesOneSafeComponentForAnyName)
{
    // Replacement comes before trimming: "..\..\Windows" becomes ".._.._Windows" and then loses
    // its leading dots. Dots and spaces are trimmed at both ends, and a name with nothing left
    // becomes "Hero". The last case shows that the end is trimmed after the cut to 64 as well: 63
    // letters and a space remain, and the space goes.
    const struct
    {
        std::u16string typed;
        std::string expected;
    } cases[] = {
        {u"Aldra", "Aldra"},
        {u"..\\..\\Windows", "_.._Windows"},
        {u"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {u"tab\there", "tab_here"},
        {u"  .. ", "Hero"},
        {u"", "Hero"},
        {u" .Mira. ", "Mira"},
        {std::u16string(100, u'x'), std::string(64, 'x')},
        {std::u16string(63, u'y') + u" z", std::string(63, 'y')},
    };
    for (const auto& c : cases)
    {
        const YDString name = GUI::HeroFileName(YDString(c.typed.c_str()));
        EXPECT_EQ(Utf8(name), c.expected);
        // Asks the file layer's own check too, so the rules for making a name and for accepting
        // one cannot drift apart unnoticed.
        EXPECT_TRUE(YDFileAccess::IsSafePathComponent(name)) << c.expected;
    }
}
}
