/*
 * Plays queued movies one after another and leaves the mode when the queue runs dry. PlayMovie and
 * PlayIntroMovies fill the queue and set `m_playing`, which keeps the mode from counting as
 * finished. Update then starts the next name whenever the movie player is idle, and StartMovie
 * turns that name into a file path first. Both the natural end and a skip go through FinishMovies,
 * which ends the mode only once the queue is empty.
 */
#include "gamemodes/GameModeMovie.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "platform/win32/Files.h"

#include <string>

namespace
{
using YDBase::YDString;

// A bare movie name lives in the data category's movie folder.
constexpr const char16_t* kDefaultCategory = u"DATA";
constexpr const char16_t* kMovieFolder = u"movies\\";
}

QM_DEFINE_RECEIVER_TYPE(GameModeMovie, GameMode)

void GameModeMovie::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GameModeMovie, SkipMovieMessage>(&GameModeMovie::HandleMessage);
}

GameModeMovie::GameModeMovie(GameCamera* rig) : GameMode(GameModeNumber::Movie, rig, true, false)
{
    // Read once here, so a later change of the option does not reach this object; the other
    // options are read at each use.
    m_moviesDisabled = Ydrin::GetOptions().GetBool(u"DisableMovies");
}

GameModeMovie* GameModeMovie::GetControllerMode()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // dynamic_cast of a null pointer yields null, so a missing controller and one of another type
    // both end as null.
    auto* modes = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    return modes ? dynamic_cast<GameModeMovie*>(modes->GetMode(GameModeNumber::Movie)) : nullptr;
}

bool GameModeMovie::ResolveMoviePath(const YDString& name, YDString& path)
{
    // Cleared before `name` is read, so the two arguments must be different strings; after a
    // refusal `path` stays empty.
    path.clear();
    YDString category(kDefaultCategory);
    YDString rest = name;
    const int colon = name.Find(u':');
    if (colon >= 0)
    {
        // A one-letter prefix is a drive, not a category.
        if (colon < 2)
        {
            QM_LOG(Error, u"GameModeMovie: the movie %ls names an absolute path; it is not played", name.c_str());
            return false;
        }
        // "ABC:x.bik" has its colon at 3: the category is "ABC" and the rest, from index 4, is
        // "x.bik".
        category = name.Left(static_cast<uint32_t>(colon));
        rest = name.Mid(static_cast<uint32_t>(colon) + 1);
    }
    else
    {
        rest = YDString(kMovieFolder) + name;
    }
    // A bare name is checked without the "movies" prefix, so that it is held to that folder and
    // not merely to the category's.
    if (!YDFileAccess::StaysInsideFolder(colon >= 0 ? rest : name))
    {
        QM_LOG(Error, u"GameModeMovie: the movie %ls leaves its folder; it is not played", name.c_str());
        return false;
    }
    const PathCategories* categories = YDBase::GetPathCategories();
    const YDString folder = categories ? categories->GetFolder(category) : YDString();
    if (folder.IsEmpty())
    {
        QM_LOG(Error, u"GameModeMovie: the movie %ls has no known folder; it is not played", name.c_str());
        return false;
    }
    // No separator is added between the two parts, so the category's folder has to end in one.
    path = folder + rest;
    return true;
}

void GameModeMovie::PlayMovie(const YDString& name)
{
    if (m_moviesDisabled)
        return;
    if (!name.IsEmpty())
        m_queue.push_back(name);
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->RequestGameMode(GameModeNumber::Movie, 0, nullptr);
    Ydrin::GetAudio().PlaySound(YDString(DuckingEvent));
    // Set at the request, before any movie runs, so IsFinished is already false when the mode is
    // entered.
    m_playing = true;
}

bool GameModeMovie::PlayIntroMovies()
{
    const YDWinApp* winApp = YDWinApp::Get();
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (m_moviesDisabled || options.GetBool(u"DisableIntroMovies") || (winApp && winApp->IsCaptureMovie()))
        return false;
    for (int32_t i = 0; i < IntroMovieCount; ++i)
    {
        // The option keys are the single characters "0" to "9"; an index of 10 would give ':', so
        // this holds for at most ten movies.
        const std::u16string key = std::u16string(1, static_cast<char16_t>(u'0' + i));
        const YDString name = options.GetString(key.c_str());
        if (!name.IsEmpty())
            m_queue.push_back(name);
    }
    if (m_queue.empty())
        return false;
    m_returnToStartMenu = true;
    // The empty name queues nothing more: the list is already filled, and this call only requests
    // the mode and starts the ducking.
    PlayMovie(YDString());
    return true;
}

void GameModeMovie::OnEnter()
{
    GameMode::OnEnter();
    Ydrin::GetInput().SetActiveContext(0, YDString(InputContext));
}

void GameModeMovie::OnExit(int32_t next)
{
    RequestCameraSnap();
    GameMode::OnExit(next);
    Ydrin::GetInput().ClearActiveContext(0, YDString(InputContext));
}

void GameModeMovie::Update(float frameSeconds)
{
    GameMode::Update(frameSeconds);
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (m_playing && graphics.HasMoviePlayer())
    {
        // The queue waits while a movie runs. After the last one the queue is empty, and control
        // falls through to FinishMovies.
        if (graphics.IsMoviePlaying())
            return;
        if (!m_queue.empty())
        {
            const YDString name = m_queue.front();
            m_queue.pop_front();
            // A movie that does not start counts as played: the next frame takes the next one.
            StartMovie(name);
            return;
        }
    }
    // Without a movie player nothing queued can ever play; keeping it would hold the mode forever.
    if (!graphics.HasMoviePlayer())
        m_queue.clear();
    FinishMovies();
}

bool GameModeMovie::StartMovie(const YDString& name)
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (!graphics.HasMoviePlayer())
        return false;
    YDString path;
    if (!ResolveMoviePath(name, path))
        return false;
    if (!Win32::PathExists(path.c_str()))
        return false;
    return graphics.PlayMovie(path);
}

void GameModeMovie::FinishMovies()
{
    Ydrin::GetGraphics().StopMovie();
    // With A playing and B queued, a skip stops A and returns here; `m_playing` stays set, and the
    // next Update starts B.
    if (!m_queue.empty())
        return;
    Ydrin::GetAudio().StopSoundsByName(YDString(DuckingEvent));
    m_playing = false;
    if (m_returnToStartMenu)
    {
        // Cleared before the call, so the start menu opens once per intro run even though Update
        // can come through here again.
        m_returnToStartMenu = false;
        if (CClientExoApp* app = CClientExoApp::GetInstance())
            app->StartMainMenuOrNewGame(false);
    }
}

bool GameModeMovie::HandleMessage(const SkipMovieMessage&)
{
    // The intro movies play in full the first time the game starts.
    if (!Ydrin::GetOptions().GetBool(u"FirstRun"))
        FinishMovies();
    return true;
}
