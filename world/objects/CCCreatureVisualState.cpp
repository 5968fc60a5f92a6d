// The creature's visual state around its model: head tracking, the highlight colour, the coarse
// selection actor, the character-controller holds, the looping visual effect, the weapon trail,
// the map flags and the portrait.

#include "world/objects/CCCreature.h"

#include "client/GameLayerServices.h"
#include "world/actions/VisualEffectManager.h"
#include "world/items/ItemRules.h"
#include "world/IPhysicsScene.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/PortraitRenderer.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

namespace
{
constexpr int32_t AnimationTable = 0;
// ClearWeaponPart lets only these two part numbers through.
constexpr int32_t FirstWeaponPart = 3;
constexpr int32_t SecondWeaponPart = 4;

// Channels are written on a 0 to 255 scale and divided down to floats, so the red of 130 becomes
// about 0.51.
const Math::Vector3f HostileHighlight{130.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f};
const Math::Vector3f FriendlyHighlight{120.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f};
}

// --- head tracking -------------------------------------------------------------------------------

HeadTrackingController& CCCreature::GetHeadTrackingController()
{
    // Made on first use, so the reference is good on every call. UpdateHeadTracking tests the
    // pointer itself and so never creates a controller.
    if (!m_headTrackingController)
        m_headTrackingController = std::make_unique<HeadTrackingController>(*this);
    return *m_headTrackingController;
}

void CCCreature::SetHeadTrackingEnabled(bool enabled)
{
    if (!enabled && m_headTrackingEnabled)
    {
        // The head settles back to rest at once, so that a creature switched off mid-turn does not
        // keep its head turned.
        HeadTrackingController& controller = GetHeadTrackingController();
        // Read before Stop, so that the restart below depends on what the controller was doing
        // when the call came. A restarted controller gets no step from UpdateHeadTracking until
        // tracking is enabled again.
        const bool wasTracking = controller.GetState() == HeadTrackingController::Tracking;
        controller.Stop();
        controller.SetPartBlendTimes(-1.0f);
        if (wasTracking)
            controller.Start();
    }
    m_headTrackingEnabled = enabled;
}

void CCCreature::SetLookAtTarget(ObjectId id, int32_t slot)
{
    GetHeadTrackingController().SetTargetId(id, slot);
}

void CCCreature::SetHeadTrackingOffset(float yaw, float pitch)
{
    GetHeadTrackingController().SetFixedAngles(yaw, pitch);
}

void CCCreature::UpdateHeadTracking(float seconds)
{
    if (m_headTrackingEnabled && m_headTrackingController)
        m_headTrackingController->Update(seconds);
}

void CCCreature::RefreshHeadTracking()
{
    if (IAnimatedModel* model = GetAnimatedModel())
        RefreshHeadTracking(model->GetCurrentAnimation());
}

void CCCreature::RefreshHeadTracking(uint32_t animation)
{
    if (!GetAnimatedModel())
        return;
    HeadTrackingController& controller = GetHeadTrackingController();
    bool still = false;
    ItemRules::Get().GetBool(AnimationTable, static_cast<int32_t>(animation), NoHeadTrackingColumn, still);
    // Start is called only from Idle, so a change between two animations that both allow tracking
    // does not restart a controller already at work.
    if (still)
        controller.Stop();
    else if (controller.GetState() == HeadTrackingController::Idle)
        controller.Start();
}

void CCCreature::ClearModelRequest()
{
    CCObject::ClearModelRequest();
    RefreshHeadTracking();
}

void CCCreature::SetAnimationFrozen(bool frozen)
{
    // The model's rate factor comes with the animated model; the creature keeps what it was told.
    m_animationFrozen = frozen;
    HeadTrackingController& controller = GetHeadTrackingController();
    if (frozen)
        controller.Release();
    else
        controller.Start();
}

void CCCreature::SetStatue(bool statue)
{
    m_statue = statue;
    if (statue)
    {
        // Commands end before the freeze. The animation requested afterwards is the current one,
        // so the statue does not switch to a different one.
        ClearAllCommands();
        SetAnimationFrozen(true);
        PlayAnimation(static_cast<int32_t>(GetCurrentAnimation()), 1.0f, -2.0f, 1);
        SetMovementAnimationFlag(false);
    }
    else
    {
        // Only the freeze and the movement flag are undone; the commands cleared on becoming a
        // statue do not come back.
        SetAnimationFrozen(false);
        SetMovementAnimationFlag(true);
    }
}

// --- markers -------------------------------------------------------------------------------------

namespace
{
Client::IFloatyManager* Floaties()
{
    return Client::GetFloatyManager();
}
}

