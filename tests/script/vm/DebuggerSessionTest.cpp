// The script debugger's session over a scripted link: what a stop announces, stepping, call
// levels, breakpoints, and batches that are malformed or cut short.
#include "tests/support/FakeScriptImplementer.h"
#include "tests/support/ScriptDebuggerPeer.h"
#include "tests/support/ScriptFolder.h"
#include "script/vm/CScriptDebugger.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/ScriptDebugInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace
{
using namespace QmTest::DebuggerPeer;

// Runs a sample script that breaks into the debugger and checks what the session sends back over a
// scripted link. A test queues command batches on ScriptedLink and calls Run; the session takes
// one batch at a time, and its output gathers in link.sent until Replies decodes it into text
// lines. Machine and link live as long as the fixture, so a test that loops over several cases has
// to reset the link's queue and output itself. Besides the replies, the link's counters show how
// far a session got, and the script's result of 6 shows that it still ran to its end.
constexpr int16_t BreakCommand = 6;

// The debugger link as the session sees it: batches handed out in order, then a closed link.
class ScriptedLink : public QmTest::FakeScriptImplementer
{
public:
    using FakeScriptImplementer::FakeScriptImplementer;

    // Counts the attempt before answering, so a refused connect still shows up in connects.
    int32_t DebuggerConnect() override { return ++connects, connectResult; }
    void DebuggerDisconnect() override { ++disconnects; }
    int32_t DebuggerSend(const uint8_t* bytes, int32_t length) override
    {
        largestSend = std::max(largestSend, length);
        sent.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        return 1;
    }
    int32_t DebuggerReceive(uint8_t* buffer, int32_t& length) override
    {
        // An empty queue answers D0Xe as often as it is asked, so a session whose commands have
        // run out comes to an end instead of waiting for more.
        const std::string batch = batches.empty() ? std::string("D0Xe") : batches.front();
        if (!batches.empty())
            batches.pop_front();
        // length comes in as the room in the buffer and goes out as the number of bytes copied; a
        // batch longer than the room loses its tail.
        const size_t n = std::min(batch.size(), static_cast<size_t>(length));
        std::memcpy(buffer, batch.data(), n);
        length = static_cast<int32_t>(n);
        return 1;
    }
    void DebuggerIdle() override { ++idles; }

    std::deque<std::string> batches;
    std::string sent;
    int32_t connectResult = 1;
    int connects = 0;
    int disconnects = 0;
    int idles = 0;
    int32_t largestSend = 0;
};

YDBase::YDString W(const std::string& s)
{
    return QmTest::ScriptFolder::Wide(s);
}

class DebuggerSessionTest : public ::testing::Test
{
protected:
    // The link takes the machine's address, and members are built in the order of their
    // declaration, so machine has to stay declared before link.
    DebuggerSessionTest() : machine(W(".ncs"), W(".nss"), W(".ndb")), link(&machine)
    {
        machine.SetCommandImplementer(&link);
        StartSessionsOnBreak(machine);
    }
    // Empties the stack while the link still exists: members are destroyed after this body, link
    // before machine.
    ~DebuggerSessionTest() override { machine.GetStack().ClearStack(); }

    // The code file is written in any case; each flag leaves out one companion file, so a test can
    // run the script without its debug information or its source.
    void Write(const SampleScript& s, bool withDebugInfo = true, bool withSource = true)
    {
        folder.Add("sample.ncs", s.code.File());
        if (withDebugInfo)
            folder.Add("sample.ndb", s.code.DebugFile());
        if (withSource)
            folder.Add("sample.nss", s.source);
    }

    // Runs the sample script: its int result, or INT32_MIN when it left none.
    int32_t Run() { return RunForResult(machine, W("sample")); }

    std::vector<std::string> Replies()
    {
        // Decode consumes the string it is given, so it works on a copy and link.sent stays whole.
        // Bytes left over are an incomplete last message.
        std::string bytes = link.sent;
        std::vector<std::string> out = Decode(bytes);
        EXPECT_TRUE(bytes.empty()) << "replies end in the middle of a message";
        return out;
    }

    static bool Has(const std::vector<std::string>& replies, const std::string& line)
    {
        return std::find(replies.begin(), replies.end(), line) != replies.end();
    }

    QmTest::ScriptFolder folder;
    CVirtualMachine machine;
    ScriptedLink link;
};

TEST_F(DebuggerSessionTest, WithoutASessionRunnerTheBreakIsDiscardedAndNoLinkIsOpened)
{
    Write(MakeSampleScript(BreakCommand));
    // Takes away the runner that the fixture set up. The break request must then be dropped rather
    // than stay pending, which the last check for 0 shows.
    machine.SetDebuggerRunner(nullptr, nullptr);
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(link.connects, 0);
    EXPECT_EQ(link.idles, 0);
    EXPECT_EQ(machine.GetDebuggerBreak(), 0);
}

TEST_F(DebuggerSessionTest, TheStopIsAnnouncedWithSourceLineAndDump)
{
    Write(MakeSampleScript(BreakCommand));
    EXPECT_EQ(Run(), 6);
    const std::vector<std::string> r = Replies();
    ASSERT_EQ(r.size(), 17u);
    for (int line = 1; line <= 11; ++line)
        EXPECT_EQ(r[static_cast<size_t>(line - 1)], "G1L " + std::to_string(line) + " line " + std::to_string(line));
    const std::vector<std::string> rest(r.begin() + 11, r.end());
    const std::vector<std::string> expected = {
        "G1D 3", "G3C", "G3V object OBJECT_SELF = 00000007", "G3V int x = 5", "G3K 1 int main() at line 3", "G3E",
    };
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(link.connects, 1);
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_EQ(link.idles, 1);
}

TEST_F(DebuggerSessionTest, CommandsReportWhereTheScriptStands)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> batches;
        std::vector<std::string> expected;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"step over runs through the call", {"D43e"}, {"G1D 4", "G3V int x = 5"}, {"G1D 10"}},
        {"step into stops in the call", {"D42e"}, {"G1D 10", "G3V int a = 5", "G3V int b = {}", "G3K 1 void f(int a = 5) at line 10", "G3K 2 int main() at line 3"}, {}},
        {"step into, then over and out", {"D42e", "D43e", "D43e"}, {"G1D 11", "G3V int b = 9", "G1D 4"}, {}},
        {"an outer level is selected", {"D42e" + SelectLevel(2)}, {"G1D 3", "G3V int x = 5"}, {}},
        {"a level beyond the stack keeps the selection", {SelectLevel(5)}, {"G1D 3"}, {}},
        {"the breakpoint name is echoed after the dump", {ToggleBreakpoints("bp")}, {"G3S bp"}, {}},
        {"an empty name is not echoed", {ToggleBreakpoints("")}, {}, {"G3S "}},
        {"continue ends the session", {"D41e", "D42e"}, {}, {"G1D 10"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        // assign also drops what the previous case left unread: after D41e has ended the session,
        // D42e is still in the queue.
        link.batches.assign(c.batches.begin(), c.batches.end());
        Write(MakeSampleScript(BreakCommand));
        EXPECT_EQ(Run(), 6);
        const std::vector<std::string> r = Replies();
        for (const std::string& line : c.expected)
            EXPECT_TRUE(Has(r, line)) << line;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(Has(r, line)) << line;
        // Picks out the named breakpoint case by its single expected line, because there the place
        // matters too: the echo has to be the last reply.
        if (c.expected.size() == 1 && c.expected[0] == "G3S bp")
        {
            EXPECT_EQ(r.back(), "G3S bp");
        }
    }
}

