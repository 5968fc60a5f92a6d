// The online framework's frame on the test clock: the allocator and its one hook (a counting hook
// sees as many frees as allocations once the framework and the kit are down), the logger's
// buffer, time prefix and reports, Vosk::Init and Shutdown, the hub's idle with its starvation
// line, its listener limit and its report of what was left, the registrar, and the title
// parameters' dumps against a text written by hand.
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"

#include "client/GameLayerServices.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "platform/sockets/StandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The allocator hooks and the test clock take no context argument, so what they count and read
// lives at namespace scope. SetUp puts it back before each test, which keeps one test's counts out
// of the next. Time stands still unless a test moves g_frameTestNow.
uint32_t g_frameTestNow = 1000;
std::string g_frameTestText;
int32_t g_frameTestAllocations = 0;
int32_t g_frameTestFrees = 0;
int32_t g_frameTestKitAllocations = 0;

// Counts each call once, and a call of the kit's category a second time in its own counter, so the
// kit's count is a part of the whole. The block comes from malloc, which is why FrameTestRelease
// has to hand it to free.
void* FrameTestAllocate(size_t size, const char*, int32_t category)
{
    ++g_frameTestAllocations;
    if (category == Vosk::KitMemoryCategory)
        ++g_frameTestKitAllocations;
    return std::malloc(size);
}

void FrameTestRelease(void* block, int32_t)
{
    // Counted before the block is looked at: a release of a null block would count as well and
    // upset the balance of allocations and frees.
    ++g_frameTestFrees;
    std::free(block);
}

void FrameTestCollect(void*, const char* text)
{
    // Texts are appended without a separator, so several prints run together. A test that compares
    // the whole text clears g_frameTestText just before the step it looks at, or relies on nothing
    // having been printed since SetUp.
    g_frameTestText += text;
}

class VoskFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SocketsStandIn::Control::ResetAll();
        g_frameTestNow = 1000;
        g_frameTestText.clear();
        g_frameTestAllocations = g_frameTestFrees = g_frameTestKitAllocations = 0;
        // The lambda reads g_frameTestNow at the call, so a later change to the variable moves the
        // time at once, without setting the clock again.
        Client::SetTickClock([] { return g_frameTestNow; });
    }
    void TearDown() override
    {
        // The framework goes down first, then the logger, then the allocator, so the hook outlives
        // whatever may still hold one of its blocks. Some tests have already made these calls, so
        // each has to bear being called again with nothing left to take down.
        Vosk::Shutdown();
        Vosk::Debug::Destroy();
        Vosk::ReleaseAllocator();
        // The clock is taken away after Shutdown, so the framework still goes down on the test's
        // time.
        Client::SetTickClock(nullptr);
        Client::SetLocalTimeClock(nullptr);
        SocketsStandIn::Control::ResetAll();
    }
    // The hook, the logger collecting its texts, and the parameters, as the game starts them.
    static TitleParameters* StartLikeTheGame(Vosk::AllocFunction allocate = &FrameTestAllocate,
                                             Vosk::FreeFunction release = &FrameTestRelease)
    {
        // The hooks must be in place before the logger and the parameters are made, or their
        // blocks would not be counted. They take effect only when no allocator exists yet, since a
        // second Init is ignored.
        AllocatorImpl::Init(allocate, release);
        // The print callback is set before the parameters are made, so anything printed from then
        // on lands in g_frameTestText.
        Vosk::Debug* debug = Vosk::Debug::Init();
        if (debug)
            debug->SetPrintCallback(nullptr, &FrameTestCollect);
        // The first four values come back in the dump test as SKU, clientVersion, clientString and
        // voskPort. Changing one here means changing the expected text there.
        return TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
    }
    // The program's hub outlives the framework's shutdown, as this one outlives TearDown.
    ServiceHubImpl m_programHub;
};

// Keeps the tick of each call, so one vector shows both how often the hub called the listener and
// with what time; an empty one means it was not called.
class FrameTestListener final : public Vosk::IdleListener
{
public:
    void Idle(uint32_t tick) override { ticks.push_back(tick); }
    std::vector<uint32_t> ticks;
};

