/*
 * Runs commands through two tables indexed by command type: ExecuteCommand calls a start handler,
 * which may queue sub-actions on the object, and FinishCommand calls a finish handler. Initialize
 * has to fill the tables first; until then both calls find null entries and return 0. The start
 * handlers hand each sub-action its own parameter set, so the node's parameters stay intact for
 * the finish. The finish handlers below do their type's clean-up and then go through
 * FinishGeneric, which clears the queue, files the node as the previous command and reports the
 * end to scripts. The result and extra values reach them through members.
 */
#include "world/actions/CSCommandHandler.h"

#include "world/actions/CommandQueue.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

#include "base/log/Log.h"
#include "base/math/Quaternion.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/SubActionNode.h"

#include <algorithm>

CSCommandHandler::CSCommandHandler() : m_pool(FirstBlockNodes)
{
    m_previousSource = SetCommandNodeSource(this);
    // GetInstalled compares this pointer with the current source. If another source is put in over
    // this handler the two differ, and callers fall back to the virtual interface.
    s_installed = this;
}

CSCommandHandler::~CSCommandHandler()
{
    // The old source is put back only while this handler is still the current one; a source
    // installed later stays in place.
    if (GetCommandNodeSource() == this)
        SetCommandNodeSource(m_previousSource);
    if (s_installed == this)
        s_installed = nullptr;
}

std::unique_ptr<CSCommandHandler> CSCommandHandler::Create()
{
    return std::make_unique<CSCommandHandler>();
}

CommandNode* CSCommandHandler::NewCommandNode()
{
    // The allocation comes before the id is worked out, so a failed one uses up no id.
    CommandNode* node = m_pool.Allocate();
    if (!node)
        return nullptr;
    // The counter wraps to 0 after 65535; 0 names no command, so the cycle starts again at 1.
    const uint16_t id = m_nextId == 0 ? 1 : m_nextId;
    node->SetId(id);
    // The sum is made as an int and cut back to 16 bits: 65535 + 1 is 65536, which is stored as 0
    // and read as 1 by the next call.
    m_nextId = static_cast<uint16_t>(id + 1);
    return node;
}

// Unlike NewCommandNode, this neither stamps an id nor moves the counter, so a caller that needs a
// particular id sets it itself.
CommandNode* CSCommandHandler::AcquireCommandNode()
{
    return m_pool.Allocate();
}

namespace
{
using Params = std::unique_ptr<CDataArrays>;


// Sub-action ids the start handlers queue.
enum SubAction : int32_t
{
    // These numbers go to AddSubAction unchanged, so altering one queues a different sub-action.
    // CopyTargetFor returns further ids that have no name here.
    ApproachStep = 4,
    AnimationSetStep = 5,
    ConversationSignalStep = 12,
    MoveToPointStep = 14,
    MoveToObjectStep = 15,
    DropStep = 17,
    PickUpStep = 18,
    UsePlaceableStep = 21,
    WeaponSetStep = 22,
    GiveStep = 30,
    TakeStep = 31,
    WaitStep = 36,
    PlayAnimationStep = 37,
    FaceObjectStep = 39,
    FacePointStep = 40,
    FaceDirectionStep = 42,
    FlyStep = 47,
    WeaponsStep = 48,
    EffectAnimationStep = 51,
    SitStep = 53,
};

// Must stay equal to the type that Initialize pairs with StartMoveToLocation, and that type must
// be in the move-type list, or the movement mode comes out as 0.
constexpr uint8_t MoveToLocationCommand = 20;
}

// AddSubAction takes its parameters by unique_ptr, so each step needs a set of its own. Copying
// also lets a handler change slots while the node keeps the values that FinishGeneric and the
// completion event read later.
std::unique_ptr<CDataArrays> CSCommandHandler::CopyOf(const CommandNode* node)
{
    const CDataArrays* own = node ? node->GetParameters() : nullptr;
    return own ? std::make_unique<CDataArrays>(*own) : std::make_unique<CDataArrays>();
}

