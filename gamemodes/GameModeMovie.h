#pragma once
// GameModeMovie (mode 10): plays a queue of full-screen movies through the graphics front end's
// movie player, ducking the other audio while it runs, and opens the start menu after the intro
// movies. It stays entered while `playing` is set; the queue outlives a visit.
//
// Movie names come from scripts, cutscenes and the options, so a name is only ever resolved
// through the path categories: "CATEGORY:file" in that category's folder, a bare name in the data
// category's "movies" folder. A name that climbs out ("..") or names an absolute path is refused
// and logged, and the queue goes on with the next movie.
//
// Update thread only.

#include "base/text/YDString.h"
#include "gamemodes/GameMode.h"

#include <deque>

class SkipMovieMessage;

class GameModeMovie final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeMovie)

public:
    static constexpr const char16_t* DuckingEvent = u"audio_categories/ducking/OnMovie";
    static constexpr const char16_t* InputContext = u"GameModeMovie";
    static constexpr int32_t IntroMovieCount = 10;

    explicit GameModeMovie(GameCamera* rig);
    // The game-mode controller's movie mode; null before the controller exists.
    static GameModeMovie* GetControllerMode();

    // Queues the movie (an empty name queues nothing), asks for the movie mode and ducks the
    // other audio. Nothing at all while movies are disabled.
    void PlayMovie(const YDBase::YDString& name);
    // Queues the options' intro movies and plays them, then the start menu opens; false when they
    // are switched off or none is listed.
    bool PlayIntroMovies();
    bool IsPlaying() const { return m_playing; }
    bool AreMoviesDisabled() const { return m_moviesDisabled; }
    size_t GetQueuedCount() const { return m_queue.size(); }

    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsFinished() const override { return !m_playing; }
    bool WantsWorldUpdate() const override { return false; }
    void UpdateCursor(float frameSeconds) override { UpdateIdleCursor(frameSeconds); }

    // The local file of a movie name; false (logged) for a name that is refused or whose
    // category is unknown.
    static bool ResolveMoviePath(const YDBase::YDString& name, YDBase::YDString& path);
    // False without a movie player, for a refused name or a file that does not exist.
    bool StartMovie(const YDBase::YDString& name);
    // Stops the current movie; with nothing more queued the ducking ends and the mode finishes.
    void FinishMovies();

    bool HandleMessage(const SkipMovieMessage& message);

private:
    bool m_playing = false;
    std::deque<YDBase::YDString> m_queue;
    bool m_returnToStartMenu = false;
    bool m_moviesDisabled = false;
};
