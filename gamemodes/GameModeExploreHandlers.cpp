// The explore family's message handlers: clicks and keys bound by the input contexts, and the
// interface's messages. Registered once per class, in this order.

#include "gamemodes/GameModeExplore.h"
#include "gamemodes/targeting/TargetIterator.h"
#include "gamemodes/targeting/TargetingState.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/globals/GameModeDefaults.h"
#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "gamemodes/ExploreObjects.h"
#include "gamemodes/PlayerInteraction.h"
#include "gamemodes/camera/CameraControllerBase.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/StoryMessages.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/DirectMovementController.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureMessages.h"
#include "script/data/CDataArrays.h"

#include <vector>


namespace
{
constexpr int32_t kClickCategory = 3;
// Both command types keep their target in object parameter 0, which GetHostileCommandTarget relies
// on when it reads either of them.
constexpr uint8_t kAttackCommand = 1;
constexpr uint8_t kUseAbilityCommand = 25;
// The party picker's tag cell carries a prefix of eight characters before the follower's name.
constexpr size_t kPickerTagPrefix = 8;






// Does nothing without the app or its GUI system, so callers need no check of their own.
void PlayClick()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->PlayInterfaceSound(YDBase::YDString(u"Click"), kClickCategory);
}

// Moves nothing when no explore camera exists. The handlers that centre on a creature change the
// party selection first and call this afterwards.
void ResyncCamera()
{
    if (CameraControllerBase* camera = GameModeExplore::GetActiveCameraController())
        camera->Resync();
}

// Passes the message on unchanged and answers true even when there is no party, so a handler built
// on it reports the message as handled either way.
bool SendToParty(const Messages::Message& message)
{
    if (CCParty* party = ExploreObjects::Party())
        Messages::Send(message, party);
    return true;
}

// The selected members that may act, in selection order.
std::vector<CCCreature*> ActingMembers(CCParty& party)
{
    // The list is returned by value, so callers walk a fixed snapshot while they give orders. The
    // creatures are not owned by it, and it can be empty although a party exists, so front() needs
    // a check first.
    std::vector<CCCreature*> members;
    party.CollectSelectedWithoutFlags(GameModeExplore::InputBlockedFlag, members);
    return members;
}

// An id that resolves to no creature counts as not hostile, so callers may pass InvalidObjectId or
// the id of a door or chest.
bool IsHostileCreature(ObjectId id)
{
    const CCCreature* creature = ExploreObjects::FindCreature(id);
    return creature && creature->IsHostile();
}

}

bool GameModeExplore::CycleTarget(TargetFilter filter, int32_t step)
{
    // The walk starts at the shared current target and its result becomes the new one, so repeated
    // calls go on from where the last one stopped. A step of 1 goes forward and -1 goes back.
    AreaObjectsIterator cycle(GetFamilyState().currentTargetId, filter, *this);
    SetTarget(cycle.Step(step));
    return true;
}

YDBase::YDString GameModeExplore::GetFollowerTelemetryText(const YDBase::YDString& tagCell)
{
    // A cell no longer than its prefix names nobody.
    if (tagCell.Length() <= kPickerTagPrefix)
        return YDBase::YDString();
    // A cell of 12 characters gives its last four, from index 8 on. The length test above has to
    // come first, because for a cell shorter than the prefix this pointer would lie past the
    // terminator.
    return YDBase::YDString(tagCell.c_str() + kPickerTagPrefix);
}

