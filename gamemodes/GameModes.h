#pragma once
// The game modes other than loading and pregame, as the controller relies on them: each answers
// the queries that decide how it is entered and left. Their own work (picking, orders, cameras,
// the screens they drive) comes with each mode; until then what a query depends on is a state
// that the mode's owner (or a test) sets. A placeholder overlay with nothing of its own to run
// counts as finished, so that the game never waits on it.

#include "base/globals/GameModeDefaults.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/GameModeExplore.h"
#include "messages/smartdata/AttributeTypes.h"

#include <functional>
#include <memory>

// Modes 3, 5, 10, 11 and 12: overlays that run while their state says so.
class GameModeOverlayPlaceholder final : public GameMode
{
public:
    GameModeOverlayPlaceholder(int32_t number, GameCamera* rig);

    // The scene (GUI), cutscene, movie, creator or picker still runs.
    void SetRunning(bool running) { m_running = running; }
    bool IsRunning() const { return m_running; }
    // The graphics front end's movie player plays (level of detail waits for it).
    void SetMoviePlaying(bool playing) { m_moviePlaying = playing; }

    bool SetData(GameModeData& data) override;
    void OnExit(int32_t next) override;
    bool NeedsData() const override;
    bool IsFinished() const override { return !m_running; }
    bool YieldsToQueuedMode() const override;
    bool WantsWorldUpdate() const override;
    bool UpdatesLevelOfDetail() const override;
    // The cutscene mode's bands; the others keep the normal ones.
    void ApplyLodSettings() override;
    void UpdateCursor(float frameSeconds) override;
    const YDBase::YDString& GetCutsceneFile() const { return m_cutsceneFile; }

private:
    bool m_running = false;
    bool m_moviePlaying = false;
    YDBase::YDString m_cutsceneFile;
};

// Mode 4 until the story side registers its dialogue mode: it needs a conversation and refuses
// every payload, so a conversation asked for is dropped.
class GameModeDialogPlaceholder final : public GameMode
{
public:
    explicit GameModeDialogPlaceholder(GameCamera* rig);
    bool SetData(GameModeData& data) override;
    bool NeedsData() const override { return true; }
    bool IsFinished() const override { return true; }
};

// The story side's dialogue mode (mode 4), made by the controller's Initialize.
using DialogModeFactory = std::function<std::unique_ptr<GameMode>(GameCamera* rig)>;
void SetDialogModeFactory(DialogModeFactory factory);
std::unique_ptr<GameMode> MakeDialogMode(GameCamera* rig);
