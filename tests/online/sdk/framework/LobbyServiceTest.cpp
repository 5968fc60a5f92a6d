// The lobby service's packets for each builder rule as table cases (the fixed protocol, fields
// only when given or set, the type, join, abuse and reservation names, the reserved ids and queue
// lists, the internal address fields only with a known address), the complete code table and its
// look-up, and refusals: the unsupported forms and fields too long to carry whole leave their
// error on the packet and the transactor sends none of them.
#include "online/sdk/framework/LobbyService.h"

#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Plain malloc, paired with the free in LobbyTestRelease; the size is the one argument used.
void* LobbyTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void LobbyTestRelease(void* block, int32_t)
{
    std::free(block);
}

// The buffer has one byte more than the length, as room for the terminator CopyOut writes. The
// string is then built from the length alone, so the terminator stays out of the comparison.
std::string LobbyBody(const Vosk::Txn& record)
{
    std::vector<char> text(static_cast<size_t>(record.Length()) + 1, 0);
    record.CopyOut(text.data(), static_cast<int32_t>(text.size()));
    return std::string(text.data(), static_cast<size_t>(record.Length()));
}

// Writes one attribute and lets the builder choose the prefix. The same object therefore appears
// as FILTER-ATTR-U-mode in a game list and as B-U-mode in a game creation.
class LobbyTestAttributes final : public Vosk::LobbyAttributeSet
{
public:
    void Write(Vosk::Txn& packet, const char* prefix, const char* suffix) const override
    {
        packet.SetString((std::string(prefix) + "mode" + suffix).c_str(), "ctf");
    }
};

// Counts the packets that reach it and reports success, so a count of 0 means that the transactor
// stopped them earlier.
class LobbyTestTransport final : public Vosk::PacketTransport
{
public:
    int32_t Send(uint32_t, uint32_t, const void*, int32_t) override
    {
        ++sent;
        return 0;
    }
    int32_t Update(uint32_t) override { return 0; }
    int32_t sent = 0;
};

class LobbyServiceTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object and its lobby service are constructed.
    static void SetUpTestSuite() { AllocatorImpl::Init(LobbyTestAllocate, LobbyTestRelease); }
    // The hub is null: the builders and the look-up tested here work without one.
    Vosk::LobbyService m_lobby{nullptr};
};
}

