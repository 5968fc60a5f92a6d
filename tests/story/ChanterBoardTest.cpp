// The chanter board over fixtures of rules tables 115 and 116 (open, new, completed, hidden and
// unknown offers), accepting an offer through the plot manager and the refused indices, clearing
// the board; the conversation history with its limit of 25 and its "JRNL" round trip.
#include "StoryTestWorld.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/StoryMessages.h"

#include <gtest/gtest.h>

namespace ChanterBoardTestLocal
{
namespace
{
using namespace StoryTest;
using YDBase::YDString;

// Flag numbers shared by the plots and the offer rows: the first puts an offer on its board, the
// second is set when the offer is accepted.
constexpr int32_t OfferFlag = 0;
constexpr int32_t AcceptFlag = 1;

GdaTest::Table BoardTable()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int},
                     {Journal::BoardTextureColumn, Kind::String},
                     {Journal::BoardHeaderTextColumn, Kind::String},
                     {Journal::BoardHeaderStrRefColumn, Kind::Int}};
    // Board 7 has a string id of 0, so its header is the literal text. Board 8 has both, and there
    // the id 900 wins over the text.
    table.rows = {{I(7), S(u"board_tex"), S(u"Notices"), I(0)}, {I(8), S(u"tex8"), S(u"unused"), I(900)}};
    return table;
}

// Board 7's offers in table order, one of board 8, and one of board 9, which table 115 lacks.
GdaTest::Table OfferTable()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int},
                     {Journal::OfferBoardColumn, Kind::Int},
                     {PlotManager::ExceptionFlagColumn, Kind::Int},
                     {Journal::OfferAcceptFlagColumn, Kind::Int},
                     {PlotManager::ExceptionPlotColumn, Kind::String}};
    // Row ids run from 10 to 16 and play no part in the order on the board, where an offer is
    // named by its index among those shown.
    int32_t id = 10;
    for (const auto& [board, plot] : std::vector<std::pair<int32_t, std::u16string>>{
             {7, u"ch_new"}, {7, u"ch_done"}, {7, u"ch_open"}, {7, u"ch_hidden"}, {7, u"ch_unknown"},
             {8, u"ch_other"}, {9, u"ch_new"}})
        table.rows.push_back({I(id++), I(board), I(OfferFlag), I(AcceptFlag), S(plot)});
    return table;
}

struct BoardWorld : RecordingJournalWorld
{
    BoardWorld()
    {
        AddTable(Journal::ChanterBoardTable, BoardTable());
        // Offers sit in the plot manager's exception table and share its flag and plot columns.
        // The board and accept-flag columns are the journal's.
        AddTable(PlotManager::CodexExceptionTable, OfferTable());
    }
};

struct Board : testing::Test
{
    // Runs once before the suite's first test, so the message names are known when SendText turns
    // text into messages.
    static void SetUpTestSuite() { MessageCatalogue::RegisterGameMessages(); }

