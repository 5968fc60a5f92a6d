#pragma once
// FacialAnimation::FacialAnimationManager as the application frame uses it: start-up, shutdown
// and the movie-capture flag of the facial animation. The facial-animation kit comes with the
// facial animation itself. The failure switch "facialanimation" makes start-up fail.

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
