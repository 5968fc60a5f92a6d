#pragma once
// GameModeCharGen (mode 11): the character creator, or the level-up screen when `levelUp` is set.
// The world does not run and the game is paused while it is up; the creator ends the mode by
// setting `finished`, and a queued request replaces it before that. A creation that a new game's
// start scripts asked for runs inside the module load, which waits for it: its end hands the game
// back to that load.
//
// Update thread only.

#include "gamemodes/GameMode.h"

class CharGenGoBackMessage;
class ExitToStartMenuMessage;
class FindAbilityChainsMessage;

class GameModeCharGen final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeCharGen)

public:
    static constexpr int32_t CharGenScreen = 1;
    static constexpr int32_t LevelUpScreen = 46;

    explicit GameModeCharGen(GameCamera* rig);

    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsFinished() const override { return m_finished; }
    bool YieldsToQueuedMode() const override { return !m_finished; }
    bool WantsWorldUpdate() const override { return false; }
    void ForgetPausedOnEntry() override { m_wasPaused = false; }

    // Set by the character creator.
    void SetLevelUp(bool levelUp) { m_levelUp = levelUp; }
    bool IsLevelUp() const { return m_levelUp; }
    // Ending a creation while a load waits for it asks for the loading mode to go on.
    void SetFinished(bool finished);

    bool HandleMessage(const FindAbilityChainsMessage& message);
    bool HandleMessage(const ExitToStartMenuMessage& message);
    bool HandleMessage(const CharGenGoBackMessage& message);

private:
    const char16_t* InputContext() const;

    bool m_levelUp = false;
    bool m_wasPaused = false;
    bool m_finished = false;
    // The context OnEnter made active, cleared again on exit.
    bool m_enteredForLevelUp = false;
};
