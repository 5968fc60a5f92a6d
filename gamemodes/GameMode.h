#pragma once
// GameMode: the base of the thirteen game modes. A mode is a message receiver that the
// controller offers the messages the GUI system did not take; it says whether saving is
// possible while it runs (two flags: one disables saving, one enables it) and whether the world
// runs under it. The modes' own work (cameras, input, the world's screens) comes with each mode.

#include "messages/core/Observer.h"

#include <cstdint>

class GameModeData;
class NextPageMessage;
class PrevPageMessage;
struct GameCamera;

class GameMode : public Messages::MessageObserver
{
    QM_DECLARE_RECEIVER_TYPE(GameMode)

public:
    GameMode(int32_t number, bool disablesSaving, bool enablesSaving, bool runsWorld);
    GameMode* Clone() const override { return nullptr; }

    int32_t GetNumber() const { return m_number; }
    bool DisablesSaving() const { return m_disablesSaving; }
    bool EnablesSaving() const { return m_enablesSaving; }
    bool RunsWorld() const { return m_runsWorld; }

    // Entered with the payload of the switch (owned by the controller, may be null); the base
    // registers the mode's handlers and sets the save/load model's saving flag.
    virtual void OnEnter(GameModeData* data);
    virtual void OnExit() {}
    virtual void Update(float /*frameSeconds*/) {}
    virtual void OnPause(bool /*paused*/) {}
    virtual const GameCamera* GetCamera() const { return nullptr; }

    bool HandleMessage(const NextPageMessage&) { return true; }
    bool HandleMessage(const PrevPageMessage&) { return true; }

private:
    int32_t m_number;
    bool m_disablesSaving;
    bool m_enablesSaving;
    bool m_runsWorld;
};

// Mode 8: the main menu before a game.
class GameModePregame final : public GameMode
{
public:
    GameModePregame();
    void OnEnter(GameModeData* data) override;
};
