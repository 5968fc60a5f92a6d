// A journey on the world map in the running program. Once the party explores the entry area, the
// module's script opens the campaign's world map; its movie picks the second area's pin and asks
// for the travel, as a player's click would. The script answers the travel asked for (event 91) by
// starting the journey; the movie ends its animation (the pre-transition message) and the script
// answers the arrival (event 92) with the area transition. The map stays up as that transition's
// loading screen until its movie reports the journey over, the area tells the module it was loaded
// after the travel (event 103), the map's close comes last (event 75), and the party stands in
// the second area. No error is logged and the program ends cleanly on SIGTERM.

#include "ProgramRun.h"
#include "ProgramScripts.h"

#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace WorldMapTravelProgramTestLocal
{
namespace
{
using namespace ProgramScript;

constexpr int16_t GetEventString = 119;
constexpr int16_t SetWorldMapGUIStatus = 752;
constexpr int16_t OpenPrimaryWorldMap = 757;
constexpr int32_t ExploreMode = 0;
constexpr int32_t TravelAskedEvent = 91;
constexpr int32_t TravelArrivedEvent = 92;
constexpr int32_t AreaLoadedAfterTravelEvent = 103;
constexpr int32_t MapClosedEvent = 75;
// The fixture campaign's world map: its first pin stands for the entry area, its second (index 1)
// for the second area.
constexpr const char* CampaignMap = "qm_demo_map";
constexpr const char* EntryArea = "testarea";
constexpr const char* SecondArea = "testarea2";

// Logs `label`, then on the next line the current event's string `index`.
void LogEventString(QmTest::ScriptAssembler& code, const char* label, int32_t index)
{
    code.String(label).Command(PrintToLog, 1);
    code.Int(index).Command(GetCurrentEvent, 0).Command(GetEventString, 2).Command(PrintToLog, 1);
}

// Jumps to `otherwise` unless the hero stands in the area of the tag.
void OnHeroIn(QmTest::ScriptAssembler& code, const char* area, const char* otherwise)
{
    code.Command(GetHero, 0).Command(GetArea, 1).Command(GetTag, 1).String(area);
    code.Binary(ScriptCode::EQUAL, ScriptCode::PairStringString).Jump(ScriptCode::JUMP_IF_ZERO, otherwise);
}

std::string TravelScript()
{
    QmTest::ScriptAssembler code;
    // The explore mode in the entry area: the map may be shown, and is.
    OnEvent(code, GameModeChangeEvent, "asked");
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2).Int(ExploreMode);
    code.Binary(ScriptCode::EQUAL).Jump(ScriptCode::JUMP_IF_ZERO, "end");
    OnHeroIn(code, EntryArea, "second");
    code.Int(1).Command(SetWorldMapGUIStatus, 1);
    code.Int(0).String(CampaignMap).Command(GetObjectByTag, 2).Command(SetWorldMapPrimary, 1);
    code.String("qm-wmt open").Command(PrintToLog, 1);
    code.Command(OpenPrimaryWorldMap, 0);
    code.Return();
    code.Label("second");
    OnHeroIn(code, SecondArea, "end");
    code.String("qm-wmt exploring the second area").Command(PrintToLog, 1);
    code.Return();

    // The travel the map asks for: from where, to where; no random encounter on the way.
    code.Label("asked");
    OnEvent(code, TravelAskedEvent, "arrived");
    LogEventString(code, "qm-wmt travel from", 0);
    LogEventString(code, "qm-wmt travel to", 1);
    code.String("").String("").Command(WorldMapStartTravelling, 2);
    code.Return();

    // The journey's animation has ended: the party goes to the destination.
    code.Label("arrived");
    OnEvent(code, TravelArrivedEvent, "loaded");
    code.String("qm-wmt arrived").Command(PrintToLog, 1);
    code.String("").String(SecondArea).Command(DoAreaTransition, 2).MoveStackTop(-4);
    code.Return();

    code.Label("loaded");
    OnEvent(code, AreaLoadedAfterTravelEvent, "closed");
    code.String("qm-wmt area loaded after the travel").Command(PrintToLog, 1);
    code.Return();

    code.Label("closed");
    OnEvent(code, MapClosedEvent, "end");
    code.String("qm-wmt map closed").Command(PrintToLog, 1);
    code.Label("end").Return();
    return code.File();
}

// The world map's movie: a few frames after it is shown the player picks the second area's pin
// and travels; some frames later the journey's animation ends. The movie reports the journey
// under way until the game tells it the area has loaded, and then closes.
bool WriteWorldMapMovie(const ProgramRun& run)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = 40;
    movie.script = "frame 3 command SetValue WorldMap.LastClickedPinIndex 1\n"
                   "frame 3 command SendMessage GameMode.AreaTransition testarea 1\n"
                   "frame 9 set _root.travelling true\n"
                   "frame 9 command SendMessage WorldMap.WorldMapPreTransition\n"
                   "on WorldMap.GetTravelling answer var _root.travelling\n"
                   "on WorldMap.AreaLoadedNotify set _root.travelling false\n"
                   "on WorldMap.AreaLoadedNotify command SendMessage WorldMap.WorldMapClosed 0\n";
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/WorldMap.gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

size_t FindLine(const std::vector<std::string>& lines, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return i;
    return std::string::npos;
}

size_t FindTrace(const std::vector<std::string>& trace, const std::string& text)
{
    return static_cast<size_t>(std::find_if(trace.begin(), trace.end(),
                                            [&](const std::string& line) { return line.find(text) != std::string::npos; }) -
                               trace.begin());
}
}

