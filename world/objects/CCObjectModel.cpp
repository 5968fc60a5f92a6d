// The animated model of a placed object: making it, playing animations and layers on it, following
// its root motion, answering the events its animations send back, fading it in and out, its modes
// and parts, and the visual effects the object shows.

#include "world/objects/CCObject.h"

#include "base/math/CrtRandom.h"
#include "world/actions/AnimationAlignment.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/CProjectile.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// Chains of animations are followed at most this far.
constexpr int32_t ChainLimit = 5;
// PlayAnimation varies the speed of this id a little, and PlayIdleAnimation falls back on it when
// no reaction effect holds the object.
constexpr uint32_t IdleAnimation = 1;
// A full fade takes this many milliseconds of frame time.
constexpr float FadeMilliseconds = 500.0f;
constexpr uint32_t RenderFlagOverlay = 128;
constexpr int32_t TimeScaleEffectType = 4;

AnimationRow RowOf(uint32_t animation)
{
    AnimationRow row;
    WorldObjectServices::Get().GetAnimationRow(animation, row);
    return row;
}

// The animation of the reaction effect that the object's effect list holds: the highest priority
// among effects of duration type 1; 0 when there is none.
uint32_t HeldReactionAnimation(EffectList* effects)
{
    if (!effects)
        return 0;
    const CGameEffect* held = nullptr;
    for (int32_t i = 0; i < effects->Count(); ++i)
    {
        const CGameEffect* effect = effects->At(i);
        // The >= lets the later of two equal priorities win: with priorities 2, 5, 5 the third
        // effect is held. Effects with priority 0 or less never count.
        if (effect && effect->GetDurationType() == 1 && effect->GetPriority() > 0 &&
            (!held || effect->GetPriority() >= held->GetPriority()))
            held = effect;
    }
    return held ? static_cast<uint32_t>(held->GetAnimation()) : 0;
}
}

// --- the model and its animations ---------------------------------------------------------------

bool CCObject::CreateAnimatedModel(std::unique_ptr<IAnimatedModel> model)
{
    // The result says whether this was the first call for the object, not whether a model is now
    // held. If a model is already there it stays, and the one passed in is destroyed with the
    // argument.
    const bool createdBefore = m_modelCreated;
    m_modelCreated = true;
    if (!m_model)
    {
        m_model = std::move(model);
        WriteModelMirror();
    }
    return !createdBefore;
}

void CCObject::PollModelLoads()
{
    if (!m_model)
        return;
    // The loaded state is taken before the poll so that OnModelLoadFinished runs just on the
    // change from not loaded to loaded. The pointer is tested again afterwards in case the poll
    // leaves the object without a model.
    const bool loaded = m_model->IsLoaded();
    m_model->PollModelLoads();
    if (!loaded && m_model && m_model->IsLoaded())
        OnModelLoadFinished();
}

int32_t CCObject::GetAnimationLengthMs(uint32_t animation) const
{
    return m_model ? m_model->GetAnimationLength(animation) : 0;
}

bool CCObject::ModelHasAnimation(uint32_t animation) const
{
    return m_model && m_model->CanPlay(animation);
}

// Without a model the animation's table row answers instead, so the chain walks that use this test
// still know where to stop.
bool CCObject::IsLoopingAnimation(uint32_t animation) const
{
    return m_model ? m_model->IsLooping(animation) : RowOf(animation).Loops();
}

uint32_t CCObject::GetCurrentAnimation() const
{
    return m_model ? m_model->GetCurrentAnimation() : 0;
}

uint32_t CCObject::GetBaseAnimation() const
{
    return m_model ? m_model->GetBaseAnimation() : 0;
}

void CCObject::SetBaseAnimation(uint32_t animation)
{
    // An animation that ends is ignored and the old base stays. HandleAnimEventType13 goes back to
    // the base when a one-shot finishes, so the base has to be something that can run on.
    if (m_model && IsLoopingAnimation(animation))
        m_model->SetBaseAnimation(animation);
}

