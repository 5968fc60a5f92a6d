// The ranking and game summary services' request bodies for each builder rule as table cases (the
// sending user without owner fields, four-decimal values compared with the C library's own
// formatting, period lists and indexes, owner counts without owners, the fixed "rounds" and
// "disconnectPoint", the finish time as the first attribute, data without blocks, the history's
// choices and chunk size), the statistics reader's ends and defaults, and the session notice's
// defaults.
#include "online/sdk/framework/GameSummaryService.h"
#include "online/sdk/framework/RankingService.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Hands the framework's requests straight to malloc. The text and the number that come with a
// request are ignored, so blocks cannot be told apart by owner here.
void* StatsServicesTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

// Has to stay the counterpart of the allocate hook: blocks made with malloc there come back here
// and go to free.
void StatsServicesTestRelease(void* block, int32_t)
{
    std::free(block);
}

// Copies a record's text into a buffer one byte longer than Length(), which leaves room for a
// terminator. The string is built from the length and not up to the first zero, so a stray zero
// byte inside the body would show up in a comparison.
std::string StatsServicesBody(const Vosk::Txn& record)
{
    std::vector<char> text(static_cast<size_t>(record.Length()) + 1, 0);
    record.CopyOut(text.data(), static_cast<int32_t>(text.size()));
    return std::string(text.data(), static_cast<size_t>(record.Length()));
}

// Keeps a reply's text together with the record that reads it. The bytes are declared before the
// record, so they are destroyed after it and the record never outlives its text.
struct StatsServicesReply
{
    explicit StatsServicesReply(const std::string& text) : bytes(text.begin(), text.end())
    {
        // The terminator is part of the size given to the record: a reply of 6 characters is
        // passed on as 7 bytes.
        bytes.push_back(0);
        txn = std::make_unique<Vosk::Txn>(bytes.data(), static_cast<int32_t>(bytes.size()), Vosk::Txn::KeepText{});
    }
    std::vector<char> bytes;
    std::unique_ptr<Vosk::Txn> txn;
};

// One table row. The builder is a std::function, so a row can capture the test's local data by
// reference; the rows must therefore be run before those locals go out of scope. The body is
// compared whole, field order and line ends included.
struct StatsServicesCase
{
    const char* label;
    std::function<void(Vosk::Txn&)> build;
    std::string body;
};

// Runs each row on a fresh record, so no field can carry over from the row before. The checks are
// EXPECT and not ASSERT: a failing row is reported under its label and the remaining rows still
// run.
void StatsServicesCheck(const StatsServicesCase* cases, size_t count, const char* tag)
{
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(cases[i].label);
        Vosk::Txn record;
        cases[i].build(record);
        EXPECT_EQ(record.tag, Vosk::ServiceTag(tag));
        EXPECT_EQ(StatsServicesBody(record), cases[i].body);
    }
}

class StatsServicesTest : public ::testing::Test
{
protected:
    // Runs once, before the suite's first test, so that the hooks are in place by the time a test
    // makes a record.
    static void SetUpTestSuite() { AllocatorImpl::Init(StatsServicesTestAllocate, StatsServicesTestRelease); }
};
}

