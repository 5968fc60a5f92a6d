// The quest journal: merging by title, waiting entries and their adoption (self-naming ones too),
// completion of quests and groups, the active quest and its removal, group priorities, the
// givers' and destinations' markers with "PlotAssist" on and off, a clone that owns nothing, and
// the "JRNL" save into a fresh journal.
#include "StoryTestWorld.h"

#include <gtest/gtest.h>

namespace JournalTestLocal
{
namespace
{
using namespace StoryTest;
using YDBase::YDString;

// Gives each test a fresh journal over a recording world, with helpers for the two ways in: Add
// enters a quest at once, Wait leaves an entry aside until its parent arrives. The world is
// declared before the journal, which holds its address, and so is destroyed after it. Group
// priorities come from a static counter that outlives the fixture, so tests that expect exact
// numbers reset it first.
struct Quests : testing::Test
{
    Registry registry;
    RecordingJournalWorld world;
    Journal journal{&world};

    void Add(const char16_t* resRef, const char16_t* title, const char16_t* text, const char16_t* parent = u"")
    {
        // Entries made here carry the offer "offer", which the save test uses to see where an
        // offer is kept.
        journal.UpdatePlotEntry(W(resRef), Text(title), Text(text), W(parent), W(u"area"), W(u"offer"), YDString(),
                                false, true);
    }
    void Wait(const char16_t* resRef, const char16_t* title, const char16_t* parent)
    {
        journal.AddPendingEntry(W(resRef), Text(title), Text(u"waiting"), W(parent), YDString(), YDString());
    }
    static std::vector<std::string> Names(const YDBase::YDDynArray<JournalEntry*>& list)
    {
        // List order and duplicates are preserved, so comparing the names also checks order and
        // count.
        std::vector<std::string> out;
        for (const JournalEntry* entry : list)
            out.push_back(Narrow(entry->resRef.Value()));
        return out;
    }
};

// The title decides whether two entries are the same quest, not the resRef. The second call brings
// a new description into the first entry, while its own resRef and its parent "someone" are
// dropped.
TEST_F(Quests, EntriesMergeByTitleAndACompletedTitleNeverReopens)
{
    Add(u"first", u"Title", u"one");
    Add(u"second", u"Title", u"two", u"someone");
    ASSERT_EQ(Names(journal.GetPlotList()), std::vector<std::string>({"first"}));
    const JournalEntry& entry = *journal.GetPlotList()[0];
    EXPECT_EQ(Narrow(entry.description.Value().GetText()), "two");
    EXPECT_TRUE(entry.parentPlot.Value().IsEmpty()) << "the first plot's values stay";
    EXPECT_EQ(journal.GetActivePlot(), &entry) << "the first quest becomes active";

    journal.CompletePlot(W(u"first"), false);
    // The resRef is new, but the title belongs to a completed quest, so the call adds nothing to
    // either list.
    Add(u"third", u"Title", u"again");
    EXPECT_TRUE(journal.GetPlotList().IsEmpty());
    EXPECT_EQ(Names(journal.GetCompletedPlots()), std::vector<std::string>({"first"}));
    EXPECT_EQ(journal.GetActivePlot(), nullptr);
}

// Adopting one entry looks for those waiting on it in turn: the parent brings the child, and the
// child brings the grandchild. An entry whose parent has not come stays waiting.
TEST_F(Quests, WaitingEntriesFollowTheirParentWithTheirOwnChildren)
{
    Wait(u"child", u"Child", u"PARENT");
    Wait(u"grandchild", u"Grandchild", u"child");
    Wait(u"other", u"Other", u"nobody");
    Add(u"parent", u"Parent", u"p");
    EXPECT_EQ(Names(journal.GetPlotList()), std::vector<std::string>({"parent", "child", "grandchild"}));
    EXPECT_EQ(Names(journal.GetPendingEntries()), std::vector<std::string>({"other"}));
    const JournalEntry& child = *journal.GetPlotList()[1];
    EXPECT_TRUE(child.updated.Value());
    EXPECT_FALSE(child.completed.Value());
    // "PARENT" matched the quest "parent", so case is ignored in the match, but the stored name
    // keeps its own spelling.
    EXPECT_EQ(Narrow(child.parentPlot.Value()), "PARENT");
}

// Adding "a" adopts "b", which waits for it, and "b" adopts the waiting "a". That one looks for
// "b" again, but "b" has left the waiting list, so the chain ends. Without that removal the two
// would call each other in without end.
TEST_F(Quests, SelfNamingAndMutuallyNamingWaitingEntriesAreAdoptedOnce)
{
    Wait(u"loop", u"Loop", u"loop");
    Wait(u"a", u"A", u"b");
    Wait(u"b", u"B", u"a");
    // The titles "Loop start" and "Loop" differ, so merging by title does not fold the two
    // together and the resRef is listed twice.
    Add(u"loop", u"Loop start", u"x");
    Add(u"a", u"A start", u"x");
    EXPECT_TRUE(journal.GetPendingEntries().IsEmpty());
    EXPECT_EQ(Names(journal.GetPlotList()), std::vector<std::string>({"loop", "loop", "a", "b", "a"}));
}

TEST_F(Quests, CompletingATopQuestMovesItsFamilyAndASubQuestOnlyCompletes)
{
    PlotGroup* group = journal.AddPlotGroup(W(u"grp"), Text(u"Group"));
    Add(u"top", u"Top", u"t");
    Add(u"sub", u"Sub", u"s", u"top");
    Add(u"subsub", u"Subsub", u"ss", u"sub");
    Add(u"filed", u"Filed", u"f", u"GRP");
    Add(u"filed2", u"Filed 2", u"f2", u"grp");
    // Compared with the counter, not with a fixed number, because the counter is shared by all
    // journals and earlier tests may have raised it.
    EXPECT_EQ(group->priority.Value(), static_cast<uint16_t>(Journal::GetGroupPriorityCounter()));

    // A quest with a parent is marked completed but keeps its place, so the open list still has
    // five entries.
    journal.CompletePlot(W(u"sub"), true);
    EXPECT_TRUE(journal.GetPlotList()[1]->completed.Value());
    EXPECT_EQ(journal.GetPlotList().Size(), 5);
    EXPECT_TRUE(world.completedEvents.empty()) << "a sub-quest posts nothing";

    journal.CompletePlot(W(u"top"), true);
    // The move takes the whole line of descent, down to the child of a child, while the quests
    // filed under the group stay open.
    EXPECT_EQ(Names(journal.GetCompletedPlots()), std::vector<std::string>({"top", "sub", "subsub"}));
    EXPECT_FALSE(journal.GetCompletedPlots()[2]->updated.Value());
    EXPECT_EQ(world.completedEvents, std::vector<std::string>({"Top"}));

    // An entry keeps the group name its parent gave; closing compares it exactly.
    journal.CloseQuestGroup(W(u"GRP"), false);
    EXPECT_EQ(Names(journal.GetPlotList()), std::vector<std::string>({"filed2"}));
    journal.CloseQuestGroup(W(u"grp"), false);
    EXPECT_TRUE(journal.GetPlotList().IsEmpty());
    // The group name can still be looked up after the quest has been closed with its group.
    EXPECT_EQ(Narrow(journal.GetQuestGroupOf(W(u"filed"))), "GRP");
    // The walk goes up over "sub" to "top", which belongs to no group, so the answer is empty.
    EXPECT_EQ(Narrow(journal.GetQuestGroupOf(W(u"subsub"))), "");
}

TEST_F(Quests, GroupsTakePrioritiesInTheOrderTheyFirstReceiveAQuest)
{
    // The counter holds the last number given out; from NoPriority the next one is 0.
    Journal::SetGroupPriorityCounter(PlotGroup::NoPriority);
    PlotGroup* late = journal.AddPlotGroup(W(u"late"), Text(u"Late"));
    PlotGroup* early = journal.AddPlotGroup(W(u"early"), Text(u"Early"));
    // The same name in another case finds the existing group and renames it, so pointers to it
    // stay good.
    EXPECT_EQ(journal.AddPlotGroup(W(u"EARLY"), Text(u"Renamed")), early);
    EXPECT_EQ(Narrow(early->name.Value().GetText()), "Renamed");
    Add(u"q1", u"Q1", u"x", u"early");
    Add(u"q2", u"Q2", u"x", u"late");
    // "early" took 0 with its first quest, before "late" took 1; a further quest does not change
    // it. The order in which the groups were added plays no part.
    Add(u"q3", u"Q3", u"x", u"early");
    EXPECT_EQ(early->priority.Value(), 0);
    EXPECT_EQ(late->priority.Value(), 1);
}

TEST_F(Quests, RemovingTheActiveQuestClearsItAndFreesTheEntry)
{
    Add(u"active", u"Active", u"x");
    Add(u"other", u"Other", u"y");
    Wait(u"waiting", u"Waiting", u"nobody");
    ASSERT_EQ(Narrow(journal.GetActivePlotResRef()), "active");
    EXPECT_TRUE(journal.RemoveQuest(W(u"active")));
    // No other quest is made active in its place, although "other" is still open.
    EXPECT_EQ(journal.GetActivePlot(), nullptr);
    // The removal also reaches entries that are still waiting. A name that is no longer there
    // gives false.
    EXPECT_TRUE(journal.RemoveQuest(W(u"waiting")));
    EXPECT_FALSE(journal.RemoveQuest(W(u"active")));
    EXPECT_EQ(Names(journal.GetPlotList()), std::vector<std::string>({"other"}));
}

// Each quest names the other as its parent, so a walk up the parents never meets a top. It has to
// stop by itself, and the lookup then answers with no group.
TEST_F(Quests, ParentCyclesEndTheWalksOfCompletionAndGroupLookup)
{
    Add(u"x", u"X", u"x", u"y");
    Add(u"y", u"Y", u"y", u"x");
    EXPECT_EQ(Narrow(journal.GetQuestGroupOf(W(u"x"))), "");
    journal.CompletePlot(W(u"x"), false);
    EXPECT_TRUE(journal.GetPlotList()[0]->completed.Value()) << "it has a parent: a sub-quest";
}

TEST_F(Quests, ACloneSharesTheEntriesWithoutOwningThem)
{
    Add(u"kept", u"Kept", u"x");
    {
        // Clone hands over a raw pointer that the caller must delete; the unique_ptr does so at
        // the end of the block.
        std::unique_ptr<Journal> copy(journal.Clone());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetPlotList()[0], journal.GetPlotList()[0]);
    }
    // The entry is read after the copy is gone. Had the copy deleted the shared entries, this
    // pointer would be dangling.
    EXPECT_EQ(Narrow(journal.GetPlotList()[0]->resRef.Value()), "kept");
}

// Adds plots and five map objects to the journal fixture. The player and three others are in area
// 500 and one is in 501, which separates markers in the player's area from those outside it.
struct Markers : Quests
{
    RecordingPlotWorld plotWorld;
    PlotManager plots{&plotWorld};
    Marker player, giver, elsewhere, doorA, doorB;

