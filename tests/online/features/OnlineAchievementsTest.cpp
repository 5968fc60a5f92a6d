// The online facade's achievements over the recording framework and real rule tables: the records
// built from the achievement table and rebuilt after an add-in change, the award definitions, the
// unlocks and counts with their grants offline and for the player, the toast queued from the
// manager's report, the synchronisation at login, the offline import and the profile's share.

#include "tests/online/features/OnlineFeaturesHarness.h"

#include "platform/win32/FileFaults.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/AchievementTableFixture.h"
#include "tools/fixtures/LocaleFormatTable.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

namespace
{
using Fixtures::AchievementRow;
using Record = OnlineFeatures::AchievementRecord;

// Handed to C2DAManager in SetUp in place of its sleep, so a pause asked for while tables load
// costs the test no time.
void AchievementsTestNoPause(uint32_t) {}

// The std::string is copied out of the temporary that ToNarrow returns before that temporary ends.
// The copy goes through c_str(), so it stops at the first zero character.
std::string AchievementsTestText(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

// The title id follows from the row id: id 2 gives title 102, which the tests later read as
// "#102". A requiredCount of -1 makes a disabled row. Fields not set here keep the defaults of
// AchievementRow.
AchievementRow Row(int32_t id, const char16_t* name, const char16_t* group = u"default", int32_t sortOrder = 0,
                   int32_t requiredCount = 1)
{
    AchievementRow row;
    row.id = id;
    row.name = name;
    row.group = group;
    row.title = 100 + id;
    row.sortOrder = sortOrder;
    row.requiredCount = requiredCount;
    return row;
}

// Three listed achievements (ACH_LATE sorts first), one disabled, and the empty id 3 between.
std::vector<AchievementRow> ThreeAchievements()
{
    // Id 2 stands first on purpose: the order given here is 2, 0, 1, 4, so a test that finds rows
    // in id order knows the loading put them so.
    AchievementRow b = Row(2, u"ACH_B", u"default", 5, 3);
    b.description = 201;
    b.extra = 202;
    b.howTo = 203;
    b.reward = 204;
    b.points = 25;
    b.icon = u"Icon_B";
    b.secret = 1;
    b.tableFlag = 1;
    // Shares sort order 5 with ACH_B, which makes the pair a tie that the sorted list has to
    // settle by id.
    AchievementRow a = Row(0, u"ACH_A", u"specialization", 5);
    a.reward = 0;
    return {b, a, Row(1, u"ACH_DISABLED", u"default", 0, -1), Row(4, u"ACH_LATE", u"default", 1)};
}

// Fixture for tests that need rule tables under the facade. UseTable writes the worksheets and
// installs a CRules instance, and Started, from the base, brings up the facade that reads them.
// The tests then act on `online` or fire events through `fake`, and judge the result by the
// records, the recorded `calls` and the log. UseTable may be called again in a test, either for a
// second facade or to change the rules under a running one.
class OnlineAchievementsTest : public OnlineTest::OnlineFeaturesTest
{
protected:
    void SetUp() override
    {
        OnlineFeaturesTest::SetUp();
        C2DAManager::SetSleepFunction(&AchievementsTestNoPause);
        // Set before a test starts the facade. With telemetry switched on, an empty telemetry list
        // in a test tells something about the facade's own decision and not about this option.
        options.flags[u"EnableOnlineFeatures"] = false;
        options.flags[u"EnableOnlineTelemetry"] = true;
    }
    void TearDown() override
    {
        // The facade goes first, while the rules it was started with still exist. The global
        // CRules pointer is cleared next, because the `rules` member that owns the object is
        // destroyed only with the fixture, after TearDown.
        online.reset();
        CRules::SetInstance(nullptr);
        C2DAManager::SetSleepFunction(nullptr);
        OnlineFeaturesTest::TearDown();
    }

    // Rules table 268 of the rows (and the locale formats, for the unlock dates).
    void UseTable(const std::vector<AchievementRow>& rows, const std::vector<uint32_t>& without = {})
    {
        using namespace GdaTest;
        // Each call's worksheets are its own: an earlier call's files stay in the folder.
        const std::string achievements = "achievement" + std::to_string(generation) + "_";
        // The prefix takes a "0.gda" ending below: the first call writes achievement0_0.gda and
        // localeformats0_0.gda, the second achievement1_0.gda and localeformats1_0.gda.
        const std::string formats = "localeformats" + std::to_string(generation) + "_";
        ++generation;
        Table master;
        // The master table maps a table id to its worksheet prefix. Its file name is the same in
        // each call, so the latest call decides which worksheets a load finds.
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(OnlineFeatures::kAchievementTable), S(std::u16string(achievements.begin(), achievements.end()))},
                       {I(GUI::LocaleFormatTableId), S(std::u16string(formats.begin(), formats.end()))}};
        tables.Add("m2da_base.gda", AsString(Write(master)));
        tables.Add(achievements + "0.gda", AsString(Fixtures::WriteAchievementTable(rows, without)));
        tables.Add(formats + "0.gda", AsString(Fixtures::WriteLocaleFormatTable(Fixtures::CampaignLocaleFormats())));
        // Cleared before the assignment below destroys the previous CRules, so the global pointer
        // does not dangle in between. The new object is published only after LoadTables has filled
        // it.
        CRules::SetInstance(nullptr);
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        CRules::SetInstance(rules.get());
    }
    // The table has to be in place before Started(), since the achievement records are built from
    // it during the start-up.
    OnlineFeatures& StartedWith(const std::vector<AchievementRow>& rows)
    {
        UseTable(rows);
        return Started();
    }
    // Goes through `online` at each call, so it also works after a test has replaced the facade.
    // An id outside the array, negative ones included, makes at() throw and fails the test, unlike
    // GetAchievement, which answers with a record whose Id is -1.
    const Record& At(int32_t id) { return online->GetAchievementRecords().at(static_cast<size_t>(id)); }
    // Compares whole entries. A grant is recorded as "GrantAwards - NAME" without a player and as
    // "GrantAwards 42 NAME" for the player with id 42, so the two kinds are counted apart.
    size_t Count(const std::string& call) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }
    // Counts the lines of both channels that contain the text. Lines stay from one facade to the
    // next within a test, so a count covers all starts so far: an unchanged 1 after a second start
    // means nothing new was logged.
    size_t Logged(const std::string& text) const
    {
        std::vector<std::string> lines = log.Lines("OnlineFeatures");
        const std::vector<std::string> errors = log.Lines("Error");
        lines.insert(lines.end(), errors.begin(), errors.end());
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // An award as the framework's manager would report it. The count follows the awarded flag.
    // `date` is in seconds since 1970 in UTC, and the year is passed beside it, not worked out
    // from it, so the caller must keep the two in step.
    static OnlineAward Award(const char* name, const char* group, bool awarded, int32_t year = 1970, int64_t date = 0)
    {
        OnlineAward award;
        award.name = name;
        award.group = group;
        award.awarded = awarded;
        award.count = awarded ? 1 : 0;
        award.dateYear = year;
        award.date = date;
        return award;
    }

    // Declared before `rules`, so it is destroyed after them and the folder outlasts the CRules
    // object loaded from it.
    QmTest::ScriptFolder tables;
    // Owns the object behind the CRules instance, which is set from a raw pointer. Whoever
    // replaces or frees it must clear the instance first, as UseTable and TearDown do.
    std::unique_ptr<CRules> rules;
    int generation = 0;
};

