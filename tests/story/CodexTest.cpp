// The journal's codex over a rules-table-108 fixture: groups from the table, the sort by code unit
// with numbering across groups, description pages and refused flag indices, the news of first and
// later unlocks, read marks with one notification each, the token paths of the journal screen, and
// the new marks through the plot manager's "PLMR" save.
#include "StoryTestWorld.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"

#include <gtest/gtest.h>

#include <climits>

namespace CodexTestLocal
{
namespace
{
using namespace StoryTest;
using YDBase::YDString;

// The journal reads table 108 when it is made: the world has it first.
struct CodexWorld : RecordingJournalWorld
{
    CodexWorld() { AddTable(PlotManager::PlotTypeTable, PlotTypeTable()); }
};

// Groups 1, 2, 4 and 5 from the table; entries in 1 and 4, none in 2 or 5.
struct Codex : testing::Test
{
    // SendText looks messages up by name in the catalogue, so the game's messages have to be
    // registered before the first test of the suite runs.
    static void SetUpTestSuite() { MessageCatalogue::RegisterGameMessages(); }

    // Adds the entries out of order, so the sort has work to do. Afterwards position 0 holds the
    // group of type 1 and position 1 the group of type 4; the tests index the list by these
    // positions.
    void Fill()
    {
        for (const char16_t* resRef : {u"lore_b", u"lore", u"Lore_z", u"lore_a"})
            journal.AddCodexEntry(1, W(resRef), Text(resRef));
        journal.AddCodexEntry(4, W(u"beast"), Text(u"Beasts"));
        journal.AddCodexEntry(3, W(u"stray"), Text(u"no group collects type 3"));
        journal.SortCodex();
    }
    // Searches group by group and returns null for an unknown resref. The tests dereference the
    // result at once, so ask only for entries that were added to a group.
    CodexEntry* Entry(const char16_t* resRef) const
    {
        for (const CodexGroup* group : journal.GetCodexGroups())
        {
            if (CodexEntry* entry = group->FindEntry(W(resRef)))
                return entry;
        }
        return nullptr;
    }
    // Builds the message from its text form and sends it to the journal. The result is false when
    // the text gives no message, and the null check has to come before the dereference.
    bool SendText(const char16_t* text)
    {
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(text)));
        return message && Messages::Send(*message, &journal);
    }

    // The world is declared before the journal because members are built in that order: the
    // journal reads its table from the world while it is being made.
    CodexWorld world;
    Journal journal{&world};
};

TEST_F(Codex, GroupsComeFromTheTableAndTheSortDropsEmptyOnesAndNumbersAcrossGroups)
{
    std::vector<int32_t> types;
    for (const CodexGroup* group : journal.GetCodexGroups())
        types.push_back(group->codexGroup.Value());
    // Before the sort the list still holds the groups without entries, one for each type of the
    // table.
    EXPECT_EQ(types, std::vector<int32_t>({1, 2, 4, CodexType}));
    EXPECT_EQ(journal.GetCodexGroups()[0]->name.Value().GetStringId(), 401u);

    Fill();
    ASSERT_EQ(journal.GetCodexGroups().Size(), 2);
    std::vector<std::pair<std::string, int32_t>> order;
    for (const CodexGroup* group : journal.GetCodexGroups())
        for (const CodexEntry* entry : group->codexList.Value())
            order.emplace_back(Narrow(entry->resRef.Value()), entry->index.Value());
    // Code units decide: 'L' is 76 and 'l' is 108, so Lore_z leads. The count does not restart
    // with a group, which gives beast, the first entry of type 4, number 5.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Lore_z", 1}, {"lore", 2}, {"lore_a", 3}, {"lore_b", 4}, {"beast", 5}};
    EXPECT_EQ(order, expected) << "upper case first, a prefix first, numbering runs on";
    EXPECT_EQ(journal.GetCodexGroupIdOf(W(u"beast")), 4);
    EXPECT_EQ(journal.GetCodexGroupIdOf(W(u"stray")), 0) << "an entry of a type without group is dropped";
    EXPECT_EQ(journal.GetCodexGroupIdOf(W(u"LORE")), 0) << "resrefs match exactly";

    RecordingJournalWorld bare;
    Journal withoutTable(&bare);
    EXPECT_TRUE(withoutTable.GetCodexGroups().IsEmpty());
}

