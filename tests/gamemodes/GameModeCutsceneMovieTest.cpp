// The cutscene and movie modes on the real controller, against a recording cutscene player, movie
// player, audio and options.

#include "../client/GameLayerFixture.h"

#include "base/files/PathCategories.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/module/ModuleServices.h"
#include "client/story/CutsceneServices.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeCutscene.h"
#include "gamemodes/GameModeMovie.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameModeCutsceneMovieTestLocal
{
using namespace GameLayerTest;
using YDBase::YDString;

namespace
{
// The cutscene objects are the story side's; the test only hands out addresses and counts how
// often each is destroyed.
int g_cutscenesDestroyed = 0;
// Only the addresses of these bytes matter. The fakes below take the cutscene by reference or
// pointer and never read through it, so no real object has to exist there.
char g_cutsceneStorage[2];
// The index must be 0 or 1, the two bytes of the storage.
YD::Cutscene* FakeCutscene(int index)
{
    return reinterpret_cast<YD::Cutscene*>(&g_cutsceneStorage[index]);
}
// Handed to the payload as its deleter. It must not free anything, because the pointer leads into
// static storage; counting is enough to show a payload that is leaked or destroyed twice.
void DestroyFake(YD::Cutscene*)
{
    ++g_cutscenesDestroyed;
}

// A cutscene of `length` seconds with skip points; its camera plays at a point of its own.
struct RecordingCutscenes final : CutsceneServices
{
    // The name "broken" yields a payload that exists but carries no cutscene, which is how a scene
    // that failed to load looks to the mode. Every other name succeeds.
    std::unique_ptr<GameModeCutsceneData> CreateModeData(const YDString& name) override
    {
        if (name == u"broken")
            return std::make_unique<GameModeCutsceneData>(name);
        return std::make_unique<GameModeCutsceneData>(name, FakeCutscene(0), &DestroyFake);
    }
    void StartCutscene(YD::Cutscene&) override { Calls().push_back("cutscene start"); }
    // Returns true while the scene still runs, so the step that reaches `length` already returns
    // false. After that the time stands still: with a length of 10, a step from 9.99 by 0.016
    // stops at 10.006 and later calls add nothing.
    bool UpdateCutscene(YD::Cutscene&, float dt) override
    {
        if (ended)
            return false;
        time += dt;
        ended = time >= length;
        return !ended;
    }
    // These values differ from those of GetCameraPlacement in position, orientation and field of
    // view, so a check on the rig can tell which of the two placements was applied last.
    bool GetStartCameraPlacement(YD::Cutscene&, Math::Vector3f& position, Math::Quaternion& orientation,
                                 float& fov) override
    {
        position = {10.0f, 20.0f, 3.0f};
        orientation = Math::Quaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f);
        fov = 35.0f;
        return true;
    }
    // The state depends on `ended` alone, so it changes from 3 to 7 with the update that finishes
    // the scene or with EndCutscene, whichever comes first.
    int32_t GetCameraState(YD::Cutscene&) override { return ended ? 7 : 3; }
    bool GetCameraPlacement(YD::Cutscene&, Math::Vector3f& position, Math::Quaternion& orientation, float& fov) override
    {
        position = {11.0f, 21.0f, 4.0f};
        orientation = Math::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
        fov = 40.0f;
        return true;
    }
    float GetCurrentTime(YD::Cutscene&) override { return time; }
    // Jumps to the first marker strictly later than the current time, which requires `markers` to
    // be in ascending order. With the single marker 1.5, a call at 0.016 moves to 1.5, and the
    // next call finds 1.5 not greater than 1.5 and returns false.
    bool SkipToNextMarker(YD::Cutscene&) override
    {
        for (float marker : markers)
        {
            if (marker > time)
            {
                // std::to_string prints six decimals, hence "skip to 1.500000" in the expected
                // calls.
                Calls().push_back("skip to " + std::to_string(marker));
                time = marker;
                return true;
            }
        }
        return false;
    }
    // Only raises the flag. The mode learns of the end from its next UpdateCutscene, which then
    // returns false, so a skipped scene and one that ran out finish along the same path.
    void EndCutscene(YD::Cutscene&) override
    {
        Calls().push_back("cutscene end");
        ended = true;
    }
    YDString GetExitScript(YD::Cutscene&) override { return YDString(u"qm_after_scene"); }

    float time = 0.0f;
    float length = 10.0f;
    bool ended = false;
    std::vector<float> markers{1.5f};
};

struct RecordingModuleServices final : Client::IModuleServices
{
    // The caller is printed as a signed number so that an invalid object id reads as -1 in the
    // expected text.
    int32_t RunScript(const YDString& name, ObjectId caller, int32_t, int32_t) override
    {
        Calls().push_back("script " + Narrow(name) + " " + std::to_string(static_cast<int32_t>(caller)));
        return 1;
    }
};

// A movie player whose movie plays until the test's next frame ends it, and the framing requests.
struct MovieGraphics final : Ydrin::IGraphicsInternal
{
    bool HasMoviePlayer() const override { return hasPlayer; }
    bool PlayMovie(const YDString& path) override
    {
        Calls().push_back("movie " + Narrow(path));
        playing = true;
        return true;
    }
    // Leaves no entry in the call list; tests read `playing` to see whether a movie was stopped.
    void StopMovie() override { playing = false; }
    bool IsMoviePlaying() const override { return playing; }
    void EnableAspectLetterbox() override { Calls().push_back("framing on"); }
    void DisableAspectLetterbox() override { Calls().push_back("framing off"); }
    void SetEffectTimePaused(bool paused) override { Calls().push_back(paused ? "effects paused" : "effects resumed"); }
    bool hasPlayer = true;
    bool playing = false;
};

// Options held in two maps that a test fills by name. A name that is not listed reads as 0, false
// or an empty string, so each test sets just the options it depends on.
struct Options final : Ydrin::IClientOptions
{
    YDString GetString(const char16_t* name) const override
    {
        auto found = strings.find(Narrow(YDString(name)));
        return found == strings.end() ? YDString() : YDString(found->second.c_str());
    }
    int32_t GetInt(const char16_t* name) const override
    {
        auto found = ints.find(Narrow(YDString(name)));
        return found == ints.end() ? 0 : found->second;
    }
    // Derived from the integer map, so one entry such as "FirstRun" = 1 serves code that reads the
    // option either way.
    bool GetBool(const char16_t* name) const override { return GetInt(name) != 0; }
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::u16string> strings;
};

// Runs the real controller and its modes while the cutscene services, script runner, graphics and
// options are the recorders above. The fakes are members, so whatever global registration points
// at them has to be withdrawn or replaced before the fixture goes.
class CutsceneAndMovie : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        return factories;
    }

    // The services are registered on both sides of the base set-up: beforehand so that they are in
    // place while the layer is built, and again afterwards so that the test's set is the one in
    // force whatever the base registered meanwhile. The counter is global and would otherwise
    // carry over from an earlier test.
    void SetUp() override
    {
        g_cutscenesDestroyed = 0;
        Use();
        GameLayer::SetUp();
        Use();
        CutsceneServices::Install(&cutscenes);
        Client::RegisterModuleServices(&scripts);
    }

    // The global pointers to the fixture's members are cleared before the layer is torn down, so
    // nothing reaches the recorders through them afterwards.
    void TearDown() override
    {
        CutsceneServices::Install(nullptr);
        Client::RegisterModuleServices(nullptr);
        GameLayer::TearDown();
    }

    void Use()
    {
        Ydrin::AppServices services;
        services.audio = &audio;
        services.animation = &animation;
        services.physics = &physics;
        services.graphics = &movies;
        services.online = &online;
        services.options = &options;
        Ydrin::RegisterAppServices(services);
    }

    // The unchecked casts here and below hold because Factories supplies exactly this controller
    // and each mode is looked up under its own number.
    GameModeController& Modes() { return static_cast<GameModeController&>(*app->GetGameModeController()); }
    GameModeCutscene& Cutscene() { return static_cast<GameModeCutscene&>(*Modes().GetMode(GameModeNumber::Cutscene)); }
    GameModeMovie& Movie() { return static_cast<GameModeMovie&>(*Modes().GetMode(GameModeNumber::Movie)); }

    // The recorded calls that start with one of the prefixes, in order; the list is then emptied.
    std::vector<std::string> Taken(std::initializer_list<const char*> prefixes)
    {
        // The match is made at position 0 only, so "movie" does not find a call that merely
        // contains the word. Calls that match no prefix are dropped as well, since the whole list
        // is emptied.
        std::vector<std::string> out;
        for (const std::string& call : Calls())
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0)
                {
                    out.push_back(call);
                    // Keeps a call from being listed twice when two prefixes fit it.
                    break;
                }
        Calls().clear();
        return out;
    }

    RecordingCutscenes cutscenes;
    RecordingModuleServices scripts;
    MovieGraphics movies;
    Options options;
};
}

