// Ability and script targeting of the explore family: which objects and points a target may be,
// starting, checking, cancelling and confirming targeting, and the preview of an area ability
// with the objects it would touch.

#include "gamemodes/GameModeExplore.h"
#include "gamemodes/targeting/TargetingState.h"

#include "base/globals/GameModeDefaults.h"
#include "base/hash/Crc32.h"
#include "base/math/Intersection2D.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "client/CClientOptions.h"
#include "client/options/DebugOptions.h"
#include "gamemodes/ExploreObjects.h"
#include "gamemodes/InterfaceServices.h"
#include "gamemodes/PlayerInteraction.h"
#include "resources/rules/CRules.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>


namespace
{
constexpr int32_t kAreaShapeTable = 96;
constexpr int32_t kRangeTable = 134;
constexpr uint32_t kRangeRowColumn = Crc32Wide(u"range");
constexpr uint32_t kRangeColumn = 0x45BD822Cu;
constexpr uint32_t kRadiusColumn = Crc32Wide(u"radius");
// Serves AbilityRange as both the fallback and the ceiling in the preview: an ability with range
// 80 is shown out of range from 60 on, and one without a range value gets 60.
constexpr float kPreviewRangeCap = 60.0f;
// Added to the gather radius because inShape counts a creature's own radius too, so one standing
// just outside the shape can still touch it.
constexpr float kGatherMargin = 5.0f;
constexpr int32_t kTargetRequiredColour = 0xFF1493;
constexpr int32_t kScriptEventKind = 10;






// Drops w, which the state's four-part vectors carry as 0.
Math::Vector3f Flat(const Math::Vector4f& v)
{
    return {v.x, v.y, v.z};
}

// Height is ignored, so a target straight above or below counts as distance 0.
float Distance2D(const Math::Vector3f& a, const Math::Vector3f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The range of the ability, read through the ability's range row.
float AbilityRange(int32_t ability, float fallback)
{
    // Two lookups: the ability's row names a row of the range table, and that row holds the
    // distance. The caller picks the fallback: 0 when a cone is confirmed, the cap when a circle
    // is previewed.
    const int32_t row = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, ability, kRangeRowColumn, -1);
    return ExploreObjects::RuleFloat(kRangeTable, row, kRangeColumn, fallback);
}

bool CreatureUsesAbility(CCCreature& creature, int32_t ability)
{
    // A creature without stats can use no ability, so ValidateTargeting cancels for it.
    CCCreatureStats* stats = creature.GetStats();
    return stats && stats->CanActivateAbility(ability, nullptr, YDBase::YDString()) != 0;
}
}

TargetingState& TargetingState::Get()
{
    static TargetingState state;
    return state;
}

// Leaves areaEffectVisualId and forceVisualRebuild alone as well. The visual id has to survive,
// because UpdateTargetingVisual needs it afterwards to destroy an effect that is still shown.
void TargetingState::Reset()
{
    SetActive(false);
    size = 0.0f;
    coneLength = 0.0f;
    centre = {0.0f, 0.0f, 0.0f, 0.0f};
    direction = {0.0f, 0.0f, 0.0f, 0.0f};
    abilityId = 0;
    abilityType = 0;
    targetFlags = 0;
    casterId = InvalidObjectId;
    areaEffectRow = 0;
    shape = ShapeSingle;
    scriptTargetFlags = 0;
    scriptEventType = 0;
    scriptEventCallerId = InvalidObjectId;
    scriptEventTargetId = InvalidObjectId;
    scriptText = YDBase::YDString();
}

TargetingState& GameModeExplore::GetTargeting()
{
    return TargetingState::Get();
}

bool GameModeExplore::IsTargeting()
{
    return TargetingState::Get().IsActive();
}

