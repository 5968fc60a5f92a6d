// The frame transport: the bytes of a fresh connection's first frames, messages of every size and
// flag between two layers, loss, repeats and reordering through the relay, the window under
// loss, the sequence numbers' wrap, and frames that lie about themselves.
#include "online/net/CNetFrameStore.h"
#include "online/net/NetFrame.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/net/NetTestSupport.h"
#include "tests/online/peers/LoopbackPeers.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <random>

namespace
{
using NetTest::Message;
using TestPeers::LossyRelay;

// The destructor's body runs after a test's own sides and peers are gone, and after those a
// derived fixture holds as members, so the refusal count also covers whatever they did while
// shutting down. The reset on entry keeps an earlier test's state out of that count.
class Transport : public ::testing::Test
{
protected:
    Transport() { SocketsStandIn::Control::ResetAll(); }
    ~Transport() override
    {
        EXPECT_EQ(SocketsStandIn::Control::Refusals(), 0) << "nothing reached beyond loopback";
        SocketsStandIn::Control::ResetAll();
    }

    QmTest::RunningThreadManager threads{2};
    // Time moves only when a test or a pump advances this clock, so timeouts of seconds are
    // reached without waiting for them.
    NetTest::TestClock clock{5000};
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// A frame as a peer would send it: header, payload, and its checksum.
std::vector<uint8_t> PeerFrame(uint16_t sequence, uint16_t ack, uint8_t flags, uint16_t count, uint16_t length,
                               const std::vector<uint8_t>& payload)
{
    // The new bytes are zero, so the checksum field is zero when the stamp is computed. Count and
    // length are taken as the caller gives them and not derived from the payload, which is what
    // lets a test send a frame that lies about its contents.
    std::vector<uint8_t> frame(NetFrame::HeaderBytes);
    NetFrame::Write16(frame.data() + NetFrame::SequenceOffset, sequence);
    NetFrame::Write16(frame.data() + NetFrame::AckOffset, ack);
    frame[NetFrame::FlagsOffset] = flags;
    NetFrame::Write16(frame.data() + NetFrame::CountOffset, count);
    NetFrame::Write16(frame.data() + NetFrame::LengthOffset, length);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The stamp comes after the other fields and the payload, because a change to them afterwards
    // makes the frame invalid. The marker may follow it: the frame passes although byte 0 was
    // still zero when it was stamped.
    CNetLayer::StampChecksum(frame.data(), static_cast<int32_t>(frame.size()));
    frame[0] = NetFrame::Marker;
    return frame;
}

TEST(NetFrameFormat, TheChecksumIsZlibsCrcComplementedAndRangesWrap)
{
    // A header with no payload: marker, two checksum bytes left at zero, sequence 0,
    // acknowledgement 0xFFFF, flags 0x10, count 0 and length 0. A fresh connection sends these
    // same fields as its explicit acknowledgement, so the checksum 0x767E appears in that test
    // too, as the bytes 0x76 0x7E.
    const std::vector<uint8_t> frame = Bytes({0x52, 0, 0, 0, 0, 0xFF, 0xFF, 0x10, 0, 0, 0, 0});
    std::vector<uint8_t> stamped = frame;
    CNetLayer::StampChecksum(stamped.data(), 12);
    EXPECT_EQ(NetFrame::Read16(stamped.data() + 1), 0x767E);
    EXPECT_EQ(CNetLayer::IsFrameValid(stamped.data(), 12), 1);
    stamped[9] ^= 1;
    EXPECT_EQ(CNetLayer::IsFrameValid(stamped.data(), 12), 0) << "a changed byte";
    std::vector<uint8_t> short11(11, 0x52);
    CNetLayer::StampChecksum(short11.data(), 11);
    EXPECT_EQ(short11, std::vector<uint8_t>(11, 0x52)) << "a frame shorter than a header is left alone";
    stamped = frame;
    CNetLayer::StampChecksum(stamped.data(), 12);
    stamped[0] = 'Q';
    EXPECT_EQ(CNetLayer::IsFrameValid(stamped.data(), 12), 0) << "the marker";

    // a is the first number of the range, b the number asked about and c the first number past the
    // end.
    struct Case
    {
        uint32_t a, b, c;
        bool in;
    };
    // The range is half open and counted modulo 65536. From 65534 up to 2 it holds 65534, 65535, 0
    // and 1: the number 1 lies 3 steps from the start in a range 4 wide, while 2 lies 4 steps away
    // and is out. From 3 up to 19 it is 16 wide, so 18 is the last number inside.
    for (const Case& c : {Case{65534, 65534, 2, true}, Case{65534, 65535, 2, true}, Case{65534, 0, 2, true},
                          Case{65534, 1, 2, true}, Case{65534, 2, 2, false}, Case{65534, 65533, 2, false},
                          Case{3, 3, 19, true}, Case{3, 18, 19, true}, Case{3, 19, 19, false}, Case{3, 2, 19, false}})
        EXPECT_EQ(CNetConnection::InWindow(c.a, c.b, c.c), c.in) << c.a << " " << c.b << " " << c.c;
}

TEST_F(Transport, AFreshConnectionsAcknowledgementAndFirstFrameAreTheWireFormat)
{
    NetTest::Side side;
    TestPeers::UdpPeer peer;
    const int32_t key = side.ConnectTo(peer.Port());
    ASSERT_EQ(key, 0);
    std::vector<uint8_t> got;
    uint16_t from = 0;
    // After 2000 ms without a frame an explicit acknowledgement goes out.
    clock.Advance(2000);
    // One update runs at exactly 2000 ms and the next at 2001, so the limit is certainly passed by
    // the second.
    side.net.Update(CNetLayer::HostRole);
    clock.Advance(1);
    side.net.Update(CNetLayer::HostRole);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(from, side.Port());
    // Header fields are big-endian. The acknowledgement 0xFFFF is the number just before 0, as
    // nothing has been received yet.
    EXPECT_EQ(got, Bytes({0x52, 0x76, 0x7E, 0x00, 0x00, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00, 0x00}));

    ASSERT_EQ(side.net.SendMessage(key, "hi", 2, CNetLayer::SendAtOnce), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    // The sequence is still 0, so the explicit acknowledgement before it used up no number. Count
    // 1 and length 2 describe one whole message of two bytes.
    EXPECT_EQ(got, Bytes({0x52, 0x90, 0x6E, 0x00, 0x00, 0xFF, 0xFF, 0x0A, 0x00, 0x01, 0x00, 0x02, 'h', 'i'}));
}

TEST_F(Transport, SmallMessagesShareAFrameAndAFullFrameTakesNineHundredFortyEightBytes)
{
    NetTest::Side side;
    TestPeers::UdpPeer peer;
    const int32_t key = side.ConnectTo(peer.Port());
    const std::vector<uint8_t> hundred(100, 7);
    // Without SendAtOnce the two messages wait for the update, which is what gives them the chance
    // to share a frame.
    ASSERT_EQ(side.net.SendMessage(key, hundred.data(), 100, CNetLayer::DoNotCompress), 1);
    ASSERT_EQ(side.net.SendMessage(key, hundred.data(), 100, CNetLayer::DoNotCompress), 1);
    side.net.Update(CNetLayer::HostRole);
    std::vector<uint8_t> got;
    uint16_t from = 0;
    ASSERT_TRUE(peer.Receive(got, from));
    ASSERT_EQ(got.size(), 2u * (12 + 100)) << "two sub-records in one frame";
    // Each sub-record brings a full 12-byte header of its own, so the second header starts at 12 +
    // 100 = 112 and its fields are found at the usual offsets from there.
    EXPECT_EQ(NetFrame::Read16(got.data() + 112 + NetFrame::CountOffset), 1);
    EXPECT_EQ(NetFrame::Read16(got.data() + 112 + NetFrame::LengthOffset), 100);
    EXPECT_EQ(got[112 + NetFrame::FlagsOffset], NetFrame::FirstPart | NetFrame::HighPriority);

    ASSERT_EQ(side.net.SendMessage(key, hundred.data(), 100, CNetLayer::DoNotCompress | CNetLayer::SendAtOnce), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got.size(), 112u) << "flag 2 sends at once";

    // 948 bytes of data and the 12-byte header make the full frame of 960.
    const std::vector<uint8_t> full(948, 1);
    ASSERT_EQ(side.net.SendMessage(key, full.data(), 948, CNetLayer::DoNotCompress | CNetLayer::SendAtOnce), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got.size(), 960u);
    EXPECT_EQ(NetFrame::Read16(got.data() + NetFrame::CountOffset), 1);
    // One byte over the limit: the first fragment takes 948 bytes and the second takes 1, giving
    // frames of 960 and 13 bytes. Both go out although there is neither SendAtOnce nor an update.
    const std::vector<uint8_t> more(949, 2);
    ASSERT_EQ(side.net.SendMessage(key, more.data(), 949, CNetLayer::DoNotCompress), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got.size(), 960u);
    EXPECT_EQ(NetFrame::Read16(got.data() + NetFrame::CountOffset), 2) << "949 bytes are two fragments";
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got.size(), 13u);
    // Only the first fragment states how many there are; a continuation carries 0.
    EXPECT_EQ(NetFrame::Read16(got.data() + NetFrame::CountOffset), 0);
}

struct Sent
{
    std::vector<uint8_t> bytes;
    bool low;
};

// The generator's output is fixed by the standard, so a seed gives the same messages everywhere.
// Adding, removing or moving a draw changes every message after it.
std::vector<Sent> MixedMessages(uint32_t seed, int32_t count)
{
    std::mt19937 rng(seed);
    std::vector<Sent> out;
    for (int32_t i = 0; i < count; ++i)
    {
        // Lengths run from 1 to 3000. Sent uncompressed, 3000 bytes need four fragments, as three
        // hold only 2844.
        const size_t length = 1 + rng() % 3000;
        std::vector<uint8_t> bytes(length);
        // Half of them compress well, half not at all.
        for (size_t b = 0; b < length; ++b)
            bytes[b] = static_cast<uint8_t>(i % 2 ? rng() : (b / 7 + static_cast<size_t>(i)));
        // The first byte numbers the message, so up to 256 messages differ from one another even
        // where length and pattern agree. The order check compares contents and relies on this.
        bytes[0] = static_cast<uint8_t>(i);
        out.push_back(Sent{bytes, rng() % 3 == 0});
    }
    return out;
}

// The moduli 5 and 7 share no factor, so 35 messages in a row meet every combination of the two
// flags: number 1 is not to be compressed, number 3 goes at once, and number 31 has both flags.
int32_t FlagsOf(const Sent& sent, int32_t i)
{
    int32_t flags = sent.low ? CNetLayer::LowPriority : 0;
    if (i % 5 == 1)
        flags |= CNetLayer::DoNotCompress;
    if (i % 7 == 3)
        flags |= CNetLayer::SendAtOnce;
    return flags;
}

// Every message once, whole, and in its order among those of its priority.
void ExpectDeliveredInOrder(const std::vector<Sent>& sent, const std::vector<Message>& got)
{
    // A lost or repeated message already fails here, before contents are compared. The assertion
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(got.size(), sent.size());
    std::vector<const Sent*> high;
    std::vector<const Sent*> low;
    for (const Sent& s : sent)
        (s.low ? low : high).push_back(&s);
    // Each priority has its own cursor, and an arriving message must be the next one due in either
    // list. A high message may therefore overtake a low one, but the third high message arriving
    // before the second matches neither cursor. A mismatch moves no cursor, so one misplaced
    // message can bring further failures after it.
    size_t nextHigh = 0;
    size_t nextLow = 0;
    for (const Message& m : got)
    {
        if (nextHigh < high.size() && m.bytes == high[nextHigh]->bytes)
            ++nextHigh;
        else if (nextLow < low.size() && m.bytes == low[nextLow]->bytes)
            ++nextLow;
        else
            ADD_FAILURE() << "a message out of its order or not sent: " << m.bytes.size() << " bytes";
    }
    EXPECT_EQ(nextHigh, high.size());
    EXPECT_EQ(nextLow, low.size());
}

TEST_F(Transport, TwoHundredMessagesOfEverySizeAndFlagArriveOnceWholeAndInOrder)
{
    NetTest::Pair pair;
    const std::vector<Sent> sent = MixedMessages(20240611, 200);
    for (size_t i = 0; i < sent.size(); ++i)
    {
        ASSERT_EQ(pair.a.net.SendMessage(pair.keyA, sent[i].bytes.data(), static_cast<int32_t>(sent[i].bytes.size()),
                                         FlagsOf(sent[i], static_cast<int32_t>(i))),
                  1);
        // A few at a time, so that the window fills and empties.
        if (i % 10 == 9)
        {
            // Waiting for all messages so far after every tenth one lets the transfer drain before
            // the next group is sent.
            ASSERT_TRUE(pair.Pump(clock, [&] { return pair.b.Received().size() == i + 1; }));
        }
    }
    ExpectDeliveredInOrder(sent, pair.b.Received());
    // With no relay in between, nothing may be lost, so a frame or message the receiver refused
    // would be a fault of the two layers themselves.
    EXPECT_EQ(pair.b.net.GetCounters().messagesDropped, 0u);
    EXPECT_EQ(pair.b.net.GetCounters().framesDropped, 0u);
    EXPECT_TRUE(pair.a.app.mainMenu.empty() && pair.b.app.mainMenu.empty());
}

TEST_F(Transport, ACompressedMessageIsItsLengthAndZlibData)
{
    NetTest::Side side;
    TestPeers::UdpPeer peer;
    const int32_t key = side.ConnectTo(peer.Port());
    // A 14-character text repeated to 600 bytes, which compresses to far less than the 100 bytes
    // allowed below.
    std::vector<uint8_t> message(600);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>("network layer "[i % 14]);
    // Low priority: compressed on its own, so that any zlib reads it.
    ASSERT_EQ(side.net.SendMessage(key, message.data(), 600, CNetLayer::LowPriority | CNetLayer::SendAtOnce), 1);
    std::vector<uint8_t> got;
    uint16_t from = 0;
    ASSERT_TRUE(peer.Receive(got, from));
    // The zlib data starts at 16, after the 12-byte header and the 4-byte length. This check keeps
    // the reads below inside the frame and the subtraction of 16 from wrapping.
    ASSERT_GT(got.size(), 16u);
    EXPECT_EQ(got[NetFrame::FlagsOffset], NetFrame::FirstPart | NetFrame::Compressed);
    // The announced length is little-endian, unlike the header's own fields.
    EXPECT_EQ(NetFrame::ReadLittle32(got.data() + 12), 600u);
    EXPECT_LT(got.size(), 100u);
    std::vector<uint8_t> inflated(600);
    // The size goes in as the room available and comes out as the bytes produced.
    uLongf size = 600;
    ASSERT_EQ(uncompress(inflated.data(), &size, got.data() + 16, static_cast<uLong>(got.size() - 16)), Z_OK);
    EXPECT_EQ(inflated, message);

    // High priority to one connection: its stream, flushed at the end of the message.
    ASSERT_EQ(side.net.SendMessage(key, message.data(), 600, CNetLayer::SendAtOnce), 1);
    ASSERT_TRUE(peer.Receive(got, from));
    EXPECT_EQ(got[NetFrame::FlagsOffset], NetFrame::FirstPart | NetFrame::Compressed | NetFrame::StreamCompressed | NetFrame::HighPriority);
    // Header, announced length and flush marker are 12 + 4 + 4 bytes, the least the frame can hold
    // if the last four bytes are to be the marker.
    ASSERT_GE(got.size(), 20u);
    // A zlib sync flush ends with an empty stored block, whose last bytes are these four. It lets
    // the receiver decode the whole message now while the stream stays open for the next one.
    EXPECT_EQ(std::vector<uint8_t>(got.end() - 4, got.end()), Bytes({0x00, 0x00, 0xFF, 0xFF})) << "the sync flush";
}

TEST_F(Transport, LossRepeatsAndSwapsThroughTheRelayStillDeliverEverythingInOrder)
{
    using A = LossyRelay::Action;
    // Every fifth datagram lost, pairs swapped and some repeated, both ways, for the first 250
    // datagrams of each direction (most of the transfer): kept up for good, a fixed pattern can fall
    // into step with the sender's own rhythm of resends and lose the same frame every time.
    const LossyRelay::Script lossy =
        LossyRelay::Repeated({A::Forward, A::SwapWithNext, A::Forward, A::Duplicate, A::Drop}, 50);
    NetTest::Pair pair(true, lossy, lossy, false);
    const std::vector<Sent> sent = MixedMessages(7, 120);
    // All messages are handed over before anything is pumped, so each send must be accepted even
    // when the window has no room left for its frames.
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(pair.a.net.SendMessage(pair.keyA, sent[i].bytes.data(), static_cast<int32_t>(sent[i].bytes.size()),
                                         FlagsOf(sent[i], static_cast<int32_t>(i))),
                  1);
    const bool pumped = pair.Pump(clock, [&] { return pair.b.Received().size() == sent.size(); });
    ASSERT_TRUE(pumped);
    ExpectDeliveredInOrder(sent, pair.b.Received());
    // The relay's total also counts losses on the way back, so A's share is only a lower bound. If
    // A sent 180 datagrams, at least 36 must have been dropped.
    EXPECT_GE(pair.relay->Dropped(), std::min<uint64_t>(pair.relay->FromA(), 250) / 5) << "every fifth of A's first 250";
    // The bound above is 0 when A sent fewer than five datagrams, so this makes sure that
    // something was lost at all.
    EXPECT_GT(pair.relay->Dropped(), 0u);
    EXPECT_TRUE(pair.a.app.mainMenu.empty() && pair.b.app.mainMenu.empty());
}

TEST_F(Transport, TheWindowHalvesAfterThreeResendsAndDoublesAfterAHundredAcknowledgedFrames)
{
    NetTest::Pair pair(true);
    // This is A's end of the connection to B, the sender whose window is watched.
    CNetConnection& out = pair.ToB();
    EXPECT_EQ(out.GetSendWindowSize(), 16);
    // With everything dropped no acknowledgement comes back, so each frame sent stays in flight.
    pair.relay->SetDropAll(true);
    const std::vector<uint8_t> frame(900, 3);
    // A message of 900 bytes fills a frame of 912, too large to share, so 16 messages are 16
    // frames and fill the window exactly.
    for (int32_t i = 0; i < 16; ++i)
        pair.a.net.SendMessage(pair.keyA, frame.data(), 900, CNetLayer::DoNotCompress | CNetLayer::SendAtOnce);
    EXPECT_EQ(out.GetFramesInFlight(), 16);
    // Three resends in a row (one per update once 3500 ms passed) make the connection congested;
    // with every frame still in flight the window waits.
    clock.Advance(3501);
    for (int32_t i = 0; i < 3; ++i)
        pair.a.net.Update(CNetLayer::HostRole);
    EXPECT_TRUE(out.IsCongested());
    // Going down to 8 now would leave 16 frames in flight in a window of 8, so the size changes
    // only once enough of them are acknowledged.
    EXPECT_EQ(out.GetSendWindowSize(), 16);
    pair.relay->SetDropAll(false);
    // Acknowledgements read in the same pump after the halving lower the count seen once it is
    // over, so the count seen before it bounds what was in flight when the window halved.
    int32_t inFlightAtShrink = 0;
    int32_t inFlightBeforeShrink = out.GetFramesInFlight();
    // The count is taken before the window is looked at, and it is stored as the earlier count
    // only when the window has not halved yet. In the round that sees 8, the earlier count
    // therefore still holds the value from the round before.
    ASSERT_TRUE(pair.Pump(clock, [&] {
        inFlightAtShrink = out.GetFramesInFlight();
        if (out.GetSendWindowSize() == 8)
            return true;
        inFlightBeforeShrink = inFlightAtShrink;
        return false;
    }));
    EXPECT_LE(inFlightAtShrink, 8);
    ASSERT_TRUE(pair.Pump(clock, [&] { return pair.b.Received().size() == 16; }));
    EXPECT_FALSE(out.IsCongested());
    // Frames acknowledged without a resend double the window again.
    size_t sent = 16;
    // At most one frame is added per round and only while fewer than 4 are in flight, so the
    // sender stays well inside its window of 8. The cap of 400 stops the sending if the window
    // never grows.
    ASSERT_TRUE(pair.Pump(clock, [&] {
        if (out.GetFramesInFlight() < 4 && sent < 400)
        {
            pair.a.net.SendMessage(pair.keyA, frame.data(), 900, CNetLayer::DoNotCompress | CNetLayer::SendAtOnce);
            ++sent;
        }
        return out.GetSendWindowSize() == 16;
    }));
    // Frames acknowledged since the halving are at most those sent after the first 16 plus those
    // in flight just before it. With 7 in flight then, at least 109 must have been sent in all for
    // a hundred acknowledgements.
    EXPECT_GE(sent + static_cast<size_t>(inFlightBeforeShrink), 16u + 100u) << "a hundred acknowledged frames since the window halved";
}

TEST_F(Transport, SequenceNumbersCrossTheWrapInOrder)
{
    using A = LossyRelay::Action;
    NetTest::Pair pair(true, {A::Forward, A::Forward, A::SwapWithNext, A::Forward, A::Forward, A::Drop}, {});
    // Both ends are moved before any message is sent, and to the same numbers, because the
    // receiver has to expect the number the sender starts with.
    pair.ToB().StartSequencesAt(65530, 65530);
    pair.ToA().StartSequencesAt(65530, 65530);
    std::vector<Sent> sent;
    for (int32_t i = 0; i < 40; ++i)
    {
        // Frames of 812 bytes cannot share the 960 of a full one, so every message takes its own
        // number.
        sent.push_back(Sent{std::vector<uint8_t>(800, static_cast<uint8_t>(i)), false});
        pair.a.net.SendMessage(pair.keyA, sent.back().bytes.data(), 800, CNetLayer::DoNotCompress | CNetLayer::SendAtOnce);
    }
    ASSERT_TRUE(pair.Pump(clock, [&] { return pair.b.Received().size() == sent.size(); }));
    ExpectDeliveredInOrder(sent, pair.b.Received());
    // Forty frames from 65530 on end at 65570, which is 34 after the wrap.
    EXPECT_LT(pair.ToB().GetNextSequence(), 100) << "the numbers wrapped";
}

// Frames a peer made up, with valid checksums, handed in as if the peer at entry 0 sent them.
class InjectedFrames : public Transport
{
protected:
    // The connection is opened on the address entry just added, so injected frames count as sent
    // by this peer. A constructor cannot use the ASSERT macros, hence the EXPECT; the members'
    // negative start values differ from the index 0 expected here.
    InjectedFrames()
    {
        const uint32_t address = 0x7F000001u;
        peerIndex = side.net.AddAddress(1, &address, 0, peer.Port());
        EXPECT_EQ(peerIndex, 0);
        side.net.OpenConnection(peerIndex, peerIndex, &key);
    }

