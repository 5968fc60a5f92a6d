// The plot manager over plot files written with the GFF V4.0 writer: lookups by GUID and name, the
// parent walks, flag reads and sets with the plot script's events, the three routes of a set
// (journal, codex, tutorial) with what repeated sets may do, and the "PLMR" save.
#include "StoryTestWorld.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace PlotManagerTestLocal
{
namespace
{
using namespace StoryTest;
using YDBase::YDString;

// Fixture joining a real PlotManager and a real Journal through two recording worlds. A test sets
// a flag on the manager, the manager reaches the journal through world, and the test then reads
// the journal's lists and the strings the worlds recorded. GoogleTest builds a new fixture for
// each TEST_F, so set bits, alerts and extra plots don't leak from one test into the next.
struct Plots : testing::Test
{
    Registry registry;
    RecordingPlotWorld world;
    RecordingJournalWorld journalWorld;
    // Members are built in declaration order and destroyed in reverse, so the worlds must stay
    // above the journal and manager that hold their addresses.
    Journal journal{&journalWorld};
    PlotManager manager{&world};

    Plots()
    {
        // The two sides point at each other, which can be tied only once both exist. A test that
        // sets world.journal to null later cuts the manager off from the journal.
        world.journal = &journal;
        journalWorld.plots = &manager;
        AddPlots(manager, RoutePlots());
    }
    // Flattens the open quests to "resRef: description" in list order, for example "q_main: It
    // begins", so one comparison covers which quests are listed, their order and their current
    // text.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> out;
        for (const JournalEntry* entry : journal.GetPlotList())
            out.push_back(Narrow(entry->resRef.Value()) + ": " + Narrow(entry->description.Value().GetText()));
        return out;
    }
};

TEST_F(Plots, FindsPlotsByGuidThenNameAndAnswersDefaultsForUnknownOnes)
{
    // Has to stop the test on null: the next line compares two lookups, and two failed ones would
    // also be equal.
    ASSERT_NE(manager.FindPlot(W(u"G-MAIN")), nullptr);
    EXPECT_EQ(manager.FindPlot(W(u"q_main")), manager.FindPlot(W(u"G-MAIN")));
    EXPECT_EQ(manager.FindPlot(W(u"Q_MAIN")), nullptr) << "names compare exactly";
    EXPECT_EQ(Narrow(manager.GetPlotResRef(W(u"G-SUB"))), "q_sub");
    EXPECT_EQ(Narrow(manager.GetPlotName(W(u"q_sub")).GetText()), "Sub Quest");
    EXPECT_EQ(Narrow(manager.GetPlotFlagName(W(u"q_main"), 2)), "FLAG_2");
    EXPECT_EQ(manager.GetPlotFlagRewardId(W(u"q_main"), 130), 230);
    EXPECT_EQ(Narrow(manager.GetPlotFlagText(W(u"q_main"), 1).GetText()), "Find the door");
    YDString guid;
    // The result tells whether the plot was found; the GUID itself comes back through the second
    // argument.
    EXPECT_TRUE(manager.GetPlotGUID(W(u"cdx_lore"), guid));
    EXPECT_EQ(Narrow(guid), "G-CDX");

    // From here on the lookups miss, and each getter has its own answer for that: null, an empty
    // string, 0, -1 or false. For the reward the plot exists and just flag 77 is unknown.
    EXPECT_EQ(manager.FindPlot(W(u"nothing")), nullptr);
    EXPECT_TRUE(manager.GetPlotResRef(W(u"nothing")).IsEmpty());
    EXPECT_EQ(manager.GetPlotFlagRewardId(W(u"q_main"), 77), 0);
    EXPECT_EQ(manager.GetNameStringId(W(u"nothing")), -1);
    EXPECT_FALSE(manager.GetPlotFlag(W(u"nothing"), 0, true, InvalidObjectId));
    EXPECT_TRUE(manager.IsPlotFlagDefined(W(u"q_main"), 130));
    // Flag 3 is low enough to have a stored bit, but q_main's file doesn't list it, and the list
    // is what counts.
    EXPECT_FALSE(manager.IsPlotFlagDefined(W(u"q_main"), 3));
}

TEST_F(Plots, RootWalksSkipGroupsAndEndOnAParentCycle)
{
    EXPECT_EQ(Narrow(manager.GetRootPlotResRef(W(u"G-SUB"))), "q_main");
    EXPECT_EQ(Narrow(manager.GetRootPlotName(W(u"q_sub")).GetText()), "Main Quest");
    EXPECT_EQ(Narrow(manager.GetRootPlotResRef(W(u"G-GQ"))), "q_grouped") << "a group is no root";

    // Two plots that name each other as parent, so a walk that just followed parents would never
    // end.
    Fixtures::PlotEntry a = Plot("loop_a", "G-A", PlotManager::QuestType, "A", {});
    Fixtures::PlotEntry b = Plot("loop_b", "G-B", PlotManager::QuestType, "B", {});
    a.parentGuid = "G-B";
    b.parentGuid = "G-A";
    AddPlots(manager, {a, b});
    const YDString root = manager.GetRootPlotResRef(W(u"G-A"));
    // A loop has no top, so either plot is accepted. What matters is that the walk returns, and
    // with a plot of the loop rather than an empty name.
    EXPECT_TRUE(Narrow(root) == "loop_a" || Narrow(root) == "loop_b");
    EXPECT_FALSE(manager.GetRootPlotName(W(u"G-B")).GetText().IsEmpty());
}

TEST_F(Plots, ReadsRunTheScriptWithEvent28AndDefinedFlagsTakeItsAnswer)
{
    EXPECT_FALSE(manager.GetPlotFlag(W(u"q_main"), 0, false, InvalidObjectId));
    EXPECT_TRUE(world.calls.empty()) << "no script asked for";
    // The script runs this time, yet the result is still the stored bit, which is clear. Its
    // answer decides only for a flag such as 200 further down.
    EXPECT_FALSE(manager.GetPlotFlag(W(u"q_main"), 0, true, 42));
    ASSERT_EQ(world.calls.size(), 1u);
    // A reference into world.calls, to be used only before the next script run: another recorded
    // call may move the vector's elements.
    const PlotManager::ScriptCall& call = world.calls[0];
    EXPECT_EQ(call.eventType, PlotManager::FlagReadEvent);
    EXPECT_EQ(Narrow(call.script), "plt_main");
    EXPECT_EQ(Narrow(call.guid), "G-MAIN");
    EXPECT_EQ(Narrow(call.name), "q_main");
    EXPECT_EQ(call.type, PlotManager::QuestType);
    EXPECT_EQ(call.objectId, 42u);

    // Flag 200 is no listed flag: the script answers all the same; without a script, false.
    EXPECT_TRUE(manager.GetPlotFlag(W(u"q_main"), 200, false, InvalidObjectId)) << "no integer returned";
    // Gives the script an explicit answer for flag 200. Without an entry here the read above came
    // out true.
    world.results[200] = false;
    EXPECT_FALSE(manager.GetPlotFlag(W(u"q_main"), 200, false, InvalidObjectId));
    EXPECT_FALSE(manager.GetPlotFlag(W(u"q_sub"), 200, true, InvalidObjectId));
}

TEST_F(Plots, AQuestFlagFillsTheJournalAlertsAndMarkersOnceAndFinalCompletes)
{
    manager.SetPlotFlag(W(u"q_main"), 0, true, true, 9);
    ASSERT_EQ(world.calls.size(), 1u);
    EXPECT_EQ(world.calls[0].eventType, PlotManager::FlagSetEvent);
    EXPECT_EQ(world.calls[0].value, 1);
    EXPECT_EQ(world.calls[0].oldValue, 0);
    EXPECT_TRUE(manager.GetPlotFlag(W(u"q_main"), 0, false, InvalidObjectId));
    EXPECT_EQ(Listed(), std::vector<std::string>({"q_main: It begins"}));
    EXPECT_EQ(Narrow(journal.GetActivePlotResRef()), "q_main");
    EXPECT_EQ(world.alerts, std::vector<std::string>({"new q_main 'Main Quest' 0"}));

    // Set again: the script runs (old value 1), nothing else happens.
    manager.SetPlotFlag(W(u"q_main"), 0, true, true, 9);
    // The bit was already set by the first call, so the script sees old value 1, while the alert
    // count stays at 1 because a repeated set stops short of the journal.
    EXPECT_EQ(world.calls.back().oldValue, 1);
    EXPECT_EQ(world.alerts.size(), 1u);

    manager.SetPlotFlag(W(u"q_main"), 1, true, false, InvalidObjectId);
    EXPECT_EQ(world.calls.size(), 2u) << "runScript false";
    // The second flag replaces the text of the existing entry; it doesn't add another line for the
    // same quest.
    EXPECT_EQ(Listed(), std::vector<std::string>({"q_main: Find the door"}));
    // Destinations are keyed by the target's tag and hold plot GUIDs, not plot names. A missing
    // key makes at() throw, which also fails the test.
    EXPECT_EQ(journal.GetDestinationMap().at(W(u"door")), std::vector<YDString>({W(u"G-MAIN")}));
    // The quest is already listed, so the update raises a banner where the first flag raised a
    // "new" alert.
    EXPECT_EQ(world.alerts.back(), "banner q_main");

    // Cleared: only the bit goes.
    manager.SetPlotFlag(W(u"q_main"), 1, false, false, InvalidObjectId);
    EXPECT_FALSE(manager.GetPlotFlag(W(u"q_main"), 1, false, InvalidObjectId));
    // The marker set by flag 1 outlives the flag: clearing doesn't undo what setting did to the
    // journal.
    EXPECT_EQ(journal.GetDestinationMap().at(W(u"door")).size(), 1u);

    // Flag 2 is the final one. The quest leaves the open list for the completed one, the
    // completion event fires, and no plot stays active.
    manager.SetPlotFlag(W(u"q_main"), 2, true, false, InvalidObjectId);
    EXPECT_TRUE(journal.GetPlotList().IsEmpty());
    ASSERT_EQ(journal.GetCompletedPlots().Size(), 1);
    EXPECT_EQ(world.alerts.back(), "banner done q_main");
    EXPECT_EQ(journalWorld.completedEvents, std::vector<std::string>({"Main Quest"}));
    EXPECT_EQ(journal.GetActivePlot(), nullptr);
}

// Flag 130 lies above 127, the last flag with a stored bit. The manager therefore can't tell a
// second set from the first, and the journal update runs each time.
TEST_F(Plots, ADefinedFlagRepeatsItsJournalUpdateOnEverySet)
{
    manager.SetPlotFlag(W(u"q_main"), 130, true, false, InvalidObjectId);
    EXPECT_EQ(world.calls.size(), 1u) << "a defined flag's script runs whatever runScript says";
    // Cleared by hand, so that finding it true below can only be the work of the second set.
    journal.GetPlotList()[0]->updated.SetValue(false);
    manager.SetPlotFlag(W(u"q_main"), 130, true, false, InvalidObjectId);
    EXPECT_TRUE(journal.GetPlotList()[0]->updated.Value());
    EXPECT_EQ(world.alerts, std::vector<std::string>({"new q_main 'Main Quest' 0", "banner q_main"}));
}

TEST_F(Plots, ASubQuestWaitsForItsParentAndIsFiledUnderItsName)
{
    // The parent q_main isn't in the journal yet, so the entry is held as pending: not listed, and
    // no alert raised.
    manager.SetPlotFlag(W(u"q_sub"), 0, true, false, InvalidObjectId);
    EXPECT_TRUE(journal.GetPlotList().IsEmpty());
    ASSERT_EQ(journal.GetPendingEntries().Size(), 1);
    EXPECT_EQ(Narrow(journal.GetPendingEntries()[0]->parentPlot.Value()), "q_main") << "the parent GUID resolved";
    EXPECT_TRUE(world.alerts.empty());

    manager.SetPlotFlag(W(u"q_main"), 0, true, false, InvalidObjectId);
    // Setting the parent's flag releases the pending child in the same call, and the parent is
    // listed ahead of it.
    EXPECT_EQ(Listed(), std::vector<std::string>({"q_main: It begins", "q_sub: Sub begins"}));
    EXPECT_TRUE(journal.GetPendingEntries().IsEmpty());
    EXPECT_EQ(Narrow(journal.GetQuestGroupOf(W(u"q_sub"))), "");

    manager.SetPlotFlag(W(u"q_grouped"), 0, true, false, InvalidObjectId);
    // Index 2, after q_main and q_sub. A plot whose parent is a group is listed at once: the group
    // goes into plotGroup, parentPlot stays empty, and there is nothing to wait for.
    const JournalEntry* grouped = journal.GetPlotList()[2];
    EXPECT_EQ(Narrow(grouped->plotGroup.Value()), "grp_act1");
    EXPECT_TRUE(grouped->parentPlot.Value().IsEmpty());
    // The entry holds "grp_act1" but the upper-case name finds the group, so this lookup ignores
    // case, unlike FindPlot.
    EXPECT_EQ(Narrow(journal.FindPlotGroup(W(u"GRP_ACT1"))->name.Value().GetText()), "Act One");
}

TEST_F(Plots, Type12TakesTheCodexRouteOnlyForTheTableExceptions)
{
    // An exception is a pair of plot name and flag, so the route is chosen per flag: flag 0 of
    // "mix" goes to the codex while flag 1 of the same plot files a quest.
    world.codexExceptions.insert({"mix", 0});
    manager.SetPlotFlag(W(u"mix"), 0, true, false, InvalidObjectId);
    EXPECT_TRUE(journal.GetPlotList().IsEmpty());
    manager.SetPlotFlag(W(u"mix"), 1, true, false, InvalidObjectId);
    EXPECT_EQ(Listed(), std::vector<std::string>({"mix: As quest"}));
    // The size is tested first in the same condition because EXPECT doesn't stop the test, and
    // indexing an empty vector would be undefined.
    EXPECT_TRUE(world.alerts.size() == 1 && world.alerts[0] == "banner mix") << "type 12 raises no new-quest alert";

    manager.SetPlotFlag(W(u"cdx_lore"), 0, true, false, InvalidObjectId);
    EXPECT_EQ(journal.GetPlotList().Size(), 1) << "a codex plot files no quest";
}

TEST_F(Plots, ATutorialPlotSetsItsRunOfListedFlagsAndStopsAtAGapOrASetFlag)
{
    // Setting flag 0 carries on to 1 and 2, then ends because 3 isn't listed. Flag 5 lies beyond
    // the gap and stays clear.
    manager.SetPlotFlag(W(u"tut_basics"), 0, true, false, InvalidObjectId);
    EXPECT_EQ(world.tutorials, (std::vector<std::pair<std::string, int32_t>>{{"G-TUT", 0}, {"G-TUT", 1}, {"G-TUT", 2}}));
    EXPECT_TRUE(manager.GetPlotFlag(W(u"tut_basics"), 2, false, InvalidObjectId));
    EXPECT_FALSE(manager.GetPlotFlag(W(u"tut_basics"), 5, false, InvalidObjectId));

    // Flag 1 already set stops the run that starts below it.
    manager.SetPlotFlag(W(u"tut_basics"), 0, false, false, InvalidObjectId);
    world.tutorials.clear();
    // Only flag 0 was cleared, so 1 and 2 are still set. The run shows tutorial 0 again and ends
    // on meeting flag 1.
    manager.SetPlotFlag(W(u"tut_basics"), 0, true, false, InvalidObjectId);
    EXPECT_EQ(world.tutorials, (std::vector<std::pair<std::string, int32_t>>{{"G-TUT", 0}}));

    // Without the option nothing shows, and the run is set all the same.
    world.tutorials.clear();
    world.showTutorials = false;
    manager.SetPlotFlag(W(u"tut_basics"), 5, true, false, InvalidObjectId);
    EXPECT_TRUE(world.tutorials.empty());
    EXPECT_TRUE(manager.GetPlotFlag(W(u"tut_basics"), 5, false, InvalidObjectId));
}

// One set call here leads to 3000 flags. If each flag set the next by a nested call, the stack
// would grow with the length of the list.
TEST_F(Plots, ALongTutorialRunIsSetWithoutDeepRecursion)
{
    // Defined flags above 127 never read as set, so the whole run follows.
    constexpr int32_t Count = 3000;
    std::vector<Fixtures::PlotFlagEntry> flags;
    for (int32_t i = 0; i < Count; ++i)
        flags.push_back(Flag(i, ""));
    AddPlots(manager, {Plot("tut_long", "G-LONG", TutorialType, "Long", flags)});
    manager.SetPlotFlag(W(u"tut_long"), 0, true, false, InvalidObjectId);
    ASSERT_EQ(world.tutorials.size(), static_cast<size_t>(Count));
    // Flags 0 to 127 start out clear and 128 to 2999 have no bit to stop at, so the run ends only
    // where the list does, at 2999.
    EXPECT_EQ(world.tutorials.back().second, Count - 1);
}

TEST_F(Plots, FlagsBelowZeroAndTheTopOfATutorialRunChangeNoRecordAndAreLogged)
{
    // Listed in the file, so only the index itself can refuse them; INT_MIN would follow INT_MAX
    // in a run whose next index wrapped.
    AddPlots(manager, {Plot("tut_edge", "G-EDGE", TutorialType, "Edge",
                            {Flag(INT_MIN, "Wrapped"), Flag(-33, "Entry"), Flag(-32, "Word -1"), Flag(-2, "Bit 30"),
                             Flag(-1, "Bit 31"), Flag(0, "Zero"), Flag(INT_MAX, "Top")})});
    // The plot was added just now, so its record is the last one.
    const int32_t index = manager.GetRecordCount() - 1;
    // Must be a copy: the record read after the calls is a reference to the live one, and two
    // references would always compare equal.
    const PlotRecord before = manager.GetRecord(index);
    struct Case
    {
        int32_t flag;
        std::vector<std::pair<std::string, int32_t>> tutorials;
        const char* logged;
    };
    // With 32 flags to a word, -1 to -32 would land one word before the first and -33 two words
    // before it. INT_MAX is different: it is a valid listed flag without a stored bit, so its
    // tutorial shows once, and the run ends there because no higher index exists.
    const Case cases[] = {{-1, {}, "below 0"},        {-2, {}, "below 0"}, {-32, {}, "below 0"},
                          {-33, {}, "below 0"},       {INT_MIN, {}, "below 0"},
                          {INT_MAX, {{"G-EDGE", INT_MAX}}, "the highest there is"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flag);
        // Created anew in each round, so the warnings read below belong to this flag alone.
        QmTest::LogCapture log;
        world.tutorials.clear();
        manager.SetPlotFlag(W(u"tut_edge"), c.flag, true, true, InvalidObjectId);
        // The clear goes by GUID where the set went by name, and it must leave the record alone
        // too. It adds no tutorial, so INT_MAX still expects a single one.
        manager.SetPlotFlag(W(u"G-EDGE"), c.flag, false, true, InvalidObjectId);
        const PlotRecord& after = manager.GetRecord(index);
        // The two index fields are compared along with the flag words, since a write outside the
        // words would show up in neighbouring data instead.
        EXPECT_EQ(after.flagWords, before.flagWords);
        EXPECT_EQ(after.entryIndex, before.entryIndex);
        EXPECT_EQ(after.resourceIndex, before.resourceIndex);
        EXPECT_EQ(Narrow(manager.GetPlotResRef(W(u"G-EDGE"))), "tut_edge");
        EXPECT_EQ(world.tutorials, c.tutorials);
        const std::vector<std::string> lines = log.Lines("Warning");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.front().find(c.logged), std::string::npos) << lines.front();
    }
}