// The order of the tests decides which single bit counts. The player comes first, so a dead player
// is still judged by TargetsPlayer; death comes before hostility, so a dead hostile needs
// TargetsDead. With flags 0x06 a living friend or hostile passes, while the player and any dead
// creature fail.
bool GameModeExplore::IsValidTarget(CCObject* object, int32_t flags)
{
    if (!object)
        return false;
    if (CCCreature* creature = object->AsCreature())
    {
        if (creature == ExploreObjects::Player())
            return (flags & TargetingState::TargetsPlayer) != 0;
        if (creature->IsDead())
            return (flags & TargetingState::TargetsDead) != 0;
        if (creature->IsHostile())
        {
            CClientExoApp* app = CClientExoApp::GetInstance();
            // Without an app or a party nobody is a member, and a hostile creature then needs the
            // plain TargetsHostile bit.
            const CCParty* party = app ? app->GetPlayerParty() : nullptr;
            const bool member = party && party->IsActiveMember(creature->GetId());
            return (flags & (member ? TargetingState::TargetsHostilePartyMember : TargetingState::TargetsHostile)) != 0;
        }
        return (flags & TargetingState::TargetsFriend) != 0;
    }
    if (object->AsPlaceable())
        return (flags & TargetingState::TargetsPlaceable) != 0;
    if (object->AsAreaOfEffectObject())
        return (flags & TargetingState::TargetsAreaOfEffect) != 0;
    // Any other kind of object is accepted whatever the flags are, even with flags 0.
    return true;
}

bool GameModeExplore::IsValidTarget(ObjectId id, int32_t flags)
{
    return IsValidTarget(ExploreObjects::FindObject(id), flags);
}

// Scenery must be walkable and the flags must hold TargetsGround. Every other kind of hit is
// judged by its object id, so a hit on a creature follows the same bits as pointing at it.
bool GameModeExplore::IsValidGroundTarget(const CollisionQueryResult* hit, int32_t flags)
{
    if (!hit || hit->kind == CollisionQueryResult::KindNone)
        return false;
    if (hit->kind == CollisionQueryResult::KindScenery)
        return hit->walkable && (flags & TargetingState::TargetsGround) != 0;
    return IsValidTarget(hit->objectId, flags);
}

// Only the circle has a separate out-of-range row. The row also tells UpdateTargetingVisual
// whether the shown effect still fits, so a different number here causes a rebuild.
int32_t GameModeExplore::GetAreaEffectVisualType(int32_t shape, bool outOfRange)
{
    if (shape == TargetingState::ShapeCircle)
        return outOfRange ? 30019 : 30017;
    if (shape == TargetingState::ShapeCone)
        return 30018;
    return 30017;
}

void GameModeExplore::StartAbilityTargeting(int32_t ability, ObjectId caster, ObjectId item)
{
    // With a controller the ability's target comes from target cycling, not from the cursor.
    CClientOptions* options = GetLiveClientOptions();
    SmartData::IAttribute* controller = options ? options->GetDebugOptions().Find(YDBase::YDString(u"EnableController")) : nullptr;
    if (controller && controller->AsFloat() != 0.0f)
    {
        // Targeting is not started on this path: the state keeps what it held, and the player only
        // sees the message.
        InterfaceServices::Get().ShowStatusMessage(YDBase::YDString(u"Target Required"), kTargetRequiredColour);
        return;
    }
    TargetingState& state = GetTargeting();
    // Reset has to come before the fields are filled, since it would wipe them. It also drops a
    // script request that was still waiting, without answering it.
    state.Reset();
    state.abilityId = ability;
    state.abilityType = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, ability, ExploreObjects::AbilityTypeColumn, 0);
    state.targetFlags = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, ability, ExploreObjects::TargetFlagsColumn, 0);
    state.casterId = caster;
    state.itemId = item;
    state.SetActive(true);
    // The cursor changes at once only in these two modes; the targeting state is set in any mode.
    const int32_t mode = GetNumber();
    if (mode == GameModeNumber::Explore || mode == GameModeNumber::Combat)
        UpdateCursor(0.0f);
}