// There are three ways through: a layered animation is only queued, one the model has is started,
// and a creature whose model lacks it gets the fallback of its row. The result is true when
// something was queued or started. Blend rates of -2 and below are codes for a share of the
// chain's length; anything above, -1 included, goes to the model unchanged.
bool CCObject::PlayAnimation(int32_t animation, float speed, float blendRate, int32_t)
{
    const auto id = static_cast<uint32_t>(animation);
    if (blendRate <= -2.0f)
    {
        // A share of the chain's length: 5 % for -3, else 20 %. An animation that is too short
        // (or unknown to the model) still blends over one millisecond rather than dividing by 0.
        const int32_t length = GetAnimationChainLength(id);
        // For a chain of 2000 ms, -3 gives a blend of 100 ms and so a rate of 10, while -2 gives
        // 400 ms and a rate of 2.5. The tolerance is there because the code arrives as a float.
        int32_t blend = std::fabs(blendRate + 3.0f) <= 1e-6f ? length * 5 / 100 : length * 20 / 100;
        if (blend < 1)
            blend = 1;
        blendRate = 1000.0f / static_cast<float>(blend);
    }

    // Layers run beside the main animation, so this path returns before ClearModelRequest and
    // leaves a waiting request alone. UpdateVisuals starts the queued layer on a later pass; the
    // duration of -1 lets a looping one run without a time limit.
    const AnimationRow row = RowOf(id);
    if (row.Layered())
    {
        if (row.Loops())
            QueueLoopingLayer(id, -1, speed, 0);
        else
            QueueTimedLayer(id, 0, speed, 0);
        return true;
    }

    bool played = false;
    if (!ModelHasAnimation(id))
    {
        if (GetObjectType() == GameObjectType::Creature)
        {
            // The fallback is looked up by the low 16 bits of the id, so 0x20005 uses the row of
            // animation 5. It is started only if the model can play it; otherwise the call returns
            // false.
            const auto fallback = static_cast<uint32_t>(RowOf(id & 0xFFFFu).fallback);
            if (ModelHasAnimation(fallback))
            {
                PlayModelAnimation(fallback, speed, blendRate, 0.0f, YDBase::YDString(), YDBase::YDString(), true);
                m_animationWords[0] = 0;
                played = true;
            }
        }
    }
    else if (m_model)
    {
        // The random term runs from -0.45 to +0.44, so a requested speed of 1 becomes something
        // between 0.55 and 1.44. Objects that start idling together thus drift out of step.
        if (id == IdleAnimation)
            speed += static_cast<float>(YDBase::CrtRandom::Next() % 90) / 100.0f - 0.45f;
        PlayModelAnimation(id, speed, blendRate, 0.0f, YDBase::YDString(), YDBase::YDString(), true);
        m_animationWords[0] = 0;
        played = true;
    }
    // The waiting request is dropped even when nothing could be played.
    ClearModelRequest();
    return played;
}

// With snap set, the model is also put at the object's own position and facing once the animation
// has started. Root motion then carries on from where the object stands and not from where the
// model was last left.
void CCObject::PlayModelAnimation(uint32_t animation, float speed, float blendRate, float start,
                                  const YDBase::YDString& name, const YDBase::YDString& secondName, bool snap)
{
    if (!m_model)
        return;
    m_model->StartAnimation(animation, speed, blendRate, start, name, secondName, snap);
    if (snap)
    {
        m_model->SetPosition(m_position);
        m_model->SetFacing(m_facing, m_isVisualEffect);
    }
}

// PlayAnimation takes its blend shares from this length. A looping animation counts as its own
// length, an unmarked one as the sum of its chain, and no model gives 0.
int32_t CCObject::GetAnimationChainLength(uint32_t animation) const
{
    if (!m_model)
        return 0;
    if (IsLoopingAnimation(animation))
        return GetAnimationLengthMs(animation);
    // Mark 31 is tried first and wins when an animation has both. A marked animation does not
    // follow its chain: a creature adds the length that belongs to the mark, other objects count
    // the animation alone.
    for (const int32_t mark : {31, 32})
    {
        if (m_model->HasMark(animation, mark))
        {
            const int32_t own = GetAnimationLengthMs(animation);
            return GetObjectType() == GameObjectType::Creature ? own + GetMarkAnimationLength(mark) : own;
        }
    }
    int32_t total = 0;
    uint32_t current = animation;
    // The walk ends before a looping animation, whose length is not added: 400 ms followed by 600
    // ms and then a loop gives 1000. The limit of five also ends rows that point back at each
    // other, so A, B, A, B, A is the most such a pair can add.
    for (int32_t added = 0; added < ChainLimit && current != 0 && !IsLoopingAnimation(current); ++added)
    {
        total += GetAnimationLengthMs(current);
        current = static_cast<uint32_t>(RowOf(current).next);
    }
    return total;
}