TEST_F(CutsceneAndMovie, ACutsceneWithoutALoadedSceneMakesNoPayloadAndNoSwitch)
{
    // The first of two barriers: Create itself returns null here, so no payload reaches the
    // controller. The second half goes round Create and hands the bare payload straight to
    // SetGameMode.
    EXPECT_EQ(GameModeCutsceneData::Create(YDString(u"broken")), nullptr);
    Frame(0.016f);
    // A payload without its cutscene is refused by the mode itself.
    Modes().SetGameMode(GameModeNumber::Cutscene, 1, new GameModeCutsceneData(YDString(u"broken")));
    Frame(0.016f);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
}

TEST_F(CutsceneAndMovie, ACutsceneHoldsTheRigAndSkippingPastTheLastPointRestoresItExactly)
{
    Frame(0.016f);
    GameCamera& rig = Modes().GetCameraRig();
    // Position and field of view are exactly representable in binary, and the quaternion has unit
    // length: 1 - 0.01 - 0.04 - 0.09 = 0.86, whose root is 0.9273618. The later checks can
    // therefore demand bit-equal values.
    rig.position = {1.25f, -2.5f, 7.125f};
    rig.orientation = Math::Quaternion(0.1f, 0.2f, 0.3f, 0.9273618f);
    rig.fov = 47.5f;
    const Math::Vector3f position = rig.position;
    const Math::Quaternion orientation = rig.orientation;

    std::unique_ptr<GameModeCutsceneData> data = GameModeCutsceneData::Create(YDString(u"scene"));
    ASSERT_NE(data, nullptr);
    Calls().clear();
    // The payload changes hands with release(); the destroy count at the end of the test proves
    // that its cutscene was given up exactly once.
    Modes().SetGameMode(GameModeNumber::Cutscene, 1, data.release());
    Frame(0.016f);
    ASSERT_EQ(app->GetGameMode(), GameModeNumber::Cutscene);
    // The world freezes, then the cutscene's actors get animation, physics and effects back.
    EXPECT_EQ(Taken({"framing", "effects", "animation", "physics", "cutscene", "show"}),
              (std::vector<std::string>{"framing on", "animation paused", "physics paused", "effects paused",
                                        "animation resumed", "physics resumed", "effects resumed", "cutscene start",
                                        "show 4"}));
    // The rig follows the cutscene's camera.
    EXPECT_FLOAT_EQ(rig.position.x, 11.0f);
    // 40 is the running camera's value; the start placement would have left 35 here and 10 in the
    // position's x.
    EXPECT_FLOAT_EQ(rig.fov, 40.0f);

    // The first message jumps to the marker at 1.5; the second finds no later marker and ends the
    // scene. Three calls are expected because telemetry is written for the first skip alone, with
    // the time before the jump, which still begins with 0.0.
    Messages::Send(SkipCutsceneMessage(), &Cutscene());
    Messages::Send(SkipCutsceneMessage(), &Cutscene());
    const std::vector<std::string> skips = Taken({"telemetry", "skip", "cutscene end"});
    ASSERT_EQ(skips.size(), 3u);
    EXPECT_EQ(skips[0].rfind("telemetry GAME/MTIM 0.0", 0), 0u) << skips[0];
    EXPECT_EQ(skips[1], "skip to 1.500000");
    EXPECT_EQ(skips[2], "cutscene end");

    // The cutscene's next step reports its end: the rig is back at once, exactly.
    Frame(0.016f);
    // The mode reports itself finished one frame before the controller leaves it, so the rig is
    // checked while the cutscene mode is still the current one.
    EXPECT_TRUE(Cutscene().IsFinished());
    EXPECT_EQ(rig.position.x, position.x);
    EXPECT_EQ(rig.position.y, position.y);
    EXPECT_EQ(rig.position.z, position.z);
    EXPECT_EQ(rig.orientation.x, orientation.x);
    EXPECT_EQ(rig.orientation.w, orientation.w);
    EXPECT_EQ(rig.fov, 47.5f);

    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    // The exit script runs with -1, no caller. Physics and effects are left out of the filter, so
    // this list fixes the order of the named calls only.
    EXPECT_EQ(Taken({"framing", "script", "animation", "hide 4"}),
              (std::vector<std::string>{"framing off", "script qm_after_scene -1", "animation resumed", "hide 4"}));
    EXPECT_EQ(g_cutscenesDestroyed, 1);
}