TEST_F(DebuggerSessionTest, SteppingPastTheEndLetsTheScriptFinish)
{
    link.batches = {"D43e", "D43e", "D43e", "D43e", "D43e"};
    Write(MakeSampleScript(BreakCommand));
    EXPECT_EQ(Run(), 6);
    const std::vector<std::string> r = Replies();
    EXPECT_TRUE(Has(r, "G1D 5"));
    // The third step, from line 5, returns out of the script: the session ends without a report.
    EXPECT_EQ(link.batches.size(), 2u);
    EXPECT_EQ(link.disconnects, 1);
}

TEST_F(DebuggerSessionTest, MalformedAndTruncatedBatchesEndTheirBatchOnly)
{
    // Batches with zero bytes need an explicit length, or the string would end at the first zero.
    // Literals are split before "ab" because a hex escape would swallow those letters. The four
    // bytes after the s are a length, high byte first: 5 with two characters present runs past the
    // batch, while 2 with "ab" fits but nothing follows it.
    const std::string cases[] = {
        std::string("D"),
        std::string("D2F"),
        std::string("D2Fi\0\0", 6),
        std::string("D2Fi\0\0\0\x02X", 9),
        std::string("D3Fs\xff\xff\xff\xff", 8),
        std::string("D3Fs\x7f\xff\xff\xfe" "ab", 10),
        std::string("D3Fs\0\0\0\x05" "ab", 10),
        std::string("D3Fs\0\0\0\x02" "ab", 10),
        std::string("D3Fs\0\0\0\x02" "abX", 11),
        std::string("D42"),
        std::string("XD42e"),
        std::string("\0\0\0\0", 4),
        std::string(4096, 'D'),
    };
    for (const std::string& batch : cases)
    {
        SCOPED_TRACE(testing::PrintToString(batch.substr(0, 16)));
        link.sent.clear();
        link.idles = 0;
        // The malformed batch, then a step that must still be served.
        link.batches = {batch, "D43e"};
        Write(MakeSampleScript(BreakCommand));
        EXPECT_EQ(Run(), 6);
        EXPECT_TRUE(Has(Replies(), "G1D 4"));
        // One idle for each batch taken: the malformed one, the step, and the closing D0Xe from
        // the empty queue.
        EXPECT_EQ(link.idles, 3);
    }
}