TEST_F(VoskFrameTest, TheFirstAllocatorStaysAndEveryAllocationIsFreedAfterShutdown)
{
    TitleParameters* parameters = StartLikeTheGame();
    ASSERT_NE(parameters, nullptr);
    Vosk::Allocator* first = Vosk::GetAllocator();
    // The second Init passes null hooks. Had it replaced the first, the next check would find a
    // null function in place of FrameTestAllocate.
    EXPECT_EQ(AllocatorImpl::Init(nullptr, nullptr), first) << "a second Init is ignored";
    EXPECT_EQ(first->AllocateFunction(), &FrameTestAllocate);

    ServiceHubImpl& hub = m_programHub;
    ASSERT_EQ(Vosk::Init(parameters, &hub), 0);
    EXPECT_EQ(Vosk::GetHub(), &hub);
    EXPECT_GT(g_frameTestKitAllocations, 0) << "the kit allocates through the framework's hook";
    EXPECT_NE(g_frameTestText.find("online framework started"), std::string::npos);
    g_frameTestNow += 20;
    Vosk::GlobalIdle();
    EXPECT_EQ(hub.IdlePasses(), 1u);

    Vosk::Shutdown();
    EXPECT_EQ(TitleParameters::Get(), nullptr);
    EXPECT_EQ(Vosk::GetHub(), nullptr);
    // Shutdown releases the hub but does not destroy it: the object belongs to the fixture, so it
    // can still be asked for its state after GetHub answers null.
    EXPECT_TRUE(hub.IsReleased());
    // This is the wording the hub uses for a service or manager still set at its release. Its
    // absence shows that the framework had taken its own out before it released the hub.
    EXPECT_EQ(g_frameTestText.find("not cleaned up"), std::string::npos);
    Vosk::Debug::Destroy();
    Vosk::ReleaseAllocator();
    EXPECT_EQ(Vosk::GetAllocator(), nullptr);
    // Without this check the comparison below would also pass with 0 and 0, that is, if the hook
    // had not been used at all.
    EXPECT_GT(g_frameTestAllocations, 0);
    // The counts are compared only now because a block still held by the logger or the allocator
    // would have been missing from the frees before.
    EXPECT_EQ(g_frameTestAllocations, g_frameTestFrees);
}

TEST_F(VoskFrameTest, InitRefusesParametersThatAreNotTheSingletonAndMakesNothing)
{
    // A complete object, but made directly and not by Initialise, so its address is not that of
    // the singleton.
    TitleParameters foreign;
    EXPECT_EQ(Vosk::Init(&foreign), Vosk::InitWrongParameters);
    // Initialise has not run, so there is no singleton at this point. A null argument has to be
    // refused as such, not matched with a singleton that is itself absent.
    EXPECT_EQ(Vosk::Init(nullptr), Vosk::InitWrongParameters);
    // These checks pin the order inside Init: the parameters are judged before the allocator, the
    // logger, the hub or the kit is started, so a refusal leaves nothing to take down.
    EXPECT_EQ(Vosk::GetAllocator(), nullptr);
    EXPECT_EQ(Vosk::Debug::Get(), nullptr);
    EXPECT_EQ(Vosk::GetHub(), nullptr);
    EXPECT_FALSE(Vosk::IsInitialised());
    EXPECT_EQ(LinkQuery(KitCode("open"), 0, nullptr, 0), 0) << "the kit was not started";
}

