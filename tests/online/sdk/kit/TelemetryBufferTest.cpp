// The telemetry event buffer: the code and text rules, the ring with overwrite on and off, the
// token reader and the disabled-country list as tables, the threshold upload on the next pump;
// over loopback TLS to a fake telemetry server: the first packet's kind and keys, events timed
// from the base tick, batches of 21 sent only after the server's acknowledgment, and plain
// transport to a loopback server only when asked for.
#include "online/sdk/kit/TelemetryBuffer.h"

#include "client/GameLayerServices.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/SslConn.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/FakeLoginService.h"
#include "tests/online/peers/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
namespace Control = SocketsStandIn::Control;

uint32_t g_telemetryNow = 1000;

constexpr uint32_t TelemetryTestCode(const char (&text)[5])
{
    return KitCode(text);
}

struct TelemetryBufferDeleter
{
    void operator()(TelemetryBuffer* buffer) const { TelemetryDestroy(buffer); }
};
using TelemetryBufferPtr = std::unique_ptr<TelemetryBuffer, TelemetryBufferDeleter>;

int32_t Queued(TelemetryBuffer* buffer)
{
    return TelemetryQuery(buffer, KitCode("nume"), nullptr, 0);
}

std::string Locale(TelemetryBuffer* buffer)
{
    char code[4] = {};
    return TelemetryQuery(buffer, KitCode("locl"), code, sizeof code) == 0 ? std::string(code) : std::string("(none)");
}

class TelemetryBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_telemetryNow = 1000;
        Client::SetTickClock([] { return g_telemetryNow; });
    }
    void TearDown() override { Client::SetTickClock(nullptr); }
};
}

TEST_F(TelemetryBufferTest, OnlyLetterAndDigitCodesAreQueued)
{
    TelemetryBufferPtr buffer(TelemetryCreate(0, 1));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("maxe"), nullptr, 0), TelemetryDefaultCapacity);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("thrs"), nullptr, 0), 48);
    EXPECT_NE(TelemetryQuery(buffer.get(), KitCode("halt"), nullptr, 0), 0);
    EXPECT_NE(TelemetryQuery(buffer.get(), KitCode("mpty"), nullptr, 0), 0);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("ssiz"), nullptr, 0), 64 * 28 + 12);

    const struct
    {
        uint32_t module;
        uint32_t group;
        int32_t result;
    } cases[] = {
        {KitCode("HDWR"), KitCode("LOCL"), 0},
        {KitCode("acc1"), KitCode("9zZ0"), 0},
        {KitCode("HD_R"), KitCode("LOCL"), -1},
        {KitCode("HDWR"), KitCode("LO L"), -1},
        {KitCode("HDWR"), 0x4C4F4300u, -1}, // "LOC" and a zero
        {KitCode("H\xC4WR"), KitCode("LOCL"), -1},
    };
    int32_t expected = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(TelemetryEvent(buffer.get(), c.module, c.group, "x"), c.result) << std::hex << c.module;
        expected += c.result == 0 ? 1 : 0;
    }
    EXPECT_EQ(Queued(buffer.get()), expected);
    EXPECT_EQ(TelemetryEvent(nullptr, KitCode("HDWR"), KitCode("LOCL"), "x"), -1);
}

TEST_F(TelemetryBufferTest, AFullRingDropsTheOldestOrRefusesTheNewEvent)
{
    for (int32_t overwrite : {1, 0})
    {
        TelemetryBufferPtr buffer(TelemetryCreate(4, overwrite));
        ASSERT_NE(buffer, nullptr);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(TelemetryEvent(buffer.get(), KitCode("GAME"), KitCode("EVNT"), nullptr), 0);
        EXPECT_NE(TelemetryQuery(buffer.get(), KitCode("full"), nullptr, 0), 0);
        EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("evth"), nullptr, 0), 0);
        EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("evtt"), nullptr, 0), 3);

        const int32_t fifth = TelemetryEvent(buffer.get(), KitCode("GAME"), KitCode("EVNT"), nullptr);
        EXPECT_EQ(Queued(buffer.get()), 4);
        if (overwrite)
        {
            EXPECT_EQ(fifth, 0);
            // The oldest slot was taken over: both indices moved on by one.
            EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("evth"), nullptr, 0), 1);
            EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("evtt"), nullptr, 0), 0);
        }
        else
        {
            EXPECT_EQ(fifth, TelemetryRingFull);
            EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("evth"), nullptr, 0), 0);
            EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("evtt"), nullptr, 0), 3);
        }
    }
}