// HandleMessage is an overload set, so the message type given as template argument picks the
// overload that is registered. A new message therefore needs both an overload in the class and a
// line here; an overload alone is never registered by this function.
void GameModeExplore::RegisterMessageHandlers()
{
    using Mode = GameModeExplore;
    Messages::RegisterMemberHandler<Mode, FocusCameraOnObject>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectNextCharacterMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectPreviousCharacterMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformPrimaryActionOnTargetUnderCursorMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformSecondaryActionOnTargetUnderCursorMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformAbilityMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformAbilityOnPlayerMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformAbilityOnTargetUnderCursorMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformAbilityOnSelectedTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformUseObjectMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, CancelAbilityTargetingMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformDefaultActionOnTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PerformSecondaryActionOnTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectNextHostileTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectPreviousHostileTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectNextUsableObjectMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectPreviousUsableObjectMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectNextCreatureTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectPreviousCreatureTargetMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ShowAllFloatiesMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, HideAllFloatiesMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, CameraZoomInMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, CameraZoomOutMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, PreMoveCharacterToLocationMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, MoveCharacterToLocationMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ToggleRunWalkMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ToggleTacticalCameraMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, TeleportPlayerMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectPartyMemberIndexMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ToggleFullPartySelectMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ToggleHoldPartyMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectPartyMemberUnderCursorMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SelectHostileUnderCursorMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, StopDragSelectMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ShowPartyPickerMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, CenterOnMainPartyMemberMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, CenterOnObjectUnderCursorMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, CenterOnObjectMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, SetQuickslotMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ActivateLinearTargetModeMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, ActivateAnalogTargetModeMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, EnableObjectGlowMessage>(&Mode::HandleMessage);
    Messages::RegisterMemberHandler<Mode, DisableObjectGlowMessage>(&Mode::HandleMessage);
}

// --- operations ------------------------------------------------------------------------------------------

bool GameModeExplore::PerformAction(CCObject* object, int32_t kind, int32_t actionIndex)
{
    // The result tells whether the kind of action is one this method carries out, not whether
    // anybody acted: with an empty member list the known kinds still return true. A missing party
    // or object returns false.
    CCParty* party = ExploreObjects::Party();
    if (!party || !object)
        return false;
    const std::vector<CCCreature*> members = ActingMembers(*party);
    PlayerInteraction& orders = PlayerInteraction::Get();
    switch (kind)
    {
    case ActionConverse:
    {
        // Only the first acting member in selection order talks. The order is given before the
        // telemetry part, so the early returns below never cost the player the conversation.
        if (!members.empty())
            orders.Talk(members.front()->GetId(), object->GetId(), YDBase::YDString());
        // Only members of the party's pool are reported; for anyone else the work ends with the
        // talk order.
        if (!party->IsInPool(object->GetId()))
            return true;
        // Which follower the player spoke to goes to the telemetry, by the picker table's tag.
        // Modules keep the default party-picker table.
        const YDBase::YDString tableName(u"partypicker");
        const CRules* rules = CRules::GetInstance();
        // Rules, manager and table may each be missing. The report is then dropped and the action
        // still counts as done.
        C2DAManager* tables = rules ? rules->GetManager() : nullptr;
        const C2DASource* table = tables ? tables->GetTableByName(tableName) : nullptr;
        if (!table)
            return true;
        for (int32_t row = 0; row < table->GetRowCount(); ++row)
        {
            YDBase::YDString tag;
            // The whole cell is compared with the object's tag, prefix included; the prefix is cut
            // off only for the text that is sent. The first matching row ends the search, so a
            // duplicate tag further down is not reported again.
            if (table->GetStringAtRow(row, PickerTagColumn, tag) && tag == object->GetTag())
            {
                Ydrin::GetOnline().SendTelemetry(CClientExoApp::TelemetryCode("GAME"),
                                                 CClientExoApp::TelemetryCode("FCON"), GetFollowerTelemetryText(tag), 0);
                break;
            }
        }
        return true;
    }
    case ActionAttack:
        // Unlike talking and using, an attack is ordered for every acting member. The combat
        // state's target is written along with the order, and a member without a combat state gets
        // the order alone.
        for (CCCreature* member : members)
        {
            orders.Attack(member->GetId(), object->GetId());
            if (CombatState* combat = member->GetCombatState())
                combat->targetId = object->GetId();
        }
        return true;
    case ActionUse:
    {
        CCObject* used = object;
        // Using a dead creature that has a loot container means using the container. If the
        // container can no longer be found, the body itself stays the used object.
        if (CCCreature* body = object->AsCreature(); body && body->IsDead() && body->GetLootContainerId() != InvalidObjectId)
        {
            if (CCObject* loot = ExploreObjects::FindObject(body->GetLootContainerId()))
                used = loot;
        }
        CCPlaceable* placeable = used->AsPlaceable();
        // The index picks among the placeable's actions for its present state: the primary
        // handlers pass 0 and the secondary ones pass 1. An object that is not a placeable yields
        // action 0, for which no order is given.
        const uint16_t action = placeable ? placeable->GetStateAction(actionIndex) : 0;
        if (!members.empty() && action != 0)
            orders.Interact(members.front()->GetId(), used->GetId(), action);
        return true;
    }
    // ActionItem, ActionNone and ActionNotNow end here. The handlers for the object under the
    // cursor pass this false on as their own answer.
    default:
        return false;
    }
}