int32_t* CCCreature::FindMarker(int32_t kind)
{
    // Gives the address of the stored handle, so that callers can both read and replace it. A
    // handle of -1 means no floaty exists; an unknown kind gives null, which callers must test.
    switch (kind)
    {
    case SelectionMarker: return &m_selectionMarker;
    case ActionMarker: return &m_actionMarker;
    case PartyMarker: return &m_partyMarker;
    default: return nullptr;
    }
}

int32_t CCCreature::GetMarker(int32_t kind) const
{
    const int32_t* handle = const_cast<CCCreature*>(this)->FindMarker(kind);
    return handle ? *handle : -1;
}

void CCCreature::ShowMarker(int32_t kind)
{
    // The action marker is turned away here and in HideMarker, because UpdateSelectionMarker
    // creates it by a rule of its own. A handle other than -1 means the marker is already up; a
    // second floaty would overwrite the first one's handle.
    int32_t* handle = kind == ActionMarker ? nullptr : FindMarker(kind);
    if (!handle || *handle != -1)
        return;
    if (Client::IFloatyManager* floaties = Floaties())
        *handle = floaties->CreateObjectFloaty(GetId(), kind);
}

void CCCreature::HideMarker(int32_t kind)
{
    int32_t* handle = kind == ActionMarker ? nullptr : FindMarker(kind);
    if (!handle || *handle == -1)
        return;
    // The handle is dropped even when there is no manager to ask, so a later ShowMarker can create
    // a new floaty.
    if (Client::IFloatyManager* floaties = Floaties())
        floaties->DestroyFloaty(*handle);
    *handle = -1;
}

void CCCreature::UpdateSelectionMarker(bool force, int32_t /*unused*/)
{
    // One reason to show (a status effect variant, the mouse or force) is enough, but every
    // condition after it must hold too: a dead creature under the mouse gets no marker, even with
    // force set. The game mode is asked last, once all else has passed.
    const bool wanted = (m_statusEffectVariant != 0 || IsMouseOver() || force) && GetFadeTarget() != 0 &&
                        !IsDead() && IsInteractive() && IsTargetable() && IsInWorld() && IsNearCamera() &&
                        CreatureServices::Get().DoesGameModeShowSelection(GetId());
    if (wanted)
        ShowMarker(SelectionMarker);
    else
        HideMarker(SelectionMarker);

    if (m_actionMarker != -1 || !m_actionProgress)
        return;
    if (m_actionProgress->GetValue() != 0.0f || m_actionProgress->GetFlag())
    {
        if (Client::IFloatyManager* floaties = Floaties())
            m_actionMarker = floaties->CreateObjectFloaty(GetId(), ActionMarker);
    }
}

// --- highlight and selection actor ---------------------------------------------------------------

void CCCreature::SetHighlightColour(int32_t level)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return;
    // Level 0 writes black; a level other than 0 or 1 leaves the model's colour as it was.
    if (level == 0)
        model->SetHighlightColour({0.0f, 0.0f, 0.0f});
    else if (level == 1)
        model->SetHighlightColour(IsHostile() ? HostileHighlight : FriendlyHighlight);
}

Physics::IPhysicsActor* CCCreature::FindCoarseSelectionActor()
{
    IAnimatedModel* model = GetAnimatedModel();
    Physics::IModelPhysicsScene* scene = model ? model->GetPhysicsScene() : nullptr;
    return scene ? scene->FindActor(CoarseSelectionActorName) : nullptr;
}

void CCCreature::UpdateCoarseSelectionActor()
{
    Physics::IPhysicsActor* actor = FindCoarseSelectionActor();
    const float radius = GetRadius();
    const float headHeight = GetHeadHeight();
    if (!actor)
    {
        IAnimatedModel* model = GetAnimatedModel();
        Physics::IModelPhysicsScene* scene = model ? model->GetPhysicsScene() : nullptr;
        if (!scene)
            return;
        // The capsule takes its size only here. Later calls find the actor by name and just move
        // it.
        Physics::SCapsuleActorDesc desc;
        desc.name = CoarseSelectionActorName;
        desc.radius = radius;
        desc.height = headHeight;
        actor = scene->CreateCapsuleActor(desc);
        if (!actor)
            return;
        actor->SetShapeGroup(scene->GetSelectionGroup());
        actor->SetShapeFlag(SelectionShapeFlag);
    }
    // The capsule stands on its centre: lowered so that it covers the body, lying or standing.
    Math::Vector3f position = GetPositionValue();
    // With radius 0.5 and head height 1.8, a living creature's capsule drops by 0.5 * 1.6 = 0.8.
    // With head height 0.8, less than twice the radius, it drops by 0.5 * 1.8 = 0.9. A dead one
    // drops by the whole head height.
    if (IsDead())
        position.z -= headHeight;
    else
        position.z -= radius * (headHeight >= 2.0f * radius ? 1.6f : 1.8f);
    actor->SetPose(position, Math::Quaternion());
}

// --- character-controller holds ------------------------------------------------------------------