// abilityId stays 0 after Reset, and that is what marks the request as a script's: GetTargetFlags
// then returns scriptTargetFlags, and confirming sends an event instead of using an ability.
void GameModeExplore::RequestScriptTarget(int32_t flags, float radius, float /*unused*/, int32_t eventType,
                                          ObjectId caller, ObjectId target, const YDBase::YDString& text)
{
    TargetingState& state = GetTargeting();
    state.Reset();
    state.SetActive(true);
    state.scriptTargetFlags = flags;
    state.scriptEventType = eventType;
    state.scriptEventCallerId = caller;
    state.scriptEventTargetId = target;
    state.scriptText = text;
    state.size = radius;
    state.coneLength = 0.0f;
    // With radius 0 the shape stays ShapeSingle from Reset, so no preview is drawn and no objects
    // are marked.
    if (radius != 0.0f)
        state.shape = TargetingState::ShapeCircle;
    UpdateCursor(0.0f);
}

// Ends an ability's targeting once its grounds are gone. A script request has abilityId 0 and is
// left waiting.
void GameModeExplore::ValidateTargeting()
{
    TargetingState& state = GetTargeting();
    if (!state.IsActive() || state.abilityId == 0)
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* player = ExploreObjects::Player();
    // The caster must be the current player creature, so targeting ends when the player changes to
    // another creature.
    if (!app || !app->GetPlayerParty() || !player || player->GetId() != state.casterId)
    {
        CancelTargeting();
        return;
    }
    CCCreature* caster = ExploreObjects::FindCreature(state.casterId);
    if (!caster || !CreatureUsesAbility(*caster, state.abilityId))
        CancelTargeting();
}

void GameModeExplore::CancelTargeting()
{
    // Reset comes first: it sets the shape to ShapeSingle, which makes the visual update destroy
    // the preview and clear the marks on the area's objects. In the other order the old shape
    // could be drawn again.
    GetTargeting().Reset();
    UpdateTargetingVisual();
    SetCursorName(YDBase::YDString(u"standard"));
}

// The ids arrive by value, so the reset inside CancelTargeting cannot change them. When this
// returns, abilityId is 0 and targeting is inactive, which ConfirmTargetUnderCursor relies on.
void GameModeExplore::UseAbility(int32_t ability, ObjectId caster, ObjectId item, ObjectId target,
                                 const Math::Vector3f& point)
{
    PlayerInteraction::Get().UseAbility(ability, caster, item, target, point);
    CancelTargeting();
}

// Reads the event type, caller, target and text from the state, so callers must cancel targeting
// after this call and not before. InvalidObjectId as target means that a ground point was chosen.
void GameModeExplore::AnswerScriptRequest(ObjectId target, const Math::Vector3f& point)
{
    const TargetingState& state = GetTargeting();
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(state.scriptEventType);
    CCCreature* player = ExploreObjects::Player();
    event->SetCreator(player ? player->GetId() : InvalidObjectId);
    event->SetObjectId(0, target);
    event->SetVector(0, point);
    if (!state.scriptText.IsEmpty())
        event->SetString(0, state.scriptText);
    // The master owns a payload it took; one it refused is dropped here.
    if (CreatureServices::Get().AddEventDelayed(0, 0, state.scriptEventCallerId, state.scriptEventTargetId,
                                                kScriptEventKind, event.get()) != 0)
        event.release();
}

void GameModeExplore::ConfirmTarget(ObjectId id)
{
    const TargetingState& state = GetTargeting();
    CCObject* object = ExploreObjects::FindObject(id);
    // An invalid choice leaves targeting running, so the player can pick again. Null is refused
    // here too, which is why object is used below without another test.
    if (!IsValidTarget(object, state.GetTargetFlags()))
        return;
    // An ability gets the object's id and a zero point, while a script gets the id together with
    // the object's position.
    if (state.abilityId != 0)
        UseAbility(state.abilityId, state.casterId, state.itemId, id, Math::Vector3f(0.0f, 0.0f, 0.0f));
    else if (state.IsActive())
    {
        AnswerScriptRequest(id, object->GetPositionValue());
        CancelTargeting();
    }
}

