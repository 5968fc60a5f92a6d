#pragma once
// FacialAnimation::FacialAnimationManager and Animation::AnimationManager as the application frame
// uses them: start-up, shutdown and the movie-capture flag of the facial animation, and the frame's
// total time for the animation manager. The animation trees and the facial-animation kit come
// with the animation system itself. The failure switch "facialanimation" makes start-up fail.

#include "base/app/services/ISystems.h"

namespace FacialAnimation
{
class FacialAnimationManager final : public Ydrin::IFacialAnimationManager
{
public:
    bool Initialize() override;
    bool Shutdown() override;
    void SetCapture(bool capture) override { m_capture = capture; }
    bool IsCapturing() const { return m_capture; }

private:
    bool m_initialized = false;
    bool m_capture = false;
};

FacialAnimationManager& GetFacialAnimationManager();
}

namespace Animation
{
class AnimationManager final : public Ydrin::IAnimationManager
{
public:
    void SetTotalTime(double seconds) override { m_totalTime = seconds; }
    double GetTotalTime() const { return m_totalTime; }

private:
    double m_totalTime = 0.0;
};

AnimationManager& GetAnimationManager();
}