TEST_F(TelemetryBufferTest, TheTokenGivesServerLocaleAndAuthenticationOrAnswersMiss)
{
    const struct
    {
        const char* token;
        int32_t result;
        const char* locale;
    } cases[] = {
        {"10.0.0.7,9946,en_US,secret", 0, "US"},
        {"10.0.0.7,9946,de_DE,", 0, "DE"},
        {"10.0.0.7,9946,en,secret", 0, "(none)"},
        {"10.0.0.7,9946,en_US", TelemetryTokenMissing, "(none)"}, // three fields
        {"10.0.0.7,9946", TelemetryTokenMissing, "(none)"},
        {"", TelemetryTokenMissing, "(none)"},
        {"10.0.0,9946,en_US,secret", TelemetryTokenMissing, "(none)"},
        {"10.0.0.256,9946,en_US,secret", TelemetryTokenMissing, "(none)"},
        {"10.0.0.7.1,9946,en_US,secret", TelemetryTokenMissing, "(none)"},
        {"host.example,9946,en_US,secret", TelemetryTokenMissing, "(none)"},
        {"10.0.0.7,0,en_US,secret", TelemetryTokenMissing, "(none)"},
        {"10.0.0.7,65536,en_US,secret", TelemetryTokenMissing, "(none)"},
        {"10.0.0.7,99x,en_US,secret", TelemetryTokenMissing, "(none)"},
    };
    for (const auto& c : cases)
    {
        TelemetryBufferPtr buffer(TelemetryCreate(8, 1));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(TelemetryConfigure(buffer.get(), c.token), c.result) << c.token;
        EXPECT_EQ(Locale(buffer.get()), c.locale) << c.token;
    }
    EXPECT_EQ(TelemetryConfigure(nullptr, "10.0.0.7,9946,en_US,secret"), TelemetryTokenMissing);
}

TEST_F(TelemetryBufferTest, TheDisabledCountryListStopsUploads)
{
    const struct
    {
        const char* list;
        const char* locale;
        int32_t enabled;
    } cases[] = {
        {"", "en_US", 1},
        {"US", "en_US", 0},
        {"DE,US", "en_US", 0}, // the second entry
        {"de,us,fr", "en_US", 0},
        {"DE,FR", "en_US", 1},
        {"USA", "en_US", 0},
        {"XUS", "en_US", 1}, // entries start every third character
        {"U,S", "en_US", 1},
        {"US", "en", 1}, // no country never matches
    };
    for (const auto& c : cases)
    {
        TelemetryBufferPtr buffer(TelemetryCreate(8, 1));
        ASSERT_NE(buffer, nullptr);
        const std::string token = std::string("10.0.0.7,9946,") + c.locale + ",secret";
        ASSERT_EQ(TelemetryConfigure(buffer.get(), token.c_str()), 0);
        TelemetrySetting(buffer.get(), KitCode("halt"), 0, nullptr);
        TelemetrySetting(buffer.get(), KitCode("cdbl"), 0, c.list);
        EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("nabl"), nullptr, 0), c.enabled) << c.list;
        EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("ctry"), nullptr, 0), c.enabled) << c.list;
    }
}

