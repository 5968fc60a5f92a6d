/*
 * Keeps the animation clock and finds trees and animations by name, loading them from resources
 * when the cache has none. A request looks in the cache, reads the file on a miss and stores the
 * result; the cache lock is held for the look-up and for the store, but not for the read between
 * them. Building a tree comes back here for the animation of each node that names one.
 * AdvanceClock is the one writer of the totals and the frame steps; the getters only load them.
 */
#include "animation/AnimationManager.h"

#include "animation/AnimationResourceData.h"
#include "animation/AnimationTree.h"
#include "animation/AnimationTreeFile.h"
#include "animation/ModelAnimation.h"
#include "base/threads/ScopedLock.h"
#include "resources/gff4/AnimEventTable.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"
#include "world/objects/IAnimatedModel.h"

namespace
{
// Trees, animations and their events are read whole before whoever asked goes on.
constexpr uint32_t AnimationPriority = 3;
// A frame that took longer (a load, a breakpoint) does not move the world by more.
constexpr double LongestStep = 0.1;

YDBase::YDString AnimationEventFileName(const YDBase::YDString& animation)
{
    // "walk.ani" keeps its events in "walk.evt"; a name without extension adds it.
    const int32_t dot = animation.ReverseFind(u'.');
    return (dot >= 0 ? animation.Left(static_cast<YDBase::YDString::size_type>(dot)) : animation) + u".evt";
}

// Gives an empty span for a handle without data, so that the readers need only cope with empty
// bytes and not with a null pointer that has a size.
std::span<const uint8_t> AnimationManagerBytes(const YDResMan::ResourceHandle& handle)
{
    const uint8_t* data = handle.GetData();
    return data ? std::span<const uint8_t>(data, handle.GetSize()) : std::span<const uint8_t>();
}
}