TEST_F(OnlineAchievementsTest, TheTableGivesRecordsByIdTheSortedListAndTheAwardDefinitions)
{
    std::vector<AchievementRow> rows = ThreeAchievements();
    // Exactly 32 characters long. Id 3 is free in the base rows, so the refused row shows up as an
    // unused slot between valid ones.
    rows.push_back(Row(3, u"ACH_NAME_OF_THIRTY_TWO_CHARACTER"));
    // The limit is 400 and ids count from 0, so 399 is the last id that can have a record and 400
    // is the first one past it.
    rows.push_back(Row(400, u"ACH_TOO_FAR"));
    OnlineFeatures& features = StartedWith(rows);

    // Asserted, not just expected, because the checks below index into the array. Slots without an
    // accepted row hold a record with Id -1.
    ASSERT_EQ(features.GetAchievementRecords().size(), 400u) << "the largest accepted id plus one";
    const Record& b = At(2);
    EXPECT_EQ(AchievementsTestText(b.Name), "ACH_B");
    EXPECT_TRUE(b.IsDefaultGroup);
    EXPECT_EQ(b.RowIndex, 2) << "the merged table keeps its rows in id order";
    // In these tests a string id comes out as "#" and its number, so 102 is the title id that Row
    // made from id 2.
    EXPECT_EQ(AchievementsTestText(b.Title), "#102");
    EXPECT_EQ(AchievementsTestText(b.Description), "#201");
    EXPECT_EQ(AchievementsTestText(b.ExtraText), "#202");
    EXPECT_EQ(AchievementsTestText(b.HowTo), "#203");
    EXPECT_EQ(AchievementsTestText(b.Reward), "#204");
    EXPECT_EQ(AchievementsTestText(b.Icon), "Icon_B");
    EXPECT_EQ(b.Points, 25);
    EXPECT_TRUE(b.Secret);
    EXPECT_TRUE(b.TableFlag);
    EXPECT_EQ(b.RequiredCount, 3);
    EXPECT_FALSE(b.Unlocked);
    EXPECT_EQ(AchievementsTestText(At(0).Reward), "") << "a reward id of 0 gives no text";
    EXPECT_FALSE(At(0).IsDefaultGroup);
    EXPECT_EQ(At(1).RequiredCount, -1);
    EXPECT_EQ(At(3).Id, -1) << "a name of 32 characters is no achievement";
    EXPECT_EQ(Logged("row 3 is skipped"), 1u);
    EXPECT_EQ(Logged("Achievement ID is too large! (400 > 400)"), 1u);
    EXPECT_EQ(features.GetAchievement(400).Id, -1) << "id 400 gets no record";
    EXPECT_FALSE(features.UnlockAchievementById(400));
    EXPECT_FALSE(features.UnlockAchievement(YDBase::YDString(u"ACH_TOO_FAR"))) << "nor its name";

    std::vector<std::string> sorted;
    for (const Record* record : features.GetSortedAchievements())
        sorted.push_back(AchievementsTestText(record->Name));
    // Traced: ACH_LATE has order 1, ACH_A and ACH_B both have 5, and id 0 comes before id 2.
    EXPECT_EQ(sorted, (std::vector<std::string>{"ACH_LATE", "ACH_A", "ACH_B"}))
        << "by sort order, equal orders by id; neither the disabled nor id 400";

    std::vector<std::string> defined;
    for (const AwardDefinition& definition : fake->definitions)
        defined.push_back(std::string(definition.name) + "/" + definition.group + "/" + std::to_string(definition.value));
    // The disabled achievement is missing from the sorted list but is still defined to the
    // framework. The order is that of the merged rows, 0, 1, 2, 4, not the sort order.
    EXPECT_EQ(defined, (std::vector<std::string>{"ACH_A/specialization/-1", "ACH_DISABLED/default/-1",
                                                 "ACH_B/default/-1", "ACH_LATE/default/-1"}))
        << "in row order, without the long name or id 400";

    // The community screen's view of the same records.
    const std::vector<Ydrin::IOnlineFeatures::AchievementEntry> entries = features.GetAchievementEntries();
    // The entries are indexed by id like the records, so an unused id keeps its place with id -1.
    // The record's ExtraText arrives here as `requirement` and its HowTo as `howToUnlock`.
    ASSERT_EQ(entries.size(), 400u);
    EXPECT_EQ(entries[2].id, 2);
    EXPECT_EQ(AchievementsTestText(entries[2].requirement), "#202");
    EXPECT_EQ(AchievementsTestText(entries[2].howToUnlock), "#203");
    EXPECT_TRUE(entries[2].defaultSet);
    EXPECT_EQ(entries[1].disabled, -1);
    EXPECT_EQ(entries[3].id, -1);
}