// Decides whether an ability is used at once or the player is asked for a target. The order of
// choice is the caster, then the shared current target, then the caster's own target if the
// ability allows it, and last interactive targeting.
void GameModeExplore::PerformAbility(int32_t ability, ObjectId caster, ObjectId item)
{
    const int32_t flags = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, ability, ExploreObjects::TargetFlagsColumn, 0);
    // An ability without target flags, or without a readable row, stops here and leaves the
    // targeting state untouched.
    if (flags == 0)
        return;
    TargetingState& state = GetTargeting();
    state.forceVisualRebuild = true;
    const int32_t useType = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, ability, ExploreObjects::UseTypeColumn, 0);
    CCCreature* casterCreature = ExploreObjects::FindCreature(caster);
    CCCreatureStats* stats = casterCreature ? casterCreature->GetStats() : nullptr;
    // The value is -1 for a caster without stats, 0 for an inactive ability and 1 for an active
    // one. Keeping -1 apart from 0 matters little below, where only 1 is tested.
    const int32_t activeState = stats ? (stats->IsAbilityActive(ability) ? 1 : 0) : -1;
    // A caster without stats skips the activation check altogether. With stats, the check also
    // receives the tag of the item used, which is empty when the id names no item.
    if (stats)
    {
        CGameObject* itemObject = item == InvalidObjectId ? nullptr : ObjectRegistry::Find(item);
        CCItem* carried = itemObject ? itemObject->AsItem() : nullptr;
        const YDBase::YDString tag = carried ? carried->GetTag() : YDBase::YDString();
        if (stats->CanActivateAbility(ability, nullptr, tag) == 0)
            return;
    }
    // Three cases go straight to the caster. The first wants the player flag alone; with a further
    // flag set as well, the force-self input must be active. The third is an ability of use type 2
    // that is already active, whatever its flags allow.
    const bool selfCast = flags == TargetingState::TargetsPlayer ||
                          (Ydrin::GetInput().IsActionActive(ForceSelfTargetAction) &&
                           (flags & TargetingState::TargetsPlayer) != 0) ||
                          (useType == 2 && activeState == 1);
    // The object is the target here, so the point is left at zero. The same holds for the other
    // direct uses below.
    if (selfCast)
        UseAbility(ability, caster, item, caster, Math::Vector3f(0.0f, 0.0f, 0.0f));
    else
    {
        const bool autoTarget = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, ability, ExploreObjects::AutoTargetColumn, 0) != 0;
        const ObjectId current = GetFamilyState().currentTargetId;
        // The stored id may belong to an object that is gone, so it is looked up first. An
        // existing current target settles the matter: if it does not fit the flags, targeting
        // starts and the caster's own target is not tried.
        if (ExploreObjects::FindObject(current))
        {
            if (IsValidTarget(current, flags))
                UseAbility(ability, caster, item, current, Math::Vector3f(0.0f, 0.0f, 0.0f));
            else
                StartAbilityTargeting(ability, caster, item);
        }
        else if (autoTarget && casterCreature)
        {
            // The caster's own target must both exist and fit the ability's flags; failing either,
            // the player chooses.
            const ObjectId target = GetCreatureTargetId(casterCreature);
            if (ExploreObjects::FindObject(target) && IsValidTarget(target, flags))
                UseAbility(ability, caster, item, target, Math::Vector3f(0.0f, 0.0f, 0.0f));
            else
                StartAbilityTargeting(ability, caster, item);
        }
        else
            StartAbilityTargeting(ability, caster, item);
    }
    // The rows are looked up by the ability in the targeting state, not by the parameter, so these
    // lines work on what that state holds after the calls above. Moved ahead of them, they would
    // read the state as it was before this request.
    state.areaEffectRow = ExploreObjects::RuleInt(ExploreObjects::AbilityTable, state.abilityId, ExploreObjects::AreaRowColumn, 0);
    // A row of 1 or more always means a circle: row 5 gives ShapeCircle without a look at the
    // shape column. Row 0 or a negative one takes the shape from the ability's own column.
    state.shape = state.areaEffectRow < 1 ? ExploreObjects::RuleInt(ExploreObjects::AbilityTable, state.abilityId, ExploreObjects::ShapeColumn, 0)
                                          : TargetingState::ShapeCircle;
}

