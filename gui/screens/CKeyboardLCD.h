#pragma once
// CKeyboardLCD: the party page of the keyboard's display, made with the game layer and initialised
// at the end of its start-up. The headless build has no keyboard display, so the page only knows
// whether it was initialised.

#include "client/GameLayerServices.h"

class CKeyboardLCD final : public Client::IKeyboardLCD
{
public:
    void Initialize() override { m_initialized = true; }

    bool IsInitialized() const { return m_initialized; }

private:
    bool m_initialized = false;
};