TEST_F(OnlineAchievementsTest, MissingColumnsGiveTheirDefaultsAndATableWithoutNamesGivesNothing)
{
    using namespace AchievementColumn;
    // The second list names columns left out of the worksheet altogether, which differs from a
    // column that is there with an empty or zero cell. Without a required count an achievement
    // needs 1, so it stays enabled and listed.
    UseTable({Row(0, u"ACH_A")}, {RequiredCount, SortOrder, Reward, Icon, Points});
    OnlineFeatures& features = Started();
    ASSERT_EQ(features.GetAchievementRecords().size(), 1u);
    EXPECT_EQ(At(0).RequiredCount, 1);
    EXPECT_EQ(At(0).SortOrder, -1);
    EXPECT_EQ(At(0).Points, 0);
    EXPECT_EQ(AchievementsTestText(At(0).Icon), "");
    EXPECT_EQ(features.GetSortedAchievements().size(), 1u);

    // `features` refers to the facade destroyed here and must not be used any more; the second
    // start gives a reference of its own.
    online.reset();
    UseTable({Row(0, u"ACH_A"), Row(1, u"ACH_B")}, {Group});
    OnlineFeatures& unnamed = Started();
    EXPECT_TRUE(unnamed.GetSortedAchievements().empty());
    // The array is sized for both rows even though neither is accepted: at(1) finds a slot, and
    // its Id is -1.
    EXPECT_EQ(unnamed.GetAchievementRecords().at(1).Id, -1);
    EXPECT_EQ(Logged("has no name or no group column"), 1u);
    // Initialised means that the build has run, not that it found an achievement.
    EXPECT_TRUE(unnamed.AreAchievementsInitialised());
}

TEST_F(OnlineAchievementsTest, RowsPastTheLimitAreNotReadAndAFarIdGrowsTheArrayNoFurther)
{
    // 401 rows, one over the limit. The letter comes from id % 26, so names repeat (ids 0 and 26
    // are both ACH_A), and the 400 definitions below show that rows with equal names are all
    // defined.
    std::vector<AchievementRow> rows;
    for (int32_t id = 0; id <= 400; ++id)
        rows.push_back(Row(id, (u"ACH_" + std::u16string(1, static_cast<char16_t>(u'A' + id % 26))).c_str()));
    OnlineFeatures& features = StartedWith(rows);
    // This limit is on the number of rows and is told apart from the limit on ids, which has its
    // own message. Row 400 is dropped before its id is looked at.
    EXPECT_EQ(Logged("InitializeOfflineAchievements(): Error. Too many achievements! (401 > 400). Skipping additional "
                     "achievements."),
              1u);
    EXPECT_EQ(features.GetAchievementRecords().size(), 400u) << "row 400 is never read";
    EXPECT_EQ(features.GetSortedAchievements().size(), 400u);
    EXPECT_EQ(fake->definitions.size(), 400u);

    online.reset();
    StartedWith({Row(0, u"ACH_A"), Row(5000, u"ACH_FAR")});
    // Two rows, yet 400 records: a table with id 0 alone gives one record, as the missing-columns
    // test shows, while the far id takes the array up to its limit and not to 5001.
    EXPECT_EQ(online->GetAchievementRecords().size(), 400u);
    EXPECT_EQ(Logged("Achievement ID is too large! (5000 > 400)"), 1u);

    // Ids 0, 2 and 400 with 3 disabled: the id past the limit neither sizes the array nor is saved.
    online.reset();
    OnlineFeatures& limited =
        StartedWith({Row(0, u"ACH_A"), Row(2, u"ACH_C"), Row(3, u"ACH_D", u"default", 0, -1), Row(400, u"ACH_FAR")});
    EXPECT_EQ(limited.GetAchievementRecords().size(), 400u);
    EXPECT_EQ(Logged("Achievement ID is too large! (400 > 400)"), 1u);
    EXPECT_FALSE(limited.UnlockAchievementById(400));
    EXPECT_EQ(At(3).RequiredCount, -1);
    ASSERT_TRUE(limited.SaveProfile());
    PlayerProfile saved;
    YDBase::YDString reason;
    const std::string bytes = folder.ReadBytes("Profile.dap");
    // Reads the file back through the profile's own reader, so the check covers what was written
    // and not what the facade holds in memory.
    ASSERT_TRUE(PlayerProfile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), saved, reason));
    ASSERT_EQ(saved.accounts.size(), 1u);
    EXPECT_EQ(saved.accounts[0].achievements.size(), 400u) << "one ACHV entry a record";
}