TEST_F(Plots, TheStoryPlotsFlagsGiveTheStoryTextEveryTime)
{
    journal.SetStoryPlot(W(u"story_main"));
    manager.SetPlotFlag(W(u"story_main"), 0, true, false, InvalidObjectId);
    EXPECT_EQ(Narrow(journal.GetStoryText().GetText()), "Chapter one");
    // Blanks the text so that its return can only come from the second set. Flag 0 is already set
    // by then, so the story text is handed over even on a repeat.
    journal.SetStoryText(TlkString());
    manager.SetPlotFlag(W(u"story_main"), 0, true, false, InvalidObjectId);
    EXPECT_EQ(Narrow(journal.GetStoryText().GetText()), "Chapter one");
}

TEST_F(Plots, WithoutAJournalFlagsAreStoredAndNothingElseHappens)
{
    // Breaks the link made in the fixture. The bit must still be stored, while the alerts that go
    // with a journal update are absent.
    world.journal = nullptr;
    manager.SetPlotFlag(W(u"q_main"), 0, true, false, InvalidObjectId);
    EXPECT_TRUE(manager.GetPlotFlag(W(u"q_main"), 0, false, InvalidObjectId));
    EXPECT_TRUE(world.alerts.empty());
    // A flag missing from the list is never set.
    manager.SetPlotFlag(W(u"q_main"), 3, true, false, InvalidObjectId);
    EXPECT_FALSE(manager.GetPlotFlag(W(u"q_main"), 3, false, InvalidObjectId));
}

