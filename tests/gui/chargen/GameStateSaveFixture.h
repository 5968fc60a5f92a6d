#pragma once
// The game layer's save document as a new game has it, its player record shaped by the world's
// player world, so that the generator's stores find the player's creature struct; all gone again
// with the scope.

#include "client/CClientExoApp.h"
#include "client/IPlayerWorld.h"
#include "client/SaveGameGff.h"
#include "world/areas/PlayerWorld.h"

namespace ChargenGameStateTest
{
class ScopedGameStateSave
{
public:
    ScopedGameStateSave()
    {
        Client::RegisterPlayerWorld(&m_world);
        CClientExoApp::CreateInstance();
        CClientExoApp::GetInstance()->NewSaveStorage();
        m_ready = CClientExoApp::GetInstance()->GetSaveGameGff()->NewSaveDocument();
    }
    ~ScopedGameStateSave()
    {
        CClientExoApp::DestroyInstance();
        Client::RegisterPlayerWorld(nullptr);
    }
    ScopedGameStateSave(const ScopedGameStateSave&) = delete;
    ScopedGameStateSave& operator=(const ScopedGameStateSave&) = delete;

    bool IsReady() const { return m_ready; }
    SaveGameGff& Save() const { return *CClientExoApp::GetInstance()->GetSaveGameGff(); }

private:
    PlayerWorld m_world;
    bool m_ready = false;
};
}