TEST_F(Codex, PagesGrowToTheFlagAndOutOfRangeIndicesChangeNothing)
{
    Fill();
    CodexEntry& entry = *Entry(u"lore");
    // Both sides of the range are tried, each at its edge and at its extreme. INT_MAX also catches
    // a page count taken as index plus one, which would overflow.
    for (const int32_t refused : {-1, INT_MIN, CodexEntry::MaxDescriptionIndex + 1, INT_MAX})
    {
        // The last three arguments ask for the new mark, the notice and the popup. All are on
        // here, so a refused index has every chance to leave a trace.
        journal.UpdateCodexEntry(W(u"lore"), refused, TlkString(700), true, true, true);
        EXPECT_TRUE(entry.descriptions.Value().IsEmpty()) << refused;
        EXPECT_TRUE(entry.locked.Value()) << refused;
        EXPECT_FALSE(entry.updated.Value()) << refused;
    }
    EXPECT_FALSE(journal.IsCodexUpdated());
    EXPECT_TRUE(world.news.empty());

    journal.UpdateCodexEntry(W(u"lore"), 5, TlkString(705), false, false, false);
    // The flag is the page's index, so flag 5 needs six pages; 0 to 4 are filled with default
    // strings.
    ASSERT_EQ(entry.descriptions.Value().Size(), 6);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(entry.descriptions.Value()[i].Value(), TlkString()) << i;
    EXPECT_EQ(entry.descriptions.Value()[5].Value().GetStringId(), 705u);
    // Any accepted page unlocks the entry, even when neither mark nor notice is asked for.
    EXPECT_FALSE(entry.locked.Value());
    EXPECT_FALSE(entry.updated.Value()) << "restored without the new mark";
    EXPECT_FALSE(journal.IsCodexUpdated());

    journal.UpdateCodexEntry(W(u"lore"), 2, TlkString(702), true, false, false);
    EXPECT_EQ(entry.descriptions.Value().Size(), 6) << "a lower flag does not shrink the pages";
    EXPECT_TRUE(entry.updated.Value());
    // Marking one entry as new also marks its group and the codex as a whole.
    EXPECT_TRUE(journal.GetCodexGroups()[0]->updated.Value());
    EXPECT_TRUE(journal.IsCodexUpdated());
    EXPECT_TRUE(world.news.empty()) << "no notice without notify";
}

TEST_F(Codex, AFirstUnlockRaisesItsAlertTelemetryAndEventAndALaterOneOnlyTheBanner)
{
    journal.AddCodexEntry(1, W(u"wolves"), Text(u"Wolves"));
    journal.AddCodexEntry(1, W(u"cod_aow_spellcombo_storm"), TlkString(601));
    journal.AddCodexEntry(4, W(u"x_cod_aow_spellcombo_fire"), TlkString(602));
    journal.SortCodex();
    // A name given as plain text has no string id, so the event record prints this number in the
    // name's place.
    const std::string none = std::to_string(TlkString::NoStringId);

    struct Case
    {
        const char16_t* resRef;
        int32_t flag;
        bool popup;
        std::vector<std::string> news;
    };
    // The rows run in order on one journal, and the second wolves row needs the first. What counts
    // as a first unlock is the locked state, not flag 0: the fire entry is first unlocked with
    // flag 3. The event shows 1 for a first unlock and 0 for a later one, then the name's id and
    // the page's id. The alert takes a first unlock with popup; the other unlocks get the banner.
    // For the telemetry text, "cod_aow_spellcombo" is 18 characters long and leaves "_storm",
    // while "x_cod_aow_spellcom" uses up the same 18 and leaves "bo_fire".
    const Case cases[] = {
        {u"wolves", 0, true, {"alert wolves 'Wolves'", "event100 wolves 1 " + none + " 700"}},
        {u"wolves", 1, true, {"banner wolves", "event100 wolves 0 " + none + " 700"}},
        {u"cod_aow_spellcombo_storm", 0, false,
         {"telemetry 1195461957 1128551235 _storm", "banner cod_aow_spellcombo_storm",
          "event100 cod_aow_spellcombo_storm 1 601 700"}},
        // The text starts after the first 18 characters of the resref, wherever the match lies.
        {u"x_cod_aow_spellcombo_fire", 3, false,
         {"telemetry 1195461957 1128551235 bo_fire", "banner x_cod_aow_spellcombo_fire",
          "event100 x_cod_aow_spellcombo_fire 1 602 700"}},
        {u"x_cod_aow_spellcombo_fire", 4, true,
         {"banner x_cod_aow_spellcombo_fire", "event100 x_cod_aow_spellcombo_fire 0 602 700"}},
        {u"nothing", 0, true, {}},
    };
    for (const Case& c : cases)
    {
        world.news.clear();
        journal.UpdateCodexEntry(W(c.resRef), c.flag, TlkString(700), true, true, c.popup);
        EXPECT_EQ(world.news, c.news) << Narrow(W(c.resRef)) << " flag " << c.flag;
    }

    world.news.clear();
    world.party = false;
    journal.AddCodexEntry(1, W(u"late"), Text(u"Late"));
    // Flags 0 and 1 gave wolves two pages above, so flag 2 makes three. The page is stored
    // although the news is held back.
    journal.UpdateCodexEntry(W(u"wolves"), 2, TlkString(700), true, true, true);
    EXPECT_TRUE(world.news.empty()) << "no player party: nothing but the page";
    EXPECT_EQ(Entry(u"wolves")->descriptions.Value().Size(), 3);
}

