// The online facade's telemetry over the recording framework: the gates every event passes, the
// chunks of a long text with their numbers and the group's continuation code, the hardware report
// after a login, and the statistics a script uploads or asks for.

#include "tests/online/features/OnlineFeaturesHarness.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "platform/win32/ProcessMemory.h"
#include "platform/win32/Registry.h"
#include "tests/script/commands/CommandsTestSupport.h"

#include <cstdlib>
#include <regex>

namespace
{
using Event = FakeOnlineFramework::TelemetryEvent;

// Reports a fixed amount of video memory. Zero stands for an amount that isn't known, which the
// hardware report leaves out.
class VideoMemory final : public Ydrin::IGraphicsInternal
{
public:
    uint32_t megabytes = 0;
    uint32_t GetVideoMemoryMegabytes() const override { return megabytes; }
};

// Answers with the mode a test sets. With none set it returns false and leaves the caller's name
// untouched, which is how an unknown speaker mode looks to the report.
class SpeakerMode final : public Ydrin::IAudioDirector
{
public:
    const char16_t* mode = nullptr;
    bool GetSpeakerModeName(YDBase::YDString& name) const override
    {
        if (!mode)
            return false;
        name = YDBase::YDString(mode);
        return true;
    }
};

class OnlineTelemetryTest : public OnlineTest::OnlineFeaturesTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, so that the switches below aren't overwritten by it.
        OnlineFeaturesTest::SetUp();
        options.flags[u"EnableOnlineFeatures"] = false;
        options.flags[u"EnableOnlineTelemetry"] = true;
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    void TearDown() override
    {
        OnlineFeaturesTest::TearDown();
        // The replaced memory counters hold for the whole process, as does the environment
        // variable, so both are taken back here or later tests would see them.
        Win32::ProcessMemoryControl::Set(std::nullopt);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // Connected, the account's services ready.
    OnlineFeatures& Online()
    {
        OnlineFeatures& features = Started();
        // Opens the two gates that depend on the service. No login is played, so no hardware
        // report mixes with the events a test sends itself.
        fake->Fire([](IOnlineFrameworkListener& l) {
            l.OnConnected();
            l.OnServicesReady();
        });
        features.Update();
        return features;
    }
    // The alphabet over and over, so a chunk that is missing, doubled or out of order shows up in
    // the joined text. Letters(27) ends in "a" again.
    static std::string Letters(size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        return text;
    }
    static YDBase::YDString Wide(const std::string& text)
    {
        YDBase::YDString wide;
        wide.AssignNarrow(text.c_str());
        return wide;
    }
};

// The codes are the letters read from the most significant byte down, as Python spells them:
//   python3 -c "import struct; [print(w, hex(struct.unpack('>I', w.encode())[0])) for w in
//   ['GAME','HDWR','CHAR','EUTS','ONGM','GMOR','HMOR','CMOR','EMOR','OMOR','UMOR','ACHI','GVER',
//   'HCPU','HDXV','HGPU','HRES','HCPR','HAUD']]"
TEST_F(OnlineTelemetryTest, TheCodesAreTheirLettersAndEachGroupHasItsContinuation)
{
    // The right-hand values are written out as numbers, so a constant whose letters were put
    // together in the wrong byte order can't agree with its own mistake.
    const struct
    {
        uint32_t code;
        uint32_t python;
    } codes[] = {{OnlineTelemetry::Game, 0x47414d45},        {OnlineTelemetry::Hardware, 0x48445752},
                 {OnlineTelemetry::Character, 0x43484152},   {OnlineTelemetry::Tutorial, 0x45555453},
                 {OnlineTelemetry::OnlineGame, 0x4f4e474d},  {OnlineTelemetry::GameMore, 0x474d4f52},
                 {OnlineTelemetry::HardwareMore, 0x484d4f52}, {OnlineTelemetry::CharacterMore, 0x434d4f52},
                 {OnlineTelemetry::TutorialMore, 0x454d4f52}, {OnlineTelemetry::OnlineMore, 0x4f4d4f52},
                 {OnlineTelemetry::OtherMore, 0x554d4f52},    {OnlineTelemetry::Achievement, 0x41434849},
                 {OnlineTelemetry::GameVersion, 0x47564552}, {OnlineTelemetry::ProcessorSpeed, 0x48435055},
                 {OnlineTelemetry::DirectXVersion, 0x48445856}, {OnlineTelemetry::VideoMemory, 0x48475055},
                 {OnlineTelemetry::Resolution, 0x48524553},  {OnlineTelemetry::ProcessMemory, 0x48435052},
                 {OnlineTelemetry::SpeakerMode, 0x48415544}};
    for (const auto& c : codes)
        EXPECT_EQ(c.code, c.python) << std::hex << c.python;

    // A group without a continuation of its own uses the general one. That holds for a
    // continuation code too: GameMore passed in as a group gives OtherMore, not itself.
    const struct
    {
        uint32_t group;
        uint32_t more;
    } continued[] = {{OnlineTelemetry::Character, OnlineTelemetry::CharacterMore},
                     {OnlineTelemetry::Tutorial, OnlineTelemetry::TutorialMore},
                     {OnlineTelemetry::Game, OnlineTelemetry::GameMore},
                     {OnlineTelemetry::Hardware, OnlineTelemetry::HardwareMore},
                     {OnlineTelemetry::OnlineGame, OnlineTelemetry::OnlineMore},
                     {0x41434354u /* ACCT */, OnlineTelemetry::OtherMore},
                     {OnlineTelemetry::GameMore, OnlineTelemetry::OtherMore}};
    for (const auto& c : continued)
        EXPECT_EQ(OnlineFeatures::GetTelemetryContinuationCode(c.group), c.more) << std::hex << c.group;
}

TEST_F(OnlineTelemetryTest, ALongTextGoesAsNumberedChunksUnderTheContinuationCode)
{
    OnlineFeatures& features = Online();
    constexpr uint32_t kId = 0x54455354u; // "TEST"
    const uint32_t G = OnlineTelemetry::Game;
    const uint32_t GM = OnlineTelemetry::GameMore;
    const uint32_t H = OnlineTelemetry::Hardware;
    const uint32_t HM = OnlineTelemetry::HardwareMore;
    const std::string alphabet = Letters(26);
    // Up to 15 characters go whole, without a number. A longer text is cut so that number, plus
    // sign and piece fill 15: 16 characters become "1+" with 13 and "2+" with 3. The first piece
    // keeps the group's own code, the later ones take the continuation, and the id stays the same.
    const struct
    {
        uint32_t group;
        std::string text;
        std::vector<Event> sent;
    } cases[] = {
        {G, alphabet, {{G, kId, "1+abcdefghijklm"}, {GM, kId, "2+nopqrstuvwxyz"}}},
        {G, "fifteen letters", {{G, kId, "fifteen letters"}}},
        {G, "", {{G, kId, ""}}},
        {H, "sixteen letters!", {{H, kId, "1+sixteen lette"}, {HM, kId, "2+rs!"}}},
        {G, Letters(40), {{G, kId, "1+abcdefghijklm"}, {GM, kId, "2+nopqrstuvwxyz"}, {GM, kId, "3+abcdefghijklm"},
                          {GM, kId, "4+n"}}},
        {0x41434354u, Letters(14), {{0x41434354u, kId, "abcdefghijklmn"}}},
        {0x41434354u, Letters(27), {{0x41434354u, kId, "1+abcdefghijklm"}, {OnlineTelemetry::OtherMore, kId,
                                                                              "2+nopqrstuvwxyz"},
                                    {OnlineTelemetry::OtherMore, kId, "3+a"}}},
    };
    for (const auto& c : cases)
    {
        fake->telemetry.clear();
        features.SendTelemetry(c.group, kId, Wide(c.text), 0);
        EXPECT_EQ(fake->telemetry, c.sent) << c.text;
    }

    // From chunk 10 on the number takes two digits and a chunk 12 characters; chunk 99 is the
    // last, so of 1198 characters the last one is dropped and 1197 go whole.
    for (const size_t length : {size_t(1197), size_t(1198)})
    {
        fake->telemetry.clear();
        const std::string text = Letters(length);
        features.SendTelemetry(G, kId, Wide(text), 0);
        ASSERT_EQ(fake->telemetry.size(), 99u) << length;
        EXPECT_EQ(fake->telemetry[0].group, G);
        std::string joined;
        for (size_t i = 0; i < fake->telemetry.size(); ++i)
        {
            const Event& event = fake->telemetry[i];
            const std::string prefix = std::to_string(i + 1) + "+";
            // Finding the prefix at position 0 means that the text starts with it, so the chunks
            // arrive in order and numbered from 1.
            ASSERT_EQ(event.text.rfind(prefix, 0), 0u) << event.text;
            // The index starts at 0, so i < 9 covers chunks 1 to 9, whose numbers have one digit.
            EXPECT_EQ(event.text.size(), prefix.size() + (i < 9 ? 13u : 12u)) << i;
            EXPECT_LE(event.text.size(), 15u);
            if (i > 0)
            {
                EXPECT_EQ(event.group, GM) << i;
            }
            joined += event.text.substr(prefix.size());
        }
        EXPECT_EQ(fake->telemetry.back().text.substr(0, 3), "99+");
        // Joined without their prefixes, the chunks give back the text. For 1198 characters that
        // is the text without its last one.
        EXPECT_EQ(joined, text.substr(0, 1197)) << length;
    }

    // A wide text goes by the low byte of each character.
    fake->telemetry.clear();
    features.SendTelemetry(G, kId, YDBase::YDString(u"caf\u00e9"), 0);
    ASSERT_EQ(fake->telemetry.size(), 1u);
    // One byte, 0xE9, where UTF-8 would take two, so the chunk length in characters is also its
    // length in bytes.
    EXPECT_EQ(fake->telemetry[0].text, "caf\xe9");
    // The log keeps each event once, whole.
    size_t logged = 0;
    // This text went out as two chunks, but the log line has it in one piece. Just the end of each
    // entry is compared, whatever the log puts in front.
    const std::string line = "Telemetry GAME/TEST: " + alphabet;
    for (const std::string& entry : log.Lines("OnlineFeatures"))
        logged += entry.size() >= line.size() && entry.compare(entry.size() - line.size(), line.size(), line) == 0;
    EXPECT_EQ(logged, 1u);
}

TEST_F(OnlineTelemetryTest, NothingIsSentWhileTelemetryMayNotGoOut)
{
    // At 26 characters the text takes two chunks, so an event that passes the gates is counted as
    // 2 below.
    const YDBase::YDString text(u"a text of twenty-six chars");
    const struct
    {
        const char* what;
        bool connected;
        bool ready;
        bool option;
        bool manager;
    } cases[] = {
        {"all gates open", true, true, true, true},   {"the option off", true, true, false, true},
        {"services not ready", true, false, true, true}, {"not connected", false, true, true, true},
        {"no telemetry manager", true, true, true, false},
    };
    for (const auto& c : cases)
    {
        // Ends the previous case's facade before the option changes, so it can't act on the new
        // value.
        online.reset();
        options.flags[u"EnableOnlineTelemetry"] = c.option;
        OnlineFeatures& features = Started();
        fake->telemetryManager = c.manager;
        fake->Fire([&c](IOnlineFrameworkListener& l) {
            if (c.connected)
                l.OnConnected();
            if (c.ready)
                l.OnServicesReady();
        });
        features.Update();
        features.SendTelemetry(OnlineTelemetry::Game, OnlineTelemetry::Achievement, text, 0);
        // Each case after the first closes a single gate, so any one of them alone has to be
        // enough to stop the event.
        EXPECT_EQ(fake->telemetry.size(), c.option && c.connected && c.ready && c.manager ? 2u : 0u) << c.what;
    }

    // A developer's run: the application object started with the developer console.
    options.flags[u"EnableOnlineTelemetry"] = true;
    online.reset();
    // The gates from the cases above are open again, which leaves the developer console as the one
    // reason for silence.
    OnlineFeatures& features = Online();
    YDWinApp* app = YDWinApp::Create(nullptr);
    ASSERT_NE(app, nullptr);
    app->ParseCommandLine(YDBase::YDString(u"-enabledeveloperconsole"), false);
    features.SendTelemetry(OnlineTelemetry::Game, OnlineTelemetry::Achievement, text, 0);
    EXPECT_TRUE(fake->telemetry.empty()) << "the developer console is on";
    // The facade goes before the application object, so it is never left running without the
    // services that end with the application.
    online.reset();
    YDWinApp::Destroy();
    // The application's end took the core services with it; the fixture's log ends on its own.
    YDBase::CoreServices::Create();
}

TEST_F(OnlineTelemetryTest, TheLoginSendsTheHardwareReportOfWhatIsKnown)
{
    // The processor speed is read from the registry, so the test puts a known number there.
    ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine,
                                        u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", u"~MHz", 2400));
    VideoMemory video;
    video.megabytes = 512;
    SpeakerMode audio;
    audio.mode = u"Stereo";
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphicsService{&Ydrin::AppServices::graphics, &video};
    QmTest::ScopedAppService<Ydrin::IAudioDirector> audioService{&Ydrin::AppServices::audio, &audio};
    options.numbers[u"ResolutionWidth"] = 1920;
    options.numbers[u"ResolutionHeight"] = 1080;

    OnlineFeatures& features = Started();
    // A successful login alone is enough here: the report goes out without separate events for the
    // connection or the services.
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnLoginSucceeded(""); });
    features.Update();
    std::vector<std::string> report;
    for (const Event& event : fake->telemetry)
    {
        // Room for "GAME/GVER": four letters, the slash, four letters, and a zero that the
        // initialiser already put at the end.
        char codes[10] = {};
        for (int i = 0; i < 4; ++i)
        {
            // The shift goes 24, 16, 8, 0, so the letters come out from the most significant byte
            // down: 0x47414D45 gives "GAME".
            codes[i] = static_cast<char>(event.group >> (24 - 8 * i));
            codes[5 + i] = static_cast<char>(event.id >> (24 - 8 * i));
        }
        codes[4] = '/';
        report.push_back(std::string(codes) + " " + event.text);
    }
    // Asserted before the entries are indexed, and with the whole report printed, so a failure
    // shows which line is missing or extra.
    ASSERT_EQ(report.size(), 6u) << ::testing::PrintToString(report);
    EXPECT_EQ(report[0], "GAME/GVER 13263");
    EXPECT_EQ(report[1], "HDWR/HCPU 2400");
    EXPECT_EQ(report[2], "HDWR/HGPU 512");
    EXPECT_EQ(report[3], "HDWR/HRES 1920x1080");
    // The real process's memory differs from run to run, so just the form is checked here. The
    // second half of the test fixes the counters and checks the sum.
    EXPECT_TRUE(std::regex_match(report[4], std::regex("HDWR/HCPR [0-9]+"))) << report[4];
    EXPECT_EQ(report[5], "GAME/HAUD Stereo");

    // What is not known is left out: no speaker mode, no video memory, a processor speed that is
    // no number; the process's memory is the working set and the page-file use together.
    online.reset();
    audio.mode = nullptr;
    video.megabytes = 0;
    // Replaces the number under the same value name with text, which must lead to no speed being
    // sent rather than to a zero.
    ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine,
                                         u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", u"~MHz", u"fast"));
    Win32::ProcessMemoryCounters memory;
    memory.workingSetSize = 1000;
    memory.pagefileUsage = 234;
    Win32::ProcessMemoryControl::Set(memory);
    OnlineFeatures& again = Started();
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnLoginSucceeded(""); });
    again.Update();
    std::vector<uint32_t> ids;
    for (const Event& event : fake->telemetry)
        ids.push_back(event.id);
    // The speed, the video memory and the speaker mode have dropped out, and the others keep their
    // order. The 1234 checked next is 1000 + 234.
    EXPECT_EQ(ids, (std::vector<uint32_t>{OnlineTelemetry::GameVersion, OnlineTelemetry::Resolution,
                                          OnlineTelemetry::ProcessMemory}));
    EXPECT_EQ(fake->TelemetryTexts(OnlineTelemetry::ProcessMemory), std::vector<std::string>{"1234"});
}