TEST_F(VoskFrameTest, InitMakesWhatIsMissingAndShutdownTakesItAllDown)
{
    // The parameters are made before any allocator: the C library serves them.
    TitleParameters* parameters = TitleParameters::Initialise("sku", "1.0", "client", 1, 1);
    ASSERT_NE(parameters, nullptr);
    // No hook was installed and no hub is passed, so Init has to supply allocator, logger and hub
    // itself.
    ASSERT_EQ(Vosk::Init(parameters), 0);
    EXPECT_NE(Vosk::GetAllocator(), nullptr);
    EXPECT_NE(Vosk::Debug::Get(), nullptr);
    EXPECT_NE(Vosk::GetHub(), nullptr);
    // The kit answers 'open' with 1 while it runs and 0 otherwise. The query is asked again after
    // Shutdown to show that the kit went down too.
    EXPECT_EQ(LinkQuery(KitCode("open"), 0, nullptr, 0), 1);
    Vosk::Shutdown();
    // Unlike the first test, this one calls neither Debug::Destroy nor ReleaseAllocator: Shutdown
    // alone has to remove what Init made.
    EXPECT_EQ(Vosk::GetAllocator(), nullptr);
    EXPECT_EQ(Vosk::Debug::Get(), nullptr);
    EXPECT_EQ(Vosk::GetHub(), nullptr);
    EXPECT_EQ(LinkQuery(KitCode("open"), 0, nullptr, 0), 0);
}

TEST_F(VoskFrameTest, TheHubLogsAStarvedIdleOnlyAfterMoreThanTenSeconds)
{
    StartLikeTheGame();
    // A separate hub, idled directly and without Vosk::Init, so no other pass can move its last
    // tick between the steps.
    ServiceHubImpl hub;
    hub.Idle();
    EXPECT_EQ(hub.LastIdleTick(), 1000u);
    // From 1000 to 11000 the gap is exactly 10000 ms, which is still allowed. The next pass comes
    // at 21001, a gap of 10001, and that is the first to be logged, with the measured gap in the
    // line.
    g_frameTestNow += 10000;
    hub.Idle();
    EXPECT_EQ(g_frameTestText, "") << "the first pass and a gap of exactly 10000 ms log nothing";
    g_frameTestNow += 10001;
    hub.Idle();
    EXPECT_EQ(g_frameTestText, "ServiceHubImpl::Idle starved - 10001 ms\n");
}

TEST_F(VoskFrameTest, TheHubTakesSixteenListenersRunsDeferredCallsAndReportsWhatWasLeft)
{
    StartLikeTheGame();
    ServiceHubImpl hub;
    FrameTestListener listeners[17];
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(hub.AddIdleListener(&listeners[i]));
    EXPECT_FALSE(hub.AddIdleListener(&listeners[16])) << "a 17th listener is refused";
    // Taken from the middle of the list: 16 less 1 leaves 15, which also shows that the refused
    // 17th left no entry behind.
    hub.RemoveIdleListener(&listeners[3]);
    EXPECT_EQ(hub.IdleListenerCount(), 15);

    // Static, so that the lambda can reach it without a capture; a lambda with captures would not
    // convert to a plain function pointer.
    static int32_t deferredValue = 0;
    const int32_t value = 42;
    ASSERT_TRUE(hub.Defer([](Vosk::DeferredCall& call) { deferredValue = *static_cast<int32_t*>(call.argument); },
                          &value, sizeof value));
    uint8_t tooMuch[49] = {};
    // Refused for the size of its argument: 49 bytes are too many, where the 4 bytes of an int32_t
    // were taken. The caller learns it from the answer and must not count on the call being run.
    EXPECT_FALSE(hub.Defer([](Vosk::DeferredCall&) {}, tooMuch, sizeof tooMuch));
    // This is the hub's first pass, so the jump from 1000 to 5000 is not measured as a gap and
    // leaves no line in the text compared at the end.
    g_frameTestNow = 5000;
    hub.Idle();
    EXPECT_EQ(deferredValue, 42);
    EXPECT_EQ(listeners[0].ticks, std::vector<uint32_t>{5000});
    EXPECT_TRUE(listeners[3].ticks.empty());
    EXPECT_TRUE(listeners[16].ticks.empty());
    // Set back so that a second run of the deferred call would show: it would write 42 again.
    deferredValue = 0;
    hub.Idle();
    EXPECT_EQ(deferredValue, 0) << "a deferred call runs once";

    int account = 0;
    int users = 0;
    // Two plain ints serve as service and manager, because the hub's report needs only their slots
    // and not a real object behind the pointer.
    hub.SetService(ServiceHubImpl::AccountService, &account);
    hub.SetManager(ServiceHubImpl::UserManager, &users);
    hub.Release();
    // The slots are named by number, 0 for AccountService and 5 for UserManager, services before
    // managers. The text was not cleared since the start, so this also shows that neither idle
    // pass printed anything.
    EXPECT_EQ(g_frameTestText, "Error: Service #0 not cleaned up properly!!\nError: Manager #5 not cleaned up properly!!\n");
    // Fifteen listeners were still registered. Release drops them without a line of its own,
    // unlike a service or a manager.
    EXPECT_EQ(hub.IdleListenerCount(), 0);
}

