// The sub-actions that move items (17 to 20, 30, 31), switch weapon sets (22), use placeables
// (21), take poses with a partner (53) and play what the actor's effects ask of its body (51),
// the death by a deathblow among them.
#include "world/actions/CSSubActionHandler.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/AnimationRequests.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/actions/SEffectsHolder.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/CCArea.h"
#include "world/areas/IPlacementArea.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemPossessor.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr int32_t ItemsPlayStep = 37;
constexpr int32_t ItemsReachAnimation = 65535;
constexpr int32_t ItemsPlaceableUsedEvent = 14;
constexpr int32_t ItemsDeathEvent = 4;
constexpr int32_t ItemsPairedRest = 263;
constexpr int32_t ItemsDeadAnimation = 3;
constexpr int32_t ItemsIdleAnimation = 1;
constexpr int32_t ItemsBlendedAppearance = 20009;
constexpr int32_t ItemsPoseTableCreature = 124;
constexpr int32_t ItemsPoseTableObject = 123;
// Telemetry codes: group GAME, event CHRK (a party member killed by a deathblow).
constexpr uint32_t ItemsTelemetryGroup = 0x47414D45u;
constexpr uint32_t ItemsDeathblowTelemetry = 0x4348524Bu;

// A null actor, one that is no creature and a dead creature all come back as null, so a caller
// that gets a creature may also dereference the actor.
CCCreature* ItemsLivingCreature(CCObject* actor)
{
    CCCreature* creature = actor ? actor->AsCreature() : nullptr;
    return creature && !creature->IsDead() ? creature : nullptr;
}

// The first run of a pick-up or a drop: the reach plays before the item moves.
bool ItemsReachFirst(SubActionNode* node, CCObject& actor)
{
    // Bool 0 of the node marks that the reach was already added. The first run sets it and returns
    // true, which the caller answers with 0; the next run finds it set and goes on to move the
    // item. EnsureParameters also gives the node its parameters, and DropItem counts on that when
    // it reads node->parameters directly afterwards.
    CDataArrays& p = node->EnsureParameters();
    if (p.GetBool(0) != 0)
        return false;
    auto reach = std::make_unique<CDataArrays>();
    reach->SetInt(0, ItemsReachAnimation);
    actor.AddSubAction(ItemsPlayStep, std::move(reach), 1, 1, 0);
    p.SetBool(0, 1);
    return true;
}

int32_t ItemsPlayLength(const IAnimatedModel* model, int32_t animation)
{
    // Without a model or a positive animation the length is 0. The test comes before the cast,
    // which would turn a negative number into a huge id.
    return model && animation > 0 ? model->GetAnimationLength(static_cast<uint32_t>(animation)) : 0;
}
}

// --- items -----------------------------------------------------------------------------------------

int32_t CSSubActionHandler::DropItem(SubActionNode* node, CCObject* actor)
{
    // Takes two runs: the first only adds the reach, the second takes the item out of its
    // possessor and lays it in the creature's area at vector 0.
    CCCreature* creature = ItemsLivingCreature(actor);
    if (!creature)
        return -3;
    if (ItemsReachFirst(node, *actor))
        return 0;
    // The item, its holder and the area are looked up after the reach, not before it, because all
    // of them can change between the two runs. An item that has gone or has passed to another
    // possessor by then ends the step with -1.
    const CDataArrays& p = *node->parameters;
    CCItem* item = CCItem::Find(p.GetObjectId(0));
    IPlacementArea* area = creature->GetArea();
    if (!item || !area || !item->GetLocation() || item->GetPossessorId() != creature->GetId())
        return -1;
    // Taking out comes first, so that the item has no holder when it enters the area. The
    // unique_ptr owns it in between, and ownership is let go only once the transfer succeeded and
    // gave back this very item.
    ItemTransferResult taken = ItemLocation::TakeOut(*item);
    std::unique_ptr<CCItem> owned = taken.TakeItem();
    if (!taken.Succeeded() || owned.get() != item)
        return -1;
    // The area keeps the objects that lie in it.
    owned.release()->AddToArea(area, p.GetVector(0), false);
    return 1;
}