    // The frame is queued and then processed in the same call, so a test can look at messages and
    // counters as soon as this returns.
    void Inject(const std::vector<uint8_t>& frame)
    {
        side.net.InjectDatagram(frame.data(), static_cast<int32_t>(frame.size()));
        side.net.ProcessIncoming(1);
    }

    NetTest::Side side;
    TestPeers::UdpPeer peer;
    int32_t peerIndex = -3;
    int32_t key = -1;
};

TEST_F(InjectedFrames, AFragmentCountOfSixtyFiveThousandIsDroppedAtOnce)
{
    const uint8_t first = NetFrame::FirstPart | NetFrame::HighPriority;
    // Taken at its word, the count would announce about 62 million bytes, 65535 fragments of 948.
    // The frame is dropped on arrival instead of being kept while the rest is awaited.
    Inject(PeerFrame(0, 0xFFFF, first, 65535, 0, std::vector<uint8_t>(948, 1)));
    EXPECT_EQ(side.net.GetCounters().framesDropped, 1u);
    // The next message is not held up behind it.
    Inject(PeerFrame(1, 0xFFFF, first, 1, 3, Bytes({'a', 'b', 'c'})));
    // Number 1 is delivered, so the dropped frame still used up number 0. Otherwise the receiver
    // would go on waiting for it.
    ASSERT_EQ(side.Received().size(), 1u);
    EXPECT_EQ(side.Received()[0].bytes, Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(side.net.GetFrameStore()->GetFramesInUse(), 0) << "nothing is kept of either";
}

TEST_F(InjectedFrames, AContinuationThatIsNoneEndsTheFragmentRun)
{
    const uint8_t first = NetFrame::FirstPart | NetFrame::HighPriority;
    // A first fragment with count 3 makes the receiver wait for two continuations, and the next
    // frame supplies only one of them.
    Inject(PeerFrame(0, 0xFFFF, first, 3, 0, std::vector<uint8_t>(948, 1)));
    Inject(PeerFrame(1, 0xFFFF, NetFrame::HighPriority, 0, 0, std::vector<uint8_t>(948, 2)));
    EXPECT_TRUE(side.Received().empty()) << "two of three fragments";
    Inject(PeerFrame(2, 0xFFFF, first, 1, 2, Bytes({'o', 'k'})));
    ASSERT_EQ(side.Received().size(), 1u) << "the partial message went, the whole one came";
    EXPECT_EQ(side.Received()[0].bytes, Bytes({'o', 'k'}));
    // The abandoned run counts as one dropped frame, although two of its fragments had arrived.
    EXPECT_EQ(side.net.GetCounters().framesDropped, 1u);

    // Three fragments in full are one message: the first header's data, then each payload.
    Inject(PeerFrame(3, 0xFFFF, first, 3, 0, std::vector<uint8_t>(948, 4)));
    Inject(PeerFrame(4, 0xFFFF, NetFrame::HighPriority, 0, 0, std::vector<uint8_t>(948, 5)));
    // Only the last fragment may be short; its 10 bytes bring the message to 1906.
    Inject(PeerFrame(5, 0xFFFF, NetFrame::HighPriority, 0, 0, std::vector<uint8_t>(10, 6)));
    const std::vector<Message> received = side.Received();
    // The earlier two-byte message is still in the list, so the joined one is at index 1.
    ASSERT_EQ(received.size(), 2u);
    const std::vector<uint8_t>& whole = received[1].bytes;
    ASSERT_EQ(whole.size(), 948u + 948u + 10u);
    // The bytes at 0, at 948 and at the end come from the first, second and third fragment, which
    // shows that they were joined in order and without their headers.
    EXPECT_EQ(whole[0], 4);
    EXPECT_EQ(whole[948], 5);
    EXPECT_EQ(whole.back(), 6);
}

TEST_F(InjectedFrames, SubRecordsBeyondTheFrameAndLongLengthsAreCutOff)
{
    const uint8_t first = NetFrame::FirstPart | NetFrame::HighPriority;
    // One good sub-record, then one that claims more than the frame holds.
    std::vector<uint8_t> payload = Bytes({'x', 'y'});
    std::vector<uint8_t> second(12, 0);
    second[NetFrame::FlagsOffset] = first;
    NetFrame::Write16(second.data() + NetFrame::CountOffset, 1);
    NetFrame::Write16(second.data() + NetFrame::LengthOffset, 500);
    payload.insert(payload.end(), second.begin(), second.end());
    Inject(PeerFrame(0, 0xFFFF, first, 1, 2, payload));
    ASSERT_EQ(side.Received().size(), 1u);
    EXPECT_EQ(side.Received()[0].bytes, Bytes({'x', 'y'}));
    // A long length with its high bytes cut off by the frame's end.
    Inject(PeerFrame(1, 0xFFFF, first | NetFrame::LongLength, 1, 0, {}));
    // This frame ends right after its header, so the additional length bytes its flag calls for
    // are not there. It delivers nothing and adds the second drop.
    EXPECT_EQ(side.Received().size(), 1u);
    EXPECT_EQ(side.net.GetCounters().framesDropped, 2u);
}

TEST_F(InjectedFrames, ACompressedMessageThatInflatesShortOfItsAnnouncedSizeIsNotDelivered)
{
    const uint8_t compressed = NetFrame::FirstPart | NetFrame::HighPriority | NetFrame::Compressed;
    const std::vector<uint8_t> text(300, 'q');
    // compressBound gives the worst-case room. The call then stores the size really used, and the
    // buffer is cut to it.
    std::vector<uint8_t> packed(compressBound(300));
    uLongf size = packed.size();
    ASSERT_EQ(compress2(packed.data(), &size, text.data(), 300, 7), Z_OK);
    packed.resize(size);
    // The zlib data is the same in every frame and only the announced size changes, so a refusal
    // can come from nothing but that number. The header's length covers both parts, 4 + size.
    auto body = [&](uint32_t announced) {
        std::vector<uint8_t> b(4);
        NetFrame::WriteLittle32(b.data(), announced);
        b.insert(b.end(), packed.begin(), packed.end());
        return b;
    };
    Inject(PeerFrame(0, 0xFFFF, compressed, 1, static_cast<uint16_t>(4 + size), body(400)));
    Inject(PeerFrame(1, 0xFFFF, compressed, 1, static_cast<uint16_t>(4 + size), body(200)));
    Inject(PeerFrame(2, 0xFFFF, compressed, 1, static_cast<uint16_t>(4 + size), body(2000000)));
    EXPECT_TRUE(side.Received().empty()) << "more, less, and far more than it holds";
    // Each lie costs its own message and no more: the connection stays open and the honest frame
    // that follows, number 3, is delivered.
    EXPECT_EQ(side.net.GetCounters().messagesDropped, 3u);
    Inject(PeerFrame(3, 0xFFFF, compressed, 1, static_cast<uint16_t>(4 + size), body(300)));
    ASSERT_EQ(side.Received().size(), 1u);
    EXPECT_EQ(side.Received()[0].bytes, text);

    // A stream message the connection's inflate stream cannot read closes the connection.
    const std::vector<uint8_t> garbage = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The announced 10 is an ordinary size, so it is the 12 bytes after it that have to fail.
    std::vector<uint8_t> streamed(4);
    NetFrame::WriteLittle32(streamed.data(), 10);
    streamed.insert(streamed.end(), garbage.begin(), garbage.end());
    Inject(PeerFrame(4, 0xFFFF, compressed | NetFrame::StreamCompressed, 1, static_cast<uint16_t>(streamed.size()), streamed));
    // A message compressed on its own can be dropped alone, but later stream messages build on the
    // state the earlier ones left. After a failed one the rest could not be decoded, so the
    // connection ends.
    EXPECT_FALSE(side.net.GetConnection(key).IsActive());
    EXPECT_EQ(side.net.GetCounters().messagesDropped, 4u);
}

TEST_F(InjectedFrames, FramesThatAreNotTheConnectionsGoToTheHookAsUnconnected)
{
    std::vector<uint8_t> bad = PeerFrame(0, 0xFFFF, NetFrame::FirstPart, 1, 1, Bytes({'z'}));
    // This alters the checksum and leaves the payload intact. A nonzero pattern always changes the
    // byte, so the frame cannot stay valid by chance.
    bad[2] ^= 0x55;
    Inject(bad);
    ASSERT_EQ(side.app.messages.size(), 1u);
    EXPECT_EQ(side.app.messages[0].unconnected, 1);
    EXPECT_EQ(side.app.messages[0].sender, peerIndex);
    // The hook gets the datagram raw, header and broken checksum included, and not just the one
    // byte of payload.
    EXPECT_EQ(side.app.messages[0].bytes, bad);
    // A frame 16 or more ahead of the next expected one is ignored.
    Inject(PeerFrame(16, 0xFFFF, NetFrame::FirstPart | NetFrame::HighPriority, 1, 1, Bytes({'w'})));
    // The broken frame used up no number, so 0 is still the next one expected and the window runs
    // from 0 to 15. Number 16 is the first outside it.
    EXPECT_TRUE(side.Received().empty());
}
}
