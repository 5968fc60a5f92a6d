#pragma once
// FacialAnimation::FacialAnimationManager and Animation::AnimationManager as the application frame
// uses them: start-up, shutdown and the movie-capture flag of the facial animation, and the frame's
// total time for the animation manager. The animation trees and the facial-animation kit come
// with the animation system itself. The failure switch "facialanimation" makes start-up fail.
// The animation manager also answers the length and event times of an animation resource.

#include "base/app/services/ISystems.h"

#include <map>
#include <set>

namespace FacialAnimation
{
class FacialAnimationManager final : public Ydrin::IFacialAnimationManager
{
public:
    bool Initialize() override;
    bool Shutdown() override;
    void SetCapture(bool capture) override { m_capture = capture; }
    bool IsCapturing() const { return m_capture; }
    // Without the facial-animation kit the lip-sync data is not decoded: the set is known by name.
    void AddAnimSet(const YDBase::YDString& name, const uint8_t* data, uint32_t size) override;
    bool HasAnimSet(const YDBase::YDString& name) const { return m_animSets.count(name) != 0; }
    // Only registered sets can be had; the users of each are counted.
    bool LoadAnimationSet(const YDBase::YDString& name) override;
    void UnloadAnimationSet(const YDBase::YDString& name) override;
    int32_t GetAnimSetUsers(const YDBase::YDString& name) const;

private:
    bool m_initialized = false;
    bool m_capture = false;
    std::set<YDBase::YDString> m_animSets;
    std::map<YDBase::YDString, int32_t> m_users;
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

    // Read from the resources each time: the animation cache comes with the animation trees.
    // The length is root field 4009 of the animation resource (0 when a document lacks it or the
    // bytes are no GFF V4.0 document). The events lie in the companion file named like the
    // animation with its extension replaced by ".evt".
    float GetAnimationLength(const YDBase::YDString& animation) override;
    float GetAnimationEventTime(const YDBase::YDString& animation, int32_t eventId) override;

private:
    double m_totalTime = 0.0;
};

AnimationManager& GetAnimationManager();
}