const CDataArrays& CSCommandHandler::ParametersOf(const CommandNode* node)
{
    // One shared empty set serves nodes without parameters, so the returned reference outlives the
    // call. Otherwise the reference points into the node and is good only while the node keeps its
    // parameters.
    static const CDataArrays none;
    const CDataArrays* own = node ? node->GetParameters() : nullptr;
    return own ? *own : none;
}

void CSCommandHandler::Initialize()
{
    // Both tables are cleared first, so a repeated call does not keep old handlers for types the
    // list below leaves out.
    for (uint8_t type = 0; type < CommandTypeCount; ++type)
    {
        m_execute[type] = nullptr;
        m_finish[type] = nullptr;
    }
    struct Entry
    {
        uint8_t type;
        Handler start;
        Handler finish;
    };
    const Handler generic = &CSCommandHandler::FinishGenericHandler;
    const Handler deactivating = &CSCommandHandler::FinishDeactivating;
    // Types 34 and 35 have no handlers; attack, ability and deathblow fill theirs below.
    const Entry entries[] = {
        {2, &CSCommandHandler::StartNothing, generic},
        {3, &CSCommandHandler::StartNothing, generic},
        {4, &CSCommandHandler::StartCopy, generic},
        {5, &CSCommandHandler::StartIfObject, generic},
        {6, &CSCommandHandler::StartCopyAlways, generic},
        {7, &CSCommandHandler::StartGiveItem, generic},
        {8, &CSCommandHandler::StartTakeItem, generic},
        {9, &CSCommandHandler::StartCopy, generic},
        {10, &CSCommandHandler::StartCopy, generic},
        {11, &CSCommandHandler::StartCopy, generic},
        {12, &CSCommandHandler::StartCopy, generic},
        {13, &CSCommandHandler::StartCopy, generic},
        {14, &CSCommandHandler::StartPlayAnimation, deactivating},
        {15, &CSCommandHandler::StartCopy, generic},
        {16, &CSCommandHandler::StartIfObject, generic},
        {17, &CSCommandHandler::StartIfObject, generic},
        {18, &CSCommandHandler::StartConversation, generic},
        {19, &CSCommandHandler::StartDone, generic},
        {20, &CSCommandHandler::StartMoveToLocation, deactivating},
        {21, &CSCommandHandler::StartMoveToObject, &CSCommandHandler::FinishMovement},
        {22, &CSCommandHandler::StartCopyWithMovement, deactivating},
        {23, &CSCommandHandler::StartIfObject, generic},
        {24, &CSCommandHandler::StartIfObject, generic},
        {26, &CSCommandHandler::StartDone, generic},
        {27, &CSCommandHandler::StartDropOrPickUp, generic},
        {28, &CSCommandHandler::StartDropOrPickUp, generic},
        {29, &CSCommandHandler::StartDone, generic},
        {30, &CSCommandHandler::StartDone, generic},
        {31, &CSCommandHandler::StartUseObject, generic},
        {32, &CSCommandHandler::StartEffectAnimation, &CSCommandHandler::FinishEffectAnimation},
        {33, &CSCommandHandler::StartCopyWithMovement, &CSCommandHandler::FinishMovement},
        {36, &CSCommandHandler::StartCopyAlways, generic},
        {37, &CSCommandHandler::StartSit, generic},
        {39, &CSCommandHandler::StartWeapons, generic},
        {40, &CSCommandHandler::StartWeaponSet, generic},
        {41, &CSCommandHandler::StartCopy, &CSCommandHandler::FinishTurn},
        {42, &CSCommandHandler::StartFly, generic},
    };
    for (const Entry& entry : entries)
    {
        m_execute[entry.type] = entry.start;
        m_finish[entry.type] = entry.finish;
    }
    // Has to follow the clearing loop above, which would otherwise wipe the combat entries again.
    InitializeCombatCommands();
    for (uint32_t type : {18u, 20u, 22u, 21u, 31u, 33u})
    {
        // The list is not cleared like the tables are, so this check keeps a second Initialize
        // from adding the same types twice.
        if (std::find(m_moveTypes.begin(), m_moveTypes.end(), type) == m_moveTypes.end())
            m_moveTypes.push_back(type);
    }
}