TEST_F(VoskFrameTest, TheGlobalIdlePumpsTheKitUnlessOptionTwoSaysOtherwise)
{
    TitleParameters* parameters = StartLikeTheGame();
    ServiceHubImpl& hub = m_programHub;
    ASSERT_EQ(Vosk::Init(parameters, &hub), 0);
    static int32_t pumps = 0;
    // The initialiser of a static runs once per process, so the count is also set here, for a test
    // that is run repeatedly.
    pumps = 0;
    ASSERT_EQ(LinkPumpAdd([](void*, uint32_t) { ++pumps; }, nullptr), 0);
    g_frameTestNow += 10;
    Vosk::GlobalIdle();
    EXPECT_EQ(pumps, 1);
    EXPECT_FALSE(Vosk::InGlobalIdle());
    // The connection manager takes the options when it is made.
    Vosk::Shutdown();
    parameters = StartLikeTheGame();
    // The option has to be set between making the parameters and Init; set after Init it would
    // come too late for this run.
    parameters->framework.options = Vosk::FrameworkParameters::OptionNoAutoIdle;
    ASSERT_EQ(Vosk::Init(parameters, &hub), 0);
    // The first pump went with the kit at Shutdown. Without registering a new one, the unchanged
    // count below would prove nothing about the option.
    ASSERT_EQ(LinkPumpAdd([](void*, uint32_t) { ++pumps; }, nullptr), 0);
    g_frameTestNow += 10;
    Vosk::GlobalIdle();
    // Still the 1 from the first half, as the count was not reset: the second GlobalIdle did not
    // reach the pump.
    EXPECT_EQ(pumps, 1);
    // One pass from each half. The hub's count outlives its release and goes on when the same
    // object is handed to Init again.
    EXPECT_EQ(hub.IdlePasses(), 2u) << "the hub's idle runs either way";
}

TEST_F(VoskFrameTest, TheLoggerGrowsForLongTextsAndFormatsItsReports)
{
    StartLikeTheGame();
    Vosk::Debug* debug = Vosk::Debug::Get();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->BufferSize(), Vosk::Debug::InitialBufferSize);
    debug->Printf(256, "warning %d\n", 1);
    EXPECT_EQ(debug->BufferSize(), Vosk::Debug::InitialBufferSize) << "a hint within the buffer keeps it";
    // The text is a single character, so the growth comes from the hint alone: 3005 with its three
    // lowest bits cleared is 3000, and 3000 + 128 gives 3128.
    debug->Printf(3005, "%s", "x");
    EXPECT_EQ(debug->BufferSize(), 3000 + 128) << "the hint with its three lowest bits cleared, and 128";
    // Longer than the 3128 bytes the buffer has by now, and Print gets no hint, so the logger must
    // cope with the length by itself.
    const std::string longText(5000, 'y');
    g_frameTestText.clear();
    debug->Print(longText.c_str());
    EXPECT_EQ(g_frameTestText, longText) << "a text longer than the buffer arrives whole";

    static std::string asserted;
    debug->SetAssertCallback([](const char* expression, const char* file, int32_t line) {
        asserted = std::string(expression) + "@" + file + ":" + std::to_string(line);
    });
    g_frameTestText.clear();
    const std::string longName(200, 'n');
    debug->Assert("a == b", longName.c_str(), 12);
    // The log line carries the first 128 of the 200 characters of the file name, while the assert
    // callback gets the name uncut, as the next check shows.
    EXPECT_EQ(g_frameTestText, "assert 'a == b' at " + std::string(128, 'n') + ":12 failed\n");
    EXPECT_EQ(asserted, "a == b@" + longName + ":12");
    g_frameTestText.clear();
    debug->Verify("ok", "f.cpp", 3);
    // Code 0 means success and prints nothing, so the expected text goes straight from the verify
    // line to error -7.
    debug->ReportError(0, "quiet", "f.cpp", 4);
    debug->ReportError(-7, "call()", "f.cpp", 5);
    EXPECT_EQ(g_frameTestText, "verify 'ok' at f.cpp:3 failed\nerror -7 from 'call()' at f.cpp:5\n");
    debug->Disable();
    // Printed while disabled and looked for after Enable: the text is dropped, not held back and
    // printed later.
    debug->Print("hidden\n");
    debug->Enable();
    EXPECT_EQ(g_frameTestText.find("hidden"), std::string::npos);
}