int32_t CSSubActionHandler::PickUpItem(SubActionNode* node, CCObject* actor)
{
    // Runs twice like DropItem, but tests the item ahead of the reach and again after it.
    CCCreature* creature = ItemsLivingCreature(actor);
    if (!creature)
        return -3;
    // An item with a location is already held by someone. As this is tested on both runs, no reach
    // plays for such an item, and one that another possessor takes during the reach ends the step
    // with -3.
    CCItem* item = CCItem::Find(node->EnsureParameters().GetObjectId(0));
    if (!item || item->GetLocation())
        return -3;
    if (ItemsReachFirst(node, *actor))
        return 0;
    return creature->AcquireItem(*item, 0).Succeeded() ? 1 : -1;
}

int32_t CSSubActionHandler::EquipItemStep(SubActionNode* node, CCObject* actor)
{
    // Only a missing item gives -3 here. An actor that is dead or no creature gives -1, the same
    // as an equip that is refused.
    const CDataArrays& p = node->EnsureParameters();
    CCItem* item = CCItem::Find(p.GetObjectId(0));
    if (!item)
        return -3;
    CCCreature* creature = ItemsLivingCreature(actor);
    return creature && creature->EquipItem(*item, p.GetInt(0), p.GetInt(1)) ? 1 : -1;
}

int32_t CSSubActionHandler::MoveToBackpack(SubActionNode* node, CCObject* actor)
{
    // The codes are the other way round from EquipItemStep: no living creature gives -3, while a
    // missing item or a failed move gives -1.
    CCCreature* creature = ItemsLivingCreature(actor);
    if (!creature)
        return -3;
    CCItem* item = CCItem::Find(node->EnsureParameters().GetObjectId(0));
    return item && creature->MoveItemToBackpack(*item).Succeeded() ? 1 : -1;
}

int32_t CSSubActionHandler::GiveToPossessor(SubActionNode* node, CCObject* actor)
{
    // Object 0 is the item and object 1 the receiver, which can be anything that has an
    // ItemPossessor, not just a creature. The lookup goes through the actor, so a null actor
    // leaves the target null as well; the test for a null actor stands before
    // IsDeadCreature(actor) for the same reason.
    const CDataArrays& p = node->EnsureParameters();
    CCItem* item = CCItem::Find(p.GetObjectId(0));
    CCObject* target = actor ? actor->LookupObject(p.GetObjectId(1)) : nullptr;
    ItemPossessor* possessor = target ? target->AsItemPossessor() : nullptr;
    if (!item || !actor || IsDeadCreature(actor) || !possessor || IsDeadCreature(target))
        return -3;
    return possessor->AcquireItem(*item, 0).Succeeded() ? 1 : -1;
}

int32_t CSSubActionHandler::TakeIntoPossessor(SubActionNode* node, CCObject* actor)
{
    // The mirror of GiveToPossessor: the actor itself receives the item, so no second object is
    // read.
    CCItem* item = CCItem::Find(node->EnsureParameters().GetObjectId(0));
    ItemPossessor* possessor = actor ? actor->AsItemPossessor() : nullptr;
    if (!item || !possessor || IsDeadCreature(actor))
        return -3;
    return possessor->AcquireItem(*item, 0).Succeeded() ? 1 : -1;
}

int32_t CSSubActionHandler::SwitchWeaponSetStep(SubActionNode* node, CCObject* actor)
{
    // Unlike the item steps, this one does not ask whether the creature is alive. A set number
    // that names no set still ends with 1 and leaves the active set as it was.
    CCCreature* creature = actor ? actor->AsCreature() : nullptr;
    if (!creature)
        return -3;
    Equipment* equipment = creature->GetEquipment();
    // Without equipment the count is 0. The branch for the next set is then skipped, so equipment
    // is not dereferenced, and the range test below turns down every number. With 2 sets and set 1
    // active, -1 gives (1 + 1) % 2 = 0, the first set again.
    const int32_t count = equipment ? equipment->GetWeaponSetCount() : 0;
    int32_t set = node->EnsureParameters().GetInt(0);
    // -1 is the next set; any other negative number, like a number past the sets, names none.
    if (set == -1 && count > 0)
        set = (equipment->GetActiveWeaponSet() + 1) % count;
    if (set < 0 || set >= count)
        return 1;
    creature->SwitchWeaponSet(set);
    return 1;
}

