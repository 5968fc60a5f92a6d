// The cutscene environment's movie calls reach the graphics front end's movie player: a movie
// opened ahead of time by its resolved path (a refused name opens nothing), the movie time as the
// player's target time, and closing the movies as letting go of what was opened ahead.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "graphics/renderer/MoviePlayer.h"
#include "story/cutscene/Cutscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace CutsceneMovieEnvironmentTestLocal
{
using YDBase::YDString;

// Cuts each UTF-16 unit down to one char, which keeps ASCII names intact; the loop stops at the
// terminating zero.
std::string Narrow(const YDString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out.push_back(static_cast<char>(*c));
    return out;
}

// Only preloads, target times and clears leave an entry in calls, in the order they arrive; the
// other overrides just satisfy the interface.
struct RecordingPlayer final : Graphics::IMoviePlayer
{
    bool Preload(const YDString& name) override
    {
        calls.push_back("preload " + Narrow(name));
        return true;
    }
    bool Play(const YDString&, bool) override { return true; }
    void Pause(bool) override {}
    int32_t SetSoundOutput(void*) override { return -1; }
    void SetAudioEnabled(bool) override {}
    void SetVolume(int32_t) override {}
    void Stop() override {}
    void SetSuspended(bool) override {}
    bool IsPlaying() override { return false; }
    void SetTargetTime(float seconds) override { calls.push_back("time " + std::to_string(seconds)); }
    void ClearPreloads() override { calls.push_back("clear"); }
    double GetMovieLength(const YDString&) override { return -1.0; }
    void SetFitMode(int32_t) override {}
    void RebuildDeviceObjects() override {}
    std::vector<std::string> calls;
};

// The registered services point at this object, so setting player later takes effect without
// registering them again. The null default gives the case without a player.
struct PlayerGraphics final : Ydrin::IGraphicsInternal
{
    Graphics::IMoviePlayer* GetMoviePlayer() const override { return player; }
    Graphics::IMoviePlayer* player = nullptr;
};

TEST(CutsceneMovieEnvironment, MovieCallsReachTheFrontEndsPlayerAndNothingWithoutOne)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qm_cutscene_movie_env_test";
    std::filesystem::create_directories(folder / "movies");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before its name is resolved.
    std::ofstream(folder / "movies" / "present.bik") << "movie";
    const std::string root = folder.string() + "/";
    // Core services are process-wide and may already exist; only an instance created here is
    // destroyed at the end.
    const bool ownCore = YDBase::GetCoreServices() == nullptr;
    if (ownCore)
        YDBase::CoreServices::Create();
    YDBase::GetPathCategories()->Add(YDString(u"DATA"), YDString(std::u16string(root.begin(), root.end()).c_str()));

    // The copy is put back at the end because the services registered below point at a local
    // object.
    const Ydrin::AppServices saved = Ydrin::GetAppServices();
    RecordingPlayer player;
    PlayerGraphics graphics;
    Ydrin::AppServices services = saved;
    services.graphics = &graphics;
    Ydrin::RegisterAppServices(services);

    YD::Cutscene::Environment environment;
    // Without a player nothing is asked for.
    environment.PreloadMovie(YDString(u"DATA:movies\\present.bik"));
    environment.SetMovieTime(1.0f);
    environment.CloseMovies();
    EXPECT_TRUE(player.calls.empty());

    graphics.player = &player;
    environment.PreloadMovie(YDString(u"DATA:movies\\present.bik"));
    // This name climbs out of the category's folder and is refused, so it must add no entry.
    environment.PreloadMovie(YDString(u"DATA:..\\present.bik"));
    environment.SetMovieTime(1.5f);
    environment.CloseMovies();
    // Comparing the whole list checks the order and also that the refused name left no second
    // preload. The resolved path is the root followed by the rest of the name, its backslash kept.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"preload " + root + "movies\\present.bik",
                                                     "time " + std::to_string(1.5f), "clear"}));

    // Must happen before graphics and player go out of scope, or the registered services would
    // keep a dangling pointer.
    Ydrin::RegisterAppServices(saved);
    if (ownCore)
        YDBase::CoreServices::Destroy();
    std::filesystem::remove_all(folder);
}
}