TEST_F(VoskFrameTest, TheDefaultPrintLeadsEachLineWithTheTimeOfDay)
{
    // Minute and second are not set, so the expected 12:00:00 rests on LocalTime starting them at
    // 0.
    Client::SetLocalTimeClock([] {
        Client::LocalTime t;
        t.year = 2026;
        t.month = 1;
        t.day = 2;
        t.hour = 12;
        return t;
    });
    // DefaultPrint takes the stream as its first argument. A temporary file lets the test read
    // back what was written, and it vanishes when closed.
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    for (const char* text : {"conn made\n", "part ", "of a line\n", "\nleading\n", "x\n"})
        Vosk::Debug::DefaultPrint(out, text);
    // A stream open for reading and writing needs repositioning between the last write and the
    // first read; this also goes back to the start.
    std::rewind(out);
    std::string written;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, out))
        written.append(chunk, n);
    std::fclose(out);
    // The prefix is decided per text, not per line. "of a line" continues an open line and gets
    // none; a text beginning with a line break gets none either, not even for "leading" after the
    // break. The "x" that follows starts a new line and has its time again.
    EXPECT_EQ(written, "12:00:00 : conn made\n12:00:00 : part of a line\n\nleading\n12:00:00 : x\n");
}

TEST_F(VoskFrameTest, TheRegistrarKeepsOneNodeOfANameAndDestroysInReverse)
{
    TitleParameters* parameters = StartLikeTheGame();
    // A local class cannot use the automatic variables of the function around it, so the record
    // its methods write to has to be static, and is cleared for a repeated run.
    static std::string order;
    order.clear();
    class Node final : public Vosk::ServiceRegistrar::Node
    {
    public:
        explicit Node(const char* name) : m_name(name) {}
        void Create() override { order += std::string("+") + m_name; }
        void Destroy() override { order += std::string("-") + m_name; }
        const char* Name() const override { return m_name; }

    private:
        const char* m_name;
    };
    Vosk::ServiceRegistrar& registrar = parameters->registrar;
    using List = Vosk::ServiceRegistrar::List;
    EXPECT_TRUE(registrar.Register(List::ConnectTime, Vosk::New<Node>("node", "GameSummaryService")));
    // A different object with a name already in the list: the registrar goes by the name, not by
    // the node's address.
    EXPECT_FALSE(registrar.Register(List::ConnectTime, Vosk::New<Node>("node", "GameSummaryService")));
    EXPECT_TRUE(registrar.Register(List::ConnectTime, Vosk::New<Node>("node", "RankingService")));
    EXPECT_EQ(registrar.Count(List::ConnectTime), 3) << "the core services, then the two";
    EXPECT_EQ(registrar.Count(List::InitTime), 0);
    registrar.CreateAll(List::ConnectTime);
    registrar.DestroyAll(List::ConnectTime);
    // Nodes are created in the order of registration and destroyed backwards, so a later service
    // can lean on an earlier one for its whole life. The core services' node runs too but does not
    // write to this record.
    EXPECT_EQ(order, "+GameSummaryService+RankingService-RankingService-GameSummaryService");
    g_frameTestText.clear();
    registrar.Dump();
    EXPECT_EQ(g_frameTestText, "  ServiceRegistrar's Registered Services/Managers:\n"
                               "\tServices Registered for Init-time:\n\t\tNONE\n"
                               "\tServices Registered for Connect-time:\n"
                               "\t\tCore Services (Chunk, Account, UserManager)\n\t\tGameSummaryService\n\t\tRankingService\n");
}