// --- statistics ---------------------------------------------------------------------------

TEST_F(OnlineTelemetryTest, StatisticsGoOutCutToTheServicesFieldsWhileTheServicesAreReady)
{
    OnlineFeatures& features = Started();
    fake->userKnown = true;
    fake->userId = 78;
    const YDBase::YDString name = Wide(std::string(70, 'k'));
    const YDBase::YDString text = Wide(std::string(300, 't'));
    // While the services aren't ready the call is refused with false and isn't kept for later, so
    // the caller can't count on it being sent once they are.
    EXPECT_FALSE(features.UpdateStat(name, 2, 3, 1.5f, text)) << "the services are not ready";
    EXPECT_FALSE(features.RequestStat(name, 4));
    EXPECT_TRUE(calls.empty()) << "nothing goes out";

    // Readiness is enough for statistics; no connection event is fired in this test.
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnServicesReady(); });
    features.Update();
    calls.clear();
    EXPECT_TRUE(features.UpdateStat(name, 2, 3, 1.5f, text));
    // The key is cut to 64 characters and the text to 255, out of the 70 and 300 passed in.
    EXPECT_EQ(fake->lastStat.key, std::string(64, 'k'));
    EXPECT_EQ(fake->lastStat.text, std::string(255, 't'));
    EXPECT_EQ(calls, std::vector<std::string>{"UpdateStat 78 2 3 " + std::string(64, 'k') + " 1.5 " +
                                              std::string(255, 't')});
    // Update type 5 carries neither value nor text; an empty text is no text.
    calls.clear();
    // The recorded call shows what was really passed on: the value 7 became 0, and "-" stands for
    // no text.
    EXPECT_TRUE(features.UpdateStat(Wide("kills"), 5, 1, 7.0f, Wide("ignored")));
    EXPECT_TRUE(features.UpdateStat(Wide("kills"), 1, 1, 7.0f, YDBase::YDString()));
    // A second call while one is out goes out as well.
    EXPECT_TRUE(features.RequestStat(Wide("kills"), 4));
    // Unlike the update, the query passes the name on uncut, so all 70 characters appear in the
    // call.
    EXPECT_TRUE(features.RequestStat(name, 4));
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdateStat 78 5 1 kills 0 -", "UpdateStat 78 1 1 kills 7 -",
                                               "QueryStat 78 kills 4", "QueryStat 78 " + std::string(70, 'k') + " 4"}));

    // The facade hands the framework's refusal on to its caller, so false here means that the
    // request never started.
    fake->startsStats = false;
    EXPECT_FALSE(features.UpdateStat(Wide("kills"), 1, 1, 1.0f, YDBase::YDString())) << "not started";
    fake->startsStats = true;
    fake->userKnown = false;
    EXPECT_FALSE(features.RequestStat(Wide("kills"), 4)) << "no player to own the statistic";
}
}