TEST_F(Codex, ReadMarksClearEntriesGroupsAndTheCodexWithOneNotificationEach)
{
    Fill();
    // Two marked entries share the first group and beast is alone in the second, so reading beast
    // clears one group while the other and the codex stay marked.
    for (const char16_t* resRef : {u"lore", u"lore_a", u"beast"})
        journal.UpdateCodexEntry(W(resRef), 0, TlkString(700), true, false, false);
    std::vector<std::string> marked;
    for (const YDString& resRef : journal.GetNewCodexEntries())
        marked.push_back(Narrow(resRef));
    EXPECT_EQ(marked, std::vector<std::string>({"lore", "lore_a", "beast"}));

    CountingObserver lore, loreA, beast, firstGroup, secondGroup, codex;
    lore.Watch(Entry(u"lore")->updated.GetObservable());
    loreA.Watch(Entry(u"lore_a")->updated.GetObservable());
    beast.Watch(Entry(u"beast")->updated.GetObservable());
    firstGroup.Watch(journal.GetCodexGroups()[0]->updated.GetObservable());
    secondGroup.Watch(journal.GetCodexGroups()[1]->updated.GetObservable());
    SmartData::IAttribute* codexUpdated = SmartData::TokenManager::GetInstance().Resolve(W(u"Journal.CodexUpdated"));
    // A path that leads nowhere is recognised with IsMissing, so test for it before using the
    // attribute.
    ASSERT_FALSE(SmartData::IsMissing(codexUpdated));
    codex.Watch(codexUpdated->GetObservable());

    EXPECT_TRUE(SendText(u"MarkCodexAsReadMessage beast"));
    EXPECT_FALSE(Entry(u"beast")->updated.Value());
    EXPECT_FALSE(journal.GetCodexGroups()[1]->updated.Value());
    EXPECT_TRUE(journal.GetCodexGroups()[0]->updated.Value());
    EXPECT_TRUE(journal.IsCodexUpdated());
    EXPECT_EQ(beast.count, 1);
    EXPECT_EQ(lore.count, 0);
    // The first group is notified although its mark stays true: a read message refreshes each
    // group and the codex, changed or not. Among the entries only the one that was read is
    // notified.
    EXPECT_EQ(firstGroup.count, 1);
    EXPECT_EQ(secondGroup.count, 1);
    EXPECT_EQ(codex.count, 1);

    EXPECT_TRUE(SendText(u"MarkCodexAsReadMessage nothing")) << "an unknown resref only refreshes";
    EXPECT_TRUE(journal.IsCodexUpdated());

    // The two messages above have already notified the groups and the codex, so the counts start
    // again from zero.
    lore.count = loreA.count = beast.count = firstGroup.count = secondGroup.count = codex.count = 0;
    EXPECT_TRUE(SendText(u"MarkAllCodexAsReadMessage"));
    EXPECT_TRUE(journal.GetNewCodexEntries().IsEmpty());
    EXPECT_FALSE(journal.GetCodexGroups()[0]->updated.Value());
    EXPECT_FALSE(journal.IsCodexUpdated());
    // beast was read before and is still notified once, so the count does not depend on a changed
    // value.
    for (const CountingObserver* observer : {&lore, &loreA, &beast, &firstGroup, &secondGroup, &codex})
        EXPECT_EQ(observer->count, 1);
}