// The return value tells the caller whether the node was taken: 0 means it was not made current
// and stays with the caller. 1 is returned even when the start handler itself answers 0, for
// instance when a move's target cannot be found.
int32_t CSCommandHandler::ExecuteCommand(CCObject* object, CommandNode* node)
{
    if (!object || !node || !object->GetActionState())
        return 0;
    const uint8_t type = node->GetCommandType();
    if (type >= CommandTypeCount)
    {
        QM_LOG(Error, u"Commands: type %u is unknown; the command is not started", static_cast<uint32_t>(type));
        return 0;
    }
    const Handler start = m_execute[type];
    if (!start)
        return 0;
    // The node becomes current before its handler runs, so sub-actions are queued with their
    // command already in place.
    object->GetActionState()->SetCurrentCommand(node);
    object->OnCommandStarted(type);
    // The start handler's own answer only tells whether it queued anything; the node is taken.
    (this->*start)(node, object);
    return 1;
}

int32_t CSCommandHandler::FinishCommand(CCObject* object, CommandNode* node, int32_t result, int32_t extra)
{
    // Handlers take only the node and the object, so the result and extra travel in these members.
    // They keep their values until the next FinishCommand, and a nested one overwrites them; the
    // handlers below therefore read them before the completion event goes out.
    m_finishResult = result;
    m_finishExtra = extra;
    // A null node is looked up as type 0, which the list in Initialize leaves without a handler.
    const uint8_t type = node ? node->GetCommandType() : 0;
    if (type >= CommandTypeCount)
    {
        QM_LOG(Error, u"Commands: type %u is unknown; the command cannot be finished", static_cast<uint32_t>(type));
        return 0;
    }
    const Handler finish = m_finish[type];
    if (!finish)
        return 0;
    return (this->*finish)(node, object);
}

int32_t CSCommandHandler::FinishGeneric(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    // Every command that ends writes this line; one string serves them all.
    static const YDBase::YDString clearing(u"Server: Clearing Command (Generic)");
    object->TraceCommand(clearing);
    CommandActionState* state = object->GetActionState();
    if (state)
    {
        // Steps still waiting belong to the command that is ending; left in the queue they would
        // run on under the next one.
        state->ReleasePendingSubActions();
        // The current command is taken off only if it is this node, so finishing some other node
        // does not remove the command in progress.
        if (state->GetCurrentCommand() == node)
            state->TakeCurrentCommand();
    }
    // The node is still read below for the event and for its target, so it has to stay alive as
    // the previous command until this method returns.
    object->SetPreviousCommand(node);
    // The node's completion event serves only as a switch here: 0 sends nothing, and any other
    // value sends CommandCompleteEvent, not the node's own number.
    if (node && node->GetCompletionEvent() != 0)
        SendCommandCompleteEvent(node, object);
    // The creature gets object id 0 of the command's parameters, or InvalidObjectId when there is
    // no node or it has no parameters.
    if (CCCreature* creature = object->AsCreature())
        creature->EndCommand(node && node->GetParameters() ? ParametersOf(node).GetObjectId(0) : InvalidObjectId);
    return 1;
}