TEST_F(OnlineAchievementsTest, ARebuildKeepsProgressWhileNewAndReenabledRowsStartFromTheirColumns)
{
    OnlineFeatures& features = StartedWith({Row(0, u"ACH_A", u"default", 0, 3), Row(1, u"ACH_B", u"default", 0, -1)});
    // False because the count is 1 of 3: the return value tells whether this call unlocked the
    // achievement. The progress is there to be kept by the rebuild.
    EXPECT_FALSE(features.IncrementAchievementCount(0, 1));
    EXPECT_TRUE(features.UnlockAchievementById(0)) << "an unlock needs no count";
    // Replaces the rules while the facade is running. The facade notices nothing until
    // InitializeOfflineAchievements builds the records again from the new instance.
    UseTable({Row(0, u"ACH_A", u"default", 0, 5), Row(1, u"ACH_B", u"default", 0, 2), Row(2, u"ACH_C", u"default", 0, 4)});
    features.InitializeOfflineAchievements();
    EXPECT_TRUE(At(0).Unlocked);
    EXPECT_EQ(At(0).Count, 1);
    // The table now says 5, but a record that was already enabled keeps its 3. Id 1 had -1, so it
    // takes the new table's 2, and id 2 had no record at all.
    EXPECT_EQ(At(0).RequiredCount, 3) << "the first build's required count stays";
    EXPECT_FALSE(At(1).Unlocked);
    EXPECT_EQ(At(1).RequiredCount, 2) << "enabled now";
    EXPECT_EQ(At(2).RequiredCount, 4) << "a row an add-in brought";
    EXPECT_EQ(features.GetSortedAchievements().size(), 3u);
}

TEST_F(OnlineAchievementsTest, UnlocksGrantOfflineUntilTheServicesAreReadyThenForThePlayer)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    // Before the services are ready the grant goes out without a player, recorded as "-", and
    // counts as a success.
    EXPECT_TRUE(features.UnlockAchievement(YDBase::YDString(u"ACH_B")));
    EXPECT_EQ(Count("GrantAwards - ACH_B"), 1u);
    EXPECT_TRUE(fake->telemetry.empty()) << "offline, no telemetry goes out";
    EXPECT_TRUE(At(2).Unlocked);
    EXPECT_TRUE(At(2).IsNew);
    // True here means that the achievement is held, not that this call changed something, so
    // callers may repeat an unlock without harm.
    EXPECT_TRUE(features.UnlockAchievementById(2)) << "already unlocked";
    EXPECT_EQ(Count("GrantAwards - ACH_B"), 1u) << "and nothing granted again";
    EXPECT_TRUE(features.HasAchievement(YDBase::YDString(u"ACH_B")));
    EXPECT_FALSE(features.HasAchievement(YDBase::YDString(u"ach_b"))) << "names match exactly";
    EXPECT_TRUE(features.HasAchievementById(2));
    EXPECT_FALSE(features.HasAchievementById(401));
    features.ClearAchievementNew(2);
    EXPECT_FALSE(At(2).IsNew);

    // Names and ids that name nothing are refused and said so.
    EXPECT_FALSE(features.UnlockAchievement(YDBase::YDString(u"ACH_NONE")));
    EXPECT_EQ(Logged("UnlockAchievement(ACH_NONE): no achievement has that name"), 1u);
    EXPECT_FALSE(features.UnlockAchievement(YDBase::YDString()));
    // Id 3 lies inside the array but its slot is unused, so being in range is not enough for an
    // unlock.
    EXPECT_FALSE(features.UnlockAchievementById(3));
    EXPECT_FALSE(features.UnlockAchievementById(-1));
    EXPECT_EQ(Logged("UnlockAchievementById(-1): no achievement has that id"), 1u);

    // From here on a grant needs a player. userKnown is still false, so the next unlock marks its
    // record but its grant is refused.
    fake->Fire([](IOnlineFrameworkListener& listener) {
        listener.OnConnected();
        listener.OnServicesReady();
    });
    features.Update();
    // The result follows the grant and not the record: it is false although the record is
    // unlocked, as the next line checks.
    EXPECT_FALSE(features.UnlockAchievement(YDBase::YDString(u"ACH_A"))) << "no player to own the award";
    EXPECT_TRUE(At(0).Unlocked) << "the record stays unlocked";
    EXPECT_TRUE(fake->telemetry.empty()) << "a failed grant sends no telemetry";
    fake->userKnown = true;
    fake->userId = 42;
    EXPECT_TRUE(features.UnlockAchievement(YDBase::YDString(u"ACH_LATE")));
    EXPECT_EQ(Count("GrantAwards 42 ACH_LATE"), 1u);
    // Compares the whole list, so it also proves that neither the offline unlock nor the refused
    // grant left an event. "4" is the id of ACH_LATE as text.
    EXPECT_EQ(fake->telemetry, (std::vector<FakeOnlineFramework::TelemetryEvent>{
                                   {OnlineTelemetry::Game, OnlineTelemetry::Achievement, "4"}}))
        << "GAME/ACHI with the id";

    fake->achievementManager = false;
    EXPECT_FALSE(features.UnlockAchievementById(1)) << "no manager takes the award";
    features.Shutdown();
    EXPECT_EQ(Count("SetAchievementListener none"), 0u) << "without a manager there is no listener to remove";
}

