#pragma once
// CNetLayer: the engine's network layer as the game layer owns it. It is made and initialised at
// start-up and closed in three steps (shutdown, disconnect, close) before it is deleted. A single
// player game opens no connection: the layer only keeps the state those steps leave, so that a
// step out of order shows.

#include "client/GameLayerServices.h"

class CNetLayer final : public Client::INetLayer
{
public:
    enum class State
    {
        Created,
        Initialized,
        ShutDown,
        Disconnected,
        Closed,
    };

    bool Initialize() override;
    void Shutdown() override { m_state = State::ShutDown; }
    void Disconnect() override { m_state = State::Disconnected; }
    void Close() override { m_state = State::Closed; }

    State GetState() const { return m_state; }

private:
    State m_state = State::Created;
};