bool GameModeExplore::MoveToCursor()
{
    ExploreFamilyState& family = GetFamilyState();
    // A move takes two messages: the press arms movePending and the release arrives here. A
    // release that was not armed only makes the click sound.
    if (!family.movePending)
    {
        PlayClick();
        return true;
    }
    // Disarmed before the checks below, so a press is used up even when the player is missing,
    // dead or pointing at ground out of reach.
    family.movePending = false;
    CCCreature* player = ExploreObjects::Player();
    if (!player)
        return false;
    if (player->IsDead() || !m_groundReachable || !m_groundHit)
        return true;
    // No ray is cast here: the goal is the ground hit the last pick stored, tested for null above.
    // The interaction signal and the training step below follow even if the player has no movement
    // controller.
    if (DirectMovementController* mover = player->GetDirectMovementController())
        mover->MoveToClickedPoint(Math::Vector3f(m_groundHit->position.x, m_groundHit->position.y, m_groundHit->position.z));
    // InvalidObjectId marks a move to bare ground, with no object to interact with.
    PlayerInteraction::Get().SignalInteraction(player->GetId(), InvalidObjectId);
    if (Client::ITrainingState* training = Client::GetTrainingState())
        training->SignalTrainingStep(TrainingMoveStep);
    return true;
}

void GameModeExplore::TeleportPlayerToCursor()
{
    CCCreature* player = ExploreObjects::Player();
    // The area is tested here because the jump command at the end needs its object id.
    if (!m_groundReachable || !m_groundHit || !player || !player->GetArea())
        return;
    // The point is copied up front, so the steps below do not depend on the stored hit any more.
    const Math::Vector3f point(m_groundHit->position.x, m_groundHit->position.y, m_groundHit->position.z);
    player->RemoveClassifiedEffects();
    // The object link is stopped and released before the position changes. The player is then
    // placed directly and also given a jump command to the same point.
    player->GetObjectLink().SetRate(0.0f);
    player->GetObjectLink().Release();
    player->PlayIdleAnimation(true);
    player->SetPosition(point, true);
    player->AddJumpToLocationCommand(point, player->GetArea()->GetAreaObjectId(), 0, 0, 0);
}

void GameModeExplore::AssignHostileUnderCursor()
{
    CCParty* party = ExploreObjects::Party();
    if (!party)
        return;
    // The acting members are gathered once before the loop, so a change of selection caused by a
    // message sent inside it does not alter who is visited.
    for (CCCreature* member : ActingMembers(*party))
    {
        if (GetHostileCommandTarget(ExploreObjects::Player()) != InvalidObjectId)
            Messages::Send(PerformPrimaryActionOnTargetUnderCursorMessage(), this);
        if (CombatState* combat = member->GetCombatState())
            combat->targetId = m_objectUnderCursorId;
    }
}