// --- placeables ------------------------------------------------------------------------------------

int32_t CSSubActionHandler::UsePlaceable(SubActionNode* node, CCObject* actor)
{
    // Checks the target, then the reach, then the chosen action, and changes the placeable only
    // when all three hold.
    const CDataArrays& p = node->EnsureParameters();
    CCObject* target = actor ? actor->LookupObject(p.GetObjectId(0)) : nullptr;
    if (!actor || !target)
        return -3;
    CCPlaceable* placeable = target->AsPlaceable();
    // A dead placeable can still be used while it counts as interactive.
    if (placeable && target->IsDead() && !target->IsDeadAndInteractive())
        return -3;
    if (!actor->IsWithinReach(target->GetId(), target->GetPositionValue()))
        return -1;
    // For a target that is no placeable, being within reach is all the step asks for.
    if (!placeable)
        return 1;
    // The action must be one of the two that the placeable offers in its present state. If the
    // state changed since the step was made, the old choice ends with -1.
    const int32_t chosen = p.GetInt(0);
    if (chosen != placeable->GetStateAction(0) && chosen != placeable->GetStateAction(1))
        return -1;
    // The action is stored before the event is signalled, so that whatever handles the event later
    // can already find it.
    placeable->SetCurrentAction(static_cast<uint16_t>(chosen));
    if (placeable->IsEventEnabled(ItemsPlaceableUsedEvent))
    {
        const Math::Vector4f& facing = placeable->GetFacing();
        const Math::Vector3f toUser = actor->GetPositionValue() - placeable->GetPositionValue();
        auto* used = new CScriptEvent();
        used->SetEventType(ItemsPlaceableUsedEvent);
        used->SetCreator(actor->GetId());
        // The sign of the dot product tells which side the user stands on, height left out. Facing
        // (1, 0) with the user at offset (2, 5) gives 2 and so 1, the front; offset (-1, 3) gives
        // -1 and so 0, the back. Exactly sideways counts as the front.
        used->SetInt(0, facing.x * toUser.x + facing.y * toUser.y >= 0.0f ? 1 : 0);
        placeable->SignalEventLater(used, actor->GetId());
    }
    return 1;
}

// --- 53: poses -------------------------------------------------------------------------------------

namespace
{
// The pose table's animation for the phase; the synchronised column family with `sync`.
int32_t PoseAnimation(int32_t table, int32_t row, int32_t phase, int32_t variant, bool sync)
{
    // The name is built in a fixed order: phase, then "sync", then the variant for the hold alone.
    // Phase 1 with variant 3 and sync reads "posesync3", phase 2 without sync reads "exit". The
    // table is asked by the CRC of that name, so another order would find no column. A missing
    // cell gives 0, which callers take as no animation.
    std::u16string column = phase == 0 ? u"enter" : phase == 1 ? u"pose" : u"exit";
    if (sync)
        column += u"sync";
    if (phase == 1)
    {
        for (char c : std::to_string(variant))
            column += static_cast<char16_t>(c);
    }
    int32_t animation = 0;
    return ItemRules::Get().GetInt(table, row, Crc32Wide(column.c_str(), column.size()), animation) ? animation : 0;
}
}