namespace Animation
{
// The look-ups and the stores both go through this key, so "Walk.ANI" and "walk.ani" share one
// entry; storing under a raw name with capitals would break that.
YDBase::YDString AnimationCacheKey(const YDBase::YDString& name)
{
    return name.ToLower();
}

AnimationManager::AnimationManager() = default;

AnimationManager::~AnimationManager()
{
    // This drops only cache entries whose asset has already gone; a tree or animation still held
    // elsewhere belongs to its holders.
    Shutdown();
}

AnimationManager& GetAnimationManager()
{
    static AnimationManager manager;
    return manager;
}

void AnimationManager::GetMemoryFootprint(uint32_t& bytes, uint32_t& extra)
{
    bytes = sizeof(*this);
    extra = 0;
    const auto addLive = [&](auto& cache) {
        for (auto& [name, entry] : cache.Entries())
            if (auto* asset = entry.Get())
            {
                uint32_t b = 0;
                uint32_t e = 0;
                asset->GetMemoryFootprint(b, e);
                bytes += b;
                extra += e;
            }
    };
    {
        Multithreading::ScopedLock hold(m_cacheLock);
        addLive(m_trees);
        addLive(m_animations);
    }
    Multithreading::ScopedLock hold(m_eventLock);
    bytes += static_cast<uint32_t>(4 * (m_queueA.size() + m_queueB.size()));
}

// ---- The clock

void AnimationManager::AdvanceClock(double now)
{
    // With the last time at 10.0, a call at 10.05 gives 0.05, while one at 12.0 is cut to 0.1
    // below. The first call measures from 0.
    double step = now - m_lastTime.load(std::memory_order_relaxed);
    // Also a step that is no number: the clock moves by no more than a long frame.
    if (!(step < LongestStep))
        step = LongestStep;
    // The scale comes after the limit: at a scale of 2 a long frame moves the clock by 0.2 s, at
    // 0.5 by 0.05 s.
    step *= m_timeScale.load(std::memory_order_relaxed);
    m_unpausedDelta.store(step, std::memory_order_relaxed);
    m_unpausedTotal.store(m_unpausedTotal.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
    // A pause zeroes the game step and leaves the game total where it stands; the unpaused pair
    // above has already moved.
    if (m_paused.load(std::memory_order_relaxed))
        m_gameDelta.store(0.0, std::memory_order_relaxed);
    else
    {
        m_gameDelta.store(step, std::memory_order_relaxed);
        m_gameTotal.store(m_gameTotal.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
    }
    // Stored during a pause too, so that the first step afterwards covers one frame and not the
    // whole pause.
    m_lastTime.store(now, std::memory_order_relaxed);
}

double AnimationManager::GetTotalTime(bool game) const
{
    // Both arms are atomics of the same type, so the choice yields a reference and only the chosen
    // one is read.
    return (game ? m_gameTotal : m_unpausedTotal).load(std::memory_order_relaxed);
}

double AnimationManager::GetFrameDelta(bool game) const
{
    return (game ? m_gameDelta : m_unpausedDelta).load(std::memory_order_relaxed);
}

// ---- Trees

AnimationManager::TreePointer AnimationManager::FindCachedAnimationTree(const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_cacheLock);
    // A counted pointer taken on a tree waiting for its deletion keeps it; one already deleted
    // reads null, a miss.
    return TreePointer(m_trees.Find(AnimationCacheKey(name)));
}

AnimationManager::TreePointer AnimationManager::LoadTree(const YDBase::YDString& name)
{
    // An empty or unreadable tree file is named in the log; a missing one is only a miss.
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(name, AnimationPriority);
    if (!resource.GetData())
        return TreePointer();
    const std::span<const uint8_t> bytes = AnimationManagerBytes(resource);
    // The tree takes over the handle and with it the bytes; `bytes` must not be used here once the
    // handle has moved.
    if (IsAnimationData(bytes))
        return TreePointer(AnimationTree::Create(std::move(resource), name));
    std::vector<uint8_t> converted;
    if (!ConvertAnimationTreeXml(bytes, name, converted, GFF4::PlatformPC))
        return TreePointer();
    // The converter read from this handle's bytes, so it is released only now; the tree needs
    // nothing but the converted copy.
    resource.Release();
    return TreePointer(AnimationTree::Create(std::move(converted), name));
}

AnimationManager::TreePointer AnimationManager::GetAnimationTree(const YDBase::YDString& name)
{
    if (TreePointer cached = FindCachedAnimationTree(name); cached.Get())
        return cached;
    TreePointer tree = LoadTree(name);
    // A refused tree is not cached: every later request reads it again.
    if (tree.Get())
        RegisterAnimationTree(tree, name);
    return tree;
}

AnimationManager::TreePointer AnimationManager::CreateAnimationTreeFromXML(const uint8_t* text, uint32_t size)
{
    std::vector<uint8_t> converted;
    // A null text is treated as empty, whatever `size` says.
    const std::span<const uint8_t> bytes = text ? std::span<const uint8_t>(text, size) : std::span<const uint8_t>();
    if (!ConvertAnimationTreeXml(bytes, YDBase::YDString(), converted, GFF4::PlatformPC))
        return TreePointer();
    return TreePointer(AnimationTree::Create(std::move(converted), YDBase::YDString()));
}

void AnimationManager::RegisterAnimationTree(const TreePointer& tree, const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_cacheLock);
    m_trees.Store(AnimationCacheKey(name), tree.Get(), true);
}

// Reads only the file's records and creates no AnimationTree, so the animations named are not
// loaded. Found names are appended to what the two vectors already hold, and a false return leaves
// both as they were.
bool AnimationManager::GetAnimationTreeNodeNames(const YDBase::YDString& treeName,
                                                 std::vector<YDBase::YDString>& nodeNames,
                                                 std::vector<YDBase::YDString>& animationNames)
{
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(treeName, AnimationPriority);
    if (!resource.GetData())
        return false;
    std::span<const uint8_t> bytes = AnimationManagerBytes(resource);
    std::vector<uint8_t> converted;
    if (!IsAnimationData(bytes))
    {
        if (!ConvertAnimationTreeXml(bytes, treeName, converted, GFF4::PlatformPC))
            return false;
        // `converted` is declared outside this block because the span now looks into it and is
        // read below.
        bytes = converted;
    }
    AnimationTreeFile file;
    if (!ReadAnimationTreeFile(bytes, file))
        return false;
    for (const AnimationTreeRecord& node : file.nodes)
    {
        // Nodes without an animation are left out of both lists, which keeps the two paired by
        // index.
        if (node.animation.IsEmpty())
            continue;
        nodeNames.push_back(node.name);
        animationNames.push_back(node.animation);
    }
    return true;
}

std::shared_ptr<const AnimationTree> AnimationManager::FindAnimationTree(const YDBase::YDString& name)
{
    auto holder = std::make_shared<TreePointer>(GetAnimationTree(name));
    AnimationTree* tree = holder->Get();
    if (!tree)
        return nullptr;
    // The handle shares the holder: the counted reference goes when the last copy of it does.
    return std::shared_ptr<const AnimationTree>(holder, tree);
}

// ---- Animations

AnimationManager::AnimationPointer AnimationManager::FindAnimation(const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_cacheLock);
    return AnimationPointer(m_animations.Find(AnimationCacheKey(name)));
}