// Finds the first hostile target among the creature's queued attack and ability orders, and falls
// back on the command being carried out. A dead or missing creature has none.
ObjectId GameModeExplore::GetHostileCommandTarget(CCCreature* creature)
{
    if (!creature || creature->IsDead())
        return InvalidObjectId;
    CommandQueue& queue = creature->GetCommandQueue();
    // Gives InvalidObjectId both for a command of another type and for an attack or ability
    // without a target. The walk below needs to tell the two apart and so tests the type itself
    // first.
    auto targetOf = [](const CommandNode& node) -> ObjectId {
        const uint8_t type = node.GetCommandType();
        if (type != kAttackCommand && type != kUseAbilityCommand)
            return InvalidObjectId;
        const CDataArrays* data = node.GetParameters();
        return data ? data->GetObjectId(0) : InvalidObjectId;
    };
    // A queue of a move, an attack on a friend and an ability on a hostile skips the first, passes
    // the second and returns the third. If an attack without a target stands before the hostile
    // one, the walk stops there and the current command decides.
    for (int32_t i = 0; i < queue.Count(); ++i)
    {
        const CommandNode* node = queue.At(i);
        if (!node)
            continue;
        const uint8_t type = node->GetCommandType();
        if (type != kAttackCommand && type != kUseAbilityCommand)
            continue;
        const ObjectId target = targetOf(*node);
        // An order without a target ends the walk.
        if (target == InvalidObjectId)
            break;
        if (IsHostileCreature(target))
            return target;
    }
    // Reached when the queue held no hostile target and also when the walk was cut short. The
    // current command has to pass the same type and hostility tests.
    const CommandNode* current = creature->GetCurrentCommand();
    const ObjectId target = current ? targetOf(*current) : InvalidObjectId;
    return IsHostileCreature(target) ? target : InvalidObjectId;
}

// On false the output is left as the caller set it, so the result must be checked before the value
// is read. The level-up query below keeps the same rule.
bool GameModeExplore::QueryIgnoreItemRequirements(ObjectId item, bool& out)
{
    CGameObject* object = item == InvalidObjectId ? nullptr : ObjectRegistry::Find(item);
    const CCItem* carried = object ? object->AsItem() : nullptr;
    if (!carried)
        return false;
    out = carried->HasRulesProperty();
    return true;
}

bool GameModeExplore::QueryCanLevelUpFromCharacterSheet(ObjectId creature, bool& out)
{
    const CCCreature* found = ExploreObjects::FindCreature(creature);
    if (!found)
        return false;
    out = found->CanLevelUp();
    return true;
}

// An unknown creature also gives 0, so the result alone does not tell whether the creature was
// found.
int32_t GameModeExplore::QueryGender(ObjectId creature)
{
    const CCCreature* found = ExploreObjects::FindCreature(creature);
    return found ? found->GetGender() : 0;
}

// --- handlers --------------------------------------------------------------------------------------------

bool GameModeExplore::HandleMessage(const FocusCameraOnObject& message)
{
    if (CameraControllerBase* camera = GetActiveCameraController())
        camera->SetFollowedCreature(static_cast<ObjectId>(message.object));
    return true;
}

bool GameModeExplore::HandleMessage(const SelectNextCharacterMessage& message)
{
    return SendToParty(message);
}

bool GameModeExplore::HandleMessage(const SelectPreviousCharacterMessage& message)
{
    return SendToParty(message);
}

bool GameModeExplore::HandleMessage(const PerformPrimaryActionOnTargetUnderCursorMessage&)
{
    CCObject* object = ExploreObjects::FindObject(m_objectUnderCursorId);
    // The object is tested first because the action kind is worked out from it. With nothing under
    // the cursor the message is answered with false.
    return object && PerformAction(object, GetPrimaryActionKind(object), 0);
}

bool GameModeExplore::HandleMessage(const PerformSecondaryActionOnTargetUnderCursorMessage&)
{
    CCObject* object = ExploreObjects::FindObject(m_objectUnderCursorId);
    // The index 1 asks for the second state action of a placeable; it has no effect on talking or
    // attacking.
    return object && PerformAction(object, GetSecondaryActionKind(object), 1);
}

bool GameModeExplore::HandleMessage(const PerformAbilityMessage& message)
{
    // The message's target field fills the item parameter here. The target of the ability is not
    // taken from the message but chosen inside PerformAbility.
    PerformAbility(static_cast<int32_t>(message.ability), static_cast<ObjectId>(message.creature),
                   static_cast<ObjectId>(message.target));
    return true;
}

bool GameModeExplore::HandleMessage(const PerformAbilityOnPlayerMessage& message)
{
    ConfirmTarget(static_cast<ObjectId>(message.target));
    return true;
}