    Board()
    {
        // The two sides point at each other: plot changes reach the journal, and the journal reads
        // and sets flags through the manager. Both links are made before any plot is added or flag
        // set.
        plotWorld.journal = &journal;
        world.plots = &manager;
        world.playerCreature = 77;
        // Plots of no journal type: their flags touch nothing but the board.
        std::vector<Fixtures::PlotEntry> plots;
        // "ch_unknown" is left out on purpose, so its row names a plot the manager does not have.
        for (const char* name : {"ch_new", "ch_done", "ch_open", "ch_hidden", "ch_other"})
            plots.push_back(Plot(name, std::string("G-") + name, 0, std::string("Title ") + name,
                                 {Flag(OfferFlag, std::string("Offer ") + name), Flag(AcceptFlag, "Taken")}));
        AddPlots(manager, plots);
        // "ch_hidden" is missing here: its plot exists, but with the offer flag unset it stays off
        // the board.
        for (const char16_t* name : {u"ch_new", u"ch_done", u"ch_open", u"ch_other"})
            manager.SetPlotFlag(W(name), OfferFlag, true, false, InvalidObjectId);
        // The journal entry alone makes this offer show as accepted. Its accept flag stays unset,
        // which the accepting test relies on.
        journal.UpdatePlotEntry(W(u"ch_open"), Text(u"Open"), Text(u"o"), YDString(), YDString(), YDString(),
                                YDString(), false, true);
        // The entry is made first and then completed, which takes the offer off the board although
        // its offer flag is set.
        journal.UpdatePlotEntry(W(u"ch_done"), Text(u"Done"), Text(u"d"), YDString(), YDString(), YDString(),
                                YDString(), false, true);
        journal.CompletePlot(W(u"ch_done"), false);
    }
    // What the interface sends as text; false when no handler took it.
    bool SendText(const char16_t* text)
    {
        // False has two causes here: the text made no message, or the journal refused it. A test
        // that must tell them apart parses the text itself.
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDString(text)));
        return message && Messages::Send(*message, &journal);
    }
    // One line per offer, as in "ch_open accepted: Title ch_open / Offer ch_open". A board must be
    // open, since the pointer is null without one.
    std::vector<std::string> Offers() const
    {
        std::vector<std::string> out;
        for (const ChanterEntry* entry : journal.GetChanterBoard()->chanterEntries.Value())
            out.push_back(Narrow(entry->plotResRef.Value()) + (entry->accepted.Value() ? " accepted: " : ": ") +
                          Narrow(entry->plotName.Value().GetText()) + " / " +
                          Narrow(entry->journalText.Value().GetText()));
        return out;
    }

    // The order of these members matters: they are destroyed in reverse, so the manager and the
    // journal go before the worlds they point to, and the registry goes last.
    Registry registry;
    RecordingPlotWorld plotWorld;
    BoardWorld world;
    Journal journal{&world};
    PlotManager manager{&plotWorld};
};

TEST_F(Board, TheBoardListsItsOpenOffersWithItsHeaderAndTexture)
{
    CountingObserver announced;
    SmartData::IAttribute* boardAttribute = SmartData::TokenManager::GetInstance().Resolve(W(u"Journal.ChanterBoard"));
    ASSERT_FALSE(SmartData::IsMissing(boardAttribute));
    announced.Watch(boardAttribute->GetObservable());

    journal.OpenChanterBoard(7);
    EXPECT_EQ(announced.count, 1);
    ASSERT_NE(journal.GetChanterBoard(), nullptr);
    EXPECT_EQ(Offers(), std::vector<std::string>({"ch_new: Title ch_new / Offer ch_new",
                                                  "ch_open accepted: Title ch_open / Offer ch_open"}))
        << "completed, hidden, unknown and other boards' offers are left off";
    const TlkString& header = journal.GetChanterBoard()->header.Value();
    EXPECT_TRUE(header.IsLiteral());
    EXPECT_EQ(Narrow(header.GetText()), "?Notices");
    EXPECT_EQ(Narrow(journal.GetChanterBoard()->texture.Value()), "board_tex");
    // The index counts shown entries, not table rows: the second row is "ch_done", which is left
    // off, so entry 1 is "ch_open".
    EXPECT_EQ(Narrow(SmartData::TokenManager::GetInstance()
                         .Resolve(W(u"Journal.ChanterBoard.ChanterEntries.1.PlotResRef"))
                         ->ToString()),
              "ch_open");

    journal.OpenChanterBoard(8);
    // The first opening gave one notice. Replacing an open board gives two more, so observers also
    // hear of the moment when the old one goes.
    EXPECT_EQ(announced.count, 3) << "the old board's end and the new board";
    EXPECT_EQ(journal.GetChanterBoard()->header.Value().GetStringId(), 900u);
    EXPECT_EQ(Offers(), std::vector<std::string>({"ch_other: Title ch_other / Offer ch_other"}));

    // Board 9 has an open offer but no row in the board table, and 99 has neither. Both still give
    // a board object, with no entries and no texture.
    for (const int32_t bare : {9, 99})
    {
        journal.OpenChanterBoard(bare);
        ASSERT_NE(journal.GetChanterBoard(), nullptr) << bare;
        EXPECT_TRUE(journal.GetChanterBoard()->chanterEntries.Value().IsEmpty()) << bare;
        EXPECT_TRUE(journal.GetChanterBoard()->texture.Value().IsEmpty()) << bare;
    }

    // The opposite gap: board 7 has its row, but the offer table is gone. The board then comes out
    // without even its header.
    BoardWorld withoutOffers;
    withoutOffers.tables.erase(PlotManager::CodexExceptionTable);
    withoutOffers.plots = &manager;
    Journal other(&withoutOffers);
    other.OpenChanterBoard(7);
    ASSERT_NE(other.GetChanterBoard(), nullptr);
    EXPECT_TRUE(other.GetChanterBoard()->header.Value().GetText().IsEmpty());
    EXPECT_TRUE(other.GetChanterBoard()->chanterEntries.Value().IsEmpty());
}