TEST_F(StatsServicesTest, RankingBuildersWriteTheirFieldsInOrder)
{
    using R = Vosk::RankingService;
    // The period mask becomes a list of its set bits: 0x41 is bits 0 and 6 and is written as "0,6"
    // in quotes. 0x80 is bit 7, outside the listed range 0 to 6, so its list is empty. The null
    // text must come out as an empty field and not be left out.
    const Vosk::StatUpdate stats[] = {{2, 0x41, "kills", 1.5f, nullptr}, {1, 0x80, "gold", 2.0f, "x"}};
    // Owner id 0 stands for the sending user, so entry 0 has no "o" or "ot" line, although its
    // owner type is 1. Entry 1 has id 99 and writes both.
    const Vosk::StatUserUpdate users[] = {{0, 1, 1, stats}, {99, 1, 1, &stats[1]}};
    const Vosk::StatsOwner owner{77, 1, 0};
    const Vosk::StatsOwner owners[] = {{5, 1, 0}, {6, 2, 0}};
    const char* keys[] = {"kills", "gold"};
    Vosk::RankedKey ranked[1];
    std::strcpy(ranked[0].key, "kills");
    ranked[0].rankOrder = 1;
    // The single-period requests take a mask with one bit and write that bit's index: 8 gives
    // periodId 3, 64 gives 6 and 32 gives 5. A mask of 3 has two bits set and gives 0, the same as
    // 1. The place of the count line is fixed per list too: "owners.[]" precedes its entries,
    // while "u.[]" and "keys.[]" follow theirs.
    const StatsServicesCase cases[] = {
        {"the sending user has no owner fields; values with four decimals; period lists",
         [&](Vosk::Txn& t) { R::BuildUpdateStats(t, users, 2); },
         "TXN=UpdateStats\nu.0.s.[]=1\nu.0.s.0.ut=2\nu.0.s.0.k=kills\nu.0.s.0.v=1.5000\nu.0.s.0.t=\nu.0.s.0.pt=\"0,6\"\n"
         "u.1.o=99\nu.1.ot=1\nu.1.s.[]=1\nu.1.s.0.ut=1\nu.1.s.0.k=gold\nu.1.s.0.v=2.0000\nu.1.s.0.t=x\nu.1.s.0.pt=\nu.[]=2\n"},
        {"get stats with owner", [&](Vosk::Txn& t) { R::BuildGetStats(t, &owner, keys, 1, 8, 2); },
         "TXN=GetStats\nowner=77\nownerType=1\nperiodId=3\nperiodPast=2\nkeys.0=kills\nkeys.[]=1\n"},
        {"periods 1 and 3 give index 0", [&](Vosk::Txn& t) { R::BuildGetStats(t, nullptr, keys, 0, 3, 0); },
         "TXN=GetStats\nperiodId=0\nperiodPast=0\nkeys.[]=0\n"},
        {"an owner count without owners", [&](Vosk::Txn& t) { R::BuildGetStatsForOwners(t, nullptr, 2, keys, 1, 1); },
         "TXN=GetStatsForOwners\nowners.[]=2\nperiodId=0\nkeys.0=kills\nkeys.[]=1\n"},
        {"owners listed", [&](Vosk::Txn& t) { R::BuildGetRankedStatsForOwners(t, owners, 2, keys, 1, 64); },
         "TXN=GetRankedStatsForOwners\nowners.[]=2\nowners.0.ownerId=5\nowners.0.ownerType=1\nowners.1.ownerId=6\n"
         "owners.1.ownerType=2\nperiodId=6\nkeys.0=kills\nkeys.[]=1\n"},
        {"ranked keys", [&](Vosk::Txn& t) { R::BuildGetRankedStats(t, nullptr, ranked, 1, 2, 0); },
         "TXN=GetRankedStats\nperiodId=1\nperiodPast=0\nkeys.0=kills\nrankOrders.0=1\nkeys.[]=1\nrankOrders.[]=1\n"},
        {"top N", [&](Vosk::Txn& t) { R::BuildGetTopN(t, "kills", 1, 1, 10, 4, 0, 2); },
         "TXN=GetTopN\nkey=kills\nownerType=1\nminRank=1\nmaxRank=10\nperiodId=2\nperiodPast=0\nrankOrder=2\n"},
        {"top N and me", [&](Vosk::Txn& t) { R::BuildGetTopNAndMe(t, "kills", 1, 5, 16, 1, 0); },
         "TXN=GetTopNAndMe\nkey=kills\nownerType=1\nminRank=1\nmaxRank=5\nperiodId=4\nperiodPast=1\nrankOrder=0\n"
         "includeUser=1\n"},
        {"top N and stats", [&](Vosk::Txn& t) { R::BuildGetTopNAndStats(t, "kills", 2, 1, 3, 32, 0, keys, 2, 0); },
         "TXN=GetTopNAndStats\nkey=kills\nownerType=2\nminRank=1\nmaxRank=3\nperiodId=5\nperiodPast=0\nrankOrder=0\n"
         "keys.0=kills\nkeys.1=gold\nkeys.[]=2\n"},
        {"date range", [&](Vosk::Txn& t) { R::BuildGetDateRange(t, "kills", 16); },
         "TXN=GetDateRange\nkey=kills\nperiodId=4\n"},
    };
    // The row count comes from the array itself, so an added row is run without a further change.
    StatsServicesCheck(cases, sizeof cases / sizeof cases[0], "rank");
}