TEST_F(DebuggerSessionTest, LongSourceLinesAreCutAndNoSendOverrunsTheBuffer)
{
    SampleScript s = MakeSampleScript(BreakCommand);
    // The 5000 characters go in front so that the cut line is the first reply; the fifty lines
    // appended below add 150050 bytes more for the check on the largest send.
    s.source = std::string(5000, 'x') + "\n" + s.source;
    for (int i = 0; i < 50; ++i)
        s.source += std::string(3000, 'y') + "\n";
    Write(s);
    EXPECT_EQ(Run(), 6);
    const std::vector<std::string> r = Replies();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0], "G1L 1 " + std::string(CScriptDebugger::MaxLineLength, 'x'));
    EXPECT_LE(link.largestSend, CScriptDebugger::BufferSize);
}

TEST_F(DebuggerSessionTest, MissingDebugInformationLeavesTheScriptToGoOn)
{
    Write(MakeSampleScript(BreakCommand), false);
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(link.connects, 0);

    CScriptDebugger debugger(&machine, 0);
    // No script level is current outside a run.
    EXPECT_NE(debugger.StartSession(nullptr), 0);
}

TEST_F(DebuggerSessionTest, AFailedConnectLeavesTheScriptToGoOn)
{
    link.connectResult = 0;
    Write(MakeSampleScript(BreakCommand));
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(link.connects, 1);
    EXPECT_EQ(link.idles, 0);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(DebuggerSessionTest, BreakpointsGrowByBlocksAndToggleByName)
{
    struct Seen
    {
        size_t tableSize = 0;
        std::vector<bool> enabled;
    } seen;
    // The lambda captures nothing, so it can pass as a plain function; seen reaches it through the
    // context pointer and has to outlive Run.
    machine.SetDebuggerRunner(
        [](void* context, CVirtualMachine& m, int32_t& position) {
            auto& out = *static_cast<Seen*>(context);
            CScriptDebugger debugger(&m, position);
            // Indexes 0 to 32 alternate between two names, so one toggle by name has to reach 16
            // entries scattered over the table.
            for (int i = 0; i < 33; ++i)
                debugger.AddBreakpoint(i % 2 ? "odd" : "even", i);
            // A session that does not start leaves seen untouched, and the size check after the
            // run then fails.
            if (debugger.StartSession(nullptr) != 0)
                return 0;
            while (debugger.Step() == 1)
            {
            }
            out.tableSize = debugger.GetBreakpoints().size();
            for (const CScriptDebugger::Breakpoint& b : debugger.GetBreakpoints())
                out.enabled.push_back(!b.free && b.enabled);
            position = debugger.GetPosition();
            return debugger.GetResult();
        },
        &seen);
    link.batches = {ToggleBreakpoints("odd")};
    Write(MakeSampleScript(BreakCommand));
    EXPECT_EQ(Run(), 6);
    EXPECT_EQ(seen.tableSize, 64u);
    ASSERT_EQ(seen.enabled.size(), 64u);
    // The toggle turns the odd entries off and leaves the even ones on. Slot 33 is the first one
    // past the 33 breakpoints added.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(seen.enabled[static_cast<size_t>(i)], i % 2 == 0) << i;
    EXPECT_FALSE(seen.enabled[33]);
}
}