bool GameModeExplore::HandleMessage(const PerformAbilityOnTargetUnderCursorMessage&)
{
    ConfirmTargetUnderCursor();
    return true;
}

bool GameModeExplore::HandleMessage(const PerformAbilityOnSelectedTargetMessage&)
{
    // Confirms with the target chosen by cycling, so the object under the cursor plays no part.
    ConfirmTarget(GetFamilyState().currentTargetId);
    return true;
}

bool GameModeExplore::HandleMessage(const PerformUseObjectMessage& message)
{
    // The order goes to the creature the message names, without regard to the selection. The
    // action is cut to 16 bits, the width of a placeable's state action, so 0x10005 would arrive
    // as 5.
    PlayerInteraction::Get().Interact(static_cast<ObjectId>(message.creature), static_cast<ObjectId>(message.object),
                                      static_cast<int32_t>(static_cast<uint16_t>(message.useAction)));
    return true;
}

bool GameModeExplore::HandleMessage(const CancelAbilityTargetingMessage&)
{
    PlayClick();
    CancelTargeting();
    return true;
}

bool GameModeExplore::HandleMessage(const PerformDefaultActionOnTargetMessage&)
{
    CCObject* object = ExploreObjects::FindObject(GetFamilyState().currentTargetId);
    // Having no current target still counts as handled, unlike the handler for the object under
    // the cursor. With a target, the answer is that of PerformAction.
    if (!object)
        return true;
    return PerformAction(object, GetPrimaryActionKind(object), 0);
}

bool GameModeExplore::HandleMessage(const PerformSecondaryActionOnTargetMessage&)
{
    CCObject* object = ExploreObjects::FindObject(GetFamilyState().currentTargetId);
    // The result of PerformAction is dropped, so this message is answered with true even for a
    // kind that does nothing.
    if (object)
        PerformAction(object, GetSecondaryActionKind(object), 1);
    return true;
}

bool GameModeExplore::HandleMessage(const SelectNextHostileTargetMessage&)
{
    // The six cycling handlers differ only in filter and direction, and all of them move the one
    // shared current target.
    return CycleTarget(&ActionTargetFilter, 1);
}

bool GameModeExplore::HandleMessage(const SelectPreviousHostileTargetMessage&)
{
    return CycleTarget(&ActionTargetFilter, -1);
}

bool GameModeExplore::HandleMessage(const SelectNextUsableObjectMessage&)
{
    return CycleTarget(&UsableObjectFilter, 1);
}

bool GameModeExplore::HandleMessage(const SelectPreviousUsableObjectMessage&)
{
    return CycleTarget(&UsableObjectFilter, -1);
}

bool GameModeExplore::HandleMessage(const SelectNextCreatureTargetMessage&)
{
    return CycleTarget(&CreatureTargetFilter, 1);
}

bool GameModeExplore::HandleMessage(const SelectPreviousCreatureTargetMessage&)
{
    return CycleTarget(&CreatureTargetFilter, -1);
}

bool GameModeExplore::HandleMessage(const ShowAllFloatiesMessage&)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // The interface keeps a hidden flag, so showing the floaties means clearing it.
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->SetFloatiesHidden(false);
    return true;
}

bool GameModeExplore::HandleMessage(const HideAllFloatiesMessage&)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->SetFloatiesHidden(true);
    return true;
}

bool GameModeExplore::HandleMessage(const CameraZoomInMessage&)
{
    if (CameraControllerBase* camera = GetActiveCameraController())
        camera->AddZoomInStep();
    return true;
}

bool GameModeExplore::HandleMessage(const CameraZoomOutMessage&)
{
    if (CameraControllerBase* camera = GetActiveCameraController())
        camera->AddZoomOutStep();
    return true;
}

bool GameModeExplore::HandleMessage(const PreMoveCharacterToLocationMessage&)
{
    // Only arms the move; nothing moves until the matching release reaches MoveToCursor. The flag
    // lies in the family state, so it outlasts a switch between explore and combat.
    GetFamilyState().movePending = true;
    return true;
}