namespace
{
// The engine command set on a script machine, as the program runs module scripts.
struct ScriptMachine final : CommandsTest::CommandsFixture
{
    void TestBody() override {}
    using CommandsFixture::Capture;
    // The test framework doesn't run this object, so its TearDown has to be called here.
    ~ScriptMachine() override { TearDown(); }
};
}

TEST_F(OnlineTelemetryTest, TheScriptsStatisticsCommandsReachTheServiceThroughTheFacade)
{
    OnlineFeatures& features = Started();
    fake->userKnown = true;
    fake->userId = 78;
    fake->Fire([](IOnlineFrameworkListener& l) { l.OnServicesReady(); });
    features.Update();
    calls.clear();
    // Registers the facade as the online service for the length of the test, so the script
    // commands arrive at this one.
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> onlineService{&Ydrin::AppServices::online, &features};
    ScriptMachine script;
    const std::vector<CommandsTest::Captured> values =
        script.Capture(QmTest::ScriptAssembler()
                           .String("first kill").Float(1.5f).Int(3).Int(2).String("kills").Command(639, 5)
                           .Int(4).String("kills").Command(640, 2));
    // Two commands ran but one value came back, so the update leaves nothing on the script's
    // stack.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].f, 0.0f) << "the query's answer stays with the service";
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdateStat 78 2 3 kills 1.5 first kill", "QueryStat 78 kills 4"}));
}