TEST_F(TelemetryBufferTest, SettingsKeepTheirRanges)
{
    TelemetryBufferPtr buffer(TelemetryCreate(10, 1));
    ASSERT_NE(buffer, nullptr);
    TelemetrySetting(buffer.get(), KitCode("thrs"), 0, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("thrs"), nullptr, 0), 1);
    TelemetrySetting(buffer.get(), KitCode("thrs"), 50, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("thrs"), nullptr, 0), 5);
    TelemetrySetting(buffer.get(), KitCode("thrs"), 101, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("thrs"), nullptr, 0), 5);
    TelemetrySetting(buffer.get(), KitCode("time"), -1, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("time"), nullptr, 0), 15000);
    TelemetrySetting(buffer.get(), KitCode("time"), 500, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("time"), nullptr, 0), 500);
    for (int32_t c : {0, int32_t('+'), int32_t('-'), int32_t('='), int32_t('~'), int32_t('7'), int32_t('q'), int32_t('Q')})
        EXPECT_EQ(TelemetrySetting(buffer.get(), KitCode("logc"), c, nullptr), 0) << c;
    for (int32_t c : {int32_t('!'), int32_t(' '), int32_t('/'), int32_t(','), 200})
        EXPECT_EQ(TelemetrySetting(buffer.get(), KitCode("logc"), c, nullptr), -1) << c;

    TelemetrySetting(buffer.get(), KitCode("halt"), 0, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("nabl"), nullptr, 0), 1);
    TelemetrySetting(buffer.get(), KitCode("unbl"), 0, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("nabl"), nullptr, 0), 0);
    TelemetrySetting(buffer.get(), KitCode("unbl"), 1, nullptr);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("nabl"), nullptr, 0), 1);
    EXPECT_EQ(TelemetryQuery(buffer.get(), KitCode("what"), nullptr, 0), -1);
    EXPECT_EQ(TelemetrySetting(nullptr, KitCode("halt"), 0, nullptr), 0);
}

