#pragma once
// VisualEffectManager: the visual effects that objects create and destroy. The one made on first
// use creates nothing and has nothing to destroy, shake or show (tools and hand-built worlds); the
// program installs WorldVisualEffectManager, which makes, loads, places, steps, retires and
// destroys visual-effect objects.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "world/items/VisualEffectCache.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCVisualEffect;
class IAnimatedModel;
template <class Node>
class NodePool;

// What an effect asks to be shown.
struct VisualEffectRequest
{
    int32_t row = 0;
    float scale = 1.0f;
    // The visual stands here rather than on its owner.
    bool hasPosition = false;
    Math::Vector3f position;
    bool hasOrientation = false;
    Math::Vector3f orientation;
    // 1: held at its start until released (AdvanceEffect).
    int32_t kind = 0;
};

class VisualEffectManager
{
public:
    virtual ~VisualEffectManager() = default;

    // The installed manager, else one made on first use.
    static VisualEffectManager& GetInstance();
    // Installs `manager` (null: back to the one made on first use); returns the one it replaces.
    static VisualEffectManager* SetInstance(VisualEffectManager* manager);

    // The new effect's id, or -1 on failure.
    virtual int32_t CreateEffect(int32_t effectId, ObjectId ownerOrTarget, float scale);
    // The same for an effect's request; the plain form serves a request that names no place.
    virtual int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId owner);
    virtual void DestroyEffect(int32_t id, int32_t value);
    // Destroys every effect whose owner or target is the object.
    virtual void RemoveEffectsOfObject(ObjectId id, bool destroy);
    // Shows or hides the models of every effect that the manager holds for the object.
    virtual void SetEffectsOfObjectVisible(ObjectId /*id*/, bool /*visible*/) {}
    // Shakes the camera for the milliseconds with the four strengths.
    virtual void ShakeCamera(int32_t /*milliseconds*/, float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}
    // Lets a held effect begin its phases.
    virtual void AdvanceEffect(int32_t /*id*/) {}
    // Makes the effect the one the owner displays (-1: none).
    virtual void ShowEffect(ObjectId /*owner*/, int32_t /*id*/) {}
    // Whether the manager holds the effect; and whether it is still loading (not yet in its phases).
    virtual bool HasEffect(int32_t /*id*/) { return false; }
    virtual bool IsEffectLoading(int32_t /*id*/) { return false; }
    // Whether the effect exists as a visual effect object; `looping` then says whether it loops.
    virtual bool GetEffectLooping(int32_t /*id*/, bool& /*looping*/) { return false; }
    // The milliseconds of one of the effect's phase animations (501 start, 502 loop, 503 end);
    // negative when it has none.
    virtual int32_t GetEffectAnimationLength(int32_t /*id*/, int32_t /*animation*/) { return -1; }
    // The row the effect was made from; -1 when there is no such effect.
    virtual int32_t GetEffectRow(int32_t /*id*/) { return -1; }
    // Places a live effect anew, turned to the direction when one is given.
    virtual void MoveEffect(int32_t /*id*/, const Math::Vector3f& /*position*/, const Math::Vector3f* /*direction*/) {}
};

// The manager of the running game. Visual-effect objects live in slots of a locked pool (first
// block 20). Loading a visual's model runs on the loading thread (LoadVFXTask) and comes back to
// the update thread (FinalizeVFXTask); a visual destroyed while it loads is dropped only when the
// load comes back. Finished visuals stay in a retired cache of 16 (one per row, oldest out first)
// so that their row's resources stay loaded.
//
// Update thread only, apart from the load task.
class WorldVisualEffectManager : public VisualEffectManager
{
public:
    static constexpr uint32_t FirstPoolBlock = 20;
    static constexpr uint32_t RetiredCapacity = 16;
    static constexpr int32_t LoadingGameMode = 9;
    // Kinds of a creation: 1 waits for AdvanceEffect, 2 loads at once.
    static constexpr int32_t KindHeld = 1;
    static constexpr int32_t KindImmediate = 2;

    using TickSource = uint32_t (*)();

    WorldVisualEffectManager();
    ~WorldVisualEffectManager() override;