TEST_F(Plots, TheSaveRoundTripsIntoAFreshManagerAndKeepsPlotsWhoseFileIsGone)
{
    manager.SetPlotFlag(W(u"q_main"), 0, true, false, InvalidObjectId);
    manager.SetPlotFlag(W(u"q_main"), 1, true, false, InvalidObjectId);
    // A flag on a second plot, so that the saved words differ between records and a mix-up of
    // records would show.
    manager.SetPlotFlag(W(u"cdx_lore"), 1, true, false, InvalidObjectId);
    SaveDocument save(&PlotManager::DeclareSaveStructs);
    manager.SaveState(save.slot);
    // A plot that only a save knows.
    GFF4List list = save.slot.GetList(PlotManager::EntryListLabel);
    // Grows the saved list by one, leaving the elements already written in place; the new last
    // element becomes the unknown plot.
    list.Resize(list.GetCount() + 1);
    GFF4Struct extra = list.GetStructElement(list.GetCount() - 1);
    extra.SetStringField(PlotManager::GuidSaveLabel, W(u"G-GONE"));
    // Word 3 holds flags 96 to 127, and 0x80000000 is its bit 31: 3 * 32 + 31 = 127, the highest
    // flag that is stored.
    extra.SetUInt32Field(PlotManager::FirstWordSaveLabel + 3, 0x80000000u);

    GFF4Document loaded;
    RecordingPlotWorld freshWorld;
    PlotManager fresh(&freshWorld);
    AddPlots(fresh, RoutePlots());
    fresh.LoadState(save.Reloaded(loaded));
    // Stops the test on a mismatch, since the loop below indexes both managers alike. The one
    // record more is G-GONE.
    ASSERT_EQ(fresh.GetRecordCount(), manager.GetRecordCount() + 1);
    for (int32_t i = 0; i < manager.GetRecordCount(); ++i)
    {
        // Both managers loaded the same plots in the same order, so equal indexes mean equal
        // plots; the unknown plot comes after them.
        EXPECT_EQ(Narrow(fresh.GetRecord(i).guid), Narrow(manager.GetRecord(i).guid));
        EXPECT_EQ(fresh.GetRecord(i).flagWords, manager.GetRecord(i).flagWords);
    }
    EXPECT_TRUE(fresh.GetPlotFlag(W(u"G-GONE"), 127, true, InvalidObjectId));
    EXPECT_TRUE(freshWorld.calls.empty()) << "a plot without its file runs no script";
    EXPECT_TRUE(fresh.GetPlotResRef(W(u"G-GONE")).IsEmpty());

    // Saves the loaded state once more: a plot without a file must be written back with its bits,
    // or its progress would be lost after one load and save.
    SaveDocument again(&PlotManager::DeclareSaveStructs);
    fresh.SaveState(again.slot);
    GFF4Document reread;
    const GFF4List rewritten = again.Reloaded(reread).GetList(PlotManager::EntryListLabel);
    ASSERT_EQ(rewritten.GetCount(), static_cast<uint32_t>(fresh.GetRecordCount()));
    const GFF4Struct last = rewritten.GetStructElement(rewritten.GetCount() - 1);
    EXPECT_EQ(Narrow(last.ReadStringField(PlotManager::GuidSaveLabel, YDString())), "G-GONE");
    EXPECT_EQ(last.GetUInt32Field(PlotManager::FirstWordSaveLabel + 3, 0), 0x80000000u);
}