namespace
{
// The looping animation that the chain from `animation` reaches within the limit, else 0.
template <class IsLooping>
uint32_t LoopingEndOfChain(uint32_t animation, IsLooping isLooping)
{
    uint32_t current = animation;
    // Because of the <=, the start and up to five followers are tested, one animation more than
    // GetAnimationChainLength adds up. The limit keeps a circle of non-looping rows from running
    // forever.
    for (int32_t link = 0; link <= ChainLimit && current != 0; ++link)
    {
        if (isLooping(current))
            return current;
        current = static_cast<uint32_t>(RowOf(current).next);
    }
    return 0;
}
}

uint32_t CCObject::FindChainedAnimation(uint32_t first, uint32_t animation) const
{
    // Only when both rows share the same nonzero state is the lead-in skipped and the loop at the
    // end of the chain returned. In other cases, or when no loop is within reach, the caller gets
    // its own animation back.
    const int32_t state = RowOf(first).state;
    if (state == 0 || state != RowOf(animation).state)
        return animation;
    const uint32_t reached =
        LoopingEndOfChain(animation, [this](uint32_t id) { return IsLoopingAnimation(id); });
    return reached != 0 ? reached : animation;
}

void CCObject::PlayIdleAnimation(bool useDefault)
{
    // A held reaction takes precedence over the default idle. If its chain reaches no loop, idle
    // stays 0 and nothing is played, even with useDefault set.
    const uint32_t reaction = HeldReactionAnimation(m_effects.get());
    uint32_t idle = 0;
    if (reaction != 0)
        idle = LoopingEndOfChain(reaction, [this](uint32_t id) { return IsLoopingAnimation(id); });
    else if (useDefault)
        idle = IdleAnimation;
    if (idle == 0)
        return;
    // The idle is both played and made the base, so a one-shot played later returns to it. The
    // rate of -1 is above the share codes and reaches the model as it is.
    PlayAnimation(static_cast<int32_t>(idle), 1.0f, -1.0f, 1);
    SetBaseAnimation(idle);
}

// --- layers -------------------------------------------------------------------------------------

namespace
{
std::unique_ptr<AnimationLayerRequest> MakeLayer(uint32_t animation, int32_t duration, float speed, uint32_t word)
{
    auto layer = std::make_unique<AnimationLayerRequest>();
    layer->animation = animation;
    layer->duration = duration;
    layer->speed = speed;
    layer->word = word;
    return layer;
}
}

// Nothing starts here: UpdateVisuals starts the layer on its next pass with a playing model. The
// duration is in milliseconds, and -1 means no time limit.
void CCObject::QueueLoopingLayer(uint32_t animation, int32_t duration, float speed, uint32_t word)
{
    m_loopingLayers.push_back(MakeLayer(animation, duration, speed, word));
}

void CCObject::QueueTimedLayer(uint32_t animation, int32_t duration, float speed, uint32_t word)
{
    m_timedLayers.push_back(MakeLayer(animation, duration, speed, word));
}

