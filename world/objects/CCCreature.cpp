// The creature's versions of the placed-object operations.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/IModelBuilder.h"

#include "client/CClientExoApp.h"
#include "world/areas/CCParty.h"
#include "world/objects/creature/CreatureServices.h"

namespace
{
constexpr int32_t LevelProperty = 15;
// Told to the party of a creature that became a party creature.
constexpr int32_t PartyCreatureEvent = 1;
// Blend time that derives the blend from the animation's length.
constexpr float LengthDerivedBlend = -2.0f;

// The cast drops the fraction toward zero rather than rounding: 12.9 reads as 12, and a current
// health of 0.6 reads as 0, which IsDead takes for dead.
int32_t PropertyAsInt(float value)
{
    return static_cast<int32_t>(value);
}
}

Math::Vector3f CCCreature::GetPosition(ObjectId) const
{
    return GetPositionValue();
}

float CCCreature::GetRadius()
{
    return m_appearance ? m_appearance->GetRadius() : 0.0f;
}

int32_t CCCreature::GetCurrentHealth()
{
    const CCCreatureStats* stats = GetStats();
    return stats ? PropertyAsInt(stats->GetProperties().GetPropertyCurrent(CCCreatureStats::HealthProperty)) : 0;
}

void CCCreature::ChangeHealth(int32_t value, int32_t)
{
    if (CCCreatureStats* stats = GetStats())
        stats->SetPropertyCurrent(CCCreatureStats::HealthProperty, static_cast<float>(value), true);
}

int32_t CCCreature::GetMaxHealth()
{
    const CCCreatureStats* stats = GetStats();
    return stats ? PropertyAsInt(stats->GetProperties().GetPropertyValue(CCCreatureStats::HealthProperty)) : 0;
}

void CCCreature::SetHealthDirect(int32_t health)
{
    CCCreatureStats* stats = GetStats();
    if (!stats)
        return;
    // Writes into the property set itself instead of going through SetPropertyCurrent as
    // ChangeHealth does, so the stats have to be marked dirty by hand here.
    stats->GetProperties().SetCurrentById(CCCreatureStats::HealthProperty, static_cast<float>(health));
    stats->SetDirty(true);
}

bool CCCreature::IsDead()
{
    return !GetStats() || GetCurrentHealth() <= 0;
}

int32_t CCCreature::GetLevel() const
{
    const CCCreatureStats* stats = GetStats();
    return stats ? PropertyAsInt(stats->GetProperties().GetPropertyValue(LevelProperty)) : 0;
}

void CCCreature::SetEnabled(bool enabled)
{
    // Compares with the base flag, not the override below: a stealthed creature outside the party
    // already answers false there, so disabling it would return early and leave the base flag set.
    if (enabled == CCObject::IsEnabled())
        return;
    CCObject::SetEnabled(enabled);
    // A negative accumulator makes the next ThrottleUpdate run at once with that frame's time
    // alone, instead of adding it to time summed before the creature was disabled.
    if (enabled)
        m_throttleAccumulator = -1.0f;
}

bool CCCreature::IsEnabled()
{
    // A creature in stealth counts as disabled unless it is in the party.
    return CCObject::IsEnabled() && (IsInParty() || m_stealthMode == 0);
}

void CCCreature::UpdateHostility()
{
    CreatureServices& services = CreatureServices::Get();
    if (m_charType == 1)
    {
        // Items of a party creature become droppable with the items themselves.
        SetGroupId(0);
        if (services.HasPlayerParty())
            services.AnnounceToParty(GetId(), PartyCreatureEvent);
    }
    UpdateAILevel();
    if (GetAnimatedModel())
        PlayAnimation(static_cast<int32_t>(GetCurrentAnimation()), 1.0f, LengthDerivedBlend, 1);
    // Reads the group only now, so a creature of CharType 1 is requeued under group 0 set above.
    // The qualified name bypasses any override in a derived class.
    CCCreature::RequeueGroupPerception(GetGroupId());
}

uint32_t CCCreature::IsImmortal()
{
    // The conditional binds last, so either reason alone gives 1: the base flag, or a running
    // command of type 38.
    return CCObject::IsImmortal() != 0 || GetCurrentCommandType() == NoDeathCommandType ? 1u : 0u;
}

void CCCreature::SetPlotDestination(bool destination)
{
    if (destination == IsPlotDestination())
        return;
    SetPlotDestinationFlag(destination);
    UpdatePlotMarker();
}

bool CCCreature::IsInteractive()
{
    // Party membership outweighs both other tests: a member stays interactive in stealth and even
    // when the base object says no.
    return (CCObject::IsInteractive() && m_stealthMode == 0) || IsInParty();
}

bool CCCreature::IsNearCamera()
{
    return CCObject::IsNearCamera() && CreatureServices::Get().HasPlayerParty() && m_shown;
}

void CCCreature::TurnToDirection(const Math::Vector3f& direction)
{
    // The movement step turns the creature toward the wanted direction at its own pace.
    m_movement.SetDesiredDirection(direction);
}

ObjectId CCCreature::GetAttackTarget()
{
    return m_combatState ? m_combatState->targetId : InvalidObjectId;
}

void CCCreature::ReleasePlacementLinks()
{
    m_objectLink.SetRate(0.0f);
}

void CCCreature::SetMarkAnimation(int32_t mark, uint32_t animation)
{
    // Marks 31 and 32 map to indices 0 and 1; the test keeps any other mark from indexing outside
    // the two-element array.
    if (mark == 31 || mark == 32)
        m_markAnimations[mark - 31] = animation;
}

int32_t CCCreature::GetMarkAnimationLength(int32_t mark) const
{
    if (mark != 31 && mark != 32)
        return 0;
    const uint32_t animation = m_markAnimations[mark - 31];
    return animation != 0 ? GetAnimationLengthMs(animation) : 0;
}

void CCCreature::SetTagFromTemplate(const YDBase::YDString& tag)
{
    SetTag(tag);
}

void CCCreature::ReleaseModelResources()
{
    // Requests are cancelled before the pending appearance is dropped, because a finished load
    // (OnModelLoaded stage 0) completes that very appearance.
    if (IModelBuilder* builder = IModelBuilder::Get())
        builder->CancelRequests(GetId());
    m_pendingAppearance.reset();
    m_movement.ReleaseModel();
}

void CCCreature::OnLoadFinished()
{
    // Runs ahead of the CharType test because creatures of every type need their tag entered; only
    // the party step below is limited to type 1.
    EnterTagInModule();
    if (m_charType != 1)
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    // An invalid focus id means the party has no player character yet. Once one is set, later
    // creatures of CharType 1 leave the party unchanged.
    if (party && party->GetFocusCreatureId() == InvalidObjectId)
        party->SetFollowerState(GetId(), 1);
}