TEST_F(VoskFrameTest, TheDefaultParametersDumpAsWrittenByHand)
{
    TitleParameters* parameters = StartLikeTheGame();
    ASSERT_NE(parameters, nullptr);
    g_frameTestText.clear();
    parameters->Dump("Logging TitleParameters.");
    // Compared as one text, so a changed default, a new line or a moved field in any section's
    // Dump shows up here. Unset strings appear as empty quotes and unset override ports as NONE.
    const std::string expected = "\nLogging TitleParameters.\n"
                                 "---------------------------------------\n"
                                 "  ServerInfo:\n"
                                 "\tclientString: \"quellmoor-pc\"\n"
                                 "\tvoskPort: 18081\n"
                                 "\tenvironment: \"\"\n"
                                 "\t360VoskServiceId: 1280116737 (0x4c4d0801)\n"
                                 "\tVoskHostOverride: \"\"\n"
                                 "\tMessengerHostOverride: \"\"\n"
                                 "\tMessengerPortOverride: NONE\n"
                                 "\tDunmereHostOverride: \"\"\n"
                                 "\tDunmerePortOverride: NONE\n"
                                 "\tSSL: Enabled\n"
                                 "\n"
                                 "  TitleInfo:\n"
                                 "\tclientVersion: \"1.0\"\n"
                                 "\tSKU: \"134835\"\n"
                                 "\tplatformOverride: \"PC\"  (Actual Platform: \"PC\")\n"
                                 "\t360TitleId: 0 (0x0)\n"
                                 "\tPS3TitleId: \"\"\n"
                                 "\tPS3CommunicationId: \"\"\n"
                                 "\tPS3SPID: \"\"\n"
                                 "\tPS3ContentMinimumAge: 0\n"
                                 "\tXb360MultiSessionsCheck: YES\n"
                                 "\n"
                                 "  FrameworkParameters:\n"
                                 "\tOptions: 0  (0x0):\n"
                                 "\t\tOPTION_SKARROW_NO_AUTO_INIT: NO\n"
                                 "\t\tOPTION_SKARROW_NO_AUTO_IDLE: NO\n"
                                 "\t\tOPTION_XB360_NETWORK_BYPASS_SECURITY: NO\n"
                                 "\t\tOPTION_XB360_NETWORK_USE_SYSTEM_LINK: NO\n"
                                 "\t\tOPTION_SKARROW_NO_CAPTURE_DEBUG_OUTPUT: NO\n"
                                 "\t PS3AutoRegisterSystuilCB: YES\n"
                                 "\t   PS3SysutilCallbackSlot: 3\n"
                                 "\tPacketFragmentationSize: 8096 bytes\n"
                                 "\tMaxTelemetryEvents: 1024 events\n"
                                 "\tMaxDefaultSimultaneousTxnCount: 128\n"
                                 "\tMaxActiveNpIdLookups: "
                                 "\tNpIdLookupThreadPrio: "
                                 "\n"
                                 "  ServiceRegistrar's Registered Services/Managers:\n"
                                 "\tServices Registered for Init-time:\n"
                                 "\t\tNONE\n"
                                 "\tServices Registered for Connect-time:\n"
                                 "\t\tCore Services (Chunk, Account, UserManager)\n"
                                 "\n"
                                 "  AchievementManagerParameters:\n"
                                 "\tOfflineAwardIds: (0 total)\n"
                                 "\n"
                                 "  AssociationManagerParameters:\n"
                                 "\tRECENT_PLAYERS_LIST:\n"
                                 "\t\tPresence: NO\n"
                                 "\n"
                                 "  ClubManagerParameters:\n"
                                 "\tmaxMyClubCount 1\n"
                                 "\tclubAttributeCount: 0\n"
                                 "\tclubMemberAttributeCount: 0\n"
                                 "\n"
                                 "  GameManagerParameters:\n"
                                 "\tgameListenPort 10000\n"
                                 "\tLanBroadcastPort 9999\n"
                                 "\tGameNetworkTimeoutMS 10000\n"
                                 "\tGameReservationTimeoutSecs 60\n"
                                 "\tMaxGamePlayers 32\n"
                                 "\tTunneling Disabled: NO\n"
                                 "\tUnsafe GamePacket Delivery Enabled: NO\n"
                                 "\tUnsecure Channel Enabled: NO\n"
                                 "\tDemanglerType: GAMEMANAGER_DEMANGLER_TYPE_SIMPLE\n"
                                 "\t360DedicatedServerType: XBOX_360_DEDICATED_SERVER_TYPE_NONE\n"
                                 "\tNetworkQueueIncomingLength 32\n"
                                 "\tNetworkQueueOutgoingLength 32\n"
                                 "\tGameBaseAttribs: maxAttribCount: 16,  maxKeyLen: 32,  maxValueLen: 128\n"
                                 "\tGameDetailedAttribs: maxAttribCount: 8,  maxKeyLen: 32,  maxValueLen: 128\n"
                                 "\tPlayerAttribs: maxAttribCount: 8,  maxKeyLen: 32,  maxValueLen: 128\n"
                                 "---------------------------------------\n";
    EXPECT_EQ(g_frameTestText, expected);
}