    // The live visual with `existingId`, else a new one for the request (the owner's model, or
    // `model` when given); -1 when none could be made.
    int32_t Create(const VisualEffectRequest& request, ObjectId owner, int32_t existingId, IAnimatedModel* model);
    // Ends the visual (immediate: at once); false when no active visual has the id.
    bool EndEffect(int32_t id, bool immediate);
    CCVisualEffect* FindEffect(int32_t id) const;
    void CollectEffectsOfObject(ObjectId object, std::vector<CCVisualEffect*>& out) const;
    void MoveAttachedEffects(IAnimatedModel& from, IAnimatedModel& to);
    // New visuals of the same rows (only those of `rows` when given) for the new owner.
    void RecreateAttachedEffects(IAnimatedModel& model, ObjectId newOwner, const std::vector<int32_t>* rows);
    void Update(float seconds, bool force);
    int32_t GetEffectRow(int32_t id) override;
    void MoveEffect(int32_t id, const Math::Vector3f& position, const Math::Vector3f* direction) override;
    void DestroyAll();
    void ClearCache();

    // Binds the visual to its row and loads its model and animation set; safe on the loading
    // thread with a pinned row.
    static bool LoadVisual(CCVisualEffect& visual, const VisualEffectRequest& request, IAnimatedModel* model,
                           float scale, const VisualEffectCache::VisualEffectEntry* row);
    // Called by the load tasks.
    void LoadResources(CCVisualEffect* visual, const VisualEffectRequest& request, IAnimatedModel* model,
                       float scale);
    void Finalize(CCVisualEffect* visual, ObjectId owner, bool success, bool fromTask);

    size_t GetActiveCount() const { return m_active.size(); }
    size_t GetRetiredCount() const { return m_retired.size(); }
    bool IsRetired(const CCVisualEffect* visual) const;
    const std::vector<ObjectId>& GetLoadingIds() const { return m_loading; }
    uint32_t GetPoolUsedCount() const;
    void SetTickSource(TickSource source) { m_tick = source; }

    // --- the face the effects, creatures and areas call ---
    int32_t CreateEffect(int32_t row, ObjectId owner, float scale) override;
    int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId owner) override;
    void DestroyEffect(int32_t id, int32_t immediate) override { EndEffect(id, immediate != 0); }
    void RemoveEffectsOfObject(ObjectId id, bool graceful) override;
    void SetEffectsOfObjectVisible(ObjectId id, bool visible) override;
    void ShakeCamera(int32_t milliseconds, float a, float b, float c, float d) override;
    void AdvanceEffect(int32_t id) override;
    void ShowEffect(ObjectId owner, int32_t id) override;
    bool HasEffect(int32_t id) override { return FindEffect(id) != nullptr; }
    bool IsEffectLoading(int32_t id) override;
    bool GetEffectLooping(int32_t id, bool& looping) override;
    int32_t GetEffectAnimationLength(int32_t id, int32_t animation) override;

protected:
    // The scene a finished load joins: the owner's area's, else the graphics front end's current
    // one; null drops the visual.
    virtual void* FindScene(CCVisualEffect& visual, ObjectId owner);

private:
    struct Slot;
    struct Retired
    {
        uint32_t tick = 0;
        CCVisualEffect* visual = nullptr;
    };

    CCVisualEffect* MakeVisual();
    // Runs the destructor and gives the slot back.
    void FreeVisual(CCVisualEffect* visual);
    void RemoveFromActive(CCVisualEffect* visual);
    bool IsLoadingId(ObjectId id) const;
    void DestroyAtOnce(CCVisualEffect* visual);
    void Retire(CCVisualEffect* visual);
    void Drop(CCVisualEffect* visual);
    void PlaceAtOwner(CCVisualEffect& visual, ObjectId owner);

    std::unique_ptr<NodePool<Slot>> m_pool;
    std::vector<CCVisualEffect*> m_active;
    std::vector<ObjectId> m_loading;
    std::vector<Retired> m_retired;
    uint32_t m_retiredCapacity = RetiredCapacity;
    TickSource m_tick;
};