TEST_F(TelemetryBufferTest, BatchesAreFormattedFromTheBaseTick)
{
    TelemetryEventRecord records[3];
    records[0] = {KitCode("HDWR"), KitCode("LOCL"), 116, "en_US"};
    records[1] = {KitCode("CONN"), KitCode("EVNS"), 100, ""};
    records[2] = {KitCode("ACCT"), KitCode("ERRR"), 100 + 0xABCDE, "160"};
    char text[256];
    EXPECT_EQ(TelemetryFormatBatch(records, 1, 100, 0, text, sizeof text), 26);
    EXPECT_STREQ(text, "00000010/-/HDWR/LOCL/en_US");
    TelemetryFormatBatch(records, 3, 100, '+', text, sizeof text);
    EXPECT_STREQ(text, "00000010/+/HDWR/LOCL/en_US,00000000/+/CONN/EVNS/-,000ABCDE/+/ACCT/ERRR/160");
    EXPECT_EQ(TelemetryFormatBatch(records, 0, 100, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // A buffer too small for an event stops before it.
    EXPECT_EQ(TelemetryFormatBatch(records, 3, 100, 0, text, 40), 26);
}

namespace
{
// The kit's sockets and TLS against the tests' own authority, and a telemetry server on loopback
// that acknowledges uploads or waits for the test.
class TelemetryUploadTest : public TelemetryBufferTest
{
protected:
    void SetUp() override
    {
        TelemetryBufferTest::SetUp();
        Control::ResetAll();
        ASSERT_EQ(SockStart(0), 0);
        m_caFile = (std::filesystem::temp_directory_path() /
                    ("qm_tlmy_ca_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pem"))
                       .string();
        m_authority.WriteCertificateFile(m_caFile);
        SslSettings settings;
        settings.caFile = m_caFile;
        settings.systemTrust = false;
        ASSERT_EQ(SslConfigure(settings), 0);
        m_server = std::make_unique<TestPeers::FakeLoginService>(m_authority.Issue("127.0.0.1"));
    }
    void TearDown() override
    {
        m_buffer.reset();
        m_server.reset();
        // Every upload stayed on loopback.
        EXPECT_EQ(Control::Refusals(), 0);
        SslConfigure(SslSettings{});
        SockStop(0);
        std::filesystem::remove(m_caFile);
        Control::ResetAll();
        TelemetryBufferTest::TearDown();
    }
    // A configured, connected and running buffer for the fake server.
    void Start(int32_t capacity = 0)
    {
        m_buffer.reset(TelemetryCreate(capacity, 1));
        ASSERT_NE(m_buffer, nullptr);
        const std::string token = "127.0.0.1," + std::to_string(m_server->Port()) + ",en_US,s3cret";
        ASSERT_EQ(TelemetryConfigure(m_buffer.get(), token.c_str()), 0);
        ASSERT_EQ(TelemetryConnect(m_buffer.get()), 1);
        TelemetrySetting(m_buffer.get(), KitCode("halt"), 0, nullptr);
    }
    // Pumps until the server has `count` packets (bounded; the network runs on its own).
    std::vector<TestPeers::FakeLoginService::Packet> PumpUntil(size_t count)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_server->Packets().size() < count && std::chrono::steady_clock::now() < limit)
        {
            TelemetryPump(m_buffer.get());
            std::this_thread::yield();
        }
        return m_server->Packets();
    }
    static std::vector<std::string> Events(const std::string& body)
    {
        const std::string value = TestPeers::FakeLoginService::Field(body, "STR");
        // The tag-field string form: quoted for its commas, '=' escaped.
        std::string text;
        for (size_t i = 0; i < value.size(); ++i)
        {
            if (value[i] == '"')
                continue;
            if (value[i] == '%' && i + 2 < value.size())
            {
                text.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            }
            else
                text.push_back(value[i]);
        }
        std::vector<std::string> events;
        size_t at = 0;
        while (!text.empty())
        {
            const size_t comma = text.find(',', at);
            events.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        return events;
    }

    TestPeers::TestCertificateAuthority m_authority;
    std::string m_caFile;
    std::unique_ptr<TestPeers::FakeLoginService> m_server;
    TelemetryBufferPtr m_buffer;
};
}

TEST_F(TelemetryUploadTest, TheThresholdEventUploadsAtTheNextPump)
{
    Start();
    for (int i = 0; i < 47; ++i)
        ASSERT_EQ(TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("EVNT"), "a"), 0);
    TelemetryPump(m_buffer.get());
    EXPECT_EQ(Queued(m_buffer.get()), 47);
    ASSERT_EQ(TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("EVNT"), "a"), 0);
    EXPECT_EQ(Queued(m_buffer.get()), 48);
    TelemetryPump(m_buffer.get());
    EXPECT_EQ(Queued(m_buffer.get()), 48 - TelemetryBatchEvents);
    EXPECT_EQ(PumpUntil(1).size(), 1u);
}

TEST_F(TelemetryUploadTest, TheFirstPacketAuthenticatesAndLaterBatchesWaitForTheAcknowledgment)
{
    Start();
    TelemetryEvent(m_buffer.get(), KitCode("HDWR"), KitCode("LOCL"), "en_US");
    g_telemetryNow += 16000;
    TelemetryEvent(m_buffer.get(), KitCode("CONN"), KitCode("EVNS"), nullptr);
    TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("TEXT"), "a b!c,d=e~f/g.h_i");
    for (int i = 0; i < 45; ++i)
        TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("FILL"), std::to_string(i).c_str());
    ASSERT_EQ(Queued(m_buffer.get()), 48);

    auto packets = PumpUntil(1);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].tag, TelemetryUploadKind);
    EXPECT_EQ(packets[0].word, 0u);
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[0].body, "AUTH"), "s3cret");
    std::vector<std::string> events = Events(packets[0].body);
    ASSERT_EQ(events.size(), 21u);
    EXPECT_EQ(events[0], "00000000/-/HDWR/LOCL/en_US");
    EXPECT_EQ(events[1], "00000010/-/CONN/EVNS/-");
    EXPECT_EQ(events[2], "00000010/-/GAME/TEXT/a_b_c_d=e~f/g.h");

    // The server's identification is no acknowledgment; nothing more leaves until one comes.
    m_server->Push(KitCode("&beg"), 0, "IDENT=7");
    for (int i = 0; i < 200; ++i)
        TelemetryPump(m_buffer.get());
    EXPECT_EQ(m_server->Packets().size(), 1u);
    EXPECT_EQ(Queued(m_buffer.get()), 27);

    m_server->Acknowledge(TelemetryUploadKind, TelemetryUploadKind, "");
    m_server->Push(TelemetryUploadKind, 0, "");
    packets = PumpUntil(3);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(TestPeers::FakeLoginService::Field(packets[1].body, "AUTH"), "");
    EXPECT_EQ(Events(packets[1].body).size(), 21u);
    EXPECT_EQ(Events(packets[2].body).size(), 6u);
    EXPECT_EQ(Events(packets[2].body).back(), "00000010/-/GAME/FILL/44");
    EXPECT_EQ(Queued(m_buffer.get()), 0);
}

