#pragma once
// ScreenFadeController: the colour-fade and blur-desaturate effects of the renderer. The game layer
// prepares both at start-up and releases them at shutdown; the fades themselves come with the
// renderer's post effects.

#include "client/GameLayerServices.h"

class ScreenFadeController final : public Client::IScreenFade
{
public:
    void PrepareEffects() override { m_prepared = true; }
    void Release() override { m_prepared = false; }

    bool IsPrepared() const { return m_prepared; }

private:
    bool m_prepared = false;
};
