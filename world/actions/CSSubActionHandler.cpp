/*
 * Runs sub-actions for an object, one step per Dispatch call, through a table of member functions
 * indexed by sub-action id. The handlers here answer 0 to be called again, 1 when done and -1 when
 * they cannot go on. They keep their state between steps in the node itself: its duration, its
 * elapsed time and its parameter list. Initialize has to run before the first Dispatch, since the
 * tables start out null and an id without a handler is refused.
 */
#include "world/actions/CSSubActionHandler.h"

#include "base/hash/Crc32.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CommandQueue.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

namespace
{
constexpr int32_t AttackAnimationTable = 104;
constexpr int32_t ConjureStep = 7;

const CDataArrays& ParametersOfStep(const SubActionNode* node)
{
    // One shared empty list lets the function return a reference that stays valid after the call,
    // even for a null node.
    static const CDataArrays none;
    return node && node->parameters ? *node->parameters : none;
}
}

CSSubActionHandler::CSSubActionHandler() : m_pool(FirstBlockNodes)
{
    // The replaced source is kept so that the destructor can put it back.
    m_previousSource = SetSubActionNodeSource(this);
    s_installed = this;
}

CSSubActionHandler::~CSSubActionHandler()
{
    // A source installed after this one stays in place; the old one returns only while this
    // handler is still current.
    if (GetSubActionNodeSource() == this)
        SetSubActionNodeSource(m_previousSource);
    if (s_installed == this)
        s_installed = nullptr;
}

std::unique_ptr<CSSubActionHandler> CSSubActionHandler::Create()
{
    return std::make_unique<CSSubActionHandler>();
}

void CSSubActionHandler::Initialize()
{
    // Ids that get no entry below or in InitializeActionHandlers stay null, which is what
    // HasHandler tests.
    for (Handler& entry : m_tableA)
        entry = nullptr;
    for (Handler& entry : m_tableB)
        entry = nullptr;
    m_tableA[3] = &CSSubActionHandler::WaitForAnimation;
    // Walking.
    m_tableA[4] = &CSSubActionHandler::ApproachToFight;
    m_tableA[14] = &CSSubActionHandler::MoveToPoint;
    m_tableA[15] = &CSSubActionHandler::MoveToObject;
    m_tableA[16] = &CSSubActionHandler::SteerFromInput;
    m_tableA[27] = &CSSubActionHandler::FollowObject;
    m_tableA[32] = &CSSubActionHandler::JumpToObject;
    m_tableA[33] = &CSSubActionHandler::JumpToLocation;
    m_tableA[44] = &CSSubActionHandler::KeepWithin;
    m_tableA[45] = &CSSubActionHandler::KeepBetween;
    m_tableA[46] = &CSSubActionHandler::GoToPoint;
    m_tableA[52] = &CSSubActionHandler::WalkRoute;
    m_tableA[12] = &CSSubActionHandler::SignalConversation;
    m_tableA[29] = &CSSubActionHandler::Generic;
    m_tableA[34] = &CSSubActionHandler::CreatureOnly;
    m_tableA[35] = &CSSubActionHandler::CreatureOnly;
    m_tableA[36] = &CSSubActionHandler::Wait;
    m_tableA[41] = &CSSubActionHandler::Generic;
    m_tableA[49] = &CSSubActionHandler::Generic;
    m_tableA[50] = &CSSubActionHandler::RunCommandHandler;
    // This has to follow the two clearing loops, which would otherwise wipe the entries it adds.
    InitializeActionHandlers();
    m_tracked.set(ConjureStep);
    // The result is not checked, so a missing rules table does not stop the set-up.
    BuildAttackAnimationIndex();
}

bool CSSubActionHandler::BuildAttackAnimationIndex()
{
    static const uint32_t groupColumns[] = {0xE4D64BCEu, Crc32Wide(u"weaponwield")};
    return m_attackAnimations.Build(AttackAnimationTable, groupColumns, {}, {});
}