TEST_F(OnlineAchievementsTest, CountingUnlocksOnceAtTheRequiredCount)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    // Five steps on a required count of 3: the count stops at 3, the achievement unlocks and a
    // single grant goes out. Further steps return false and leave the count where it is.
    EXPECT_TRUE(features.IncrementAchievementCount(2, 5));
    EXPECT_EQ(At(2).Count, 3);
    EXPECT_TRUE(At(2).Unlocked);
    EXPECT_EQ(Count("GrantAwards - ACH_B"), 1u);
    EXPECT_FALSE(features.IncrementAchievementCount(2, 1));
    EXPECT_EQ(At(2).Count, 3);
    EXPECT_EQ(features.GetAchievementEntry(2).count, 3);
    EXPECT_FALSE(features.IncrementAchievementCount(401, 1));
    EXPECT_FALSE(features.IncrementAchievementCount(0, std::numeric_limits<int32_t>::min())) << "no wrap below";
    EXPECT_EQ(features.GetAchievement(-1).Id, -1);
    EXPECT_EQ(features.GetAchievementEntry(999).count, 0) << "what a script's count of an unknown id reads";
}

TEST_F(OnlineAchievementsTest, GrantedDefaultAwardsQueueTheToastWithTheTitleAndADate)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    game.mode = 0;
    // Makes the fake answer a grant with a report, as the manager would. The toast and the date
    // come from that report, not from the unlock call itself.
    fake->answersGrants = true;
    ASSERT_TRUE(features.UnlockAchievementById(2));
    EXPECT_TRUE(features.GetAchievementPopupQueue().empty()) << "the report comes inside the pump";
    features.Update();
    // The part after the bar is the achievement's title, string 102. The queue has been handed on
    // to the interface by the end of the same Update.
    EXPECT_EQ(gui.popups, (std::vector<std::u16string>{u"#374939|#102"}));
    // Only the shape is checked, since no fixed date is given to the fake here. The pattern comes
    // from the locale formats that UseTable writes beside the achievements.
    EXPECT_TRUE(std::regex_match(AchievementsTestText(At(2).UnlockDate), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")))
        << AchievementsTestText(At(2).UnlockDate);
    EXPECT_FALSE(At(2).AwardedOnline) << "offline";

    // Awards of another group, or with no interface to show them, raise no toast.
    fake->grantGroup = "specialization";
    ASSERT_TRUE(features.UnlockAchievementById(0));
    features.Update();
    // Back to the default group, so that the missing interface is the one reason left for no
    // toast. The queue must still end up empty, or the toast would appear late once an interface
    // is there.
    fake->grantGroup = "default";
    game.gui = nullptr;
    ASSERT_TRUE(features.UnlockAchievementById(4));
    features.Update();
    EXPECT_EQ(gui.popups.size(), 1u);
    EXPECT_TRUE(features.GetAchievementPopupQueue().empty());
}

// Contrasts two ways of taking over the manager's awards. The login merges, so a local unlock that
// the service lacks survives; ApplyAwardStateFromFramework replaces, so the same unlock is lost.
TEST_F(OnlineAchievementsTest, TheLoginTakesWhatTheServiceHoldsAndTheProfileFollowsTheManager)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    ASSERT_TRUE(features.UnlockAchievementById(4));
    // At noon UTC it is the 24th in zones from 12 hours behind up to just under 12 hours ahead, so
    // the expected text also holds if the date is turned into local time.
    const int64_t spring = 1774353600; // 2026-03-24 12:00 UTC
    // ACH_LATE is reported as not awarded although the facade unlocked it above. This is the
    // conflict that the login and the later call settle differently.
    fake->groups["default"] = {Award("ACH_B", "default", true, 2026, spring), Award("ACH_LATE", "default", false)};
    fake->groups["specialization"] = {Award("ACH_A", "specialization", false)};
    fake->Fire([](IOnlineFrameworkListener& listener) { listener.OnLoginSucceeded(""); });
    features.Update();
    EXPECT_TRUE(At(2).Unlocked);
    EXPECT_TRUE(At(2).AwardedOnline);
    EXPECT_EQ(AchievementsTestText(At(2).UnlockDate), "2026-03-24");
    EXPECT_FALSE(At(0).Unlocked);
    EXPECT_TRUE(At(4).Unlocked);
    EXPECT_TRUE(At(4).AwardedOnline) << "an unlock made before the login is the service's now";

    // A result of 0 sets the retrieved flag and the failure after it clears the flag again, so the
    // flag tells of the latest answer and not of any earlier success.
    fake->Fire([](IOnlineFrameworkListener& listener) { listener.OnAwardsRetrieved(0); });
    features.Update();
    EXPECT_TRUE(features.AreAwardsRetrieved());
    fake->Fire([](IOnlineFrameworkListener& listener) { listener.OnAwardsRetrieved(-702); });
    features.Update();
    EXPECT_FALSE(features.AreAwardsRetrieved());

    // After the profile is read the manager's word stands, also where it takes an unlock back.
    features.ApplyAwardStateFromFramework();
    EXPECT_TRUE(At(2).Unlocked);
    EXPECT_FALSE(At(4).Unlocked);
}