    Markers()
    {
        plotWorld.journal = &journal;
        AddPlots(plots, RoutePlots());
        world.plots = &plots;
        world.player = &player;
        for (Marker* m : {&player, &giver, &elsewhere, &doorA, &doorB})
        {
            m->SetAreaId(500);
            m->SetActive(true);
            world.objects[m->GetId()] = m;
        }
        elsewhere.SetAreaId(501);
        // One tag stands for several objects. No object is registered here for 999, so the lookup
        // also meets an id that leads nowhere.
        world.tags["door"] = {doorA.GetId(), doorB.GetId(), 999};
    }
};

TEST_F(Markers, GiversAndDestinationsFollowPlotAssistAndThePlayersArea)
{
    journal.AddPlotGiver(giver.GetId());
    journal.AddPlotGiver(elsewhere.GetId());
    journal.AddPlotGiver(giver.GetId());
    // Three calls leave one giver: the second object is in another area, and the third call
    // repeats the first.
    ASSERT_EQ(journal.GetPlotGiverCount(), 1);
    EXPECT_EQ(journal.GetPlotGiver(0), giver.GetId());

    doorB.SetActive(false);
    journal.AddPlotDestination(W(u"door"), W(u"G-SUB"), false);
    journal.AddPlotDestination(W(u"door"), W(u"G-MAIN"), true);
    ASSERT_EQ(journal.GetPlotDestinationCount(), 1);
    EXPECT_TRUE(doorA.IsPlotDestination());
    EXPECT_TRUE(doorB.IsPlotDestination()) << "flagged though not listed";
    const PlotTip& tip = *journal.GetPlotDestinations()[0];
    EXPECT_EQ(Narrow(tip.tooltip.Value()), "Main Quest");
    EXPECT_FALSE(tip.activeQuest.Value());

    journal.UpdatePlotEntry(W(u"q_main"), Text(u"Main Quest"), Text(u"x"), YDString(), YDString(), YDString(),
                            YDString(), false, true);
    // The call makes "Main Quest" the active quest, and the markers follow without a separate
    // update. The marker is fetched anew, since a rebuild may have rewritten it.
    ASSERT_EQ(journal.GetPlotDestinationCount(), 1);
    EXPECT_TRUE(journal.GetPlotDestinations()[0]->activeQuest.Value()) << "the active quest's root named it";

    // Switching the option off empties the shown lists when they are next updated, but the stored
    // destinations stay: "G-SUB" is still in the map further down.
    world.plotAssist = false;
    journal.UpdatePlotGivers();
    journal.UpdatePlotDestinations();
    EXPECT_EQ(journal.GetPlotGiverCount(), 0);
    EXPECT_EQ(journal.GetPlotDestinationCount(), 0);
    world.plotAssist = true;

    // This pair is already stored. Adding it again makes no second copy, as the single removal
    // that follows leaves just "G-SUB".
    journal.AddPlotDestination(W(u"door"), W(u"G-MAIN"), false);
    journal.RemovePlotDestination(W(u"door"), W(u"G-MAIN"));
    EXPECT_EQ(journal.GetDestinationMap().at(W(u"door")), std::vector<YDString>({W(u"G-SUB")}));
    // Taking the last name away removes the tag from the map as well, clears the flag on its
    // objects and takes down the marker.
    journal.RemovePlotDestination(W(u"door"), W(u"G-SUB"));
    EXPECT_TRUE(journal.GetDestinationMap().empty());
    EXPECT_FALSE(doorA.IsPlotDestination());
    EXPECT_EQ(journal.GetPlotDestinationCount(), 0);
}

// The rebuild rewrites the markers it keeps: each must show its own object, tooltip and state.
TEST_F(Markers, ARebuildGivesEveryMarkerTheValuesOfItsObjectAsTheListShrinksAndGrows)
{
    Marker gate;
    gate.SetAreaId(500);
    gate.SetActive(true);
    world.objects[gate.GetId()] = &gate;
    world.tags["gate"] = {gate.GetId()};
    journal.AddPlotDestination(W(u"door"), W(u"G-SUB"), false);
    journal.AddPlotDestination(W(u"gate"), W(u"G-CDX"), true);
    // Reads the journal anew at each call, so the same lambda shows the list before and after a
    // rebuild.
    const auto shown = [&] {
        std::vector<std::string> out;
        for (const PlotTip* tip : journal.GetPlotDestinations())
            out.push_back(std::to_string(tip->object.Value()) + " " + Narrow(tip->tooltip.Value()) +
                          (tip->activeQuest.Value() ? " active" : ""));
        return out;
    };
    const auto line = [](const Marker& m, const std::string& rest) { return std::to_string(m.GetId()) + " " + rest; };
    EXPECT_EQ(shown(), std::vector<std::string>({line(doorA, "Main Quest"), line(doorB, "Main Quest"),
                                                 line(gate, "Lore")}));

    // With the first door gone, the entries behind it move up one place. The first marker must now
    // show the second door, and the active state belongs to the doors alone, not to the gate.
    doorA.SetActive(false);
    journal.UpdatePlotEntry(W(u"q_main"), Text(u"Main Quest"), Text(u"x"), YDString(), YDString(), YDString(),
                            YDString(), false, true);
    EXPECT_EQ(shown(), std::vector<std::string>({line(doorB, "Main Quest active"), line(gate, "Lore")}));

    doorA.SetActive(true);
    journal.RemovePlotDestination(W(u"door"), W(u"G-SUB"));
    // The list grows back to three, and the doors must lose both the old tooltip and the active
    // state. They come before the gate although they were added last, so the list does not follow
    // the order of adding.
    journal.AddPlotDestination(W(u"door"), W(u"G-CDX"), true);
    EXPECT_EQ(shown(), std::vector<std::string>({line(doorA, "Lore"), line(doorB, "Lore"), line(gate, "Lore")}));
}

// Fills each part of the journal, saves it, and loads it into a second journal with a world of its
// own, so what the checks find there has come from the save.
TEST_F(Quests, TheSaveRoundTripsIntoAFreshJournal)
{
    Journal::SetGroupPriorityCounter(PlotGroup::NoPriority);
    journal.AddPlotGroup(W(u"unused"), Text(u"Unused"));
    journal.AddPlotGroup(W(u"grp"), Text(u"Group"))->expandedInCompletedQuests.SetValue(false);
    Add(u"open", u"Open", u"o");
    Add(u"filed", u"Filed", u"f", u"grp");
    Add(u"done", u"Done", u"d");
    journal.CompletePlot(W(u"done"), false);
    Wait(u"waiting", u"Waiting", u"nobody");
    journal.AddPlotDestination(W(u"door"), W(u"G-1"), false);
    journal.AddPlotDestination(W(u"door"), W(u"G-1"), false);
    journal.SetStoryText(Text(u"Once upon a time"));
    // The first quest, "open", became active by itself; choosing another one shows that the choice
    // is saved and not worked out again.
    journal.SetActivePlot(W(u"filed"));

    SaveDocument save(&Journal::DeclareSaveStructs);
    journal.SaveToGff(save.slot);
    // Moved away from the value it had when saving, so the 0 expected at the end must have been
    // set by the load.
    Journal::SetGroupPriorityCounter(40);
    GFF4Document loaded;
    RecordingJournalWorld freshWorld;
    Journal fresh(&freshWorld);
    fresh.LoadFromGff(save.Reloaded(loaded));

    EXPECT_EQ(Names(fresh.GetPlotList()), Names(journal.GetPlotList()));
    EXPECT_EQ(Names(fresh.GetCompletedPlots()), Names(journal.GetCompletedPlots()));
    EXPECT_EQ(Names(fresh.GetPendingEntries()), Names(journal.GetPendingEntries()));
    EXPECT_EQ(Narrow(fresh.GetPlotList()[1]->plotGroup.Value()), "grp");
    EXPECT_EQ(Narrow(fresh.GetPlotList()[0]->offerId.Value()), "offer");
    // The quest was added with the offer "offer", as the open one above was, but it comes back
    // without it.
    EXPECT_TRUE(fresh.GetCompletedPlots()[0]->offerId.Value().IsEmpty()) << "completed quests keep no offer";
    EXPECT_TRUE(fresh.GetPendingEntries()[0]->offerId.Value().IsEmpty());
    EXPECT_EQ(fresh.GetDestinationMap(), journal.GetDestinationMap());
    EXPECT_EQ(Narrow(fresh.GetStoryText().GetText()), "Once upon a time");
    EXPECT_EQ(Narrow(fresh.GetActivePlotResRef()), "filed");
    ASSERT_EQ(fresh.GetPlotGroups().Size(), 2);
    // This group never received a quest, so it never took a number; "grp" took the first one, 0.
    EXPECT_EQ(fresh.GetPlotGroups()[0]->priority.Value(), PlotGroup::NoPriority);
    EXPECT_EQ(fresh.GetPlotGroups()[1]->priority.Value(), 0);
    EXPECT_FALSE(fresh.GetPlotGroups()[1]->expandedInCompletedQuests.Value());
    EXPECT_EQ(Journal::GetGroupPriorityCounter(), 0) << "the counter continues after the highest priority";
}
}
}
