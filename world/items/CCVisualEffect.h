#pragma once
// CCVisualEffect: the world object of one visible effect (object type 18): a glow on a creature,
// an impact burst, a lingering cloud. Bound to a row of the visual-effect table, it loads the
// row's model for its size, plays the phase animations (500 start, 502 impact, 501 duration, 503
// end) with the phase sounds, and follows a position. The visual-effect manager pools, binds,
// advances and destroys these objects.
//
// Update thread only, except Apply, which the manager's load task may run on the loading thread
// while nothing else touches the object.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "world/items/VisualEffectCache.h"
#include "world/items/VisualEffectParams.h"
#include "world/objects/CCObject.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Ydrin
{
class ISoundEmitter;
class ISoundInstance;
}

class CCVisualEffect final : public CCObject
{
public:
    enum Phase : int32_t
    {
        PhaseNone = 0,
        PhaseStart = 1,
        PhaseImpact = 2,
        PhaseDuration = 3,
        PhaseEnd = 4,
        PhaseFinished = 5,
    };
    // The manager's states: held for AdvanceEffect, to be started when loaded, running.
    enum State : int32_t
    {
        StateWaiting = 1,
        StateToStart = 2,
        StateRunning = 3,
    };
    static constexpr uint32_t ModelFlag = 0x2000;
    static constexpr int32_t LoadingGameMode = 9;

    // `requestedId` -1 asks the registry for a new id.
    explicit CCVisualEffect(ObjectId requestedId = InvalidObjectId);
    ~CCVisualEffect() override;

    CCVisualEffect* AsVisualEffect() override { return this; }
    void UpdateHostility() override {}
    void AITick() override {}
    void AttachModelToScene(void* scene) override;
    void DetachModelFromScene() override;
    void AIUpdate(float seconds) override;

    // Binds the object to the row and loads the model for the size; `target` is the model a
    // crust lies on. The row is read from `row` when given (pinned by a loader), else the cache.
    bool Apply(const VisualEffectParams& params, IAnimatedModel* target, float size,
               const VisualEffectCache::VisualEffectEntry* row = nullptr);
    bool SetPhase(int32_t phase);
    int32_t Advance();
    int32_t GetPhase() const { return m_phase; }
    // 1 when the model ends on its impact animation alone, else 2.
    int32_t GetEndMode() const;
    void PlayPhaseAnimation(uint32_t animation);
    void StopAnimation(uint32_t animation);
    void EndAnimation(uint32_t animation);

    // Before the first phase these are only kept; from then on they move and turn the object.
    void SetEffectPosition(const Math::Vector3f& position);
    virtual void SetFacing(const Math::Vector3f& direction);
    const Math::Vector3f& GetEffectPosition() const { return m_storedPosition; }

    int32_t GetRow() const { return m_row; }
    ObjectId GetOwnerId() const { return m_ownerId; }
    void SetOwnerId(ObjectId id) { m_ownerId = id; }
    ObjectId GetModelOwnerId() const { return m_modelOwnerId; }
    void SetModelOwnerId(ObjectId id) { m_modelOwnerId = id; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    bool IsAttachedToModel() const { return m_attachedToModel; }
    void SetAttachedToModel(bool attached) { m_attachedToModel = attached; }
    bool ReceivesEvents() const { return m_receivesEvents; }
    void SetReceivesEvents(bool receives) { m_receivesEvents = receives; }
    const YDBase::YDString& GetModelName() const { return m_modelName; }
    float GetScaleFactor() const { return m_scaleFactor; }

    const VisualEffectSound& GetImpactSound() const;
    const VisualEffectSound& GetDurationSound() const;
    const VisualEffectSound& GetCessationSound() const;

    // The phase animations by phase.
    static uint32_t GetPhaseAnimation(int32_t phase);
    // The colour of a tint text ("0x" for hexadecimal); false for 0 or no number.
    static bool ParseTint(const YDBase::YDString& text, Math::Vector4f& colour);
    // The index (0 to 2) of the model a size picks among the row's sized models.
    static int32_t ChooseModel(const VisualEffectCache::VisualEffectEntry& row, float size);

private:
    const VisualEffectCache::VisualEffectEntry* Row() const;
    bool LoadModel(const YDBase::YDString& name, IAnimatedModel* target, bool crust);
    void ReleaseModel();
    void PlayPhaseSound(int32_t phase);
    void ReleaseLoopingSound();
    Math::Vector3f SoundPosition() const;
    void OnEffectLoaded() {}

    uint32_t m_word = 0;
    int32_t m_phase = PhaseNone;
    int32_t m_row = 0;
    ObjectId m_ownerId = InvalidObjectId;
    ObjectId m_modelOwnerId = InvalidObjectId;
    std::unique_ptr<Ydrin::ISoundEmitter> m_soundEmitter;
    std::unique_ptr<Ydrin::ISoundInstance> m_loopingSound;
    int32_t m_state = StateToStart;
    bool m_attachedToModel = false;
    bool m_receivesEvents = false;
    bool m_modelLoaded = false;
    float m_scaleFactor = 1.0f;
    YDBase::YDString m_modelName;
    Math::Vector3f m_storedPosition{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_storedFacing{0.0f, 1.0f, 0.0f};
};