TEST_F(StatsServicesTest, ValuesAndPeriodListsMatchTheCLibrarysFormatting)
{
    // The values sit where formatting can go wrong. 123456.789f is stored as 123456.7890625 and
    // gives "123456.7891"; 1e-5f rounds to "0.0000"; -0.00005f lies next to a rounding edge and
    // has to keep its minus sign.
    for (const float value : {0.0f, -1.25f, 3.14159f, 123456.789f, 1e-5f, -0.00005f})
    {
        const Vosk::StatUpdate stat{0, 0, "k", value, nullptr};
        Vosk::Txn record;
        // With an empty prefix the keys start at "s.", which is why the value is looked up as
        // "s.0.v" below.
        Vosk::WriteStatUpdates(record, "", &stat, 1);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.4f", static_cast<double>(value));
        // Compares just as many characters as the expected text has, so whatever follows the value
        // in the text that Find returns plays no part.
        EXPECT_EQ(std::string(record.Find("s.0.v")).substr(0, std::strlen(expected)), expected) << value;
    }
    // 0x0D is 8 + 4 + 1, so bits 3, 2 and 0, listed in rising order as "0,2,3". 0x7F sets all
    // seven listed bits, and both 0x80 and 0 give an empty list.
    const struct
    {
        int32_t bits;
        const char* text;
    } lists[] = {{0x41, "0,6"}, {0x80, ""}, {0x0D, "0,2,3"}, {0x7F, "0,1,2,3,4,5,6"}, {0, ""}};
    for (const auto& l : lists)
    {
        // The longest list, "0,1,2,3,4,5,6", takes 13 characters and a terminator.
        char text[32];
        Vosk::StatsPeriodList(l.bits, text, sizeof text);
        EXPECT_STREQ(text, l.text) << l.bits;
    }
}

TEST_F(StatsServicesTest, TheStatisticsReaderStopsAtTheCountAndAtAMissingKey)
{
    // Four entries are announced, and three of them are incomplete: entry 1 has a key alone, entry
    // 2 a value without a key, and entry 3 a value that is no number.
    StatsServicesReply reply("stats.[]=4\nstats.0.key=kills\nstats.0.value=12.5\nstats.0.text=ok\n"
                             "stats.1.key=gold\nstats.2.value=3\nstats.3.key=odd\nstats.3.value=abc\n");
    Vosk::StatisticsReader reader(*reply.txn);
    EXPECT_EQ(reader.Count(), 4);
    Vosk::StatRecord record;
    ASSERT_TRUE(reader.Next(record));
    EXPECT_STREQ(record.key, "kills");
    EXPECT_DOUBLE_EQ(record.value, 12.5);
    EXPECT_STREQ(record.text, "ok");
    // Entry 1 is valid because it has a key; its missing value and text become 0 and an empty
    // string instead of keeping what entry 0 left in the record.
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.value, 0.0);
    EXPECT_STREQ(record.text, "");
    // Entry 2 ends the walk although the count is 4, and the record's key is cleared, so no stale
    // "gold" remains.
    EXPECT_FALSE(reader.Next(record));
    EXPECT_STREQ(record.key, "");
    // Entry goes directly to an index and so reaches entry 3 behind the gap, where "abc" reads as
    // 0. Index 4 equals the count and is refused, as is -1.
    ASSERT_TRUE(reader.Entry(3, record));
    EXPECT_EQ(record.value, 0.0);
    EXPECT_FALSE(reader.Entry(4, record));
    EXPECT_FALSE(reader.Entry(-1, record));
}

