#pragma once
// CClientExoApp: the game layer's application object as the application frame starts, ticks and
// stops it. Its game services (the talk tables, the rules, modules, game modes and saves) come
// with the game layer itself; until then start-up creates nothing but the add-ins list, a frame
// has no game to update, and the texts of the start-up failure box are the built-in English ones
// that stand in when the talk table lacks them.

#include "base/app/services/IGameClient.h"

#include <memory>

class CClientExoApp final : public Ydrin::IGameClient
{
public:
    CClientExoApp();
    ~CClientExoApp() override;

    bool Initialize() override;
    void StartFirstGameMode() override;
    bool Update() override { return false; }
    void Shutdown() override;
    void PrepareFailureTexts() override;
    YDBase::YDString GetTalkTableString(uint32_t stringId) override;
    int32_t GetGameMode() const override { return m_gameMode; }
    void ClearAutoLoginFlag() override { m_autoLogin = false; }
    bool SetGUISystem(IGUISystem* system) override;
    IGUISystem* GetGUISystem() const override { return m_gui.get(); }
    void DeleteGUISystem() override { m_gui.reset(); }
    bool IsPaused() const override { return m_paused; }
    void SetPaused(bool pause, bool) override { m_paused = pause; }

    bool IsAutoLogin() const { return m_autoLogin; }

private:
    std::unique_ptr<IGUISystem> m_gui;
    int32_t m_gameMode = -1;
    bool m_autoLogin = true;
    bool m_paused = false;
};