namespace
{
void ApplyControllerHold(Physics::IPhysicsController* controller, bool held, bool inScene)
{
    // State 0 needs both a hold and a place in the world; otherwise 1 is passed. A count of 2
    // outside the world therefore gives 1, and the state must be refreshed when the creature
    // enters or leaves.
    if (controller)
        controller->SetHoldState(held && inScene ? 0 : 1);
}
}

void CCCreature::SetCharacterControllerHold(int32_t count)
{
    m_controllerHold = count;
    RefreshCharacterControllerHold();
}

void CCCreature::RefreshCharacterControllerHold()
{
    ApplyControllerHold(m_controller.get(), m_controllerHold > 0, IsInWorld());
}

void CCCreature::ChangeCharacterControllerHold(bool add)
{
    // Holds are counted, and the controller is told only when the count crosses between 0 and 1:
    // from 1 to 2 nothing is sent, from 1 to 0 the hold ends. Adds and removals must pair up, as
    // one add from -1 reaches only 0, which is not held.
    const bool before = m_controllerHold > 0;
    m_controllerHold += add ? 1 : -1;
    const bool after = m_controllerHold > 0;
    if (before != after)
        ApplyControllerHold(m_controller.get(), after, IsInWorld());
}

int32_t CCCreature::ReleaseAttachedController()
{
    if (!m_controller)
        return 0;
    // The carried object goes first: nothing may be left riding on a controller that is gone.
    m_controller->DetachCarriedActor().reset();
    const int32_t answer = m_controller->Release();
    m_controller.reset();
    return answer;
}

// --- looping effect, weapons, map and portrait ---------------------------------------------------

void CCCreature::SetLoopingEffect(int32_t type, bool force)
{
    // Asking again for the running type does nothing, so its loop is not cut; force tears it down
    // and starts it afresh.
    if (type == m_loopingStatusEffect && !force)
        return;
    VisualEffectManager& effects = VisualEffectManager::GetInstance();
    if (m_loopingEffectId != -1)
    {
        // The old effect goes before a new one is made, as only one id is kept. With type 0
        // nothing follows and the id stays -1.
        effects.DestroyEffect(m_loopingEffectId, 0);
        m_loopingEffectId = -1;
        m_loopingStatusEffect = 0;
    }
    if (type != 0)
        m_loopingEffectId = effects.CreateEffect(type, GetId(), 1.0f);
    m_loopingStatusEffect = type;
}

void CCCreature::ClearVisualEffects()
{
    // Going through SetLoopingEffect also resets the remembered type. If that were left standing,
    // the next request for the same type would return early and show nothing.
    SetLoopingEffect(0, false);
    CCObject::ClearVisualEffects();
}

void CCCreature::DetachFromAnchor()
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->ReleaseAnchorParent();
}

void CCCreature::ClearWeaponParts()
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model || !model->IsLoaded())
        return;
    model->ClearWeaponPart(FirstWeaponPart);
    model->ClearWeaponPart(SecondWeaponPart);
}

void CCCreature::ClearWeaponPart(int32_t part)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (model && (part == FirstWeaponPart || part == SecondWeaponPart))
        model->ClearWeaponPart(part);
}

void CCCreature::EnableWeaponTrail(bool enabled)
{
    IAnimatedModel* model = GetAnimatedModel();
    // Without a model this call leaves m_weaponTrail as it was.
    if (!model)
        return;
    m_weaponTrail = enabled;
    model->SetWeaponTrail(enabled);
}

uint32_t CCCreature::GetMapFlags()
{
    // Each test adds its flag independently: the player's creature in the party carries both
    // MapInParty and MapPlayer.
    uint32_t flags = 0;
    if (IsHostile())
        flags |= MapHostile;
    if (IsInParty())
        flags |= MapInParty;
    if (m_showAsAllyOnMap.Value())
        flags |= MapShowAsAlly;
    if (WorldObjectServices::Get().GetPlayerCreatureId() == GetId())
        flags |= MapPlayer;
    return flags;
}

bool CCCreature::RenderPortrait()
{
    return m_portraitRenderer ? m_portraitRenderer->Refresh(false, true, true) : true;
}

void CCCreature::OnModelLoadFinished()
{
    // The weapons already in the hands hang on the first body now that it shows (an appearance
    // change finished before it did left them waiting).
    if (m_appearance)
        ReattachWeaponParts(*m_appearance);
    // Entering the world made no picking capsule while the model was still building: it had no
    // scene to ask yet.
    if (IsInWorld())
        UpdateCoarseSelectionActor();
    // Comes after the weapons are reattached, so the portrait is refreshed with them in place.
    if (m_portraitRenderer)
        m_portraitRenderer->Refresh(true, true, true);
}

bool CCCreature::ReleasePortraitRenderer()
{
    m_portraitRenderer.reset();
    return true;
}
