#include "online/sdk/CNetLayer.h"

bool CNetLayer::Initialize()
{
    m_state = State::Initialized;
    return true;
}