int32_t CSSubActionHandler::TakePose(SubActionNode* node, CCObject* actor)
{
    // A small state machine over the phases enter (0), hold (1) and exit (2). The creature's
    // PoseState says what is wanted, the node's parameters say what was last started, and each run
    // compares the two to decide whether to start, switch, wait or end.
    CCCreature* creature = actor ? actor->AsCreature() : nullptr;
    if (!creature || !node->parameters)
        return -3;
    CDataArrays& p = *node->parameters;
    CCObject* partner = actor->LookupObject(p.GetObjectId(0));
    if (!partner)
        return -7;
    CCCreature* partnerCreature = partner->AsCreature();
    const int32_t table = partnerCreature ? ItemsPoseTableCreature : ItemsPoseTableObject;
    // Only a creature partner can use the synchronised family, and bool 2 turns it off. With an
    // object as partner the actor plays the plain one.
    const bool sync = partnerCreature && p.GetBool(2) == 0;
    CCCreature::PoseState& pose = creature->GetPoseState();
    // Row 0 means that no pose is set yet, so the parameters fill it in. From then on the pose
    // state wins, and its loops and keepGoing are copied back into the parameters.
    if (pose.row == 0)
        pose = {p.GetInt(0), p.GetInt(1), p.GetInt(2), p.GetBool(4) != 0};
    p.SetInt(2, pose.loops);
    p.SetBool(4, pose.keepGoing ? 1 : 0);
    int32_t phase = p.GetInt(3);
    bool enter = false;
    // The first run or another row starts again from the enter phase. Another variant of the same
    // row goes straight to the hold. Neither waits for the running animation to finish; only an
    // unchanged pose does.
    if (p.GetInt(0) != pose.row || p.GetBool(0) == 0)
    {
        phase = 0;
        enter = true;
    }
    else if (p.GetInt(1) != pose.variant)
        phase = 1;
    else
    {
        if (GetRemainingTime(node) > 0)
            return 0;
        switch (phase)
        {
        case 0:
            phase = 1;
            // Without loops or a variant the hold is done at once.
            if (pose.loops == 0 || pose.variant <= 0)
            {
                // With loops 0 and keepGoing set, the enter phase is followed directly by the
                // exit; without keepGoing the step ends here.
                if (!pose.keepGoing)
                    return 1;
                phase = 2;
            }
            break;
        case 1:
            // Negative loops hold the pose without end. The phase is left at 1 and nothing is
            // replayed, so later runs give 2 again until the pose state changes.
            if (pose.loops < 0)
                return 2;
            if (!pose.keepGoing)
                return 1;
            phase = 2;
            break;
        case 2:
            return 1;
        default:
            return -3;
        }
    }
    // What is being started is noted here. Without it the next run would see the same difference
    // again and start the pose over each time.
    if (enter || p.GetInt(1) != pose.variant)
    {
        p.SetInt(0, pose.row);
        p.SetInt(1, pose.variant);
        p.SetBool(0, 1);
    }
    p.SetInt(3, phase);
    // The actor plays one column family and a creature partner the other: with the synchronised
    // family the actor leads and the partner is aligned to it.
    const int32_t animation = PoseAnimation(table, pose.row, phase, pose.variant, sync);
    if (animation == 0)
        return -3;
    IAnimatedModel* model = actor->GetAnimatedModel();
    // Zero or negative loops count as one pass. A looping animation of length 40 with 3 loops
    // lasts 120; one that does not loop plays once, whatever the loops say.
    const int32_t loops = std::max(pose.loops, 1);
    node->elapsed = 0;
    node->duration = model && model->IsLooping(static_cast<uint32_t>(animation))
                         ? ItemsPlayLength(model, animation) * loops
                         : ItemsPlayLength(model, animation);
    // If the actor already plays this animation, neither body is started again, but the time set
    // above still begins anew.
    if (!(model && model->GetCurrentAnimation() == static_cast<uint32_t>(animation)))
    {
        SyncedAnimationRequest request;
        request.alignmentTable = table;
        request.alignmentRow = pose.row;
        request.target = partner->GetId();
        // Alignment happens in the enter phase only. Without sync the actor is the one aligned to
        // the partner.
        if (phase == 0 && !sync)
            AlignedAnimation::Play(*actor, animation, request);
        else
            actor->PlayAnimation(animation, 1.0f, 2.5f, 0);
        if (partnerCreature)
        {
            // The partner gets the opposite family. If the table has no animation for it, the
            // partner is left as it is and the actor's pose goes on.
            const int32_t other = PoseAnimation(table, pose.row, phase, pose.variant, !sync);
            if (other != 0)
            {
                if (phase == 0 && sync)
                {
                    // The request was filled with the partner as target; here the partner is the
                    // one that moves, so the target becomes the actor.
                    request.target = actor->GetId();
                    AlignedAnimation::Play(*partnerCreature, other, request);
                }
                else
                    partnerCreature->PlayAnimation(other, 1.0f, 2.5f, 0);
            }
        }
    }
    return 0;
}