AnimationManager::AnimationPointer AnimationManager::GetAnimation(const YDBase::YDString& name)
{
    // Taking a counted pointer from the cache before testing it keeps the animation from going
    // between the test and the return.
    if (AnimationPointer cached = FindAnimation(name); cached.Get())
        return cached;
    return LoadAnimation(name);
}

AnimationManager::AnimationPointer AnimationManager::LoadAnimation(const YDBase::YDString& name)
{
    // Empty or unreadable files are named in the log; missing ones are only misses.
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(name, AnimationPriority);
    if (!resource.GetData())
        return AnimationPointer();
    YDResMan::ResourceHandle events = YDResMan::RequestContentAndWait(AnimationEventFileName(name), AnimationPriority);
    AnimationPointer animation(new ModelAnimation(std::move(resource), std::move(events)));
    RegisterAnimation(animation, name);
    return animation;
}

void AnimationManager::RegisterAnimation(const AnimationPointer& animation, const YDBase::YDString& name)
{
    Multithreading::ScopedLock hold(m_cacheLock);
    m_animations.Store(AnimationCacheKey(name), animation.Get(), true);
}

float AnimationManager::GetAnimationLength(const YDBase::YDString& animation)
{
    AnimationPointer found = GetAnimation(animation);
    return found.Get() ? found->GetLength() : -1.0f;
}

bool AnimationManager::IsAdditiveAnimation(const YDBase::YDString& animation)
{
    AnimationPointer found = GetAnimation(animation);
    // The comma runs EnsureRead before the flag is asked for; a missing animation answers false,
    // the same as one without the flag.
    return found.Get() && (found->EnsureRead(), found->IsAdditive());
}

bool AnimationManager::IsOverlayAnimation(const YDBase::YDString& animation)
{
    AnimationPointer found = GetAnimation(animation);
    return found.Get() && (found->EnsureRead(), found->IsOverlay());
}

double AnimationManager::GetEventTime(const YDBase::YDString& animation, int32_t eventType)
{
    // Only the events are looked up: neither the animation nor the caches are touched. "walk.ani"
    // and "walk" both give the stem "walk".
    const int32_t dot = animation.ReverseFind(u'.');
    const YDBase::YDString stem = dot >= 0 ? animation.Left(static_cast<YDBase::YDString::size_type>(dot)) : animation;
    const AnimEventTable events(stem, 0);
    return events.GetEventTime(eventType);
}

// ---- Cache upkeep

void AnimationManager::PurgeCaches()
{
    Multithreading::ScopedLock hold(m_cacheLock);
    // Get is null once the last holder has let go; live entries stay, so a later request for them
    // still finds the same object.
    std::erase_if(m_trees.Entries(), [](const auto& entry) { return entry.second.Get() == nullptr; });
    std::erase_if(m_animations.Entries(), [](const auto& entry) { return entry.second.Get() == nullptr; });
}

size_t AnimationManager::GetCachedTreeCount()
{
    Multithreading::ScopedLock hold(m_cacheLock);
    return m_trees.Size();
}

size_t AnimationManager::GetCachedAnimationCount()
{
    Multithreading::ScopedLock hold(m_cacheLock);
    return m_animations.Size();
}
}
