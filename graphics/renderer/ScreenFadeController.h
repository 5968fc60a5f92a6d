#pragma once
// ScreenFadeController: the two frame-buffer effects that darken or soften the whole picture. The
// colour fade ("qm_colorfade") is a fade to black driven by a time value: it joins the transient
// effect list while its time is non-zero. The blur ("qm_blurdesaturate") stays in the transient
// list and fades in behind interface screens and out again by its mode (0 fading in, 1 fading
// out, 2 off). The game layer prepares both at start-up and releases them at shutdown.
//
// A missing effect file leaves that effect absent: its operations then do nothing (the blur mode
// is still stored). Update thread only.

#include "client/GameLayerServices.h"

#include <cstdint>

namespace Renderer
{
class FrameBufferEffect;
class FrameBufferResource;
}

class ScreenFadeController final : public Client::IScreenFade
{
public:
    ScreenFadeController() = default;
    ~ScreenFadeController() override;
    ScreenFadeController(const ScreenFadeController&) = delete;
    ScreenFadeController& operator=(const ScreenFadeController&) = delete;

    void PrepareEffects() override { Load(); }
    void Release() override { Unload(); }
    void SetFadeTime(float time) override;
    void SetBlurMode(int32_t mode) override;

    // Loads whichever of the two effects is missing.
    void Load();
    // Takes both effects out of the transient list and deletes them.
    void Unload();

    float GetFadeTime() const { return m_fadeTime; }
    int32_t GetBlurMode() const { return m_blurMode; }
    Renderer::FrameBufferEffect* GetColourFade() const { return m_colourFade; }
    Renderer::FrameBufferEffect* GetBlurEffect() const { return m_blurEffect; }
    bool IsPrepared() const { return m_colourFade || m_blurEffect; }

private:
    Renderer::FrameBufferEffect* m_blurEffect = nullptr;
    Renderer::FrameBufferResource* m_blurTime = nullptr;
    Renderer::FrameBufferResource* m_blurFadeOutStart = nullptr;
    Renderer::FrameBufferResource* m_blurFadeDirection = nullptr;
    int32_t m_blurMode = 2;
    Renderer::FrameBufferEffect* m_colourFade = nullptr;
    Renderer::FrameBufferResource* m_colourFadeTime = nullptr;
    float m_fadeTime = 0.0f;
};