bool GameModeExplore::HandleMessage(const MoveCharacterToLocationMessage&)
{
    return MoveToCursor();
}

bool GameModeExplore::HandleMessage(const ToggleRunWalkMessage& message)
{
    return SendToParty(message);
}

bool GameModeExplore::HandleMessage(const ToggleTacticalCameraMessage&)
{
    return true;
}

bool GameModeExplore::HandleMessage(const TeleportPlayerMessage&)
{
    TeleportPlayerToCursor();
    return true;
}

bool GameModeExplore::HandleMessage(const SelectPartyMemberIndexMessage& message)
{
    return SendToParty(message);
}

bool GameModeExplore::HandleMessage(const ToggleFullPartySelectMessage& message)
{
    return SendToParty(message);
}

bool GameModeExplore::HandleMessage(const ToggleHoldPartyMessage& message)
{
    return SendToParty(message);
}

bool GameModeExplore::HandleMessage(const SelectPartyMemberUnderCursorMessage& message)
{
    // Works on the object the last pick stored. The message decides whether the creature joins the
    // selection, while the centring handlers below pass false.
    if (CCParty* party = ExploreObjects::Party())
        party->SelectCreature(m_objectUnderCursorId, message.addToSelection);
    return true;
}

bool GameModeExplore::HandleMessage(const SelectHostileUnderCursorMessage&)
{
    AssignHostileUnderCursor();
    return true;
}

bool GameModeExplore::HandleMessage(const StopDragSelectMessage&)
{
    // The result is dropped on purpose of the answer: a stop that finds no running drag is handled
    // just the same.
    EndDragSelect();
    return true;
}

bool GameModeExplore::HandleMessage(const ShowPartyPickerMessage&)
{
    // Only asks the application for the party picker; this handler does not leave the mode itself.
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->RequestGameMode(GameModeNumber::PartyPicker, 0, nullptr);
    return true;
}

bool GameModeExplore::HandleMessage(const CenterOnMainPartyMemberMessage&)
{
    // The selection stays as it is, in contrast to the two centring handlers below.
    ResyncCamera();
    return true;
}

bool GameModeExplore::HandleMessage(const CenterOnObjectUnderCursorMessage&)
{
    // The selection is changed before the camera is resynchronised; the next handler keeps the
    // same order with the creature its message names.
    if (CCParty* party = ExploreObjects::Party())
        party->SelectCreature(m_objectUnderCursorId, false);
    ResyncCamera();
    return true;
}

bool GameModeExplore::HandleMessage(const CenterOnObjectMessage& message)
{
    if (CCParty* party = ExploreObjects::Party())
        party->SelectCreature(static_cast<ObjectId>(message.creature), false);
    ResyncCamera();
    return true;
}

bool GameModeExplore::HandleMessage(const SetQuickslotMessage& message)
{
    // The message is handed directly to the creature it names as receiver. If that creature no
    // longer exists, the message is dropped and still counts as handled.
    if (CCCreature* creature = ExploreObjects::FindCreature(static_cast<ObjectId>(message.receiver)))
        creature->HandleMessage(message);
    return true;
}

bool GameModeExplore::HandleMessage(const ActivateLinearTargetModeMessage&)
{
    // Entering the linear or the analog target mode does the same here: the starting object for
    // cycling becomes the shared target, from which later steps go on.
    SetTarget(GetCycleStart());
    return true;
}

bool GameModeExplore::HandleMessage(const ActivateAnalogTargetModeMessage&)
{
    SetTarget(GetCycleStart());
    return true;
}

bool GameModeExplore::HandleMessage(const EnableObjectGlowMessage&)
{
    // The flag must change before the refresh, because objects read it while they refresh their
    // glow. The other way round they would keep the old look until something else refreshed them.
    GetFamilyState().glowEnabled = true;
    RefreshAreaGlow();
    return true;
}

bool GameModeExplore::HandleMessage(const DisableObjectGlowMessage&)
{
    // Follows the same order as switching the glow on: the flag first, then the refresh that makes
    // the objects read it.
    GetFamilyState().glowEnabled = false;
    RefreshAreaGlow();
    return true;
}
