#pragma once
// FacialAnimation::FacialAnimationManager and Animation::AnimationManager as the application frame
// uses them: start-up, shutdown and the movie-capture flag of the facial animation, and the frame's
// total time for the animation manager. The animation trees and the facial-animation kit come
// with the animation system itself. The failure switch "facialanimation" makes start-up fail.
// The animation manager also answers the length and event times of an animation resource.

#include "base/app/services/ISystems.h"
#include "base/threads/Mutex.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct AnimationEvent;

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
    AnimationManager();
    ~AnimationManager() override;

    void SetTotalTime(double seconds) override { m_totalTime = seconds; }
    double GetTotalTime() const { return m_totalTime; }

    // Read from the resources each time: the animation cache comes with the animation trees.
    // The length is root field 4009 of the animation resource (0 when a document lacks it or the
    // bytes are no GFF V4.0 document). The events lie in the companion file named like the
    // animation with its extension replaced by ".evt".
    float GetAnimationLength(const YDBase::YDString& animation) override;
    float GetAnimationEventTime(const YDBase::YDString& animation, int32_t eventId) override;

    // ---- The two event queues. Playing animations post from the worker threads; objects take
    // their events on the update thread and own them from then on. Mask bit 0 names queue A, bit 1
    // queue B; the readers read queue A whenever bit 0 is set, else queue B.

    // Appends to queue A for bit 0 and to queue B for bit 1. An event posted to both enters
    // queue B as its own copy, so that each taker owns what it takes. A null event is ignored.
    void PostEvent(std::unique_ptr<AnimationEvent> event, int32_t mask);
    // The oldest event of the queue; null when it is empty.
    std::unique_ptr<AnimationEvent> PopEvent(int32_t mask);
    // Moves every event of that owner, oldest first, to `out`; the others keep their order.
    void TakeEvents(uint32_t ownerKey, std::vector<std::unique_ptr<AnimationEvent>>& out, int32_t mask);
    // Deletes every event waiting in the queue.
    void ClearEvents(int32_t mask);
    size_t GetQueuedEventCount(int32_t mask);

private:
    using EventQueue = std::deque<std::unique_ptr<AnimationEvent>>;
    EventQueue& QueueFor(int32_t mask) { return (mask & 1) ? m_queueA : m_queueB; }

    double m_totalTime = 0.0;
    EventQueue m_queueA;
    EventQueue m_queueB;
    Multithreading::Mutex m_eventLock{true};
};

AnimationManager& GetAnimationManager();
}