TEST_F(CutsceneAndMovie, SubtitlesFollowTheVoiceAndTheSubtitleOption)
{
    // The mode is used without being entered, since the subtitle rules need no running cutscene.
    GameModeCutscene& mode = Cutscene();
    const YDString line(u"Hold the gate.");
    const struct
    {
        bool voice;
        int32_t level;
        bool shown;
    } cases[] = {{false, 0, true}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases)
    {
        options.ints["SubtitlesLevel"] = c.level;
        mode.SetSubtitle(line, c.voice);
        // The second case follows one that showed the line, so an empty result proves that a
        // suppressed subtitle also removes the text already there.
        EXPECT_EQ(mode.GetSubtitle(), c.shown ? line : YDString()) << c.voice << " " << c.level;
    }
    // Clearing takes effect only for the text currently shown, so a late clear of an earlier line
    // cannot wipe its successor. The last case above must leave the line visible for this check.
    mode.ClearSubtitle(YDString(u"another line"));
    EXPECT_EQ(mode.GetSubtitle(), line);
    mode.ClearSubtitle(line);
    EXPECT_TRUE(mode.GetSubtitle().IsEmpty());
}

TEST_F(CutsceneAndMovie, AnEmptyPlayMovieEntersTheModeAndFinishesOnItsFirstUpdate)
{
    Frame(0.016f);
    Calls().clear();
    // The movie counts as playing from the moment it is queued, before the mode is entered. The
    // entering frame already finishes it, and the frame after that returns to Explore.
    InterfaceServices::Get().QueueMovie(YDString());
    EXPECT_TRUE(InterfaceServices::Get().IsMoviePlaying());
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Movie);
    EXPECT_FALSE(InterfaceServices::Get().IsMoviePlaying());
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    // The audio ducking is started and stopped in a matching pair even though no "movie" call is
    // made for the empty name.
    EXPECT_EQ(Taken({"play", "stop", "movie"}), (std::vector<std::string>{"play audio_categories/ducking/OnMovie",
                                                                           "stop audio_categories/ducking/OnMovie"}));
}