// Root motion is stepped before the layers and does not need a playing animation, whereas the
// layers do. While the object is inactive, or its model is not playing, the layers neither start
// nor count down.
void CCObject::UpdateVisuals(float seconds)
{
    if (!m_active)
        return;
    UpdateModelTransform(seconds);
    if (!m_model || !m_model->IsPlaying())
        return;
    // Fractions of a millisecond are dropped: a frame of 0.0166 s counts as 16 ms.
    const auto elapsed = static_cast<int32_t>(seconds * 1000.0f);

    // Walking from the back keeps the erase below harmless to the walk, as only entries already
    // visited move down.
    for (size_t i = m_timedLayers.size(); i-- > 0;)
    {
        AnimationLayerRequest& layer = *m_timedLayers[i];
        if (layer.state == 0)
        {
            m_model->StartLayer(layer.animation, layer.speed, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
            layer.state = 1;
            // The frame that starts a layer is not taken off its time.
            continue;
        }
        layer.remaining -= elapsed;
        // The model ends a timed layer by itself; only the request goes.
        if (layer.remaining < 0)
            m_timedLayers.erase(m_timedLayers.begin() + static_cast<std::ptrdiff_t>(i));
    }

    for (size_t i = m_loopingLayers.size(); i-- > 0;)
    {
        AnimationLayerRequest& layer = *m_loopingLayers[i];
        if (layer.state == 0)
        {
            m_model->StartLayer(layer.animation, layer.speed, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
            layer.state = 1;
            layer.remaining = layer.duration;
            continue;
        }
        // -1 marks a layer without a time limit. A countdown cannot be mistaken for it, because a
        // layer that falls below 0 is erased in the same pass.
        if (layer.remaining == -1)
            continue;
        layer.remaining -= elapsed;
        // Reaching exactly 0 is not yet the end: 100 ms at 50 ms a frame goes 50, 0, -50 and stops
        // on the third counted frame.
        if (layer.remaining < 0)
        {
            // A loop would run on by itself, so the model has to be told to stop before the
            // request is dropped.
            m_model->StopAnimation(layer.animation);
            m_loopingLayers.erase(m_loopingLayers.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void CCObject::UpdateModelTransform(float seconds)
{
    if (!m_model)
        return;
    // StepRootMotion receives the object's current place and turn and changes both in place. When
    // it returns false the object is left as it was.
    Math::Vector4f position(m_position.x, m_position.y, m_position.z, 0.0f);
    Math::Quaternion rotation = AlignmentMath::FacingRotation(m_facing);
    if (!m_model->StepRootMotion(seconds * 1000.0f, position, rotation))
        return;
    const Math::Vector3f moved(position.x, position.y, position.z);
    // With m_rootMotion set the object is put straight at the animated position; otherwise the
    // step goes through MoveAlongRootMotion, which also gets the time and the orientation.
    if (m_rootMotion)
        SetPosition(moved, false);
    else
        MoveAlongRootMotion(seconds, moved, m_orientation);
    // The rotated y axis is the direction faced. Its z is dropped and the rest brought back to
    // length 1, so an animation that tilts the body does not tilt the object's facing.
    const Math::Vector3f facing = rotation.GetYAxis();
    SetOrientation(Math::Vector3f::Normalize(Math::Vector3f(facing.x, facing.y, 0.0f)));
}

// --- animation events ---------------------------------------------------------------------------

bool CCObject::HandleAnimationEvent(const AnimationEvent& event, bool skip)
{
    if (skip)
        return false;
    switch (event.type)
    {
    case 9:
        HandleAnimEventType9();
        return true;
    case 10:
        return HandleAnimEventType10(event);
    case 11:
        return HandleAnimEventType11(event);
    case 13:
        return HandleAnimEventType13(event);
    case 16:
        return HandleAnimEventType16(event);
    case 33:
        return HandleAnimEventType33(event);
    case 38:
        return HandleAnimEventType38(event);
    default:
        return false;
    }
}

bool CCObject::HandleAnimEventType10(const AnimationEvent&)
{
    // The projectile that waited for this launch event leaves the queue and flies; launching it
    // is the projectile's own step.
    std::vector<ObjectId>& pending = GetPendingProjectiles();
    if (pending.empty())
        return true;
    const ObjectId id = pending.front();
    // The id leaves the queue before the projectile is looked up, so one that no longer exists
    // cannot hold back those behind it. Each event releases one projectile, oldest first.
    pending.erase(pending.begin());
    if (CProjectile* projectile = CProjectile::Find(id))
    {
        projectile->ReleaseFromLauncher();
        if (projectile->HasWeaponRelease())
            OnWeaponReleased();
    }
    return true;
}

bool CCObject::HandleAnimEventType11(const AnimationEvent& event)
{
    // Without a running layer for this animation the event is treated like type 13. A running
    // layer is taken down to a weight just above 0 and, unlike in StopEventAnimation, is not
    // stopped.
    if (!m_model || m_model->GetLayerState(event.animation) == 0)
        return HandleAnimEventType13(event);
    m_model->SetLayerWeight(event.animation, 1e-6f, 3.0f, YDBase::YDString());
    return true;
}

// The order of the tests matters: loops are left running, a layer is stopped without touching the
// main animation, and only the main animation itself leads back to the base. An event for an
// animation that has since been replaced matches none of these and changes nothing, but still
// counts as handled.
bool CCObject::HandleAnimEventType13(const AnimationEvent& event)
{
    if (IsLoopingAnimation(event.animation))
        return true;
    if (m_model && m_model->GetLayerState(event.animation) != 0)
        return StopEventAnimation(event);
    if (m_model && event.animation == m_model->GetCurrentAnimation())
    {
        if (m_deactivateAfterAnimation)
            SetActive(false);
        else
            PlayAnimation(static_cast<int32_t>(GetBaseAnimation()), 1.0f, 3.0f, 0);
        // The pointer is tested again because the calls above act on the whole object. The
        // one-shot values set through the SetModelOneShot methods last no longer than the
        // animation they were given for.
        if (m_model)
            m_model->ClearOneShotValues();
    }
    return true;
}

bool CCObject::StopEventAnimation(const AnimationEvent& event)
{
    if (m_model)
    {
        m_model->SetLayerWeight(event.animation, 0.0f, -1.0f, YDBase::YDString());
        m_model->StopAnimation(event.animation);
    }
    return true;
}

bool CCObject::HandleAnimEventType16(const AnimationEvent& event)
{
    if (m_model)
        m_model->SetRenderEventText(event.text);
    return true;
}

bool CCObject::HandleAnimEventType33(const AnimationEvent& event)
{
    const float scale = event.text.ToFloat();
    // A text that yields 0 or less leaves the time scale alone, yet the event is still reported as
    // handled.
    if (scale > 0.0f)
        WorldObjectServices::Get().BlendTimeScale(scale, 0.1f, GetId());
    return true;
}

bool CCObject::HandleAnimEventType38(const AnimationEvent& event)
{
    const int32_t value = event.text.ToInt();
    // Here a refused event is reported as not handled, unlike in the type 33 handler.
    if (value == 0 || GetModelStateIndex() > 2)
        return false;
    auto* effect = new CGameEffect(TimeScaleEffectType);
    effect->SetDurationType(1);
    effect->SetDuration(0);
    effect->SetInt(0, value);
    effect->SetCreatorId(GetId());
    return WorldObjectServices::Get().ApplyEffect(*this, effect);
}

void CCObject::ProcessAnimationEvents(bool skip)
{
    // The events are gathered in a local list first, so a handler that starts or ends animations
    // does not disturb the walk. With skip set they are still fetched, but none is acted on.
    std::vector<AnimationEvent> events;
    WorldObjectServices::Get().FetchAnimationEvents(GetId(), events);
    for (const AnimationEvent& event : events)
        HandleAnimationEvent(event, skip);
}

// --- fading -------------------------------------------------------------------------------------

void CCObject::SetFadeValue(float value, bool renderFlag)
{
    // Only the wish is stored; the model sees it when ApplyFade runs.
    m_fadeValue = value;
    m_fadeRenderFlag = renderFlag;
}

void CCObject::ApplyFade(bool force)
{
    if (!m_model)
        return;
    const float value = m_fadeValue * m_fadeMultiplier;
    // The call is left out only for a fully shown object whose last push was the same. Any partial
    // fade is pushed each time, even if unchanged.
    if (!force && value == 1.0f && m_appliedFadeMultiplier == m_fadeMultiplier && m_appliedFadeValue == 1.0f &&
        m_fadeRenderFlag == m_appliedFadeRenderFlag)
        return;
    m_model->SetFade(value, m_fadeRenderFlag);
    // The value is remembered without the multiplier, because UpdateFade steps on from it. With a
    // value of 1 and a multiplier of 0.5 the model shows 0.5, but the fade itself counts as
    // complete.
    m_appliedFadeValue = m_fadeValue;
    m_appliedFadeMultiplier = m_fadeMultiplier;
    m_appliedFadeRenderFlag = m_fadeRenderFlag;
}

int32_t CCObject::GetFadeTarget()
{
    // While there is no player creature, creatures count as shown whatever their own target says.
    if (GetObjectType() == GameObjectType::Creature &&
        WorldObjectServices::Get().GetPlayerCreatureId() == InvalidObjectId)
        return 1;
    return m_fadeTarget ? 1 : 0;
}

// The states are 0 hidden, 1 shown, 2 fading in and 3 fading out. ApplyFade has to run between
// updates: without it the applied value stands still and the fade never ends.
void CCObject::UpdateFade()
{
    if ((m_fadeState == 0 && !m_fadeTarget) || (m_fadeState == 1 && m_fadeTarget))
        return;
    WorldObjectServices& services = WorldObjectServices::Get();
    // Each step starts from the value last pushed to the model, so a fade advances only as fast
    // as it is applied.
    const float applied = m_appliedFadeValue;
    // A frame of 25 ms gives a step of 0.05, so a full fade takes about 20 applied steps.
    const float step = static_cast<float>(services.GetFrameMilliseconds()) / FadeMilliseconds;
    float value;
    if (m_fadeTarget)
    {
        // The end is judged by the applied value, so state 1 is set on the update after full
        // visibility has reached the model.
        if (1.0f <= applied)
        {
            value = 1.0f;
            m_fadeState = 1;
        }
        else
        {
            m_fadeState = 2;
            value = applied + step;
        }
    }
    else if (0.0f >= applied)
    {
        value = 0.0f;
        m_fadeState = 0;
        // Once fully faded out, the object leaves the update list and its model the scene. The
        // flag keeps it from being taken off the list twice.
        if (m_inUpdateList)
        {
            services.RemoveFromUpdateList(GetId());
            m_inUpdateList = false;
        }
        DetachModelFromScene();
    }
    else
    {
        m_fadeState = 3;
        value = applied - step;
    }
    // The last step may overshoot: 0.98 + 0.05 is stored as 1.
    SetFadeValue(std::clamp(value, 0.0f, 1.0f), m_fadeRenderFlag);
}

void CCObject::SetFadeTargetSilently(bool shown)
{
    // Only the target changes, so UpdateFade makes the transition over the following frames. A
    // lock of 1 refuses the change.
    if (m_fadeLock != 1)
        m_fadeTarget = shown;
}

void CCObject::SetFadeState(uint8_t state)
{
    if (m_fadeLock == 1)
        return;
    // This jumps to the end value instead of fading. Only state 1 means shown; every other state
    // sets the target to hidden. The value comes from GetFadeTarget and so follows its exception
    // for creatures.
    m_fadeState = state;
    m_fadeTarget = state == 1;
    m_fadeValue = static_cast<float>(GetFadeTarget());
}

void CCObject::ShowAtOnce()
{
    // The fade lock is not consulted here, and the value goes to the model within this call.
    m_fadeState = 1;
    m_fadeTarget = true;
    SetFadeValue(1.0f, false);
    ApplyFade(false);
}

// --- modes, parts and render flags --------------------------------------------------------------

bool CCObject::ApplyModelMode(uint32_t mode)
{
    if (!m_model)
        return false;
    WorldObjectServices& services = WorldObjectServices::Get();
    constexpr int32_t LoadingMode = 9;
    // Low detail replaces any requested mode with 0. The second argument is false only in game
    // mode 9.
    return m_model->ApplyMode(services.IsLowDetailOn() ? 0 : mode, services.GetGameMode() != LoadingMode);
}

void CCObject::SetModelLayerMask(uint32_t mask)
{
    if (!m_model)
        return;
    // Bit n shows part n: a mask of 5 shows parts 0 and 2 and hides 1 and 3. Higher bits have no
    // effect.
    for (int32_t part = 0; part < 4; ++part)
        m_model->SetPartVisible(part, (mask & (1u << part)) != 0);
}

uint32_t CCObject::GetModelMode() const
{
    return m_model ? m_model->GetMode() : 0;
}

void CCObject::SaveModelMode()
{
    m_modelMode = GetModelMode();
    m_modelState = GetModelStateIndex();
}

// SaveModelMode has to come first. Restoring uses up the saved pair and resets it to 0 and -1, and
// the cast would hand that -1 to ApplyModelMode as 0xFFFFFFFF.
void CCObject::RestoreModelMode()
{
    SetModelMode(m_modelMode);
    ApplyModelMode(static_cast<uint32_t>(m_modelState));
    m_modelMode = 0;
    m_modelState = -1;
}

std::vector<ObjectId>& CCObject::GetPendingProjectiles()
{
    // The list is made on first use, so objects that never launch anything carry only a null
    // pointer.
    if (!m_pendingProjectiles)
        m_pendingProjectiles = std::make_unique<std::vector<ObjectId>>();
    return *m_pendingProjectiles;
}

bool CCObject::IsModelLoaded() const
{
    return m_model && m_model->IsLoaded();
}

bool CCObject::IsModelLoadedAndShown() const
{
    return m_model && m_model->IsLoaded() && !m_model->IsHidden();
}

bool CCObject::IsModelAnimationReady() const
{
    return m_model && m_model->HasAnimationSet();
}

void CCObject::PlayOverlayAnimation(uint32_t animation, bool restart, float value)
{
    if (!m_model)
        return;
    const int32_t state = m_model->GetLayerState(animation);
    // This restarts an overlay that the model already has in state 1 or 2; it does not bring up a
    // new one. An animation of length 0 is started again even without restart.
    if ((state == 1 || state == 2) && (restart || m_model->GetAnimationLength(animation) == 0))
        m_model->StartLayer(animation, 1.0f, 0.0f, 1.0f, value, 0.0f, 0.0f);
}

void CCObject::SetModelRenderFlag(bool set)
{
    if (m_model && m_model->GetRenderObject())
        m_model->SetRenderFlag(RenderFlagOverlay, set);
}

IAnimatedModel* CCObject::SetModelOneShotVector(const Math::Vector4f& value)
{
    if (m_model)
        m_model->SetOneShotVector(value);
    // The model, or null when there is none, goes back to the caller, as in the two setters below.
    return m_model.get();
}

IAnimatedModel* CCObject::SetModelOneShotFloat(float value)
{
    if (m_model)
        m_model->SetOneShotFloat(value);
    return m_model.get();
}

IAnimatedModel* CCObject::SetModelOneShotTime(int32_t milliseconds)
{
    if (m_model)
        m_model->SetOneShotTime(milliseconds);
    return m_model.get();
}

// --- visual effects -----------------------------------------------------------------------------

void CCObject::ClearVisualEffects()
{
    // Detached, not destroyed: the effects come back when the object shows again.
    VisualEffectManager::GetInstance().RemoveEffectsOfObject(GetId(), false);
}

bool CCObject::CanShowVisualEffects()
{
    // Items show their visuals without a model of their own.
    IPlacementArea* area = GetArea();
    return area && !area->IsBeingDestroyed() && (IsModelLoaded() || GetObjectType() == GameObjectType::Item);
}

int32_t CCObject::CreateVisualEffect(int32_t effectId, float scale)
{
    if (!CanShowVisualEffects())
        return effectId;
    return VisualEffectManager::GetInstance().CreateEffect(effectId, GetId(), scale);
}

int32_t CCObject::CreateVisual(const VisualEffectRequest& request, int32_t existingId)
{
    // When nothing can be shown the caller gets its own id back, so storing the result keeps the
    // id it already had.
    if (!CanShowVisualEffects())
        return existingId;
    return VisualEffectManager::GetInstance().CreateEffectFor(request, GetId());
}

void CCObject::SetVisible(bool hidden)
{
    // The argument goes to SetHidden as it is: true hides the model and false shows it.
    if (m_model)
        m_model->SetHidden(hidden);
}