// Tries three sources in order: the creature pointed at in the interface, the object under the
// cursor, then the ground hit.
void GameModeExplore::ConfirmTargetUnderCursor()
{
    const TargetingState& state = GetTargeting();
    const int32_t flags = state.GetTargetFlags();
    const uint32_t pointed = GetClassAttributes().guiTargetedPlayer.Value();
    // Both 0 and 0xFFFFFFFF mean that the interface points at nobody.
    if (CCCreature* member = pointed != 0 && pointed != 0xFFFFFFFFu ? ExploreObjects::FindCreature(static_cast<ObjectId>(pointed))
                                                                   : nullptr)
    {
        // A refused member ends the attempt with targeting still active; the click does not pass
        // through to the world behind the interface.
        if (!IsValidTarget(member, flags))
            return;
        if (state.abilityId != 0)
            UseAbility(state.abilityId, state.casterId, state.itemId, member->GetId(), Math::Vector3f(0, 0, 0));
        else if (state.IsActive())
        {
            AnswerScriptRequest(member->GetId(), member->GetPositionValue());
            CancelTargeting();
        }
        return;
    }
    // The ground point is taken before a cast on the object cancels targeting.
    const CollisionQueryResult* ground = m_groundHit;
    const Math::Vector3f groundPoint = ground ? Flat(ground->position) : Math::Vector3f(0, 0, 0);
    // There is no return after a confirmed object. The cancel has cleared abilityId and the active
    // state, so both ground branches at the end are skipped and the target is used once.
    if (CCObject* object = ExploreObjects::FindObject(m_objectUnderCursorId); object && IsValidTarget(object, flags))
    {
        if (state.abilityId != 0)
            UseAbility(state.abilityId, state.casterId, state.itemId, object->GetId(), Math::Vector3f(0, 0, 0));
        else if (state.IsActive())
        {
            AnswerScriptRequest(object->GetId(), object->GetPositionValue());
            CancelTargeting();
        }
    }
    if (!ground)
        return;
    Math::Vector3f point = groundPoint;
    if (state.shape == TargetingState::ShapeCone)
    {
        // A cone reaches only as far as its range: a point beyond it moves onto the caster's line.
        const float range = AbilityRange(state.abilityId, 0.0f);
        if (CCCreature* caster = ExploreObjects::FindCreature(state.casterId))
        {
            const Math::Vector3f from = caster->GetPositionValue();
            const float distance = Distance2D(from, point);
            // The test for a positive distance keeps the division from zero. With the caster at
            // (0, 0, 0), the point (6, 8, 2) and range 5, the distance is 10 and the scale 0.5,
            // giving (3, 4, 1). Height shrinks by the same factor though it is not measured.
            if (distance > range && distance > 0.0f)
            {
                const float scale = range / distance;
                point = Math::Vector3f(from.x + (point.x - from.x) * scale, from.y + (point.y - from.y) * scale,
                                       from.z + (point.z - from.z) * scale);
            }
        }
    }
    if (state.abilityId != 0 && state.IsActive())
        UseAbility(state.abilityId, state.casterId, state.itemId, InvalidObjectId, point);
    else if (state.abilityId == 0 && state.IsActive())
    {
        AnswerScriptRequest(InvalidObjectId, point);
        CancelTargeting();
    }
}