TEST_F(CutsceneAndMovie, MovieNamesResolveOnlyInsideTheirCategoryAndAMissingOneIsSkipped)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qm_movie_mode_test";
    std::filesystem::create_directories(folder / "movies");
    // The temporary stream closes at the end of the statement, so the file is on disk before any
    // name is resolved.
    std::ofstream(folder / "movies" / "present.bik") << "movie";
    const std::string root = folder.string() + "/";
    YDBase::GetPathCategories()->Add(YDString(u"DATA"), YDString(std::u16string(root.begin(), root.end()).c_str()));

    YDString path;
    // The accepted form is a known category followed by a relative path. The refused names below
    // climb out of the folder at the start or in the middle, name a drive, start at the root or
    // use a category that was never added.
    EXPECT_TRUE(GameModeMovie::ResolveMoviePath(YDString(u"DATA:movies\\present.bik"), path));
    for (const char16_t* refused : {u"..\\present.bik", u"movies\\..\\..\\secret.bik", u"C:\\present.bik",
                                    u"\\present.bik", u"UNKNOWN:present.bik", u"DATA:..\\present.bik"})
        EXPECT_FALSE(GameModeMovie::ResolveMoviePath(YDString(refused), path)) << Narrow(YDString(refused));

    Frame(0.016f);
    Calls().clear();
    for (const char16_t* name : {u"missing.bik", u"..\\present.bik", u"present.bik"})
        Movie().PlayMovie(YDString(name));
    // One frame enters the mode; each missing or refused movie takes one frame of its own.
    for (int i = 0; i < 4; ++i)
        Frame(0.016f);
    // A bare name is looked up in the movies folder of the DATA category. The missing and the
    // refused name reach the player with no call at all, and the queue moves on past them.
    EXPECT_EQ(Taken({"movie"}), (std::vector<std::string>{"movie " + root + "movies\\present.bik"}));
    // Imitates the player reaching the end of the movie: one frame notices it, the next leaves the
    // mode.
    movies.playing = false;
    Frame(0.016f);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
    std::filesystem::remove_all(folder);
}