TEST_F(OnlineAchievementsTest, TheOfflineImportGrantsAgainOnlyAwardsFiledUnderAnotherGroup)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    // Builds the import text: a head padded with zero bytes to 128, then entries of the form
    // name;group;number, each closed by "@", then one closing zero byte.
    auto data = [](const std::string& head, const std::string& entries) {
        std::string bytes = head;
        bytes.resize(128, '\0');
        return bytes + entries + '\0';
    };
    // Of the four entries one is granted: ach_b is held under "other" while the table says
    // "default". ACH_A has the table's group apart from case, ACH_LATE carries 0, and ACH_NONE is
    // in no row, so the result is 1.
    const std::string text =
        data("3;-4242", "ach_b;other;1@ACH_A;SPECIALIZATION;2@ACH_LATE;elsewhere;0@ACH_NONE;x;1@");
    const std::string before = text;
    EXPECT_EQ(features.ImportOfflineAwardText(text.data(), static_cast<int32_t>(text.size())), 1);
    // The order matters: the listener is taken off before the grant and put back after it, so
    // reports of these grants find no listener that could queue a toast.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetAchievementListener none", "GrantAwards - ach_b",
                                               "SetAchievementListener"}))
        << "the name as the data has it, matched ignoring case, and no pop-up for the profile's own grants";
    EXPECT_EQ(text, before) << "the caller's bytes are only read";

    // The last byte ends the text: a record that runs into it is not whole.
    calls.clear();
    // An entry is 14 bytes, so 128 + 28 keeps both entries but drops the closing zero. The last
    // byte, now the second entry's "@", is taken as the end of the text, which leaves that entry
    // unclosed and the result at 1.
    const std::string cut = data("3;0", "ach_b;other;1@ach_b;other;1@").substr(0, 128 + 28);
    EXPECT_EQ(features.ImportOfflineAwardText(cut.data(), static_cast<int32_t>(cut.size())), 1);

    // The same entry that counted above gives 0 under a head that starts with 1 instead of 3.
    const std::string old = data("1;0", "ach_b;other;1@");
    EXPECT_EQ(features.ImportOfflineAwardText(old.data(), static_cast<int32_t>(old.size())), 0);
    const char shortData[] = "3;-1;ach_b;other;1@";
    EXPECT_EQ(features.ImportOfflineAwardText(shortData, static_cast<int32_t>(sizeof shortData)), 0)
        << "shorter than its head";
    const std::string head = data("3;0", "").substr(0, 128);
    EXPECT_EQ(features.ImportOfflineAwardText(head.data(), 128), 0) << "a head and nothing else";
    EXPECT_EQ(features.ImportOfflineAwardText(nullptr, 10), 0);
}

// The two halves of a record's state come back by different ways: IsNew from the profile's
// entries, Unlocked from what the manager reports after its offline awards are imported.
TEST_F(OnlineAchievementsTest, TheProfileKeepsEachRecordsStateAndTheManagersOfflineAwards)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    ASSERT_TRUE(features.UnlockAchievementById(2));
    features.IncrementAchievementCount(4, 0);
    fake->offlineAwards = "the manager's offline awards";
    features.SaveProfile();

    // Clears both the records and the manager, so whatever LoadProfile brings back below cannot be
    // left over from before the save.
    features.ResetAchievements();
    EXPECT_EQ(Count("ResetAwards"), 1u);
    EXPECT_FALSE(At(2).Unlocked);
    EXPECT_FALSE(At(2).IsNew);

    fake->groups["default"] = {Award("ACH_B", "default", true)};
    features.LoadProfile();
    EXPECT_EQ(fake->importedOfflineAwards, "the manager's offline awards");
    EXPECT_TRUE(At(2).IsNew);
    EXPECT_TRUE(At(2).Unlocked) << "from the manager";
    EXPECT_FALSE(At(0).Unlocked);
}
}

// --- the player profile ---------------------------------------------------------------------

namespace
{
// Parses the profile from disk with its own reader. A failed read is reported with its reason but
// does not stop the test, and the profile is then returned as far as it got, so callers assert
// sizes before indexing.
PlayerProfile ReadProfileIn(const TestFolder& folder)
{
    const std::string bytes = folder.ReadBytes("Profile.dap");
    PlayerProfile profile;
    YDBase::YDString reason;
    EXPECT_TRUE(PlayerProfile::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), profile, reason))
        << AchievementsTestText(reason);
    return profile;
}

// Names in the order of the file, so comparisons also fix the order in which accounts were added.
std::vector<std::string> ProfileAccounts(const PlayerProfile& profile)
{
    std::vector<std::string> names;
    for (const PlayerProfile::Account& account : profile.accounts)
        names.push_back(AchievementsTestText(account.name));
    return names;
}

// Two installed add-ins; the profile's viewed flags come back through SetDetailsViewed.
class ProfileAddIns final : public Ydrin::IAddInsManager
{
public:
    std::vector<Listing> listed;
    std::vector<std::string> calls;
    std::vector<Listing> ListAddIns() const override { return listed; }
    void SetDetailsViewed(const YDBase::YDString& id, bool viewed) override
    {
        calls.push_back("viewed " + AchievementsTestText(id) + (viewed ? " 1" : " 0"));
    }
    void EnableAddIn(const YDBase::YDString& id, bool, bool) override
    {
        calls.push_back("enable " + AchievementsTestText(id));
    }
    void ApplyList() override { calls.push_back("apply"); }
};
}