TEST(PlotFiles, ASecondFileOfAGuidWinsOnlyWhenItIsThePlotsOwnFile)
{
    QmTest::ScriptFolder folder;
    // Writes a plot file whose file name and inner plot name can differ, while the GUID is the
    // same each time.
    const auto write = [&](const std::string& file, const std::string& name, const std::string& title) {
        const std::vector<uint8_t> bytes = Fixtures::WritePlotFile(
            {Plot(name, "G-SAME", PlotManager::QuestType, title, {Flag(0, "x")})});
        // Built from the byte range because the data is binary: a string made from a plain pointer
        // would end at the first zero byte.
        folder.Add(file, std::string(bytes.begin(), bytes.end()));
    };
    // This file counts as the plot's own, because "dup_owner" matches the inner name "DUP_Owner"
    // apart from case. The stray file calls its plot "elsewhere", so it can't take over the GUID.
    write("dup_owner.plo", "DUP_Owner", "Owner");
    write("dup_stray.plo", "elsewhere", "Stray");
    folder.Add("dup_broken.plo", "not a plot file");
    RecordingPlotWorld world;
    PlotManager manager(&world);
    // Succeeds although one of the files can't be parsed; a broken file doesn't spoil the loading
    // of the others.
    EXPECT_TRUE(manager.LoadAllPlots());
    EXPECT_EQ(Narrow(manager.GetPlotName(W(u"G-SAME")).GetText()), "Owner") << "names compared without case";
}