TEST_F(CutsceneAndMovie, SkippingWaitsForTheFirstRunAndDisabledMoviesPlayNothing)
{
    Frame(0.016f);
    options.ints["FirstRun"] = 1;
    Movie().PlayMovie(YDString());
    // The queued name is empty, so nothing was started; the flag is set by hand to give the skip
    // message something to stop.
    movies.playing = true;
    Frame(0.016f);
    Messages::Send(SkipMovieMessage(), &Movie());
    EXPECT_TRUE(movies.playing) << "the first run plays the movies in full";
    options.ints["FirstRun"] = 0;
    Messages::Send(SkipMovieMessage(), &Movie());
    EXPECT_FALSE(movies.playing);
    EXPECT_FALSE(Movie().IsPlaying());

    options.ints["DisableMovies"] = 1;
    // Built after the option is set, so the result holds whether the mode reads the option when it
    // is constructed or at each call.
    GameModeMovie disabled(nullptr);
    Calls().clear();
    disabled.PlayMovie(YDString(u"present.bik"));
    EXPECT_FALSE(disabled.IsPlaying());
    EXPECT_EQ(disabled.GetQueuedCount(), 0u);
    EXPECT_FALSE(disabled.PlayIntroMovies());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CutsceneAndMovie, TheIntroMoviesPlayUnlessSwitchedOffAndThenOpenTheStartMenu)
{
    Frame(0.016f);
    // A movie is listed here, so the refusal can come only from the option; the next check
    // reverses that, with the option off and the list empty.
    options.ints["DisableIntroMovies"] = 1;
    options.strings["0"] = u"logo.bik";
    EXPECT_FALSE(Movie().PlayIntroMovies());
    options.ints["DisableIntroMovies"] = 0;
    options.strings.clear();
    EXPECT_FALSE(Movie().PlayIntroMovies()) << "no intro movie is listed";

    // The entries are looked up by number and a gap does not end the list: "0" and "3" give two
    // queued movies.
    options.strings["0"] = u"logo.bik";
    options.strings["3"] = u"intro.bik";
    EXPECT_TRUE(Movie().PlayIntroMovies());
    EXPECT_EQ(Movie().GetQueuedCount(), 2u);
    // Without a movie player the queue cannot play: the start menu follows at once.
    movies.hasPlayer = false;
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Movie);
    // The entering frame empties the whole queue when there is no player, and the following one
    // goes to Pregame instead of Explore, which sets the intro apart from other movies.
    EXPECT_EQ(Movie().GetQueuedCount(), 0u);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Pregame);
}
}
