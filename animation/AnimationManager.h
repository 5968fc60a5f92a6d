#pragma once
// Animation::AnimationManager: the one animation manager of the process. It owns the animation
// clock (the step every animated object takes each frame, with a pause that stops game time only
// and a global time scale), the caches of loaded animations and animation trees (keyed by the name
// lower-cased A to Z and holding their entries weakly, so that an animation or tree goes when its
// last holder lets go), the loaders of ".anb" trees (GFF V4.0 or XML) and of animations with
// their ".evt" companions, and the two queues of animation events that objects drain once a frame.
//
// The clock is written on the update thread and read by the animation tasks on the workers; the
// caches and the queues each have their own recursive lock.

#include "base/app/services/ISystems.h"
#include "base/containers/ResourceCache.h"
#include "base/threads/Mutex.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

struct AnimationEvent;

namespace Animation
{
class AnimationTree;
class ModelAnimation;

class AnimationManager final : public Ydrin::IAnimationManager, public Graphics::IMemoryFootprint
{
public:
    using AnimationPointer = Multithreading::TypedSynchSafePointer<ModelAnimation>;
    using TreePointer = Multithreading::TypedSynchSafePointer<AnimationTree>;

    AnimationManager();
    ~AnimationManager() override;

    // The manager's own size, every live cached tree and animation, and 4 bytes per queued event.
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) override;

    // ---- The clock
    // The frame's real time: advances the clock by the time since the last call.
    void SetTotalTime(double seconds) override { AdvanceClock(seconds); }
    // The step is the time since the last call, at most 0.1 s (a step back passes as it is), times
    // the time scale; game time does not advance while paused.
    void AdvanceClock(double now);
    double GetTotalTime(bool game) const;
    double GetFrameDelta(bool game) const override;
    // Takes effect at the next AdvanceClock.
    void SetPaused(bool paused) override { m_paused.store(paused, std::memory_order_relaxed); }
    void SetTimeScale(double scale) override { m_timeScale.store(scale, std::memory_order_relaxed); }
    bool IsPaused() const { return m_paused.load(std::memory_order_relaxed); }

    // ---- Trees
    // The cached tree, else loaded from the resource of that name (its extension choosing the
    // type, normally ".anb") and cached; null when it is missing or refused.
    TreePointer GetAnimationTree(const YDBase::YDString& name);
    // Only the cache: null for a name never loaded or a tree that has gone.
    TreePointer FindCachedAnimationTree(const YDBase::YDString& name);
    // A tree from an XML text, not cached; null when the text does not parse.
    TreePointer CreateAnimationTreeFromXML(const uint8_t* text, uint32_t size);
    void RegisterAnimationTree(const TreePointer& tree, const YDBase::YDString& name);
    // The names of the nodes that play an animation and their animations, paired by index, in
    // node order; false when the resource is missing or no tree can be read from it.
    bool GetAnimationTreeNodeNames(const YDBase::YDString& treeName, std::vector<YDBase::YDString>& nodeNames,
                                   std::vector<YDBase::YDString>& animationNames);
    // The seam's handle: GetAnimationTree's tree, kept alive (counted) until the handle goes.
    std::shared_ptr<const AnimationTree> FindAnimationTree(const YDBase::YDString& name) override;
    bool IsAnimationTreeReady(const AnimationTree* tree) override { return tree != nullptr; }

    // ---- Animations
    AnimationPointer GetAnimation(const YDBase::YDString& name);
    AnimationPointer FindAnimation(const YDBase::YDString& name);
    // Loads the animation and its ".evt" companion (which may be missing) and caches it; null
    // when the animation is missing.
    AnimationPointer LoadAnimation(const YDBase::YDString& name);
    void RegisterAnimation(const AnimationPointer& animation, const YDBase::YDString& name);
    // -1 when the animation does not exist.
    float GetAnimationLength(const YDBase::YDString& animation) override;
    bool IsAdditiveAnimation(const YDBase::YDString& animation);
    bool IsOverlayAnimation(const YDBase::YDString& animation);
    // The time of the animation's first event of the type, read from the file named like the
    // animation with its extension replaced by ".evt" (added when it has none); -1 when the file,
    // its event list or such an event is missing.
    double GetEventTime(const YDBase::YDString& animation, int32_t eventType);
    float GetAnimationEventTime(const YDBase::YDString& animation, int32_t eventId) override
    {
        return static_cast<float>(GetEventTime(animation, eventId));
    }

    // ---- Cache upkeep
    // Forgets the entries whose tree or animation has gone.
    void PurgeCaches();
    void Shutdown() { PurgeCaches(); }
    // A module went: what it left behind is forgotten.
    void Flush() override { PurgeCaches(); }
    size_t GetCachedTreeCount();
    size_t GetCachedAnimationCount();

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
    // Reads the resource: a tree over its GFF bytes or, when they are none, over the GFF form of
    // its XML text.
    TreePointer LoadTree(const YDBase::YDString& name);

    ResourceCache<ModelAnimation> m_animations;
    ResourceCache<AnimationTree> m_trees;
    // Written by the update thread; the workers read the step the latest AdvanceClock stored, and
    // the task groups that read it are queued after it.
    std::atomic<double> m_lastTime{0.0};
    std::atomic<double> m_unpausedTotal{0.0};
    std::atomic<double> m_gameTotal{0.0};
    std::atomic<double> m_unpausedDelta{0.0};
    std::atomic<double> m_gameDelta{0.0};
    std::atomic<bool> m_paused{false};
    std::atomic<double> m_timeScale{1.0};
    EventQueue m_queueA;
    EventQueue m_queueB;
    Multithreading::Mutex m_cacheLock{true};
    Multithreading::Mutex m_eventLock{true};
};

AnimationManager& GetAnimationManager();

// The cache key: the name with A to Z lower-cased, nothing else changed.
YDBase::YDString AnimationCacheKey(const YDBase::YDString& name);
}