void CSCommandHandler::SendCommandCompleteEvent(CommandNode* node, CCObject* object)
{
    if (!object)
        return;
    const CDataArrays& p = ParametersOf(node);
    // The event is not freed here; one of the two signal calls at the end takes it on. Its slots
    // are: object ids 0 the object itself, 1 the command's first object, 2 the last hostile actor
    // (result -9 on a creature only); ints 0 the command type, 1 the result, 2 a type 25 command's
    // int 0. A type 21 command ending with result 1 carries the ints 21 and 1.
    auto* event = new CScriptEvent();
    event->SetEventType(CommandCompleteEvent);
    event->SetCreator(object->GetId());
    // Each list is written from its last element down, so that it is made at its size in one
    // allocation rather than grown once per element; the values and sizes are the same.
    if (m_finishResult == -9 && object->AsCreature())
        event->SetObjectId(2, object->GetLastHostileActor());
    event->SetObjectId(1, node && node->GetParameters() ? p.GetObjectId(0) : InvalidObjectId);
    event->SetObjectId(0, object->GetId());
    if (node && node->GetCommandType() == 25)
        event->SetInt(2, p.GetInt(0));
    event->SetInt(1, m_finishResult);
    event->SetInt(0, node ? node->GetCommandType() : 0);
    if (m_finishExtra == 1)
        object->SignalEvent(event);
    else
        object->SignalEventLater(event);
}

int32_t CSCommandHandler::GetMovementModeForCommand(CCCreature* creature, uint8_t type) const
{
    // A null creature also ends here, so handlers can pass AsCreature() unchecked and
    // non-creatures get mode 0. The list is empty until Initialize has run.
    if (!creature || std::find(m_moveTypes.begin(), m_moveTypes.end(), type) == m_moveTypes.end())
        return 0;
    const CombatState* combat = creature->GetCombatState();
    if (!combat)
        return 2;
    // Combat state 1 is tested first, so it gives mode 1 even while the weapons are sheathed.
    if (combat->state == 1)
        return 1;
    return combat->weaponsDrawn ? 1 : 2;
}

// --- start handlers ----------------------------------------------------------------------------

int32_t CSCommandHandler::CopyTargetFor(uint8_t type)
{
    switch (type)
    {
    case 4: return 27;
    case 6: return 29;
    case 9: return 32;
    case 10: return 33;
    case 11: return 34;
    case 12: return 35;
    case 13: return WaitStep;
    case 15: return 38;
    case 22: return 52;
    case 33: return 16;
    case 36: return 49;
    case 41: return FaceDirectionStep;
    default: return 0;
    }
}

// Not the same as having no handler: ExecuteCommand still makes the node current and returns 1,
// but nothing is queued to carry it out.
int32_t CSCommandHandler::StartNothing(CommandNode*, CCObject*)
{
    return 0;
}

// Queues nothing, as StartDone does; the two differ only in the answer for a null object, which
// ExecuteCommand does not use.
int32_t CSCommandHandler::StartIfObject(CommandNode*, CCObject* object)
{
    return object ? 1 : 0;
}

int32_t CSCommandHandler::StartDone(CommandNode*, CCObject*)
{
    return 1;
}

int32_t CSCommandHandler::StartCopy(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    object->AddSubAction(CopyTargetFor(node->GetCommandType()), CopyOf(node), 0, 0, 0);
    return 1;
}