TEST_F(StatsServicesTest, GameSummaryBuildersWriteTheirFieldsInOrder)
{
    using G = Vosk::GameSummaryService;
    Vosk::GameSummary summary;
    summary.ranked = true;
    summary.secondsPerRound = 30;
    summary.gameDuration = 600;
    std::strcpy(summary.venueId, "arena");
    summary.gameMode = "duel";
    const Vosk::GameAttribute pairs[] = {{"map", "bog"}};
    // The list holds a count and a pointer to the pairs, so the pairs have to live until the
    // builders have run.
    const Vosk::GameAttributeList attributes{1, pairs};
    Vosk::GamePlayer player;
    player.userId = 78;
    player.host = true;
    // Start and finish give the time played, 460 - 100 = 360. The finish time also goes out as
    // attribute 0, which moves "map" to index 1 and raises the attribute count from 1 to 2.
    player.startTime = 100;
    player.finishTime = 460;
    std::strcpy(player.teamId, "red");
    player.outcome = "won";
    Vosk::GameEvent event;
    event.userId = 78;
    std::strcpy(event.eventType, "kill");
    event.eventTime = 5;
    Vosk::GameDataBlock block;
    std::strcpy(block.key, "replay");
    block.content = "abc";
    // The size counts the content's bytes without the terminator.
    block.size = 3;
    const Vosk::GameHistoryPlayer filter{78, 0};
    const Vosk::StatsOwner owner{78, 1, 0};
    const Vosk::StatUpdate stat{1, 1, "kills", 2.0f, nullptr};
    const char* names[] = {"slayer"};
    // In the history row the ranked choice 2 is written as "any" and the clan choice 0 as "no".
    // Its team and attribute lists are empty but still write their counts of 0.
    const StatsServicesCase cases[] = {
        {"session id", [&](Vosk::Txn& t) { G::BuildGetSessionId(t, 2); }, "TXN=GetSessionId\nnumberOfReporters=2\n"},
        {"summary: rounds is always 1", [&](Vosk::Txn& t) { G::BuildAddGameSummary(t, "S1", summary, &attributes); },
         "TXN=AddGameSummary\nsessionId=S1\nranked=1\nclan=0\nrounds=1\nsecondsPerRound=30\ngameDuration=600\n"
         "venueId=arena\ngameMode=duel\nattributes.[]=1\nattributes.0.key=map\nattributes.0.value=bog\n"},
        {"player: time played, disconnect point 0, finish time first",
         [&](Vosk::Txn& t) { G::BuildAddPlayerInfo(t, "S1", player, &attributes); },
         "TXN=AddPlayerInfo\nsessionId=S1\nuserId=78\nteamId=red\nclanId=0\nhost=1\nplayNow=0\ninvite=0\n"
         "playerPosition=0\ndisconnectPoint=0\nscore=0\ntimePlayed=360\noutcome=won\nattributes.[]=2\n"
         "attributes.0.key=finishTime\nattributes.0.value=460\nattributes.1.key=map\nattributes.1.value=bog\n"},
        {"stats with the empty prefix", [&](Vosk::Txn& t) { G::BuildAddStats(t, "S1", owner, &stat, 1); },
         "TXN=AddStats\nsessionId=S1\nownerType=1\nownerId=78\ns.[]=1\ns.0.ut=1\ns.0.k=kills\ns.0.v=2.0000\ns.0.t=\n"
         "s.0.pt=0\n"},
        {"events with their own attribute lists",
         [&](Vosk::Txn& t) { G::BuildAddGameEvents(t, "S1", &event, &attributes, 1); },
         "TXN=AddGameEvents\nsessionId=S1\nevents.[]=1\nevents.0.userId=78\nevents.0.eventType=kill\n"
         "events.0.eventTime=5\nevents.0.attributes.[]=1\nevents.0.attributes.0.key=map\n"
         "events.0.attributes.0.value=bog\n"},
        {"data without blocks: the command alone", [&](Vosk::Txn& t) { G::BuildAddGameData(t, "S1", &block, 0); },
         "TXN=AddGameData\n"},
        {"history: any, and 20 a chunk",
         [&](Vosk::Txn& t) { G::BuildGetGameHistory(t, 5, 2, 0, "arena", "duel", &filter, 1, nullptr, 0, nullptr); },
         "TXN=GetGameHistory\nmaxGames=5\nranked=any\nclan=no\nvenueId=arena\ngameMode=duel\nplayers.[]=1\n"
         "players.0.userId=78\nplayers.0.clubId=0\nteams.[]=0\nchunkSize=20\nattributes.[]=0\n"},
        {"player info", [&](Vosk::Txn& t) { G::BuildGetPlayerInfo(t, "G1", 78, true); },
         "TXN=GetPlayerInfo\ngameId=G1\nuserId=78\nincludeStats=1\n"},
        {"achievements", [&](Vosk::Txn& t) { G::BuildAddAchievements(t, "S1", owner, names, 1); },
         "TXN=AddAchievements\nsessionId=S1\nownerType=1\nownerId=78\nachievements.[]=1\nachievements.0=slayer\n"},
        {"end", [&](Vosk::Txn& t) { G::BuildEndReport(t, "S1"); }, "TXN=EndReport\nsessionId=S1\n"},
    };
    StatsServicesCheck(cases, sizeof cases / sizeof cases[0], "gsum");

    // A block's content is written in base64, so this case is checked by decoding it and not as a
    // table row.
    Vosk::Txn data;
    G::BuildAddGameData(data, "S1", &block, 1);
    // Three bytes are decoded; the zero fill supplies the terminator that the string comparison
    // needs.
    char content[8] = {};
    EXPECT_TRUE(data.GetBase64("data.0.content", content, 3));
    EXPECT_STREQ(content, "abc");
    EXPECT_EQ(data.GetNumber("data.0.size", 0), 3);
}

TEST_F(StatsServicesTest, TheSessionNoticeTakesItsDefaults)
{
    // One notice serves both reads, so the second also shows that the defaults left by the first
    // are overwritten.
    Vosk::GameSessionNotice notice;
    StatsServicesReply empty("TXN=GameSummaryUpdateState\n");
    Vosk::GameSummaryService::ReadSessionNotice(*empty.txn, notice);
    EXPECT_STREQ(notice.gameId, "<InvalidGameId>");
    EXPECT_EQ(notice.state, -2);
    EXPECT_STREQ(notice.sessionId, "");
    StatsServicesReply full("TXN=GameSummaryUpdateState\ngameId=G7\nstate=3\nsessionId=S9\n");
    Vosk::GameSummaryService::ReadSessionNotice(*full.txn, notice);
    EXPECT_STREQ(notice.gameId, "G7");
    EXPECT_EQ(notice.state, 3);
    EXPECT_STREQ(notice.sessionId, "S9");
}