// Decides whether a preview is wanted, places it, then moves the existing effect or builds a new
// one. Marking runs at the end on every path, so old marks are cleared when the preview goes.
void GameModeExplore::UpdateTargetingVisual()
{
    TargetingState& state = GetTargeting();
    VisualEffectManager& effects = VisualEffectManager::GetInstance();
    const int32_t flags = state.GetTargetFlags();
    CCObject* aimed = ExploreObjects::FindObject(m_objectUnderCursorId);
    const bool valid = IsValidTarget(aimed, flags) || IsValidGroundTarget(m_groundHit, flags);
    CCCreature* player = ExploreObjects::Player();
    auto destroy = [&] {
        if (state.areaEffectVisualId != -1)
            effects.DestroyEffect(state.areaEffectVisualId, 1);
        // The id goes back to -1 so that a later call neither destroys the effect twice nor tries
        // to move it.
        state.areaEffectVisualId = -1;
    };

    if (state.shape == TargetingState::ShapeSingle || !valid)
        destroy();
    else if (player && (aimed || m_groundHit))
    {
        // An object under the cursor takes precedence over the ground hit, so the preview is
        // centred on the object's own position.
        Math::Vector3f point = aimed ? aimed->GetPositionValue() : Flat(m_groundHit->position);
        bool outOfRange = false;
        if (state.abilityId != 0 && state.shape == TargetingState::ShapeCircle)
        {
            const float range = std::min(AbilityRange(state.abilityId, kPreviewRangeCap), kPreviewRangeCap);
            outOfRange = Distance2D(player->GetPositionValue(), point) > range;
        }
        if (state.shape == TargetingState::ShapeCone)
        {
            const Math::Vector3f apex = player->GetPositionValue();
            // Taking the player's height keeps the cone level. With the player at (0, 0, 0) and
            // the aim at (10, 0, 3), the direction becomes (-1, 0, 0).
            point.z = apex.z;
            state.centre = {apex.x, apex.y, apex.z, 0.0f};
            const Math::Vector3f toApex = Math::Vector3f::Normalize(apex - point);
            state.direction = {toApex.x, toApex.y, toApex.z, 0.0f};
        }
        else
            state.centre = {point.x, point.y, point.z, 0.0f};

        const int32_t type = GetAreaEffectVisualType(state.shape, outOfRange);
        // An effect of the right row is only moved. A circle crossing its range limit changes
        // between 30017 and 30019 and is therefore rebuilt.
        const bool rebuild = state.areaEffectVisualId == -1 || state.forceVisualRebuild ||
                             effects.GetEffectRow(state.areaEffectVisualId) != type;
        state.forceVisualRebuild = false;
        const Math::Vector3f centre = Flat(state.centre);
        const Math::Vector3f direction = Flat(state.direction);
        if (rebuild)
        {
            // Scale 1 stands for a size of 10, so a radius of 15 gives 1.5. The sizes read here
            // stay in the state, where UpdateAreaHighlights uses them for its shape tests.
            float scale = 1.0f;
            if (state.abilityId != 0)
            {
                // A set area effect row takes precedence over the ability's own size columns.
                if (state.areaEffectRow != 0)
                {
                    state.size = ExploreObjects::RuleFloat(kAreaShapeTable, state.areaEffectRow, kRadiusColumn, state.size);
                    scale = state.size / 10.0f;
                }
                else if (state.shape == TargetingState::ShapeCircle)
                {
                    state.size = ExploreObjects::RuleFloat(ExploreObjects::AbilityTable, state.abilityId, ExploreObjects::SizeColumn, state.size);
                    scale = state.size / 10.0f;
                }
                else if (state.shape == TargetingState::ShapeCone)
                {
                    state.size = ExploreObjects::RuleFloat(ExploreObjects::AbilityTable, state.abilityId, ExploreObjects::SizeColumn, state.size);
                    state.coneLength = ExploreObjects::RuleFloat(ExploreObjects::AbilityTable, state.abilityId, ExploreObjects::ConeLengthColumn, state.coneLength);
                    // For a cone, size is an angle, so the scale comes from the length.
                    scale = state.coneLength / 10.0f;
                }
                else
                {
                    state.size = 10.0f;
                    state.coneLength = 10.0f;
                }
                // A zero size would make an effect of no extent, so both measures fall back to 10
                // at scale 1.
                if (scale == 0.0f)
                {
                    scale = 1.0f;
                    state.size = 10.0f;
                    state.coneLength = 10.0f;
                }
            }
            else if (state.shape == TargetingState::ShapeCircle && state.size != 0.0f)
                scale = state.size / 10.0f;
            // The old effect must go before its id is overwritten, or nothing could destroy it any
            // more. If the player has no area, the id stays -1 and the next call tries again.
            destroy();
            if (player->GetAreaObject())
            {
                VisualEffectRequest request;
                request.row = type;
                request.scale = scale;
                request.hasPosition = true;
                request.position = centre;
                request.hasOrientation = true;
                request.orientation = direction;
                state.areaEffectVisualId = effects.CreateEffectFor(request, player->GetId());
            }
        }
        else
            effects.MoveEffect(state.areaEffectVisualId, centre,
                               state.shape == TargetingState::ShapeCone ? &direction : nullptr);
    }
    UpdateAreaHighlights();
}