// --- 51: what the effects ask of the body ----------------------------------------------------------

int32_t CSSubActionHandler::EffectAnimation(SubActionNode* node, CCObject* actor)
{
    // Follows the top effect of the actor. A new effect starts its animation, later runs wait for
    // it to finish, a deathblow then brings the death, and otherwise the body goes back to rest.
    // In the parameters, bool 0 says that an effect was taken up, int 0 holds its type and int 2
    // its id.
    if (!actor || !node->parameters)
        return -1;
    CDataArrays& p = *node->parameters;
    const EffectList* queue = actor->GetEffectList();
    CGameEffect* effect = queue ? queue->GetTopEffect() : nullptr;
    // With no effect now and none taken up before, the step keeps waiting. Once one was taken up,
    // a missing effect means that it ended, and the code goes on to the rest.
    if (!effect && p.GetBool(0) == 0)
        return 0;
    CCCreature* creature = actor->AsCreature();
    IAnimatedModel* model = actor->GetAnimatedModel();
    const bool newer = effect && (p.GetBool(0) == 0 || effect->GetId() != p.GetInt(2));
    if (newer)
    {
        // The values are kept only on the first take-up, when the type in the parameters already
        // matches the effect; whatever they were set to beforehand then holds. In all other cases
        // they are filled from the effect.
        if (effect->GetType() != p.GetInt(0) || p.GetBool(0) != 0)
        {
            p.SetInt(1, 0);
            p.SetObjectId(0, InvalidObjectId);
            p.SetObjectId(1, InvalidObjectId);
            p.SetInt(5, effect->GetAbilityId());
            p.SetObjectId(2, actor->GetEffectCounterpart(*effect));
            p.SetObjectId(3, static_cast<ObjectId>(effect->GetCreatorId()));
            p.SetBool(3, effect->GetSecondaryParameters().GetBool(3) != 0 ? 1 : 0);
            // Clears the mark that the death was signalled, so that a later deathblow signals its
            // own.
            p.SetBool(6, 0);
        }
        p.SetInt(0, effect->GetType());
        p.SetInt(2, effect->GetId());
        p.SetBool(0, 1);
        const bool deathblow = effect->GetDurationType() == EffectsManager::DurationProtected;
        int32_t animation = effect->GetAnimation();
        if (deathblow)
        {
            // The health drops to 0 at once, but the death event waits until the animation has run
            // its time.
            if (creature && creature->GetCurrentHealth() > 0)
                creature->SetHealthDirect(0);
            // A deathblow keeps the effect's own animation only if it loops; otherwise the dead
            // animation takes its place.
            if (!(model && animation > 0 && model->IsLooping(static_cast<uint32_t>(animation))))
                animation = ItemsDeadAnimation;
        }
        p.SetInt(1, animation);
        node->elapsed = 0;
        if (model && animation > 0 && model->IsLooping(static_cast<uint32_t>(animation)))
        {
            actor->PlayAnimation(animation, 1.0f, 2.5f, 0);
            // For a deathblow the loop counts as one pass, and the death follows after it. Other
            // looping effects get no length of their own.
            node->duration = deathblow ? ItemsPlayLength(model, animation) : 0;
        }
        else if (effect->GetInt(1) == 1 || effect->GetInt(1) == 2)
        {
            const ObjectId partner = p.GetObjectId(2);
            node->duration = AlignedAnimation::Play(*actor, animation,
                                                    AlignedAnimation::FromEffect(*effect, partner, p.GetBool(3) != 0));
            // The mark set here is taken off again when the body returns to rest.
            if (creature && p.GetBool(3) != 0)
                creature->SetPairedAnimation(true);
        }
        else
        {
            const bool blended =
                creature && creature->GetAppearance() &&
                creature->GetAppearance()->GetAppearanceType() == ItemsBlendedAppearance;
            actor->PlayAnimation(animation, 1.0f, blended ? -3.0f : 2.5f, 0);
            node->duration = ItemsPlayLength(model, animation);
        }
        return 0;
    }
    if (GetRemainingTime(node) > 0)
        return 0;
    if (effect && effect->GetDurationType() == EffectsManager::DurationProtected)
    {
        if (p.GetBool(6) == 0)
        {
            // The mark is set before the event goes out, so the death is signalled once however
            // often the step runs.
            p.SetBool(6, 1);
            auto* death = new CScriptEvent();
            death->SetEventType(ItemsDeathEvent);
            death->SetCreator(static_cast<ObjectId>(effect->GetCreatorId()));
            // Handling the event may remove the actor. The id is copied first, and the creature is
            // touched again only if the lookup still gives the same one.
            const ObjectId self = actor->GetId();
            actor->SignalEvent(death);
            if (!creature || CCCreature::Find(self) != creature)
                return 1;
            if (CreatureServices::Get().IsInPlayerParty(self))
            {
                const Math::Vector3f& at = creature->GetPositionValue();
                const CCArea* area = creature->GetAreaObject();
                // The tag and the area's name are data: they are joined as text, never used as
                // the format.
                YDBase::YDString text = creature->GetTag();
                text += YDBase::YDString(u"/");
                // Without an area the name stays empty but its slashes remain, as in
                // "tag//1.50/2.00/0.00".
                text += area ? area->GetResourceName() : YDBase::YDString();
                text += YDBase::YDString::Formatted(u"/%.2f/%.2f/%.2f", at.x, at.y, at.z);
                Ydrin::GetOnline().SendTelemetry(ItemsTelemetryGroup, ItemsDeathblowTelemetry, text, 0);
            }
            // The event may already have finished the death or restored health, so the creature
            // dies here only if it is still at 0 and not yet flagged dead.
            if (creature->GetCurrentHealth() <= 0 && !creature->IsDeadFlagSet())
                creature->OnHealthChanged(1.0f, true);
        }
        // While the deathblow stays on top, the step never reaches the return to rest, and the
        // body stays down.
        return 0;
    }
    if (p.GetInt(0) == 0)
        return 1;
    // The effect ended: the body returns to rest.
    int32_t rest = p.GetBool(3) != 0 ? ItemsPairedRest : 0;
    // Follows the chain of next animations from the current one, two steps at most, and stops
    // early at one that does not loop. From 10, whose next 11 loops and leads to 12, the rest is
    // 12; if 11 does not loop, it is 11. An end of the chain or an animation the model cannot play
    // gives the idle one.
    if (rest == 0 && model)
    {
        rest = static_cast<int32_t>(model->GetCurrentAnimation());
        AnimationRow row;
        for (int32_t i = 0; i < 2 && rest > 0 && WorldObjectServices::Get().GetAnimationRow(rest, row); ++i)
        {
            rest = row.next;
            if (!model->IsLooping(static_cast<uint32_t>(rest)))
                break;
        }
        if (rest <= 0 || !model->CanPlay(static_cast<uint32_t>(rest)))
            rest = ItemsIdleAnimation;
    }
    if (creature)
    {
        creature->SetPairedAnimation(false);
        creature->SetAnimationLocked(false);
    }
    actor->PlayAnimation(rest > 0 ? rest : ItemsIdleAnimation, 1.0f, 2.5f, 0);
    return 1;
}