TEST_F(VoskFrameTest, TheParametersDumpTheirEdgeCases)
{
    TitleParameters* parameters = StartLikeTheGame();
    Vosk::TitleInfo& title = parameters->titleInfo;
    title.clientVersion.Set("12345678901234567890");
    // Twenty characters go in and fifteen stay. A text that is too long is cut without an error,
    // and the result is still terminated.
    EXPECT_STREQ(title.clientVersion.Get(), "123456789012345");
    title.sku.Set(nullptr);
    EXPECT_STREQ(title.sku.Get(), "");

    Vosk::ServerInfo& server = parameters->serverInfo;
    const std::string note = "\n\n********  NOTE:  VOSK environment override specified to a non-production environment.\n"
                             "   For retail builds please remove any references to SetVoskEnvironmentOverride in your "
                             "code. ********* \n\n";
    g_frameTestText.clear();
    // Environment 0 is the one the dump below calls "stest". Setting it prints the note; dumping
    // it does not repeat the note.
    server.SetEnvironment(0);
    EXPECT_EQ(g_frameTestText, note) << "the note is printed once when the environment is set";
    g_frameTestText.clear();
    server.Dump();
    EXPECT_NE(g_frameTestText.find("\tenvironment: \"stest\"\n"), std::string::npos);
    EXPECT_EQ(g_frameTestText.find("NOTE"), std::string::npos);
    server.SetEnvironment(7);
    // A number outside the known environments is not kept: 7 turns into 1, and the 360 service id
    // becomes 0.
    EXPECT_EQ(server.environment, 1);
    EXPECT_EQ(server.serviceId360, 0);
    // Port 0 stands for no override and is dumped as NONE, even though a host is given. The
    // lobby's override appears in the dump under the Dunmere label, with its port 4711.
    server.SetMessengerHostOverride("msg.test", 0);
    server.SetLobbyHostOverride("lobby.test", 4711);
    g_frameTestText.clear();
    server.Dump();
    EXPECT_NE(g_frameTestText.find("\tMessengerPortOverride: NONE\n"), std::string::npos);
    EXPECT_NE(g_frameTestText.find("\tDunmerePortOverride: 4711\n"), std::string::npos);

    parameters->framework.options = Vosk::FrameworkParameters::OptionNoAutoIdle;
    // The slot number keeps its value 3 and is still printed, but is marked as ignored because
    // automatic registration is off.
    parameters->framework.ps3AutoRegister = false;
    g_frameTestText.clear();
    parameters->framework.Dump();
    EXPECT_NE(g_frameTestText.find("\tOptions: 2  (0x2):\n"), std::string::npos);
    EXPECT_NE(g_frameTestText.find("\t\tOPTION_SKARROW_NO_AUTO_IDLE: YES\n"), std::string::npos);
    EXPECT_NE(g_frameTestText.find("\t   PS3SysutilCallbackSlot: 3 (IGNORED)\n"), std::string::npos);

    const Vosk::OfflineAward awards[1] = {{"first-blood", "combat", 0x12}};
    // The parameters take a pointer to the caller's array, so the array has to live as long as
    // they may read it.
    parameters->achievements.awards = awards;
    parameters->achievements.count = 1;
    g_frameTestText.clear();
    parameters->achievements.Dump();
    EXPECT_EQ(g_frameTestText, "  AchievementManagerParameters:\n\tOfflineAwardIds: (1 total)\n"
                               "\t  Achievement #0  - (Group: combat)(Id: first-blood)(Xbox360Id: 18 [0x12])\n");

    // A value without a name gives an error text in the dump and does not stop it: the later
    // server type line is still printed.
    parameters->games.demangler = 5;
    parameters->games.dedicatedServer = 3;
    g_frameTestText.clear();
    parameters->games.Dump();
    EXPECT_NE(g_frameTestText.find("\tDemanglerType: SDK ERROR: unknown type\n"), std::string::npos);
    EXPECT_NE(g_frameTestText.find("XBOX_360_DEDICATED_SERVER_TYPE_XLSP"), std::string::npos);
}