TEST_F(LobbyServiceTest, EachBuilderWritesItsCodeStageAndFields)
{
    const LobbyTestAttributes attributes;
    Vosk::LobbyListFilter filter;
    filter.notFull = true;
    filter.attributes = &attributes;
    // Reserved ids are written with their position counted from 1 and joined by semicolons, so 11
    // and 12 become "11-1;12-2".
    const int64_t reserved[] = {11, 12};
    Vosk::LobbyGameCreation game;
    game.lobbyId = 4;
    game.name = "duel";
    game.reservedIds = reserved;
    game.reservedCount = 2;
    game.reservationTimeout = 30;
    game.maxPlayers = 8;
    game.version = "1.0";
    // The join mode goes out as a letter: 1 is written as W here, and the 2 in the update case as
    // C.
    game.joinMode = 1;
    Vosk::LobbyGameCreation locked = game;
    locked.password = true;
    // Without ids the reservation timeout is left out too, although the copy still holds a count
    // of 2 and a timeout of 30.
    locked.reservedIds = nullptr;
    locked.attributes = &attributes;
    Vosk::LobbyEntry entry;
    entry.port = 3658;
    const int64_t groups[] = {7};
    // The entry points at the local array, which must live until the builder has run. The list is
    // written as its count, GROUP.[]=1, followed by one line for each element, GROUP.0=7.
    entry.groupIds = groups;
    entry.groupCount = 1;
    entry.groupId = 9;
    // Port type 1 is written as PTYPE=O. The internal address test uses 2, which writes no PTYPE
    // line.
    entry.portType = 1;
    // Out of numeric order on purpose of the check: the packet must carry "3,1,2" in the order
    // given, in quotes, not sorted.
    const int32_t queue[] = {3, 1, 2};
    const int64_t users[] = {5, 6};
    // The builders capture the locals above by reference and run later in the loop, so those
    // locals have to stay in scope for the whole test. The bodies are compared as whole texts, so
    // a field that should be absent fails a case just as a wrong value does.
    const struct
    {
        const char* label;
        const char* code;
        std::function<void(Vosk::Txn&)> build;
        std::string body;
    } cases[] = {
        {"connect: protocol 2, no platform when empty", "CONN",
         [&](Vosk::Txn& t) { m_lobby.BuildConnect(t, "134835", "1.0", "", "en_US", "3.1"); },
         "PROT=2\nPROD=134835\nVERS=1.0\nLOCALE=en_US\nSDKVERSION=3.1\n"},
        {"connect with platform", "CONN", [&](Vosk::Txn& t) { m_lobby.BuildConnect(t, "p", "v", "PC", "l", "s"); },
         "PROT=2\nPROD=p\nVERS=v\nPLAT=PC\nLOCALE=l\nSDKVERSION=s\n"},
        {"room list: no fields", "RLST", [&](Vosk::Txn& t) { m_lobby.BuildRoomList(t); }, ""},
        {"game list without game id", "GLST", [&](Vosk::Txn& t) { m_lobby.BuildGameList(t, 4, 0, filter, 0, 10); },
         "LID=4\nTYPE=G\nFILTER-FAV-ONLY=0\nFILTER-NOT-FULL=1\nFILTER-NOT-PRIVATE=0\nFILTER-NOT-CLOSED=0\n"
         "FILTER-MIN-SIZE=0\nFILTER-ATTR-U-mode=ctf\nFAV-PLAYER=\nFAV-GAME=\nCOUNT=10\nFAV-PLAYER-UID=0\n"
         "FAV-GAME-UID=0\n"},
        {"game data by user", "GDAT", [&](Vosk::Txn& t) { m_lobby.BuildGameDataByUser(t, 77, 1); },
         "UID=77\nTYPE=P\n"},
        {"create: reserved ids numbered, no password, no internal address", "CGAM",
         [&](Vosk::Txn& t) { m_lobby.BuildCreateGame(t, game, 3658); },
         "LID=4\nRESERVE-HOST=0\nNAME=duel\nPORT=3658\nHTTYPE=A\nTYPE=G\nQLEN=0\nDISABLE-AUTO-DEQUEUE=0\nHXFR=0\n"
         "MAX-PLAYERS=8\nB-maxObservers=0\nB-numObservers=0\nUGID=\nSECRET=\nB-version=1.0\n"
         "RESERVE-IDS=11-1;12-2\nRESERVE-TIMEOUT=30\nJOIN=W\nRT=\n"},
        {"create with password and attributes", "CGAM", [&](Vosk::Txn& t) { m_lobby.BuildCreateGame(t, locked, 1); },
         "LID=4\nRESERVE-HOST=0\nNAME=duel\nPORT=1\nHTTYPE=A\nTYPE=G\nQLEN=0\nDISABLE-AUTO-DEQUEUE=0\nHXFR=0\n"
         "MAX-PLAYERS=8\nB-maxObservers=0\nB-numObservers=0\nPASSWORD=1\nUGID=\nSECRET=\nB-U-mode=ctf\n"
         "B-version=1.0\nJOIN=W\nRT=\n"},
        {"update without return text", "UGAM",
         [&](Vosk::Txn& t) { m_lobby.BuildUpdateGame(t, 4, 2, "duel", nullptr, 2, nullptr); },
         "LID=4\nGID=2\nNAME=duel\nJOIN=C\n"},
        {"enter by user: the entry, then the ids", "EGAM",
         [&](Vosk::Txn& t) { m_lobby.BuildEnterGameByUser(t, 78, 0, entry); },
         "PORT=3658\nGROUP.[]=1\nGROUP.0=7\nR-GROUPID=9\nPTYPE=O\nUID=78\nR-UID=78\nTYPE=G\n"},
        {"enter response allowed: no reason", "EGRS",
         [&](Vosk::Txn& t) { m_lobby.BuildEnterResponse(t, 4, 2, true, 9, 3); }, "LID=4\nGID=2\nALLOWED=1\nPID=9\n"},
        {"enter response refused", "EGRS", [&](Vosk::Txn& t) { m_lobby.BuildEnterResponse(t, 4, 2, false, 9, 3); },
         "LID=4\nGID=2\nALLOWED=0\nPID=9\nREASON=3\n"},
        {"abuse: player 0 and type 7 leave both out", "ABUS",
         [&](Vosk::Txn& t) { m_lobby.BuildAbuseReport(t, 4, 2, 0, 7, "rude"); }, "LID=4\nGID=2\nREASON=rude\n"},
        {"abuse named", "ABUS", [&](Vosk::Txn& t) { m_lobby.BuildAbuseReport(t, 4, 2, 5, 3, ""); },
         "LID=4\nGID=2\nPID=5\nTYPE=Cheating\n"},
        {"reservation action 3: no action", "RESV",
         [&](Vosk::Txn& t) { m_lobby.BuildReservation(t, 4, 2, users, 2, 3, 60); }, "LID=4\nGID=2\nUIDS=5;6\nTIMO=60\n"},
        {"reservation held", "RESV", [&](Vosk::Txn& t) { m_lobby.BuildReservation(t, 4, 2, users, 1, 2, 60); },
         "LID=4\nGID=2\nUIDS=5\nTIMO=60\nACTION=HLD\n"},
        {"host transfer start without address", "HTRS",
         [&](Vosk::Txn& t) { m_lobby.BuildHostTransferStart(t, 4, 2, 3000, 3001); }, "LID=4\nGID=2\nPORT=3001\n"},
        {"queue", "UQUE", [&](Vosk::Txn& t) { m_lobby.BuildUpdateQueue(t, 4, 2, queue, 3); },
         "LID=4\nGID=2\nQUEUE=\"3,1,2\"\n"},
        {"empty queue", "UQUE", [&](Vosk::Txn& t) { m_lobby.BuildUpdateQueue(t, 4, 2, queue, 0); }, "LID=4\nGID=2\n"},
        {"player entered", "PENT", [&](Vosk::Txn& t) {
             // The names of the pairs get the prefix P-, so "team" becomes P-team.
             const Vosk::LobbyPair pairs[] = {{"team", "red"}};
             m_lobby.BuildPlayerEntered(t, 4, 2, 9, pairs, 1);
         },
         "LID=4\nGID=2\nPID=9\nP-team=red\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new packet for each case, so the tag, stage and error checked below can only come from
        // this builder.
        Vosk::Txn packet;
        c.build(packet);
        EXPECT_EQ(packet.tag, Vosk::ServiceTag(c.code));
        EXPECT_EQ(packet.requiredStage, Vosk::LobbyStage);
        EXPECT_EQ(packet.error, 0);
        EXPECT_EQ(LobbyBody(packet), c.body);
    }
}

TEST_F(LobbyServiceTest, AKnownLocalAddressAddsTheInternalFields)
{
    // The address is read from the highest byte down: C0, A8, 01, 05 gives 192.168.1.5.
    m_lobby.SetLocalAddress(0xC0A80105u);
    Vosk::Txn packet;
    // The same arguments as in the table, where 3000 did not appear at all: the internal port is
    // written just when there is an address to go with it.
    m_lobby.BuildHostTransferStart(packet, 4, 2, 3000, 3001);
    EXPECT_EQ(LobbyBody(packet), "LID=4\nGID=2\nPORT=3001\nINT-PORT=3000\nINT-IP=192.168.1.5\n");
    Vosk::LobbyEntry entry;
    entry.internalPort = 7;
    entry.portType = 2;
    // The packet is used again without being cleared. The body expected below has no trace of the
    // host transfer, so the builder has to start it afresh.
    m_lobby.BuildEnterGame(packet, 4, 2, entry);
    EXPECT_EQ(LobbyBody(packet), "PORT=0\nR-INT-PORT=7\nR-INT-IP=192.168.1.5\nLID=4\nGID=2\n");
}

TEST_F(LobbyServiceTest, TheCodeTableIsCompleteAndFindsPacketsByTag)
{
    // The order counts, since CodeAt is compared index by index. A code added to the service's
    // table needs its entry at the same place here.
    const char* codes[] = {"CONN", "USER", "RLST", "RDAT", "LLST", "LDAT", "GLST", "GDAT", "GDET", "PDAT", "CGAM",
                           "UGAM", "UGDE", "UPLA", "UBRA", "EGAM", "EGEG", "ECNL", "EGRQ", "EGRS", "QLEN", "PENT",
                           "PLVT", "RGAM", "PING", "HOMG", "HMRQ", "KICK", "GREM", "KGAM", "ABUS", "DISC", "RESV",
                           "KEEP", "HGAM", "GRST", "RCLM", "PCNT", "HLST", "HACK", "HXFR", "HTSN", "HTRS", "HTFN",
                           "RSRQ", "RSCL", "QENT", "QLVT", "DQEG", "QKCK", "UQUE"};
    // Must stop the test on a mismatch, because the loop indexes this array up to CodeCount.
    ASSERT_EQ(sizeof codes / sizeof codes[0], static_cast<size_t>(Vosk::LobbyService::CodeCount));
    for (int32_t i = 0; i < Vosk::LobbyService::CodeCount; ++i)
    {
        EXPECT_EQ(static_cast<uint32_t>(Vosk::LobbyService::CodeAt(i)), Vosk::ServiceTag(codes[i])) << codes[i];
        Vosk::Txn packet;
        packet.tag = Vosk::ServiceTag(codes[i]);
        // The packet has a tag and no body, so the row is found from the tag alone.
        const Vosk::CommandEntry* row = m_lobby.LookupCommand(packet);
        ASSERT_NE(row, nullptr) << codes[i];
        EXPECT_STREQ(row->tag, "dnmr");
    }
    // There are 51 codes with indexes 0 to 50, so 51 is the first index past the end.
    EXPECT_EQ(Vosk::LobbyService::CodeAt(51), -1);
    Vosk::Txn unknown;
    // This is the -1 of CodeAt seen as an unsigned tag; the look-up must not mistake the end
    // marker for a code.
    unknown.tag = 0xFFFFFFFFu;
    EXPECT_EQ(m_lobby.LookupCommand(unknown), nullptr);
    unknown.tag = Vosk::ServiceTag("ZZZZ");
    EXPECT_EQ(m_lobby.LookupCommand(unknown), nullptr);
}

TEST_F(LobbyServiceTest, UnsupportedFormsAndFieldsTooLongAreRefusedAndNeverSent)
{
    LobbyTestTransport transport;
    Vosk::TransactorImpl transactor(nullptr, &transport, Vosk::TxnProtocol::Lobby());
    // Puts the transactor at the stage the lobby packets require, so a packet that is held back is
    // held back for its error and not for its stage.
    transactor.Broadcaster().SetState(Vosk::LobbyStage, nullptr);
    // 200 numbers of five digits with 199 commas make 1199 characters, more than the queue's text
    // can hold.
    std::vector<int32_t> longQueue(200, 12345);
    const std::string longKey(70, 'k');
    // The first pair is fine and the second, with its prefix, has a name of 72 characters. One bad
    // name is enough to refuse the whole packet.
    const Vosk::LobbyPair pairs[] = {{"ok", "1"}, {longKey.c_str(), "v"}};
    const struct
    {
        const char* label;
        std::function<void(Vosk::Txn&)> build;
        int32_t error;
    } cases[] = {
        {"game data by platform id", [&](Vosk::Txn& t) { m_lobby.BuildGameDataUnsupported(t); },
         Vosk::LobbyErrorUnsupported},
        {"entry by platform id", [&](Vosk::Txn& t) { m_lobby.BuildEnterGameUnsupported(t, 0, Vosk::LobbyEntry{}); },
         Vosk::LobbyErrorUnsupported},
        {"a queue past its text", [&](Vosk::Txn& t) {
             m_lobby.BuildUpdateQueue(t, 1, 2, longQueue.data(), static_cast<int32_t>(longQueue.size()));
         },
         Vosk::TxnErrorNoName},
        {"a player field name past its buffer", [&](Vosk::Txn& t) { m_lobby.BuildPlayerEntered(t, 1, 2, 3, pairs, 2); },
         Vosk::TxnErrorNoName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Vosk::Txn packet;
        c.build(packet);
        EXPECT_EQ(packet.error, c.error);
        // Send answers with its own code for a packet that carries an error, whichever error that
        // is; the original one stays on the packet.
        EXPECT_EQ(transactor.Send(packet), Vosk::TxnErrorCarriesError);
    }
    EXPECT_EQ(transport.sent, 0);
    // Not queued either, so a refused packet cannot go out at a later update.
    EXPECT_EQ(transactor.QueuedPackets(), 0);

    // Short enough, the same packets go.
    Vosk::Txn fine;
    // Ten of the same numbers take 59 characters and fit. The packet reaches the transport, which
    // shows that the zero count above came from the errors and not from the setup.
    m_lobby.BuildUpdateQueue(fine, 1, 2, longQueue.data(), 10);
    EXPECT_EQ(transactor.Send(fine), 0);
    EXPECT_EQ(transport.sent, 1);
}