TEST_F(OnlineAchievementsTest, TheFirstRunMakesTheProfileOfTheDefaultAccountAndTheNextRunReadsItBack)
{
    ProfileAddIns addIns;
    // The first add-in is enabled and viewed, the second neither, so the two can be told apart in
    // the saved file.
    addIns.listed = {{u"quest_pack", u"testmod", 0, true, {}, true}, {u"armour_pack", u"testmod", 0, false, {}, false}};
    // Registered before the facade starts, as the start-up both reads the list and saves it.
    // Declared after addIns, so the registration ends before the object it points to.
    QmTest::ScopedAppService<Ydrin::IAddInsManager> addInsService{&Ydrin::AppServices::addIns, &addIns};
    OnlineFeatures& first = StartedWith(ThreeAchievements());
    EXPECT_EQ(Logged("LoadProfile() : Failed to load profile save file:"), 1u) << "a first run has no profile";

    // The start-up's save made the file: one entry, made before any login.
    const std::string bytes = folder.ReadBytes("Profile.dap");
    ASSERT_GT(bytes.size(), 28u);
    // The header's first five fields of four characters each, blanks included: "PC  " counts as
    // one of them.
    EXPECT_EQ(bytes.substr(0, 20), std::string("GFF V4.0PC  PSAVV1.0"));
    PlayerProfile made = ReadProfileIn(folder);
    EXPECT_EQ(AchievementsTestText(made.currentAccount), "default");
    EXPECT_EQ(ProfileAccounts(made), std::vector<std::string>{"default"});
    EXPECT_EQ(made.buildAtSave, static_cast<int32_t>(YDBase::GetBuildNumber()));
    EXPECT_EQ(made.buildAtCreation, made.buildAtSave);
    ASSERT_EQ(made.addIns.size(), 2u);
    EXPECT_EQ(AchievementsTestText(made.addIns[0].uid), "quest_pack");
    EXPECT_TRUE(made.addIns[0].enabled);
    EXPECT_TRUE(made.addIns[0].detailsViewed);
    EXPECT_FALSE(made.addIns[1].detailsViewed);

    ASSERT_TRUE(first.UnlockAchievementById(2));
    fake->offlineAwards = "3;-1;ACH_B;default;1@";
    EXPECT_TRUE(first.SaveProfile());
    const PlayerProfile saved = ReadProfileIn(folder);
    ASSERT_EQ(saved.accounts.size(), 1u);
    EXPECT_EQ(saved.accounts[0].offlineAwards, "3;-1;ACH_B;default;1@");
    ASSERT_EQ(saved.accounts[0].achievements.size(), first.GetAchievementRecords().size());
    EXPECT_EQ(saved.accounts[0].achievements[2].index, 2u);
    EXPECT_TRUE(saved.accounts[0].achievements[2].isNew);

    // The next run: the records and the manager take the stored state back, and the add-ins
    // their viewed flags, but not their enabled ones (those are the add-in list's).
    addIns.listed[0].detailsViewed = false;
    addIns.listed[1].enabled = true;
    addIns.calls.clear();
    online.reset();
    // The old framework is not to be used past this point; the start below sets the pointer again.
    fake = nullptr;
    OnlineFeatures& next = StartedWith(ThreeAchievements());
    EXPECT_EQ(Logged("LoadProfile() : Failed to load profile save file:"), 1u) << "not again";
    EXPECT_TRUE(At(2).IsNew);
    EXPECT_EQ(fake->importedOfflineAwards, "3;-1;ACH_B;default;1@");
    EXPECT_EQ(AchievementsTestText(next.GetLastAccountName()), "default");
    // The whole list is compared, so the absence of an "enable" entry is part of the check, as is
    // the list being applied before the viewed flags are set.
    EXPECT_EQ(addIns.calls, (std::vector<std::string>{"apply", "viewed quest_pack 1", "viewed armour_pack 0"}));
    EXPECT_TRUE(next.IsProfileReady());
}

TEST_F(OnlineAchievementsTest, EachAccountOnTheMachineKeepsItsOwnAchievementsAcrossLogins)
{
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    features.Update();
    // Sends the login only. The answer is fired separately by `succeed`, or by a failure event, so
    // a test can look at the state while the login is still pending.
    const auto loginAs = [&](const char16_t* account)
    {
        features.SetLoginCredentials(YDBase::YDString(account), YDBase::YDString(u"Sw0rdfish"));
        features.Login();
    };
    const auto succeed = [&]
    {
        fake->Fire([](IOnlineFrameworkListener& l) { l.OnLoginSucceeded(""); });
        features.Update();
    };

    // The first login takes over what was earned before it.
    ASSERT_TRUE(features.UnlockAchievementById(2));
    loginAs(u"ilse@example.org");
    EXPECT_EQ(Count("ResetAwards"), 0u) << "the entry made before any login is not switched away";
    succeed();
    // The "default" entry has been renamed, not joined by a second one, so the unlock made before
    // the login now belongs to this account.
    EXPECT_EQ(ProfileAccounts(ReadProfileIn(folder)), std::vector<std::string>{"ilse@example.org"});
    EXPECT_EQ(gui.dialogs, std::vector<std::u16string>{u"#395036|#325483|GUI.DialogBoxClosed"});
    // Set after the login, so it reaches the file only when the next switch puts this account's
    // state away.
    fake->offlineAwards = "ilse's awards";

    // Another account: ilse's state is put away, the new account starts with nothing.
    loginAs(u"kethra@example.org");
    EXPECT_EQ(Count("ResetAwards"), 1u);
    EXPECT_FALSE(At(2).IsNew);
    // Filled while a login is pending and empty again once it has succeeded or failed.
    EXPECT_EQ(AchievementsTestText(features.GetProfileAccountName()), "kethra@example.org");
    succeed();
    EXPECT_EQ(gui.dialogs.back(), u"#395037|#325483|GUI.DialogBoxClosed");
    EXPECT_TRUE(features.GetProfileAccountName().IsEmpty());
    fake->offlineAwards = "kethra's awards";
    features.UnlockAchievementById(4);
    ASSERT_TRUE(At(4).IsNew);
    EXPECT_EQ(ProfileAccounts(ReadProfileIn(folder)),
              (std::vector<std::string>{"ilse@example.org", "kethra@example.org"}));

    // Back to ilse: her awards reach the manager before the login is sent.
    calls.clear();
    loginAs(u"ilse@example.org");
    EXPECT_EQ(fake->importedOfflineAwards, "ilse's awards");
    ASSERT_FALSE(calls.empty());
    // rfind with position 0 tests for a prefix. Login being the last recorded call, together with
    // the import checked above, shows that the stored awards went in first.
    EXPECT_EQ(calls.back().rfind("Login ilse@example.org", 0), 0u);
    EXPECT_TRUE(At(2).IsNew);
    EXPECT_FALSE(At(4).IsNew);
    succeed();
    const PlayerProfile profile = ReadProfileIn(folder);
    ASSERT_EQ(profile.accounts.size(), 2u);
    EXPECT_EQ(profile.accounts[1].offlineAwards, "kethra's awards");
    EXPECT_TRUE(profile.accounts[1].achievements.at(4).isNew);
    // The first account's id 2 must not leak into the second one's entry, which has earned id 4
    // alone.
    EXPECT_FALSE(profile.accounts[1].achievements.at(2).isNew);
    EXPECT_EQ(AchievementsTestText(profile.currentAccount), "ilse@example.org");

    // A refused login of an account new to the machine leaves no entry, and ilse's state returns.
    loginAs(u"nobody@example.org");
    EXPECT_EQ(AchievementsTestText(features.GetProfileAccountName()), "nobody@example.org");
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnLoginFailed(7, 0, nullptr); });
    features.Update();
    EXPECT_TRUE(features.GetProfileAccountName().IsEmpty());
    EXPECT_TRUE(At(2).IsNew);
    EXPECT_TRUE(features.SaveProfile());
    EXPECT_EQ(ProfileAccounts(ReadProfileIn(folder)),
              (std::vector<std::string>{"ilse@example.org", "kethra@example.org"}));
}