TEST(WorldMapTravelProgram, TheModulesScriptsAnswerTheMapsTravelAndTheMapIsTheLoadingScreenToTheDestination)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteWorldMapMovie(run));
    ASSERT_TRUE(run.WriteModuleFile("data/testmod_events.ncs", TravelScript()));
    ASSERT_TRUE(run.EnableScriptLog());

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const bool arrived = run.WaitForLogLines("qm-wmt exploring the second area") && run.WaitForLogLines("qm-wmt map closed");
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    const std::vector<std::string> lines = run.LogLines();
    const std::vector<std::string> trace = run.TraceLines();
    EXPECT_TRUE(arrived) << "the party never explored the second area after the map closed";

    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-wmt travel from"), EntryArea);
    EXPECT_EQ(ProgramRun::LoggedValue(lines, "qm-wmt travel to"), SecondArea);
    // The script's answers while the map is up, the move with the map as its loading screen, and
    // the second area.
    const struct
    {
        const char* line;
        const char* why;
    } steps[] = {
        {"qm-wmt open", "the map opens"},
        {"qm-wmt travel from", "the travel asked for reaches the script while the map is up"},
        {"qm-wmt arrived", "the arrival reaches the script while the map is up"},
        {"qm-wmt area loaded after the travel", "the area loaded after a travel begun on the map"},
        {"qm-wmt map closed", "the map's close"},
        {"qm-wmt exploring the second area", "the party explores the second area"},
    };
    size_t at = 0;
    for (const auto& step : steps)
    {
        const size_t found = FindLine(lines, step.line, at);
        EXPECT_NE(found, std::string::npos) << step.why << ": \"" << step.line << "\" after line " << at;
        if (found != std::string::npos)
            at = found + 1;
    }
    const size_t arrival = FindLine(lines, "qm-wmt arrived");
    EXPECT_NE(FindLine(lines, std::string("Telemetry GAME/MARA: ") + SecondArea, arrival == std::string::npos ? 0 : arrival),
              std::string::npos)
        << "the party lands in the second area";

    // The map was the move's loading screen: once the journey's animation had ended, the loading
    // mode asked its movie whether the journey was over and told it the area had loaded, the map
    // went only after the load, and no loading screen's movie came up while it was shown.
    const size_t shown = FindTrace(trace, "view created: WorldMap");
    const size_t ended = FindTrace(trace, "SendMessage WorldMap.WorldMapPreTransition");
    const size_t asked = FindTrace(trace, "WorldMap.GetTravelling() -> true");
    const size_t told = FindTrace(trace, "WorldMap.AreaLoadedNotify()");
    const size_t released = FindTrace(trace, "view released: WorldMap");
    ASSERT_LT(released, trace.size()) << "the world map's movie came and went";
    EXPECT_LT(shown, ended);
    EXPECT_LT(ended, asked);
    EXPECT_LT(asked, told);
    EXPECT_LT(told, released);
    for (size_t i = shown; i < released; ++i)
    {
        const bool loadingScreen = trace[i].find("movie loaded: ") != std::string::npos &&
                                   (trace[i].find("load_") != std::string::npos ||
                                    trace[i].find("Loading.") != std::string::npos);
        EXPECT_FALSE(loadingScreen) << trace[i];
    }

    for (const std::string& line : lines)
    {
        EXPECT_NE(line.rfind("Error\t", 0), 0u) << line;
        EXPECT_NE(line.rfind("Assert\t", 0), 0u) << line;
        EXPECT_EQ(line.find("failed with error"), std::string::npos) << line;
    }

    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
    }
}
}