// Queues the same step as StartCopy and differs only in answering 1 without an object.
int32_t CSCommandHandler::StartCopyAlways(CommandNode* node, CCObject* object)
{
    if (object)
        object->AddSubAction(CopyTargetFor(node->GetCommandType()), CopyOf(node), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartCopyWithMovement(CommandNode* node, CCObject* object)
{
    if (!object)
        return 1;
    Params p = CopyOf(node);
    // Int 2 of the copy is overwritten with the mode. Both types using this handler, 22 and 33,
    // are move types, so a creature gets 1 or 2 and any other object 0.
    p->SetInt(2, GetMovementModeForCommand(object->AsCreature(), node->GetCommandType()));
    object->AddSubAction(CopyTargetFor(node->GetCommandType()), std::move(p), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartGiveItem(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    const CDataArrays& p = ParametersOf(node);
    // Only a creature walks up to the receiver and turns to it, and the receiver is object id 1 of
    // the command. Any other object hands the item over from where it is.
    if (object->AsCreature())
    {
        Params approach = std::make_unique<CDataArrays>();
        approach->SetObjectId(0, p.GetObjectId(1));
        approach->SetFloat(1, 0.0f);
        approach->SetFloat(0, 0.1f);
        approach->SetFloat(3, 0.5f);
        object->AddSubAction(ApproachStep, std::move(approach), 0, 0, 0);
        Params face = std::make_unique<CDataArrays>();
        face->SetObjectId(0, p.GetObjectId(1));
        object->AddSubAction(FaceObjectStep, std::move(face), 0, 0, 0);
    }
    object->AddSubAction(GiveStep, CopyOf(node), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartTakeItem(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    const CDataArrays& p = ParametersOf(node);
    if (object->AsCreature())
    {
        Params approach = std::make_unique<CDataArrays>();
        // Here the object to walk to is id 0, whereas giving uses id 1. Only the id is set, so the
        // step gets none of the distances that StartGiveItem fills in.
        approach->SetObjectId(0, p.GetObjectId(0));
        object->AddSubAction(MoveToObjectStep, std::move(approach), 0, 0, 0);
        Params face = std::make_unique<CDataArrays>();
        face->SetObjectId(0, p.GetObjectId(0));
        object->AddSubAction(FaceObjectStep, std::move(face), 0, 0, 0);
    }
    object->AddSubAction(TakeStep, CopyOf(node), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartPlayAnimation(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    const CDataArrays& p = ParametersOf(node);
    Params play = std::make_unique<CDataArrays>();
    // Each value type has its own numbering in the parameters, so int 4 here and bool 4 below are
    // separate values and both have to be copied.
    for (uint32_t i : {0u, 2u, 4u, 5u, 7u})
        play->SetInt(i, p.GetInt(i));
    play->SetFloat(3, p.GetFloat(3));
    play->SetBool(4, p.GetBool(4));
    // The fourth argument is the inverse of bool 7: a 0 there passes 1, anything else passes 0.
    object->AddSubAction(PlayAnimationStep, std::move(play), 0, p.GetBool(7) == 0 ? 1 : 0, 0);
    if (!p.GetString(0).IsEmpty())
    {
        const int32_t kind = p.GetInt(1);
        // Kinds 0 and 1 take effect before the animation, kind 2 after it; any other kind has no
        // set to apply, and the parameters are not made at all.
        if (kind == 0 || kind == 1 || kind == 2)
        {
            Params set = std::make_unique<CDataArrays>();
            set->SetString(0, p.GetString(0));
            set->SetInt(1, kind);
            // The play step is already queued by now, so kinds 0 and 1 pass 1 as the third
            // argument to get ahead of it, while kind 2 passes 0 and follows it.
            object->AddSubAction(AnimationSetStep, std::move(set), kind == 2 ? 0 : 1, 0, 0);
        }
    }
    return 1;
}

int32_t CSCommandHandler::StartConversation(CommandNode* node, CCObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    if (!creature)
        return 1;
    const CDataArrays& p = ParametersOf(node);
    CCObject* partner = object->LookupObject(p.GetObjectId(0));
    // The partner's conversation offset (its interaction radius) asks the speaker to stand that
    // far in front of it; without one the speaker only walks up to talking distance.
    const float offset = partner ? partner->GetInteractRadius() : 0.0f;
    // A missing partner has offset 0 too, so it takes the else branch, which needs only the id and
    // never touches the partner pointer.
    if (offset != 0.0f)
    {
        const Math::Vector4f& facing = partner->GetFacing();
        const Math::Vector3f ahead = Math::Vector3f::Normalize(Math::Vector3f(facing.x, facing.y, facing.z));
        const Math::Vector3f& at = partner->GetPositionValue();
        // The facing was normalized, so the sum is a true distance: a speaker of radius 0.5 and an
        // offset of 2 give a point 2.5 in front of the partner.
        const Math::Vector3f stand = at + ahead * (creature->GetRadius() + offset);
        // Both distances are measured from the partner, and squaring both keeps their order
        // without a root. With the point 2.5 away, a speaker 4 away walks (6.25 is less than 16),
        // while one 2 away neither walks nor turns (6.25 is not less than 4).
        if ((stand - at).LengthSquared() < (creature->GetPositionValue() - at).LengthSquared())
        {
            Params move = std::make_unique<CDataArrays>();
            move->SetFloat(0, creature->GetRadius());
            move->SetVector(0, stand);
            object->AddSubAction(MoveToPointStep, std::move(move), 0, 0, 0);
            Params face = std::make_unique<CDataArrays>();
            face->SetVector(0, at);
            object->AddSubAction(FacePointStep, std::move(face), 0, 0, 0);
        }
    }
    else
    {
        Params approach = std::make_unique<CDataArrays>();
        approach->SetObjectId(0, p.GetObjectId(0));
        approach->SetBool(1, 1);
        // Talking distance is at least 3 and grows with large speakers: radius 1 gives 3, radius
        // 2.5 gives 3.5.
        approach->SetFloat(0, std::max(3.0f, creature->GetRadius() + 1.0f));
        approach->SetInt(2, GetMovementModeForCommand(creature, node->GetCommandType()));
        object->AddSubAction(MoveToObjectStep, std::move(approach), 0, 0, 0);
    }
    // Queued after either branch, even when the speaker does not have to move, so the conversation
    // step follows any walking. Bool 0 is cleared in the copy only.
    Params signal = CopyOf(node);
    signal->SetBool(0, 0);
    object->AddSubAction(ConversationSignalStep, std::move(signal), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartMoveToLocation(CommandNode* node, CCObject* object)
{
    if (!object)
        return 1;
    const CDataArrays& p = ParametersOf(node);
    // The steps go in as wait, move, turn. Int 0 of the command feeds the wait; the move's copy
    // carries it as well.
    Params wait = std::make_unique<CDataArrays>();
    wait->SetInt(0, p.GetInt(0));
    object->AddSubAction(WaitStep, std::move(wait), 0, 0, 0);
    Params move = CopyOf(node);
    move->SetInt(2, GetMovementModeForCommand(object->AsCreature(), MoveToLocationCommand));
    object->AddSubAction(MoveToPointStep, std::move(move), 0, 0, 0);
    Params face = std::make_unique<CDataArrays>();
    // Vector 1 is a direction to face on arrival, not a point, hence FaceDirectionStep and not
    // FacePointStep.
    face->SetVector(0, p.GetVector(1));
    object->AddSubAction(FaceDirectionStep, std::move(face), 0, 0, 0);
    // This only sets the mark; FinishDeactivating acts on it once the command has ended.
    if (p.GetBool(10) != 0)
        object->SetDeactivateAfterAnimation(true);
    return 1;
}

int32_t CSCommandHandler::StartMoveToObject(CommandNode* node, CCObject* object)
{
    if (!object)
        return 1;
    const Math::Vector3f position = object->GetPositionValue();
    object->TraceCommand(YDBase::YDString::Formatted(u"Position before command: %f %f %f", position.x, position.y,
                                                     position.z));
    Params move = CopyOf(node);
    move->SetInt(2, GetMovementModeForCommand(object->AsCreature(), node->GetCommandType()));
    CCObject* target = object->LookupObject(move->GetObjectId(0));
    // Without a target nothing is queued, yet ExecuteCommand has already made the node current and
    // still reports it as taken.
    if (!target)
        return 0;
    // Placeables are reached with ApproachStep, the step StartUseObject also uses, and other
    // targets with MoveToObjectStep.
    object->AddSubAction(target->AsPlaceable() ? ApproachStep : MoveToObjectStep, std::move(move), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartDropOrPickUp(CommandNode* node, CCObject* object)
{
    if (!object || !object->AsCreature())
        return 1;
    const CDataArrays& p = ParametersOf(node);
    Params move = std::make_unique<CDataArrays>();
    // Vector 0 is both the place to walk to and the point to face. The last step gets the whole
    // parameter set, and type 27 drops where type 28 picks up.
    move->SetVector(0, p.GetVector(0));
    object->AddSubAction(MoveToPointStep, std::move(move), 0, 0, 0);
    Params face = std::make_unique<CDataArrays>();
    face->SetVector(0, p.GetVector(0));
    object->AddSubAction(FacePointStep, std::move(face), 0, 0, 0);
    object->AddSubAction(node->GetCommandType() == 27 ? DropStep : PickUpStep, CopyOf(node), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartUseObject(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    // Only creatures approach first, with their own radius as float 3; any other object goes
    // straight to the use step.
    if (CCCreature* creature = object->AsCreature())
    {
        Params approach = std::make_unique<CDataArrays>();
        approach->SetObjectId(0, ParametersOf(node).GetObjectId(0));
        approach->SetBool(1, 1);
        approach->SetBool(2, 1);
        approach->SetFloat(1, 0.0f);
        approach->SetFloat(0, 0.0f);
        approach->SetFloat(3, creature->GetRadius());
        approach->SetInt(2, GetMovementModeForCommand(creature, node->GetCommandType()));
        object->AddSubAction(ApproachStep, std::move(approach), 0, 0, 0);
    }
    object->AddSubAction(UsePlaceableStep, CopyOf(node), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartEffectAnimation(CommandNode* node, CCObject* object)
{
    if (!node || !object || !object->AsCreature())
        return 0;
    Params chain = CopyOf(node);
    // The step starts with int 0 at 0 whatever the command carries there; the node's own value is
    // untouched.
    chain->SetInt(0, 0);
    object->AddSubAction(EffectAnimationStep, std::move(chain), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartSit(CommandNode* node, CCObject* object)
{
    if (!object || !node || !node->GetParameters())
        return 0;
    const CDataArrays& p = ParametersOf(node);
    // A nonzero bool 1 skips the approach altogether, and the creature is given the sit step
    // alone.
    if (p.GetBool(1) == 0)
    {
        const ObjectId seatObject = p.GetObjectId(0);
        CCObject* seat = object->LookupObject(seatObject);
        IAnimatedModel* model = seat ? seat->GetAnimatedModel() : nullptr;
        // Within this block the name node means the seat's hook and hides the command node. The
        // SitStep line lies outside the block, so CopyOf there gets the command again; moving it
        // inside would break that.
        IModelNode* node = model ? model->GetHook(p.GetInt(0)) : nullptr;
        Params approach = std::make_unique<CDataArrays>();
        approach->SetFloat(0, 0.1f);
        approach->SetFloat(1, 0.0f);
        Params face = std::make_unique<CDataArrays>();
        int32_t walk = MoveToObjectStep;
        int32_t turn = FaceObjectStep;
        if (node)
        {
            // The seat's node says where to sit and which way to face.
            walk = MoveToPointStep;
            turn = FaceDirectionStep;
            approach->SetVector(0, node->GetWorldPosition());
            // The model's forward axis is +Y, so turning (0, 1, 0) by the hook's rotation gives
            // the way to face; an unrotated hook faces along +Y.
            face->SetVector(0, Math::QuaternionRotate(node->GetWorldRotation(), Math::Vector3f(0.0f, 1.0f, 0.0f)));
        }
        else
        {
            // A seat without that node: the creature walks up to the seat object and faces it.
            approach->SetObjectId(0, seatObject);
            face->SetObjectId(0, seatObject);
        }
        // A creature already within its radius of the seat's node sits where it stands.
        if (!node || Math::Vector3f::Distance(object->GetPositionValue(), node->GetWorldPosition()) > object->GetRadius())
        {
            // Walk and turn are queued together or not at all. With radius 0.5, a creature 0.6
            // from the hook gets both and one 0.4 away gets neither; without a hook both are
            // queued at any distance.
            object->AddSubAction(walk, std::move(approach), 0, 0, 0);
            object->AddSubAction(turn, std::move(face), 0, 0, 0);
        }
    }
    object->AddSubAction(SitStep, CopyOf(node), 0, 0, 0);
    return 1;
}

int32_t CSCommandHandler::StartWeapons(CommandNode* node, CCObject* object)
{
    if (!object)
        return 0;
    Params wait = std::make_unique<CDataArrays>();
    // Int 1 of the command is the wait and becomes int 0 of the wait step, queued ahead of the
    // weapons step.
    wait->SetInt(0, ParametersOf(node).GetInt(1));
    object->AddSubAction(WaitStep, std::move(wait), 0, 0, 0);
    object->AddSubAction(WeaponsStep, CopyOf(node), 0, 1, 0);
    return 1;
}

int32_t CSCommandHandler::StartWeaponSet(CommandNode* node, CCObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    if (!creature)
        return 0;
    Params set = std::make_unique<CDataArrays>();
    set->SetInt(0, ParametersOf(node).GetInt(0));
    object->AddSubAction(WeaponSetStep, std::move(set), 0, 1, 0);
    const CombatState* combat = creature->GetCombatState();
    // The drawn state is read now, when the command starts, not when the queued set change runs.
    // Weapons that are out get a second step, with int 0 set to 1, after the change; sheathed ones
    // stay sheathed.
    if (combat && combat->weaponsDrawn)
    {
        Params draw = std::make_unique<CDataArrays>();
        draw->SetInt(0, 1);
        object->AddSubAction(WeaponsStep, std::move(draw), 0, 1, 0);
    }
    return 1;
}

int32_t CSCommandHandler::StartFly(CommandNode* node, CCObject* object)
{
    if (!object || !object->AsCreature())
        return 0;
    object->AddSubAction(FlyStep, CopyOf(node), 0, 0, 0);
    return 1;
}

// --- finish handlers ---------------------------------------------------------------------------

int32_t CSCommandHandler::FinishGenericHandler(CommandNode* node, CCObject* object)
{
    return FinishGeneric(node, object);
}

namespace
{
constexpr uint8_t PlayAnimationType = 14;
}

int32_t CSCommandHandler::FinishDeactivating(CommandNode* node, CCObject* object)
{
    if (CCCreature* creature = object ? object->AsCreature() : nullptr)
    {
        // An ending animation fades out whatever the result was, provided the node has parameters;
        // the other types using this handler look at the result instead.
        if (node && node->GetCommandType() == PlayAnimationType)
        {
            if (node->GetParameters())
                creature->GetObjectLink().BlendOut();
        }
        else if (m_finishResult != 1)
            creature->StopMovement(true);
    }
    // The generic finish runs before the object is switched off, so the completion event is
    // signalled or queued while it is still active.
    const int32_t value = FinishGeneric(node, object);
    if (object && object->GetDeactivateAfterAnimation())
        object->SetActive(false);
    return value;
}

// Every result other than 1 counts as not having arrived. The stop comes before FinishGeneric, so
// the creature is already halted when the completion event goes out.
int32_t CSCommandHandler::FinishMovement(CommandNode* node, CCObject* object)
{
    // A move that failed or was cleared leaves no path for the creature to go on walking.
    if (CCCreature* creature = object ? object->AsCreature() : nullptr; creature && m_finishResult != 1)
        creature->StopMovement(true);
    return FinishGeneric(node, object);
}

int32_t CSCommandHandler::FinishEffectAnimation(CommandNode* node, CCObject* object)
{
    if (CCCreature* creature = object ? object->AsCreature() : nullptr; creature && node && node->GetParameters())
    {
        // The fade goes through the link, so it has to be asked for before the link is released.
        creature->GetObjectLink().BlendOut();
        creature->GetObjectLink().Release();
    }
    return FinishGeneric(node, object);
}

int32_t CSCommandHandler::FinishTurn(CommandNode* node, CCObject* object)
{
    if (CCCreature* creature = object ? object->AsCreature() : nullptr)
    {
        MovementController& movement = creature->GetMovementController();
        // Runs whatever the result, unlike FinishMovement. The zero vector clears the wanted
        // direction, so no turn target is left behind when the controller stops.
        movement.SetDesiredDirection(Math::Vector3f(0.0f, 0.0f, 0.0f));
        movement.Stop();
    }
    return FinishGeneric(node, object);
}