TEST_F(Board, AcceptingSetsTheOffersFlagAndBadIndicesChangeNothing)
{
    EXPECT_FALSE(SendText(u"AcceptChantersQuestMessage 0")) << "no board";
    std::unique_ptr<Messages::Message> minusOne(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(W(u"AcceptChantersQuestMessage -1")));
    auto* parsed = dynamic_cast<AcceptChantersQuestMessage*>(minusOne.get());
    ASSERT_NE(parsed, nullptr) << "the text makes a message: the journal is the one to refuse it";
    // The index is unsigned, so -1 wraps to 4294967295. The range check in the journal has to
    // catch it, as the parser lets it through.
    EXPECT_EQ(parsed->index, 0xFFFFFFFFu);
    journal.OpenChanterBoard(7);
    // Two offers are shown, so 2 is the first index past the end. The other two texts stand for
    // the same wrapped index.
    for (const char16_t* refused : {u"AcceptChantersQuestMessage -1", u"AcceptChantersQuestMessage 2",
                                    u"AcceptChantersQuestMessage 4294967295"})
        EXPECT_FALSE(SendText(refused)) << Narrow(W(refused));
    EXPECT_FALSE(journal.GetChanterBoard()->chanterEntries.Value()[0]->accepted.Value());
    EXPECT_FALSE(manager.GetPlotFlag(W(u"ch_new"), AcceptFlag, false, InvalidObjectId));

    plotWorld.calls.clear();
    // Entry 0 is "ch_new". Accepting it marks the entry and sets the plot's accept flag, while the
    // other offer's flag stays as it was.
    EXPECT_TRUE(SendText(u"AcceptChantersQuestMessage 0"));
    EXPECT_TRUE(journal.GetChanterBoard()->chanterEntries.Value()[0]->accepted.Value());
    EXPECT_TRUE(manager.GetPlotFlag(W(u"ch_new"), AcceptFlag, false, InvalidObjectId));
    EXPECT_FALSE(manager.GetPlotFlag(W(u"ch_open"), AcceptFlag, false, InvalidObjectId));

    world.party = false;
    EXPECT_TRUE(SendText(u"AcceptChantersQuestMessage 1")) << "without a party only the mark changes";
    EXPECT_TRUE(journal.GetChanterBoard()->chanterEntries.Value()[1]->accepted.Value());
    EXPECT_FALSE(manager.GetPlotFlag(W(u"ch_open"), AcceptFlag, false, InvalidObjectId));
}