// Works in two passes. The first sets or clears the mark on each object of the area and leaves
// creatures cleared; the second marks the creatures gathered around the shape's centre.
void GameModeExplore::UpdateAreaHighlights()
{
    const TargetingState& state = GetTargeting();
    const int32_t flags = state.GetTargetFlags();
    const bool highlight = state.shape != TargetingState::ShapeSingle &&
                           (IsValidTarget(m_objectUnderCursorId, flags) || IsValidGroundTarget(m_groundHit, flags));
    CCCreature* player = ExploreObjects::Player();
    CCArea* area = player ? player->GetAreaObject() : nullptr;
    if (!area)
        return;
    const Math::Vector3f centre = Flat(state.centre);
    // The stored direction points back at the apex, so it is negated to get the way the cone
    // opens: (-1, 0, 0) becomes (1, 0, 0).
    const Math::Vector3f axis = Flat(state.direction) * -1.0f;
    auto inShape = [&](CCObject& object) {
        const Math::Vector3f at = object.GetPositionValue();
        if (state.shape == TargetingState::ShapeCircle)
            return Math::CirclesOverlap(at, object.GetRadius(), centre, state.size);
        if (state.shape == TargetingState::ShapeCone)
            return Math::CircleInSector2D(at, object.GetRadius(), centre, axis, std::clamp(state.size, 0.0f, 180.0f),
                                          state.coneLength);
        return false;
    };
    for (const ObjectId id : area->GetObjectIds())
    {
        CCObject* object = ExploreObjects::FindObject(id);
        if (!object)
            continue;
        // Creatures get false here even inside the shape, which wipes the previous call's marks
        // before the second pass.
        const bool marked = highlight && !object->AsCreature() && inShape(*object);
        object->SetAreaEffectMark(marked);
    }
    // Leaving is possible only after the first pass, which has by now cleared the old marks.
    if (!highlight)
        return;
    // A cone reaches as far as its length, since its size is an angle. A circle of radius 10
    // gathers within 15.
    const float radius =
        (state.shape == TargetingState::ShapeCone ? state.coneLength : state.size) + kGatherMargin;
    const std::vector<CreatureKDTree::Entry>& gathered =
        area->GatherCreaturesInSphere(area->GetRoomMask(area->GetRoomIndexAt(centre)), centre, radius);
    for (const CreatureKDTree::Entry& entry : gathered)
    {
        CCCreature* creature = entry.creature;
        // Marks were cleared above, so a creature already marked here has been handled in this
        // pass. The player's own creature is never marked by the preview.
        if (!creature || creature == player || !creature->IsInteractive() || creature->HasAreaEffectMark())
            continue;
        if (inShape(*creature))
            creature->SetAreaEffectMark(true);
    }
}