// A name finds the first plot of that name in load order, however the plots came and went since.
TEST(PlotFiles, ANameFindsItsFirstPlotAfterLaterFilesAddOrRenamePlots)
{
    RecordingPlotWorld world;
    PlotManager manager(&world);
    // Same name, different GUIDs: both plots are kept, and the name leads to the one loaded first.
    AddPlots(manager, {Plot("dup", "G-1", PlotManager::QuestType, "One", {Flag(0, "x")}),
                       Plot("dup", "G-2", PlotManager::QuestType, "Two", {Flag(0, "x")})});
    EXPECT_EQ(Narrow(manager.GetPlotName(W(u"dup")).GetText()), "One");

    // G-1's own file names it anew: "dup" falls to the next plot of that name.
    AddPlots(manager, {Plot("renamed", "G-1", PlotManager::QuestType, "One again", {Flag(0, "x")}),
                       Plot("late", "G-3", PlotManager::QuestType, "Late", {Flag(0, "x")})});
    YDString guid;
    // The result is asserted each time because guid is reused, and after a failed lookup it could
    // still hold an earlier value.
    ASSERT_TRUE(manager.GetPlotGUID(W(u"dup"), guid));
    EXPECT_EQ(Narrow(guid), "G-2");
    ASSERT_TRUE(manager.GetPlotGUID(W(u"renamed"), guid));
    EXPECT_EQ(Narrow(guid), "G-1");
    EXPECT_EQ(Narrow(manager.GetPlotName(W(u"late")).GetText()), "Late");
    EXPECT_FALSE(manager.GetPlotGUID(W(u"One"), guid)) << "a title is no name";

    // Set by the new name and read back by GUID, which shows that both reach the same record;
    // "dup" now means G-2, whose flag must stay clear.
    manager.SetPlotFlag(W(u"renamed"), 0, true, false, InvalidObjectId);
    EXPECT_TRUE(manager.GetPlotFlag(W(u"G-1"), 0, false, InvalidObjectId));
    EXPECT_FALSE(manager.GetPlotFlag(W(u"dup"), 0, false, InvalidObjectId));
}
}
}