TEST_F(Codex, TheJournalScreensPathsResolveThroughTheTokenManager)
{
    Fill();
    journal.UpdateCodexEntry(W(u"lore"), 2, Text(u"Second page"), true, false, false);
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // Turns a missing attribute into a visible text, so a wrong path fails the comparison instead
    // of being read.
    const auto read = [&tokens](const char16_t* path) {
        SmartData::IAttribute* attribute = tokens.Resolve(W(path));
        return SmartData::IsMissing(attribute) ? std::string("<missing>") : Narrow(attribute->ToString());
    };
    // Positions in a path count from 0 while Index counts from 1 across groups: group 1, entry 0
    // is beast with Index 5. Flag 2 gave lore the pages 0 to 2, which makes page 3 missing.
    EXPECT_EQ(read(u"Journal.CodexGroups.0.CodexList.0.ResRef"), "Lore_z");
    EXPECT_EQ(read(u"Journal.CodexGroups.0.CodexList.0.Name"), "Lore_z");
    EXPECT_EQ(read(u"Journal.CodexGroups.1.CodexList.0.Index"), "5");
    EXPECT_EQ(read(u"Journal.CodexGroups.1.CodexGroup"), "4");
    EXPECT_EQ(read(u"Journal.CodexGroups.0.CodexList.1.Descriptions.2"), "Second page");
    EXPECT_EQ(read(u"Journal.CodexGroups.2.Name"), "<missing>");
    EXPECT_EQ(read(u"Journal.CodexGroups.0.CodexList.1.Descriptions.3"), "<missing>");
}

// A journal and the plot manager that fills its codex from the route plots.
struct CodexGame
{
    RecordingPlotWorld plotWorld;
    CodexWorld journalWorld;
    Journal journal{&journalWorld};
    PlotManager manager{&plotWorld};

    CodexGame()
    {
        // The journal is connected before the plots are added, because adding them is what fills
        // its codex.
        plotWorld.journal = &journal;
        AddPlots(manager, RoutePlots());
    }
    // Takes the first entry of the first group without a check, so it needs the codex that the
    // constructor has filled.
    const CodexEntry& Lore() const { return *journal.GetCodexGroups()[0]->codexList.Value()[0]; }
    // The loaded document lives only as long as this call. What the tests look at afterwards has
    // to come from the manager and the journal.
    void Restore(SaveDocument& save)
    {
        GFF4Document loaded;
        manager.LoadState(save.Reloaded(loaded));
    }
};

struct CodexSave : testing::Test
{
    static void SetUpTestSuite() { MessageCatalogue::RegisterGameMessages(); }
    Registry registry;
};

// The plot manager's save keeps the new marks; a fresh journal and manager restore pages and marks.
TEST_F(CodexSave, NewMarksAndPagesComeBackThroughThePlotManagersSave)
{
    CodexGame game;
    ASSERT_EQ(game.journal.GetCodexGroups().Size(), 1);
    game.manager.SetPlotFlag(W(u"cdx_lore"), 1, true, false, InvalidObjectId);
    const std::string none = std::to_string(TlkString::NoStringId);
    // Name and page are both plain text in the route plots, so the event carries the number for
    // "no id" twice.
    EXPECT_EQ(game.journalWorld.news,
              std::vector<std::string>({"alert cdx_lore 'Lore'", "event100 cdx_lore 1 " + none + " " + none}));
    SaveDocument save(&PlotManager::DeclareSaveStructs);
    game.manager.SaveState(save.slot);

    CodexGame restored;
    restored.Restore(save);
    const CodexEntry& entry = restored.Lore();
    // Flag 1 was set, so the page is at index 1 and there are two pages in all.
    ASSERT_EQ(entry.descriptions.Value().Size(), 2);
    EXPECT_EQ(Narrow(entry.descriptions.Value()[1].Value().GetText()), "Lore B");
    EXPECT_TRUE(entry.updated.Value());
    EXPECT_FALSE(entry.locked.Value());
    EXPECT_TRUE(restored.journalWorld.news.empty()) << "a restore raises no news";

    // Read before the next save: the mark is gone from it.
    std::unique_ptr<Messages::Message> message(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(W(u"MarkAllCodexAsReadMessage")));
    // The mark is cleared in the journal, not in the manager, so the next save has to reflect the
    // journal as it is at that moment.
    ASSERT_TRUE(message && Messages::Send(*message, &restored.journal));
    SaveDocument again(&PlotManager::DeclareSaveStructs);
    restored.manager.SaveState(again.slot);
    CodexGame third;
    third.Restore(again);
    EXPECT_FALSE(third.Lore().updated.Value());
    // Reading takes away the new mark only; the entry stays unlocked through a second save and
    // restore.
    EXPECT_FALSE(third.Lore().locked.Value());
}
}
}