int32_t CSSubActionHandler::Dispatch(CCObject* actor, SubActionNode* node)
{
    // HasHandler also checks the range, which makes the id a valid index into table A further
    // down.
    if (!actor || !node || !HasHandler(node->id))
        return -1;
    CCCreature* creature = actor->AsCreature();
    ActionProgress* progress = creature ? &creature->GetActionProgressRecord() : nullptr;
    const bool tracked = IsProgressTracked(node->id);
    // An untracked sub-action that starts while the record shows another one part way leaves it
    // alone and only sets the flag. With a record at 0.4, starting id 36 keeps the 0.4; with a
    // record at 1.0, it becomes id 36 at 0. A tracked id takes the record over in either case.
    if (progress && node->elapsed == 0)
    {
        const float value = progress->GetValue();
        if (progress->GetCurrentId() != 0 && value != 0.0f && value != 1.0f && !tracked)
            progress->SetFlag(true);
        else
        {
            progress->SetCurrentId(node->id);
            progress->SetProgress(0.0f);
        }
    }
    const int32_t result = (this->*m_tableA[node->id])(node, actor);
    if (progress && tracked)
        UpdateProgress(progress, node, result);
    return result;
}

bool CSSubActionHandler::IsDeadCreature(CCObject* object)
{
    CCCreature* creature = object ? object->AsCreature() : nullptr;
    return creature && creature->IsDead();
}

int32_t CSSubActionHandler::GetRemainingTime(const SubActionNode* node)
{
    // The difference is not clamped: duration 500 with elapsed 520 gives -20, so callers test for
    // zero or less.
    return node && node->duration > 0 ? node->duration - node->elapsed : 0;
}

void CSSubActionHandler::UpdateProgress(ActionProgress* progress, const SubActionNode* node, int32_t result)
{
    if (!progress || !node)
        return;
    if (result == 1)
        progress->SetProgress(1.0f);
    else if (result != 0)
        progress->SetProgress(0.0f);
    else
        progress->SetProgress(node->GetProgress());
}

// --- handlers ----------------------------------------------------------------------------------

int32_t CSSubActionHandler::Generic(SubActionNode*, CCObject*)
{
    return 1;
}

int32_t CSSubActionHandler::WaitForAnimation(SubActionNode* node, CCObject* actor)
{
    CDataArrays& p = node->EnsureParameters();
    // Bool 0 marks the length as looked up, so only the first step asks the model. Without a model
    // the duration is 0 and the step ends at once.
    if (p.GetBool(0) == 0)
    {
        p.SetBool(0, 1);
        const IAnimatedModel* model = actor->GetAnimatedModel();
        node->duration = model ? model->GetAnimationLength(static_cast<uint32_t>(p.GetInt(0))) : 0;
    }
    return GetRemainingTime(node) <= 0 ? 1 : 0;
}

int32_t CSSubActionHandler::SignalConversation(SubActionNode* node, CCObject* actor)
{
    CDataArrays& p = node->EnsureParameters();
    if (p.GetBool(0) == 0)
    {
        // The signal goes out one frame later, once the speaker stands still.
        p.SetBool(0, 1);
        return 0;
    }
    // The target is looked up on the second step, so one that disappeared or died since the first
    // yields -1.
    CCObject* target = actor->LookupObject(p.GetObjectId(0));
    if (!target || IsDeadCreature(target))
        return -1;
    auto* event = new CScriptEvent();
    // The event receives the whole parameter list, including bool 0 set above.
    static_cast<CDataArrays&>(*event) = p;
    event->SetEventType(ConversationEvent);
    event->SetCreator(actor->GetId());
    target->SignalEvent(event);
    return 1;
}

int32_t CSSubActionHandler::CreatureOnly(SubActionNode*, CCObject* actor)
{
    return actor->AsCreature() ? 1 : -1;
}

int32_t CSSubActionHandler::Wait(SubActionNode* node, CCObject* actor)
{
    // A step without parameters waits for nothing, as its duration 0 says already.
    if (node->duration == 0 && node->parameters)
        node->duration = node->parameters->GetInt(0);
    // Tested before the time, so a dead creature fails even when its wait is over.
    if (IsDeadCreature(actor))
        return -1;
    return GetRemainingTime(node) <= 0 ? 1 : 0;
}

int32_t CSSubActionHandler::RunCommandHandler(SubActionNode* node, CCObject* actor)
{
    const int32_t type = ParametersOfStep(node).GetInt(0);
    // A type outside the command table has no handler, like one inside without.
    if (type < 0 || type >= CommandHandlerCount || !m_tableB[type])
        return 1;
    (this->*m_tableB[type])(node, actor);
    // The command handler's own result is dropped: this sub-action takes a single step whatever
    // that handler answers.
    return 1;
}