TEST_F(TelemetryUploadTest, PlainTransportIsTakenOnlyForLoopbackWhenAskedFor)
{
    // Asked for plain, the loopback test server is spoken to in the clear: the TLS server sees
    // no handshake and no packet, and a plain listener would.
    TestPeers::TcpPeer plain(TestPeers::TcpPeer::Mode::Echo, 3000);
    m_buffer.reset(TelemetryCreate(0, 1));
    const std::string token = "127.0.0.1," + std::to_string(plain.Port()) + ",en_US,s3cret";
    ASSERT_EQ(TelemetryConfigure(m_buffer.get(), token.c_str()), 0);
    ASSERT_EQ(TelemetryConnect(m_buffer.get()), 1);
    TelemetrySetting(m_buffer.get(), KitCode("halt"), 0, nullptr);
    TelemetrySetting(m_buffer.get(), KitCode("secu"), 0, nullptr);
    TelemetrySetting(m_buffer.get(), KitCode("thrs"), 0, nullptr);
    TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("EVNT"), "x");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TelemetryPump(m_buffer.get());
    EXPECT_EQ(Queued(m_buffer.get()), 0);
    while (TelemetryQuery(m_buffer.get(), KitCode("pend"), nullptr, 0) && std::chrono::steady_clock::now() < limit)
        TelemetryPump(m_buffer.get());
    m_buffer.reset();
    const std::string received = plain.Finish();
    EXPECT_NE(received.find("AUTH=s3cret"), std::string::npos);

    // Without the setting the same upload goes over TLS and reaches the fake server.
    Start();
    TelemetrySetting(m_buffer.get(), KitCode("thrs"), 0, nullptr);
    TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("EVNT"), "x");
    EXPECT_EQ(PumpUntil(1).size(), 1u);
}

TEST_F(TelemetryUploadTest, EscapedTextsSplitTheBatchSoThatEveryEventArrives)
{
    // '=' is kept in a text but travels as "%3d": 21 such events do not fit one upload text.
    Start();
    m_server->Acknowledge(TelemetryUploadKind, TelemetryUploadKind, "");
    for (int i = 0; i < TelemetryBatchEvents; ++i)
        ASSERT_EQ(TelemetryEvent(m_buffer.get(), KitCode("GAME"), KitCode("EQLS"), "==============="), 0);
    TelemetrySetting(m_buffer.get(), KitCode("thrs"), 0, nullptr);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    size_t events = 0;
    std::vector<TestPeers::FakeLoginService::Packet> packets;
    while (events < static_cast<size_t>(TelemetryBatchEvents) && std::chrono::steady_clock::now() < limit)
    {
        TelemetryPump(m_buffer.get());
        packets = m_server->Packets();
        events = 0;
        for (const auto& packet : packets)
            events += Events(packet.body).size();
        std::this_thread::yield();
    }
    ASSERT_EQ(events, static_cast<size_t>(TelemetryBatchEvents));
    EXPECT_GE(packets.size(), 2u);
    for (const auto& packet : packets)
    {
        EXPECT_LT(packet.body.size(), 1024u);
        for (const std::string& event : Events(packet.body))
            EXPECT_EQ(event, "00000000/-/GAME/EQLS/===============");
    }
}