TEST_F(Board, ClearingFreesTheBoard)
{
    journal.OpenChanterBoard(7);
    EXPECT_TRUE(SendText(u"ClearChanterBoardMessage"));
    // The entries go with the board, so pointers taken from it must not be used after the clear
    // message. Token paths into it stop resolving as well.
    EXPECT_EQ(journal.GetChanterBoard(), nullptr);
    EXPECT_TRUE(SmartData::IsMissing(
        SmartData::TokenManager::GetInstance().Resolve(W(u"Journal.ChanterBoard.ChanterEntries.0.Accepted"))));
    EXPECT_TRUE(SendText(u"ClearChanterBoardMessage")) << "clearing no board is harmless";
    journal.OpenChanterBoard(7);
    // The journal's end frees the open board.
}

struct History : testing::Test
{
    RecordingJournalWorld world;
    Journal journal{&world};

    // Each line as "speaker line", with " player" added for the player's own, whose speaker is 0:
    // "0 603 player".
    static std::vector<std::string> Lines(const ConversationRecord& record)
    {
        std::vector<std::string> out;
        for (const ConversationLine* line : record.conversationLines.Value())
            out.push_back(std::to_string(line->speaker.Value()) + " " + std::to_string(line->line.Value()) +
                          (line->player.Value() ? " player" : ""));
        return out;
    }
};

TEST_F(History, TheNewestRecordLeadsAndThe26thDropsTheOldest)
{
    // No record has begun yet, so there is nothing to hold these two lines, and they must not
    // start a record by themselves.
    journal.AddConversationLine(1, 1);
    journal.AddPlayerConversationLine(1);
    EXPECT_TRUE(journal.GetConversations().IsEmpty()) << "lines without a record are dropped";

    // Each record holds its own number as its line. After 26 of them the newest is at index 0 and
    // index 24 holds 26 - 24 = 2, so record 1 was dropped.
    for (uint32_t i = 1; i <= 26; ++i)
    {
        journal.BeginConversationRecord();
        journal.AddConversationLine(500, i);
    }
    ASSERT_EQ(journal.GetConversations().Size(), Journal::MaxConversations);
    EXPECT_EQ(Lines(*journal.GetConversations()[0]), std::vector<std::string>({"500 26"}));
    EXPECT_EQ(Lines(*journal.GetConversations()[24]), std::vector<std::string>({"500 2"}));

    journal.BeginConversationRecord();
    journal.AddConversationLine(501, 601);
    journal.AddConversationLine(TlkString::NoStringId, 602);
    journal.AddPlayerConversationLine(603);
    // Records run newest first, but the lines inside one keep the order in which they were added.
    // A speaker of NoStringId prints as 4294967295.
    EXPECT_EQ(Lines(*journal.GetConversations()[0]),
              std::vector<std::string>({"501 601", "4294967295 602", "0 603 player"}));
    EXPECT_EQ(Narrow(SmartData::TokenManager::GetInstance()
                         .Resolve(W(u"Journal.Conversations.0.ConversationLines.2.Line"))
                         ->ToString()),
              "603");
}

TEST_F(History, RecordsRoundTripThroughTheJournalSaveAndEmptyOnesAreLeftOut)
{
    journal.BeginConversationRecord();
    journal.AddConversationLine(10, 11);
    journal.BeginConversationRecord();
    // Beginning again at once leaves the second record empty. Three records exist when the journal
    // is saved, and two come back.
    journal.BeginConversationRecord();
    journal.AddPlayerConversationLine(31);
    journal.AddConversationLine(TlkString::NoStringId, 32);

    SaveDocument save(&Journal::DeclareSaveStructs);
    journal.SaveToGff(save.slot);
    GFF4Document loaded;
    RecordingJournalWorld freshWorld;
    Journal fresh(&freshWorld);
    fresh.LoadFromGff(save.Reloaded(loaded));
    ASSERT_EQ(fresh.GetConversations().Size(), 2);
    // The order survives the round trip, newest record first, and so do the player mark and the
    // NoStringId speaker.
    EXPECT_EQ(Lines(*fresh.GetConversations()[0]), std::vector<std::string>({"0 31 player", "4294967295 32"}));
    EXPECT_EQ(Lines(*fresh.GetConversations()[1]), std::vector<std::string>({"10 11"}));
}
}
}