TEST_F(OnlineAchievementsTest, AProfileThatCannotBeReadStaysAsItIsAndAnEmptyOneIsMadeAnew)
{
    // The header is right and the rest is not, so the refusal comes from reading the contents and
    // not from a wrong file type.
    const std::string damaged = "GFF V4.0PC  PSAVV1.0 and then nothing a reader can follow";
    folder.Write("Profile.dap", damaged);
    OnlineFeatures& features = StartedWith(ThreeAchievements());
    EXPECT_EQ(Logged("LoadProfile() : Failed to load profile save file:"), 1u);
    // After a failed load saving is refused for the rest of the run. Otherwise the nearly empty
    // state in memory would replace a file that may still hold the player's progress.
    EXPECT_FALSE(features.SaveProfile());
    EXPECT_EQ(folder.ReadBytes("Profile.dap"), damaged) << "not written over in this run";
    EXPECT_FALSE(features.IsProfileReady());

    // An empty file holds nothing to lose, so it is treated unlike a damaged one: it may be
    // replaced.
    online.reset();
    folder.Write("Profile.dap", "");
    StartedWith(ThreeAchievements());
    EXPECT_EQ(ProfileAccounts(ReadProfileIn(folder)), std::vector<std::string>{"default"})
        << "the empty file went and the start-up's save made a new one";
}

// A profile that does not read whole is refused with the line and never written over from what
// was read of it: a read that stops short (the file layer's read fault), and a file whose account
// list points past its end (16 bytes flipped in the middle of a real profile).
TEST_F(OnlineAchievementsTest, AProfileThatDoesNotReadWholeIsRefusedAndNeverWrittenBack)
{
    // A good profile of this build to cut short.
    StartedWith(ThreeAchievements());
    ASSERT_TRUE(online->UnlockAchievementById(2));
    ASSERT_TRUE(online->SaveProfile());
    const std::string good = folder.ReadBytes("Profile.dap");
    online.reset();
    // The file is read from the source tree. A stream that fails to open gives an empty string,
    // which the size check below turns into a clear failure.
    std::ifstream repro(std::string(QM_SOURCE_DIR) + "/fuzz/corpus/PlayerProfile/flipped_middle.dap",
                        std::ios::binary);
    const std::string flipped((std::istreambuf_iterator<char>(repro)), std::istreambuf_iterator<char>());
    ASSERT_EQ(flipped.size(), 844u);

    // `bytes` refers to the strings above, which outlive the loop. The first case has good
    // contents and a failing read, the second a full read of bad contents, so each reaches a
    // refusal of its own.
    const struct
    {
        const char* what;
        const std::string& bytes;
        const char* readFault;
        const char* reason;
    } cases[] = {
        {"a short read", good, "Profile.dap", "it gave"},
        {"a list past the end", flipped, "", "a list or a text of it lies past its end"},
    };
    for (const auto& c : cases)
    {
        folder.Write("Profile.dap", c.bytes);
        // Taken anew in each round, because the log already holds the line of the first start,
        // when there was no profile yet.
        const size_t failedBefore = Logged("LoadProfile() : Failed to load profile save file:");
        // The fault is in force around the start-up alone, so it acts on the load and not on the
        // checks that follow.
        Win32::SetReadFault(c.readFault);
        OnlineFeatures& features = StartedWith(ThreeAchievements());
        Win32::SetReadFault("");
        EXPECT_EQ(Logged("LoadProfile() : Failed to load profile save file:"), failedBefore + 1) << c.what;
        EXPECT_EQ(Logged(c.reason), 1u) << c.what;
        EXPECT_FALSE(features.IsProfileReady()) << c.what;
        EXPECT_EQ(features.GetProfile(), nullptr) << c.what;
        EXPECT_FALSE(features.SaveProfile()) << c.what;
        // Shut down before the bytes are compared, so a save attempted on the way out would be
        // caught as well.
        features.Shutdown();
        EXPECT_EQ(folder.ReadBytes("Profile.dap"), c.bytes) << c.what << ": left byte for byte";
        online.reset();
    }
}