TEST_F(VoskFrameTest, ClubNameBlocksAreReplacedAndBounded)
{
    TitleParameters* parameters = StartLikeTheGame();
    Vosk::ClubManagerParameters& clubs = parameters->clubs;
    const std::string longName(80, 'c');
    // One plain name, one null and one that is too long, so a single call covers the three ways a
    // name is stored: as it is, as an empty string, and cut to 63 characters.
    const char* names[] = {"rank", nullptr, longName.c_str()};
    ASSERT_TRUE(clubs.SetClubAttributeNames(names, 3));
    const int32_t before = g_frameTestFrees;
    ASSERT_TRUE(clubs.SetClubAttributeNames(names, 3));
    // Exactly one more free for three names: they share one block, which is released when a new
    // set replaces it.
    EXPECT_EQ(g_frameTestFrees, before + 1) << "the first block is released";
    EXPECT_STREQ(clubs.clubNames[0], "rank");
    EXPECT_STREQ(clubs.clubNames[1], "");
    EXPECT_EQ(std::string(clubs.clubNames[2]), std::string(63, 'c'));
    // The array has three entries while the count claims more than the maximum, so the count must
    // be refused before a name is read. The member fields stay null and 0.
    EXPECT_FALSE(clubs.SetMemberAttributeNames(names, Vosk::ClubManagerParameters::MaxNames + 1));
    EXPECT_EQ(clubs.memberNames, nullptr);
    EXPECT_EQ(clubs.memberCount, 0);
    EXPECT_FALSE(clubs.SetMemberAttributeNames(nullptr, 2));
    g_frameTestText.clear();
    clubs.Dump();
    EXPECT_NE(g_frameTestText.find("\tclubAttributeCount: 3\n\t\t0) clubAttribute Name: \"rank\"\n"), std::string::npos);
}

TEST_F(VoskFrameTest, AFieldCopyKeepsSixtyThreeCharacters)
{
    char field[64] = "old";
    Vosk::CopyField(field, std::string(70, 'f').c_str());
    EXPECT_EQ(std::string(field), std::string(63, 'f'));
    // Source and target are the same memory here, so CopyField has to leave a field unchanged when
    // it is copied onto itself.
    Vosk::CopyField(field, field);
    EXPECT_EQ(std::string(field), std::string(63, 'f'));
    // A null source empties the field; the earlier text does not stay.
    Vosk::CopyField(field, nullptr);
    EXPECT_STREQ(field, "");
}
}
