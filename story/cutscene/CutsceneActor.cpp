/*
 * Drives one actor of a cutscene, from reading its GFF record, through finding or creating the
 * model that stands for it, to the animation, motion and head turning of each sub-step. Prepare
 * must come first: it settles which model is used, and GetAnimatedModel then answers that question
 * for the other methods. UpdateActions walks the actions in stored order, and RunPhaseSteps slips
 * the pose, motion, look and turning work in between their phases. Motion queued through
 * AddDirectMotion and AddWeightedMotion waits in two lists until that point, where it is applied
 * through SetPosition and SetRotation. Attachment between actors goes by id and is recorded on
 * both sides, so teardown can undo it from either end.
 */
#include "story/cutscene/CutsceneActor.h"

#include "base/log/Log.h"
#include "story/StoryGffLists.h"
#include "story/cutscene/CutsceneAction.h"
#include "story/cutscene/PoseOverrideTable.h"
#include "story/conversation/CConversation.h"
#include "base/math/Angles.h"
#include "resources/rules/C2DASource.h"
#include "base/app/services/ISceneInstance.h"
#include "story/cutscene/CutsceneStage.h"
#include "world/IPhysicsScene.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/IAnimatedModel.h"
#include "base/app/services/ISoundObjects.h"

#include <algorithm>
#include <cmath>

namespace YD
{
// Copies the record into fields, with -1 standing for no id or no pose. The actions are created
// last, so CreateAction receives an actor whose fields and sound emitter are already set.
Cutscene::Actor::Actor(const GFF4StructView& record, Cutscene* cutscene) : m_cutscene(cutscene)
{
    m_animationSetName = cutscene->GetAnimationSetName();
    m_name = record.GetStringByLabel(NameLabel, {});
    m_id = record.GetInt32ByLabel(IdLabel, -1);
    m_camera = record.GetUInt8ByLabel(CameraLabel, 0) != 0;
    m_modelName = record.GetStringByLabel(ModelLabel, {});
    m_appearanceName = record.GetStringByLabel(AppearanceLabel, {});
    m_tag = record.GetStringByLabel(TagLabel, {});
    m_unused5220 = record.GetUInt8ByLabel(Unused5220Label, 0);
    m_motionBasePosition = record.GetVector3ByLabel(BasePositionLabel, Math::Vector3f(0.0f, 0.0f, 0.0f));
    m_motionBaseRotation = Math::Quaternion(record.GetVector4ByLabel(BaseRotationLabel, Math::Quaternion()));
    m_endPosition = record.GetVector3ByLabel(EndPositionLabel, Math::Vector3f(0.0f, 0.0f, 0.0f));
    m_endRotation = Math::Quaternion(record.GetVector4ByLabel(EndRotationLabel, Math::Quaternion()));
    m_dependencyId = record.GetInt32ByLabel(DependencyLabel, -1);
    m_partMask = record.GetUInt8ByLabel(PartMaskLabel, 0xFF);
    m_pose = record.GetInt32ByLabel(PoseLabel, -1);
    m_poseRate = record.GetFloatByLabel(PoseRateLabel, 1.0f);
    m_poseCheck = record.GetUInt8ByLabel(PoseCheckLabel, 1) != 0;
    m_poseStart = record.GetFloatByLabel(PoseStartLabel, 0.0f);
    m_previousPose = record.GetInt32ByLabel(PreviousPoseLabel, -1);
    // Decided here from the record. ApplyPoseOverride later puts m_pose to -1 but leaves this
    // flag, which is why UpdatePose still plays the substitute pose.
    m_hasPose = m_pose != -1;
    // Pose 12 gives "pose_12". Without a pose the name becomes "pose_-1", which UpdatePose does
    // not reach because m_hasPose is false.
    m_poseName.Format(u"pose_%d", m_pose);
    m_participantValue = record.GetInt32ByLabel(ParticipantValueLabel, -1);
    m_attachToId = record.GetInt32ByLabel(AttachToLabel, -1);
    m_renderChannel = record.GetInt32ByLabel(RenderChannelLabel, 0);
    m_scale = record.GetFloatByLabel(ScaleLabel, 1.0f);
    m_soundEmitter = cutscene->GetEnvironment().CreateSoundEmitter();
    const uint32_t count = StoryGff::ListCount(record, ActionsLabel);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView action = StoryGff::ListElement(record, ActionsLabel, i);
        if (!action.IsEmpty())
            AddAction(action);
    }
}

// Undoes what the actor did to others before its own models go: links to children and parent, the
// running pose, then the actions, the look controller and the models. Models owned here are taken
// out of the scene and freed, while a bound creature's model only loses what Prepare added to it.
Cutscene::Actor::~Actor()
{
    Cutscene& cutscene = *m_cutscene;
    Environment& env = cutscene.GetEnvironment();
    // Iterates over a copy, because Detach erases the child's id from m_attachedIds during the
    // loop.
    const std::vector<int32_t> children = m_attachedIds;
    for (int32_t child : children)
        Detach(cutscene, m_id, child);
    if (m_attached)
        Detach(cutscene, m_attachToId, m_id);
    if (m_hasPose && m_poseLayer.started)
        StopAnimation(m_poseName);
    for (Action* action : m_actions)
        delete action;
    m_actions.clear();
    // Released ahead of the models, since the controller was constructed on a pointer to one of
    // them.
    m_lookController.reset();
    if (m_ownModel)
    {
        env.RemoveFromScene(*m_ownModel);
        m_ownModel.reset();
    }
    // The creature outlives the cutscene's use of it, so the animation set is removed from its
    // model and the layer weight set in Prepare goes back to zero.
    if (m_bound)
    {
        if (IAnimatedModel* model = BoundCreatureModel())
        {
            model->RemoveAnimationSet(cutscene.GetAnimationSetResource(), 5);
            if (m_appearanceId == 1000)
                model->SetLayerWeightByIndex(1, true, 0.0f, -1.0f);
        }
    }
    if (m_appearanceModel)
    {
        env.RemoveFromScene(*m_appearanceModel);
        m_appearanceModel.reset();
    }
    // The cutscene holds a plain pointer to its camera actor, which would dangle after this
    // destructor.
    if (cutscene.GetCameraActor() == this)
        cutscene.SetCameraActor(nullptr);
    m_binding = nullptr;
}

// CreateAction may give no action for a record; nothing is added then, so m_actions holds no null
// pointers and the loops over it need no check.
void Cutscene::Actor::AddAction(const GFF4StructView& record)
{
    if (Action* action = CreateAction(record, this))
        m_actions.push_back(action);
}

// The actor takes ownership: the action is freed with delete in RemoveActionAt or in the
// destructor, so it must come from new and must not be freed by the caller.
void Cutscene::Actor::AddAction(Action* action)
{
    if (action)
        m_actions.push_back(action);
}

// Removes and frees one action; an index past the end does nothing. Actions behind it move down by
// one, which matters to a caller that is looping over indices.
void Cutscene::Actor::RemoveActionAt(size_t index)
{
    if (index >= m_actions.size())
        return;
    Action* action = m_actions[index];
    // Entries point back to their action, and DropFinishedAnimations reads the type through that
    // pointer, so they must go before the action is deleted.
    m_animationEntries.erase(std::remove_if(m_animationEntries.begin(), m_animationEntries.end(),
                                            [action](const AnimationEntry& e) { return e.owner == action; }),
                             m_animationEntries.end());
    m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(index));
    delete action;
}

// From here on GetAnimatedModel looks solely at this object's model, even when that yields null,
// and any taken or own model is ignored.
void Cutscene::Actor::BindObject(ObjectId object, CutsceneBinding* binding)
{
    m_binding = binding;
    m_boundObject = object;
    m_bound = true;
}

// Leaves m_bound false on purpose of the lookup order: a placeable's model is reached through
// m_takenModel, not through the object. The binding still keeps Prepare from searching by tag and
// from adding a model to the scene.
void Cutscene::Actor::BindPlaceable(ObjectId placeable, CutsceneBinding* binding, IAnimatedModel* model)
{
    m_binding = binding;
    m_placeable = placeable;
    if (model)
        TakeOverModel(model);
}

// Replaces the actor's models with one owned elsewhere, which is why m_takenModel is not freed by
// this class. Passing null drops the own and appearance models and leaves an unbound actor without
// any.
void Cutscene::Actor::TakeOverModel(IAnimatedModel* model)
{
    Environment& env = m_cutscene->GetEnvironment();
    // A look controller made for the model that goes would outlive it.
    m_lookController.reset();
    if (m_ownModel)
    {
        env.RemoveFromScene(*m_ownModel);
        m_ownModel.reset();
    }
    if (m_appearanceModel)
    {
        env.RemoveFromScene(*m_appearanceModel);
        m_appearanceModel.reset();
    }
    m_takenModel = model;
    // Must follow the assignment above, because LoadAnimationSet chooses its target by looking at
    // m_takenModel.
    LoadAnimationSet(m_cutscene->GetAnimationSetResource());
    if (model)
        model->ActivateLights();
}

// Gives null when the actor is not bound, when there is no client, or when the object's type is 0,
// so callers have to check the result on every use.
IAnimatedModel* Cutscene::Actor::BoundCreatureModel() const
{
    if (!m_bound)
        return nullptr;
    Environment& env = m_cutscene->GetEnvironment();
    if (!env.HasClient() || env.GetObjectType(m_boundObject) == 0)
        return nullptr;
    return env.GetObjectModel(m_boundObject);
}

// The order is the rule: bound creature first, then the taken model, the own one and the
// appearance one. Only the bound case stops the search without a model, so a bound actor never
// falls back to a cutscene model.
IAnimatedModel* Cutscene::Actor::GetAnimatedModel() const
{
    if (m_bound)
        return BoundCreatureModel();
    if (m_takenModel)
        return m_takenModel;
    if (m_ownModel)
        return m_ownModel.get();
    return m_appearanceModel.get();
}

ObjectId Cutscene::Actor::GetGameObject() const
{
    if (m_bound)
        return m_boundObject;
    return m_placeable;
}

// Falls back to 1.75 for an unbound actor and for an appearance whose height is zero or negative.
float Cutscene::Actor::GetHeight() const
{
    const float height = m_bound ? m_cutscene->GetEnvironment().GetAppearanceHeight(m_boundObject) : 0.0f;
    return height > 0.0f ? height : 1.75f;
}

// --- preparation ---

bool Cutscene::Actor::Prepare()
{
    // A prepared actor is left as it is, and false tells the caller that nothing was done.
    if (m_prepared)
        return false;
    Cutscene& cutscene = *m_cutscene;
    Environment& env = cutscene.GetEnvironment();
    if (!m_ownModel && !m_takenModel)
    {
        // The tag is tried only while nothing else stands for the actor. A binding alone, even
        // without a model, already rules the search out.
        if (!m_bound && !m_binding && !m_appearanceModel && !m_tag.IsEmpty())
        {
            ObjectId found = InvalidObjectId;
            const std::vector<ObjectId>& bound = cutscene.GetBoundObjects();
            if (m_tag.Length() >= 8 && m_tag.HeadEquals(u"HENCHMAN", 8))
            {
                // Party members are taken in turn; one already bound gives its place to the next.
                do
                {
                    // The loop ends on an unbound object or on InvalidObjectId, so it relies on
                    // NextPartyMemberIndex moving on between calls; the same index again would
                    // find the same bound object forever.
                    found = cutscene.FindObjectByTag(m_tag, static_cast<int32_t>(cutscene.NextPartyMemberIndex()));
                } while (found != InvalidObjectId && std::find(bound.begin(), bound.end(), found) != bound.end());
            }
            else
            {
                found = cutscene.FindObjectByTag(m_tag, 0);
            }
            // An object that another actor has already bound is not shared. The actor then goes on
            // to create a model from its record.
            if (found != InvalidObjectId && std::find(bound.begin(), bound.end(), found) == bound.end() &&
                env.GetObjectType(found) != 0)
            {
                // Without a conversation the flag is true. Within one it is true only when the
                // cutscene has a speaker switch and the object found is the party leader.
                const bool restore = !cutscene.GetConversation() ||
                                     (cutscene.HasSpeakerSwitch() && found == env.GetPartyLeader());
                cutscene.BindActor(m_id, found, restore);
                cutscene.AddBoundObject(found);
            }
        }
        // Tested again because the tag search above may have bound the actor. A model name wins
        // over an appearance name when the record carries both.
        if (!m_bound && !m_takenModel && !m_appearanceModel)
        {
            if (!m_modelName.IsEmpty())
            {
                IAnimatedModel* parent = nullptr;
                if (m_attachToId != -1)
                {
                    // A model never goes under itself, nor under a chain that leads back to it.
                    if (AttachmentLoops())
                        RefuseAttachment();
                    else if (const Actor* up = cutscene.FindActorById(m_attachToId))
                        parent = up->GetAnimatedModel();
                }
                // The parent may still be null here, for example when the parent actor has no
                // model yet; AttachToParent tries the link again during the sub-steps.
                m_ownModel = env.CreateModel(m_modelName, parent);
            }
            else if (!m_appearanceName.IsEmpty())
            {
                // 0xFFFF means no known appearance, and ApplyPoseOverride tests for that value.
                // The id is taken over only if a model was really created.
                uint16_t appearanceId = 0xFFFF;
                m_appearanceModel = env.CreateAppearanceModel(m_appearanceName, m_partMask, appearanceId);
                if (m_appearanceModel)
                {
                    m_appearanceId = appearanceId;
                    LoadAppearanceAnimationSet();
                }
            }
        }
    }
    if (IAnimatedModel* model = GetAnimatedModel())
    {
        // The low two bits keep the channel within 0 to 3, and the mask is the other three bits of
        // 0xF. Channel 2 gives 0xF & ~4 = 0xB; a channel of 5 wraps to 1 and gives 0xD.
        const uint32_t channel = static_cast<uint32_t>(m_renderChannel) & 3u;
        model->SetRenderChannel(0xFu & ~(1u << channel), channel);
    }
    if (m_binding && env.HasClient())
        cutscene.TakeObject(m_binding->objectId);
    if (m_ownModel || m_takenModel || m_bound || m_appearanceModel)
        LoadAnimationSet(cutscene.GetAnimationSetResource());
    // The actions are prepared after the model exists and has its animation set, so they can look
    // at both.
    for (Action* action : m_actions)
        action->Prepare();
    // Only models created for this actor are added; a taken or bound model belongs to an object
    // with its own place in the scene.
    if (cutscene.GetScene() && !m_binding)
    {
        if (m_ownModel)
            env.AddToScene(*m_ownModel);
        else if (m_appearanceModel)
            env.AddToScene(*m_appearanceModel);
    }
    if (IAnimatedModel* model = GetAnimatedModel())
        if (m_scale != 1.0f)
            model->SetScale(m_scale);
    if (IAnimatedModel* own = m_takenModel ? m_takenModel : m_ownModel.get())
        own->ActivateLights();
    // A bound creature looks with its own controller; a model of the cutscene gets one of its own.
    if (!m_bound && !m_lookController)
        if (IAnimatedModel* model = GetAnimatedModel())
            m_lookController = std::make_unique<HeadTrackingController>(model);
    if (m_bound && env.HasClient())
    {
        std::shared_ptr<const CAppearance> own = env.ApplyPartMask(m_boundObject, m_partMask);
        // A second preparation finds the mask already on: the look kept is the first one.
        if (own && m_binding && !m_binding->ownAppearance)
            m_binding->ownAppearance = std::move(own);
        m_appearanceId = env.GetAppearanceId(m_boundObject);
        if (IAnimatedModel* model = BoundCreatureModel())
        {
            model->AddAnimationSet(cutscene.GetAnimationSetName(), 5, false);
            if (m_appearanceId == 1000)
            {
                // 0.3 is the weight used when the rules table cannot be had.
                float weight = 0.3f;
                if (const C2DASource* table = env.GetRulesTable(105))
                    table->GetFloat(23, C2DASource::HashColumnName(u"value"), weight);
                model->SetLayerWeightByIndex(1, true, weight, -1.0f);
            }
        }
    }
    // The order matters: the override needs m_appearanceId, which is settled above, and
    // UpdatePoseNames needs the m_pose and m_poseOverridden that the override leaves behind.
    ApplyPoseOverride();
    UpdatePoseNames();
    m_prepared = true;
    return true;
}
}

namespace YD
{
// Follows the parent links upward until they end, come back to this actor or use up the step
// limit. With three actors linked 1 to 2, 2 to 3 and 3 to 2, actor 1 never meets its own id, but
// after four steps the chain is still open and counts as a loop. An id without an actor ends the
// chain harmlessly.
bool Cutscene::Actor::AttachmentLoops() const
{
    int32_t next = m_attachToId;
    for (size_t steps = 0; next != -1 && steps <= m_cutscene->GetActors().size(); ++steps)
    {
        if (next == m_id)
            return true;
        const Actor* up = m_cutscene->FindActorById(next);
        next = up ? up->GetAttachToId() : -1;
    }
    // A chain longer than the actors must come round again.
    return next != -1;
}

// Clearing the id cuts this actor's link, so the ring is open for the remaining actors and the
// warning is not repeated on the next sub-step.
void Cutscene::Actor::RefuseAttachment()
{
    QM_LOG(Warning, u"Cutscene \"%ls\": actor %d cannot hang its model under itself", m_cutscene->GetName().c_str(),
           m_id);
    m_attachToId = -1;
}

// Swaps the pose for a substitute in two cases: the bound creature's tag has an entry in the
// override table, or the pose is subject to the check and the appearance is not marked as keeping
// it. Both cases also remove animation actions, then clear the pose numbers, transition and
// timing.
void Cutscene::Actor::ApplyPoseOverride()
{
    Environment& env = m_cutscene->GetEnvironment();
    const PoseOverride* entry = nullptr;
    // The tag is lowered first, so the lookup does not depend on how the tag is written in upper
    // or lower case.
    if (m_bound && env.GetObjectType(m_boundObject) == CreatureType)
        entry = PoseOverrideTable::Find(env, env.GetTag(m_boundObject).ToLower());
    if (entry)
    {
        m_poseOverridden = true;
    }
    else
    {
        if (!m_hasPose || !m_poseCheck || m_appearanceId == 0xFFFF)
            return;
        bool keepsPose = false;
        // If the table is not there or the value cannot be read, the pose is not kept and the
        // substitute is used.
        const C2DASource* appearances = env.GetRulesTable(AppearanceTable);
        if (appearances && appearances->GetBool(m_appearanceId, KeepsPoseColumn, keepsPose) && keepsPose)
            return;
    }
    // Runs from the back, because RemoveActionAt shifts the later actions down and a forward loop
    // would skip one after each removal.
    for (size_t i = m_actions.size(); i-- > 0;)
    {
        if (m_actions[i]->type != PlayAnimationType)
            continue;
        const auto* play = static_cast<const ActionPlayAnimation*>(m_actions[i]);
        // With an entry, the animations it allows survive; without one, every animation action
        // goes.
        if (entry && entry->Allows(play->animationName))
            continue;
        RemoveActionAt(i);
    }
    m_pose = -1;
    m_previousPose = -1;
    // With no set name UpdatePose does not ask for a transition length, so the substitute starts
    // directly.
    m_animationSetName = YDBase::YDString();
    m_poseName = entry ? entry->poseName : YDBase::YDString(u"pause");
    m_previousPoseName = YDBase::YDString();
    m_transitionName = YDBase::YDString();
    m_transitionLength = 0.0f;
    m_poseRate = 1.0f;
    m_poseStart = 0.0f;
}

// Works out which pose the actor comes from and names the transition. In a conversation the
// participant's record carries the pose from one cutscene to the next, and that overrides the
// previous pose given in the actor's own record.
void Cutscene::Actor::UpdatePoseNames()
{
    m_transitionName = YDBase::YDString();
    ConversationParticipant* record = nullptr;
    if (CConversation* conversation = m_cutscene->GetConversation())
        record = conversation->FindParticipantRecord(m_bound ? m_boundObject : m_placeable);
    if (record)
    {
        // Read before the record is overwritten two statements below; the other order would make
        // the new pose look like the previous one. A value of -1 keeps what the actor's record
        // said.
        if (record->pose != -1)
            m_previousPose = record->pose;
        record->pose = m_pose;
        // UpdatePose stored how far the pose had run, and this offset lets the same pose go on
        // from there instead of starting over.
        m_previousPoseOffset = record->poseTime;
        // The pattern the participant returns to its ambient life with when it is let go.
        record->ambientPattern = m_participantValue;
    }
    // The participant record is updated even for an overridden actor, but the names set by
    // ApplyPoseOverride stay.
    if (m_poseOverridden)
        return;
    m_transitionLength = 0.0f;
    // Going from pose 3 to pose 7 gives "pose_3" and "transition_3_7".
    if (m_previousPose != -1 && m_previousPose != m_pose)
    {
        m_previousPoseName.Format(u"pose_%d", m_previousPose);
        m_transitionName.Format(u"transition_%d_%d", m_previousPose, m_pose);
        if (record)
            record->poseTime = 0.0f;
    }
    else
    {
        // With no change of pose there is nothing to wait for, so the pose covers the whole time
        // from zero.
        m_poseStart = 0.0f;
    }
}

void Cutscene::Actor::LoadAppearanceAnimationSet()
{
    const C2DASource* appearances = m_cutscene->GetEnvironment().GetRulesTable(AppearanceTable);
    YDBase::YDString set;
    if (appearances && appearances->GetString(m_appearanceId, AnimationSetColumn, set) && !set.IsEmpty())
        LoadAnimationSet(set);
}

// The target decides the way of loading: a bound creature and an appearance model get the set
// added beside what they have, while a taken or own model gets it as its animation tree. An empty
// name changes nothing.
void Cutscene::Actor::LoadAnimationSet(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return;
    if (m_bound)
    {
        if (IAnimatedModel* model = BoundCreatureModel())
            model->AddAnimationSet(name, 5, false);
        return;
    }
    if (IAnimatedModel* own = m_takenModel ? m_takenModel : m_ownModel.get())
        own->SetAnimationTree(name, 0);
    else if (m_appearanceModel)
        m_appearanceModel->AddAnimationSet(name, 5, false);
}

// --- the sub-step ---

void Cutscene::Actor::UpdateActions(float step, float time, bool media)
{
    // These fields describe a single sub-step, so they are cleared before any action runs. A value
    // left over would count toward the next step's pose weight or look.
    m_otherLayerWeight = 0.0f;
    m_moved = false;
    m_stepOffset = Math::Vector3f(0.0f, 0.0f, 0.0f);
    m_stepRotation = Math::Quaternion();
    m_lookRefresh = false;
    m_lookMarked = false;
    m_lookReset = false;
    m_lookStepped = false;
    AttachToParent();
    int32_t previous = -1;
    for (size_t i = 0; i < m_actions.size(); ++i)
    {
        Action* action = m_actions[i];
        // Runs the work that belongs between the last action's phase and this one's. It counts on
        // m_actions being in ascending phase order: a phase that fell back would cross the same
        // border twice and run that work again. Actions outside their window still move the phase
        // on.
        RunPhaseSteps(previous, action->phase, time);
        previous = action->phase;
        // The slack widens the window at both ends, so an action is not missed when time lands a
        // rounding error beside its start or end. The local time passed to Run can therefore be
        // slightly negative.
        if (time + WindowSlack < action->start || time - WindowSlack > action->end)
            continue;
        if (!media && action->IsMedia())
            continue;
        action->Run(step, time - action->start);
        action->firstRun = false;
    }
    // Closes the pass, so an actor with no actions, or none in the later phases, still gets its
    // pose, motion and turning.
    RunPhaseSteps(previous, LastPhase, time);
}

// Tried on each sub-step until it succeeds, since either model may be missing at first. A refused
// or finished attachment makes later calls return at once.
void Cutscene::Actor::AttachToParent()
{
    if (m_attachToId == -1 || m_attached)
        return;
    if (AttachmentLoops())
    {
        RefuseAttachment();
        return;
    }
    Actor* parent = m_cutscene->FindActorById(m_attachToId);
    IAnimatedModel* child = GetAnimatedModel();
    IAnimatedModel* parentModel = parent ? parent->GetAnimatedModel() : nullptr;
    if (!child || !parentModel || child == parentModel)
        return;
    if (parentModel->AttachChild(*child))
    {
        // Set only after the model accepted the child. The parent remembers the id so that its
        // destructor can release the child.
        m_attached = true;
        parent->m_attachedIds.push_back(m_id);
    }
}

// The two borders lie on different sides of their phase. The pose step runs once the actions of
// PoseStepPhase are done, while the turn step runs ahead of the actions of TurnStepPhase. One call
// may cross both, as it does for an actor without actions.
void Cutscene::Actor::RunPhaseSteps(int32_t previous, int32_t phase, float time)
{
    if (previous <= PoseStepPhase && phase > PoseStepPhase)
    {
        UpdatePose(time);
        // Direct motion goes first, because entries with a weight of zero or more are handed to
        // the weighted list that the next call consumes.
        ApplyDirectMotion();
        ApplyWeightedMotion();
        if (HeadTrackingController* look = GetLookController())
        {
            // A pose that ends in no pose lets the head go back to rest before the first frame.
            if (!m_hasPose && m_previousPose != -1 && time < WindowSlack)
                look->Reset();
            for (Action* action : m_actions)
            {
                if (action->type != HeadtrackingType)
                    continue;
                // The refresh is raised by the mere presence of a head tracking action once time
                // has left the very start. The mark below also asks that the action is enabled and
                // inside its window.
                if (time >= WindowSlack)
                    m_lookRefresh = true;
                if (static_cast<ActionHeadtracking*>(action)->enabled && time + WindowSlack >= action->start &&
                    time - WindowSlack <= action->end)
                    m_lookMarked = true;
            }
            // Comes after both motion steps, so the look reference is taken from where the actor
            // stands now.
            UpdateLook(time);
        }
    }
    if (previous < TurnStepPhase && phase >= TurnStepPhase)
    {
        TurnTowardDependency(time);
        FadeConversationCamera(time);
    }
}

void Cutscene::Actor::TurnTowardDependency(float /*time*/)
{
    if (m_dependencyId == -1)
        return;
    // The flag makes the lookup happen once, even if it finds nothing; the pointer found is kept
    // and must stay valid as long as this actor is updated.
    if (!m_dependencyLooked)
    {
        m_dependency = m_cutscene->FindActorById(m_dependencyId);
        m_dependencyLooked = true;
    }
    if (!m_dependency || m_dependency == this)
        return;
    const Math::Vector3f direction = m_dependency->GetLocalPosition() - GetLocalPosition();
    // Two actors on one point give no direction to turn to.
    if (direction.LengthSquared() <= 1e-12f)
        return;
    const Math::Vector3f unit = Math::Vector3f::Normalize(direction);
    // Roll is read back and kept, because a direction fixes heading and elevation only.
    const float roll = GetLocalRotation().GetRollDegrees();
    SetRotationLocal(Math::QuaternionFromEulerDegrees(Math::HeadingDegrees(unit), Math::ElevationAngle(unit), roll),
                     false);
}

void Cutscene::Actor::FadeConversationCamera(float time)
{
    CConversation* conversation = m_cutscene->GetConversation();
    if (!conversation || m_cutscene->GetCameraActor() != this)
        return;
    float* offset = conversation->GetCutsceneOffset();
    // Cleared before the time check, so the offset does not hold its last value once the fade is
    // over.
    offset[0] = offset[1] = offset[2] = 0.0f;
    if (time > 3.0f)
        return;
    // Falls in a straight line from 1 at time 0 to 0 at time 3. At 1.5 a focus angle of 20 degrees
    // contributes 10.
    const float g = 1.0f - time / 3.0f;
    const float* focus = m_cutscene->GetConversationFocus();
    const float angles[3] = {g * focus[0], g * focus[1], g * focus[2]};
    const Math::Quaternion turn = Math::QuaternionFromEulerDegrees(angles[0], angles[1], angles[2]);
    // Builds on the rotation that TurnTowardDependency may have set just before, so the two calls
    // must keep their order.
    SetRotationLocal(Math::QuaternionMultiply(GetLocalRotation(), turn), false);
    offset[0] = angles[0];
    offset[1] = angles[1];
    offset[2] = angles[2];
}

// --- poses ---

void Cutscene::Actor::UpdatePose(float time)
{
    // Past this check the time is split in three: the previous pose until m_poseStart, then the
    // transition, then the pose itself. An overridden actor passes even without a pose in its
    // record.
    if (!m_hasPose && !m_poseOverridden)
        return;
    Environment& env = m_cutscene->GetEnvironment();
    // A length of zero means not yet measured. If the animation set has no such transition the
    // name is emptied, which both stops further queries and leads straight into the pose.
    if (m_transitionLength == 0.0f && !m_transitionName.IsEmpty() && !m_animationSetName.IsEmpty())
    {
        m_transitionLength = env.GetAnimationLength(m_cutscene->GetAnimationSetResource(), m_transitionName);
        if (m_transitionLength == 0.0f)
            m_transitionName = YDBase::YDString();
    }
    // Called before the weights are used, so layers whose time is over are stopped ahead of the
    // pose being played.
    DropFinishedAnimations(time);
    // The pose gets what the other layers leave over: 0.3 taken leaves 0.7, and 1.4 taken leaves 0
    // instead of a negative weight.
    const float w = std::max(0.0f, 1.0f - m_otherLayerWeight);
    const bool hasPrevious = m_previousPose != -1 && !m_previousPoseName.IsEmpty();
    if (hasPrevious && time < m_poseStart)
    {
        PlayAnimationLayer(m_previousPoseLayer.started, m_previousPoseName, time + m_previousPoseOffset, w);
    }
    else if (!m_transitionName.IsEmpty() && time < m_poseStart + m_transitionLength)
    {
        const float b = time - m_poseStart;
        // The first half second blends the previous pose into the transition. With w = 1 and b =
        // 0.2 the previous pose has 1 - 0.4 = 0.6 and the transition 0.4, so together they keep w.
        if (b <= 0.5f)
        {
            if (hasPrevious)
                PlayAnimationLayer(m_previousPoseLayer.started, m_previousPoseName, time + m_previousPoseOffset,
                                   std::max(0.0f, w * (1.0f - 2.0f * b)));
            PlayAnimationLayer(m_transitionLayer.started, m_transitionName, b, w * 2.0f * b);
        }
        else
        {
            if (m_previousPoseLayer.started)
            {
                StopAnimation(m_previousPoseName);
                m_previousPoseLayer.started = false;
            }
            PlayAnimationLayer(m_transitionLayer.started, m_transitionName, b, w);
        }
    }
    else
    {
        // Both earlier layers are checked, since time can jump past the transition without having
        // visited its second half.
        if (m_previousPoseLayer.started)
        {
            StopAnimation(m_previousPoseName);
            m_previousPoseLayer.started = false;
        }
        if (m_transitionLayer.started)
        {
            StopAnimation(m_transitionName);
            m_transitionLayer.started = false;
        }
        // The offset belonged to the previous pose; kept, it would make the new pose begin
        // somewhere in its middle.
        if (hasPrevious)
            m_previousPoseOffset = 0.0f;
        // Straight into a new pose without a transition: the head starts from rest.
        if (!m_poseLayer.started && m_transitionName.IsEmpty() && m_previousPose != m_pose)
            if (HeadTrackingController* look = GetLookController())
                look->Reset();
        // With m_poseStart 2, a transition of 1.5, a rate of 2 and no offset, time 4 gives (4 -
        // 1.5 - 2) * 2 = 1 as the position within the pose.
        const float d = (time - m_transitionLength - m_poseStart) * m_poseRate + m_previousPoseOffset;
        PlayAnimationLayer(m_poseLayer.started, m_poseName, d, w);
        // Layer 1 gives way as other animations gain weight: 0.25 taken by them leaves it at 0.75.
        if (m_poseOverridden)
            if (IAnimatedModel* model = GetAnimatedModel())
                model->SetLayerWeightByIndex(1, true, 1.0f - std::clamp(m_otherLayerWeight, 0.0f, 1.0f), -1.0f);
        // Stored for the participant's next cutscene, where UpdatePoseNames picks it up as the
        // offset.
        if (CConversation* conversation = m_cutscene->GetConversation())
            if (ConversationParticipant* record = conversation->FindParticipantRecord(GetGameObject()))
                record->poseTime = d;
    }
}

// The started flag belongs to the caller's layer and makes the blend begin once, while weight and
// time are set on every call because the cutscene's clock drives the animation. Without a model
// the flag stays false, so the start is tried again later.
void Cutscene::Actor::PlayAnimationLayer(bool& started, const YDBase::YDString& name, float time, float weight)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model || name.IsEmpty())
        return;
    Environment& env = m_cutscene->GetEnvironment();
    const uint32_t id = env.GetAnimationId(name);
    if (!started)
    {
        model->PrepareBlendAnimation(id);
        model->StartBlendAnimation(id, weight);
        started = true;
    }
    model->SetBlendAnimationWeight(id, weight, -1.0f);
    env.SetAnimationTime(*model, id, time, m_cutscene->GetAnimationSwitch());
}

// Does not touch any started flag; a caller that may play the layer again has to clear it, or
// PlayAnimationLayer would skip the start.
void Cutscene::Actor::StopAnimation(const YDBase::YDString& name)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (model && !name.IsEmpty())
        model->StopAnimation(m_cutscene->GetEnvironment().GetAnimationId(name));
}

void Cutscene::Actor::SetVisible(bool visible)
{
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return;
    // A parent carries its children's models along in the scene: it is only flagged.
    for (const auto& other : m_cutscene->GetActors())
        if (other->GetAttachToId() == m_id)
        {
            if (visible == !model->IsHidden())
                return;
            model->SetHidden(!visible);
            return;
        }
    Environment& env = m_cutscene->GetEnvironment();
    if (!env.GetScene())
        return;
    // Visibility of a game object is changed on the object. Its state before the first change is
    // saved once, so repeated calls cannot replace it with a value the cutscene itself set.
    if (m_boundObject != InvalidObjectId && env.GetObjectType(m_boundObject) != 0)
    {
        const bool shown = env.IsObjectVisible(m_boundObject);
        if (!m_objectVisibilitySaved)
        {
            m_objectOwnVisibility = shown;
            m_objectVisibilitySaved = true;
        }
        if (shown != visible)
            env.SetObjectVisible(m_boundObject, visible);
        return;
    }
    // The flag is the opposite of visible when nothing changes: showing a model with the flag
    // false returns here, as does hiding one with it true. This keeps the model from being added
    // or removed twice.
    if (visible != m_hiddenFromScene)
        return;
    if (visible)
        env.AddToScene(*model);
    else
        env.RemoveFromScene(*model);
    m_hiddenFromScene = !visible;
}

// Gives the saved state if SetVisible has touched the object, else its current one. An actor
// without an object counts as visible.
bool Cutscene::Actor::GetObjectOwnVisibility() const
{
    if (m_objectVisibilitySaved)
        return m_objectOwnVisibility;
    return m_boundObject == InvalidObjectId || m_cutscene->GetEnvironment().IsObjectVisible(m_boundObject);
}

bool Cutscene::Actor::HasAnimationEntry(const YDBase::YDString& name) const
{
    return std::any_of(m_animationEntries.begin(), m_animationEntries.end(),
                       [&name](const AnimationEntry& e) { return e.name == name; });
}

// An entry equal in name, start, end and owner is not added again, so registering it on every
// sub-step leaves one. The same name with another window or owner is a separate entry.
void Cutscene::Actor::AddAnimationEntry(const AnimationEntry& entry)
{
    for (const AnimationEntry& e : m_animationEntries)
        if (e.name == entry.name && e.start == entry.start && e.end == entry.end && e.owner == entry.owner)
            return;
    m_animationEntries.push_back(entry);
}

void Cutscene::Actor::DropFinishedAnimations(float time)
{
    // In order, as the layers were started; the entries before keep their places.
    for (size_t i = 0; i < m_animationEntries.size();)
    {
        const AnimationEntry entry = m_animationEntries[i];
        // The start belongs to the window and the end does not. For a window from 1 to 2, time 2
        // drops the entry, and so does 0.5 after a jump back.
        if (time >= entry.start && time < entry.end)
        {
            ++i;
            continue;
        }
        StopAnimation(entry.name);
        // Only an animation action has root motion to undo, and the type check makes the cast
        // valid.
        if (entry.owner && entry.owner->type == PlayAnimationType)
            static_cast<ActionPlayAnimation*>(entry.owner)->UndoRootMotion();
        // The index is not advanced, because the next entry has moved into this place.
        m_animationEntries.erase(m_animationEntries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Combines the rotations of queued direct motions that have flags and a negative weight.
// ApplyDirectMotion empties the list, so the answer is meaningful only before that call in a
// sub-step.
Math::Quaternion Cutscene::Actor::GetRotationOffset() const
{
    Math::Quaternion rotation;
    for (const Motion& motion : m_directMotion)
        if (motion.flags != 0 && motion.weight < 0.0f)
            rotation = Math::QuaternionMultiply(rotation, motion.rotation);
    return rotation;
}

// --- motion ---

void Cutscene::Actor::AddWeightedMotion(float weight, const Math::Vector3f& offset, const Math::Quaternion& rotation)
{
    // Weights need not add up to 1; ApplyWeightedMotion divides by their sum.
    m_weightedMotion.push_back({weight, offset, rotation, 0});
}

// The sign of the weight selects the treatment: negative means the motion is applied in full, zero
// or more means it joins the weighted blend.
void Cutscene::Actor::AddDirectMotion(float weight, const Math::Vector3f& offset, const Math::Quaternion& rotation,
                                      uint32_t flags)
{
    m_directMotion.push_back({weight, offset, rotation, flags});
}

void Cutscene::Actor::ApplyDirectMotion()
{
    for (const Motion& motion : m_directMotion)
    {
        if (motion.weight >= 0.0f)
        {
            m_weightedMotion.push_back(motion);
            continue;
        }
        // SetPosition stores the result in m_position, so several direct motions add up one after
        // the other.
        SetPosition(m_position + motion.offset, false);
        // The motion's rotation is multiplied in front of the current one, whereas weighted motion
        // multiplies its parts behind. The two orders give different results and cannot be
        // exchanged.
        SetRotation(Math::QuaternionMultiply(motion.rotation, m_rotation), false);
    }
    m_directMotion.clear();
}

void Cutscene::Actor::ApplyWeightedMotion()
{
    float total = 0.0f;
    for (const Motion& motion : m_weightedMotion)
        total += motion.weight;
    // Also guards the division below. Weights of 1 and 3 give shares of 0.25 and 0.75, so offsets
    // (4,0,0) and (0,4,0) move the actor by (1,3,0).
    if (total > 1e-6f)
    {
        Math::Vector3f position = m_position;
        Math::Quaternion rotation = m_rotation;
        for (const Motion& motion : m_weightedMotion)
        {
            const float e = motion.weight / total;
            position += motion.offset * e;
            Math::Quaternion part;
            // Interpolating from the identity by the share yields that fraction of the rotation,
            // so an entry with half the total weight turns half as far.
            Math::QuaternionSlerp(Math::Quaternion(), motion.rotation, part, e);
            rotation = Math::QuaternionMultiply(rotation, part);
        }
        SetPosition(position, false);
        SetRotation(rotation, false);
    }
    // Emptied even when the total was too small to apply, so the motion does not leak into the
    // next sub-step.
    m_weightedMotion.clear();
}

// --- transforms ---

bool Cutscene::Actor::SetPosition(const Math::Vector3f& point, bool storeAsInitial)
{
    // All moves of the actor end here, so model, room, sound emitter and stored position stay in
    // step. The result tells whether the tracked point changed, which is not quite the same as the
    // actor's position, since half the height is added for a bound creature.
    Environment& env = m_cutscene->GetEnvironment();
    float trackingHeight = 0.0f;
    if (m_bound)
    {
        const float height = env.GetAppearanceHeight(m_boundObject);
        // A height of 1.8 puts the tracked point 0.9 above the ground, and the same 0.9 is used
        // when the height is unknown.
        trackingHeight = height > 0.0f ? height * 0.5f : 0.9f;
    }
    IAnimatedModel* model = GetAnimatedModel();
    if (model)
        model->SetPosition(point);
    if (m_cutscene->GetRoomTracking() && env.HasClient() && m_cutscene->HasArea())
    {
        // Actors that cross into another room are drawn with that room's lighting and visibility.
        const int32_t room = env.FindRoom(point);
        // The room is passed on only when it differs from the last one, although it is looked up
        // on every move.
        if (room != m_roomIndex)
        {
            env.SetModelRoom(model, m_bound ? m_boundObject : InvalidObjectId, room);
            m_roomIndex = room;
        }
    }
    const Math::Vector3f tracked = point + Math::Vector3f(0.0f, 0.0f, trackingHeight);
    const bool changed = !(tracked == m_trackedPoint);
    if (changed)
    {
        m_trackedPoint = tracked;
        m_trackedChanged = true;
        if (m_soundEmitter)
            m_soundEmitter->MoveTo(tracked);
    }
    // Set even if the point is the same as before; UpdateLook reads it as a sign that this step
    // placed the actor.
    m_moved = true;
    m_position = point;
    if (storeAsInitial)
        m_initialPosition = point;
    return changed;
}

void Cutscene::Actor::SetRotation(const Math::Quaternion& rotation, bool storeAsInitial)
{
    if (IAnimatedModel* model = GetAnimatedModel())
    {
        // The model is given the direction in which the local Y axis points. A direction holds no
        // roll, so the full rotation is kept in m_rotation and in the emitter.
        const Math::Vector3f facing = Math::QuaternionRotate(rotation, Math::Vector3f(0.0f, 1.0f, 0.0f));
        model->SetFacing(Math::Vector4f(facing.x, facing.y, facing.z, 0.0f), false);
    }
    if (m_soundEmitter)
        m_soundEmitter->TurnTo(Math::Vector4f(rotation.x, rotation.y, rotation.z, rotation.w));
    m_rotation = rotation;
    if (storeAsInitial)
        m_initialRotation = rotation;
}

// Undoes the cutscene's base in reverse order, first the offset and then the rotation; the
// conjugate is the inverse for a unit quaternion. With the base at (10,0,0) turned 90 degrees
// about Z, an actor at (10,2,0) is locally at (2,0,0), and SetLocalPosition takes that back to
// (10,2,0).
Math::Vector3f Cutscene::Actor::GetLocalPosition() const
{
    return Math::QuaternionRotate(m_cutscene->GetBaseRotation().Conjugate(), m_position - m_cutscene->GetBasePosition());
}

bool Cutscene::Actor::SetLocalPosition(const Math::Vector3f& point, bool storeAsInitial)
{
    return SetPosition(m_cutscene->GetBasePosition() + Math::QuaternionRotate(m_cutscene->GetBaseRotation(), point),
                       storeAsInitial);
}

Math::Quaternion Cutscene::Actor::GetLocalRotation() const
{
    return Math::QuaternionMultiply(m_cutscene->GetBaseRotation().Conjugate(), m_rotation);
}

void Cutscene::Actor::SetLocalRotation(const Math::Quaternion& rotation, bool storeAsInitial)
{
    SetRotationLocal(rotation, storeAsInitial);
}

// The base rotation goes in front, which is the exact reverse of GetLocalRotation; swapping the
// factors would break the round trip.
void Cutscene::Actor::SetRotationLocal(const Math::Quaternion& rotation, bool storeAsInitial)
{
    SetRotation(Math::QuaternionMultiply(m_cutscene->GetBaseRotation(), rotation), storeAsInitial);
}

// --- reset, stop and detach ---

void Cutscene::Actor::Reset()
{
    // Brings layers, queued motion, actions and look back to their state before the first
    // sub-step. This method does not itself move the actor to its initial position or rotation.
    for (const AnimationEntry& entry : m_animationEntries)
        StopAnimation(entry.name);
    m_animationEntries.clear();
    if (m_hasPose || m_poseOverridden)
    {
        if (m_poseLayer.started)
            StopAnimation(m_poseName);
        if (m_transitionLayer.started)
            StopAnimation(m_transitionName);
        if (m_previousPoseLayer.started)
            StopAnimation(m_previousPoseName);
        // StopAnimation leaves the flags alone, so they are cleared here for the layers to start
        // again on the next run.
        m_poseLayer.started = m_transitionLayer.started = m_previousPoseLayer.started = false;
    }
    m_weightedMotion.clear();
    m_directMotion.clear();
    for (Action* action : m_actions)
    {
        action->Reset();
        // UpdateActions clears this after an action's first Run, so it must be raised again for a
        // replay.
        action->firstRun = true;
    }
    // A conversation participant keeps its look: the next line goes on from it.
    CConversation* conversation = m_cutscene->GetConversation();
    if (HeadTrackingController* look = GetLookController())
        if (!conversation || !conversation->FindParticipantRecord(GetGameObject()))
        {
            look->Stop();
            look->Reset();
        }
    if (IAnimatedModel* model = GetAnimatedModel())
        model->ClearAnimationState();
}

void Cutscene::Actor::StopActions()
{
    for (Action* action : m_actions)
        action->Stop();
}

// Adds to the list without looking for duplicates, so an actor may appear in it more than once.
void Cutscene::Actor::CollectDependencies(std::vector<Actor*>& actors)
{
    if (m_dependencyId != -1)
        if (Actor* dependency = m_cutscene->FindActorById(m_dependencyId))
            actors.push_back(dependency);
    for (Action* action : m_actions)
        action->CollectDependencies(actors);
}

// Both actors are looked up by id, and if either is not found nothing changes. The child's link is
// cleared only when both models exist, while the id leaves the parent's list in either case.
void Cutscene::Actor::Detach(Cutscene& cutscene, int32_t parentId, int32_t childId)
{
    Actor* parent = cutscene.FindActorById(parentId);
    Actor* child = cutscene.FindActorById(childId);
    if (!parent || !child)
        return;
    IAnimatedModel* parentModel = parent->GetAnimatedModel();
    IAnimatedModel* childModel = child->GetAnimatedModel();
    if (parentModel && childModel)
    {
        childModel->DetachFromNode();
        child->m_attached = false;
        // Without this AttachToParent would hang the child back on its parent at the next
        // sub-step.
        child->m_attachToId = -1;
    }
    auto& ids = parent->m_attachedIds;
    ids.erase(std::remove(ids.begin(), ids.end(), childId), ids.end());
}
}

// --- the timeline's helpers ---

namespace YD
{
namespace
{
// Compares exactly, so two times that differ by a rounding error are both kept. The list stays in
// the order of insertion, not sorted.
void AddTimeOnce(std::vector<float>& times, float time)
{
    if (std::find(times.begin(), times.end(), time) == times.end())
        times.push_back(time);
}
}

// Both borders of the range count. For a range of 2 to 5, an action from 1 to 4 contributes only
// its end.
void Cutscene::Actor::CollectEventTimes(float from, float to, std::vector<float>& times) const
{
    for (const Action* action : m_actions)
    {
        if (action->start >= from && action->start <= to)
            AddTimeOnce(times, action->start);
        if (action->end >= from && action->end <= to)
            AddTimeOnce(times, action->end);
    }
    // The length is zero until UpdatePose has measured it, so the end of the transition is
    // reported only afterwards. A start of 2 and a length of 1.5 give 3.5.
    if (m_hasPose && m_transitionLength > 0.0f)
    {
        const float transitionEnd = m_poseStart + m_transitionLength;
        if (transitionEnd >= from && transitionEnd <= to)
            AddTimeOnce(times, transitionEnd);
    }
}

void Cutscene::Actor::BeginTimelineStep()
{
    m_moved = false;
    m_stepStartPosition = GetPosition();
}

// Sends the room without comparing it to the last one, then stores it as m_roomIndex so that the
// next SetPosition in the same room does not send it again.
void Cutscene::Actor::AttachToArea()
{
    Environment& env = m_cutscene->GetEnvironment();
    const int32_t room = env.FindRoom(m_position);
    env.SetModelRoom(GetAnimatedModel(), m_bound ? m_boundObject : InvalidObjectId, room);
    m_roomId = room;
    m_roomIndex = room;
}

// The near probe comes first so that a roof or upper floor far above is not taken for the ground.
// For a point at height 5 the rays start at 7 and, only if that finds nothing, at 100005. The
// point is unchanged when both fail.
bool Cutscene::Actor::FindGroundHeight(Math::Vector3f& point) const
{
    constexpr float NearRange = 2.0f;
    constexpr float FarRange = 100000.0f;
    return ProbeGround(point, NearRange) || ProbeGround(point, FarRange);
}

bool Cutscene::Actor::ProbeGround(Math::Vector3f& point, float range) const
{
    // Walkable ground and static geometry; shapes marked as belonging to no floor do not count.
    constexpr uint32_t GroundQueryFlags = 36;
    constexpr uint32_t NotGroundFlag = 0x1000000u;
    Graphics::ISceneInstance* scene = m_cutscene->GetScene();
    Physics::IPhysicsScene* collision = scene ? scene->GetPhysicsScene() : nullptr;
    if (!collision)
        return false;
    std::vector<Physics::RayHit> hits;
    collision->RaycastAll(Math::Vector3f(point.x, point.y, point.z + range), Math::Vector3f(0.0f, 0.0f, -1.0f),
                          GroundQueryFlags, hits);
    bool found = false;
    float highest = 0.0f;
    for (const Physics::RayHit& hit : hits)
    {
        if ((hit.flags & NotGroundFlag) != 0)
            continue;
        // The first accepted hit is taken whatever its height. Comparing with the initial 0 alone
        // would lose ground that lies below zero, such as -3.
        if (!found || hit.point.z > highest)
            highest = hit.point.z;
        found = true;
    }
    if (found)
        point.z = highest;
    return found;
}

// Gives the origin when there is no stage or the place is not found, so a caller cannot tell that
// from a place at the origin. The place's rotation is read but not returned.
Math::Vector3f Cutscene::Actor::GetPlacePosition(const YDBase::YDString& place) const
{
    Math::Vector3f position(0.0f, 0.0f, 0.0f);
    Math::Quaternion rotation;
    const GFF4StructView root = m_cutscene->GetStageRoot();
    if (!root.IsEmpty() && !CutsceneStage(root).GetPlace(place, position, rotation))
        position = Math::Vector3f(0.0f, 0.0f, 0.0f);
    return position;
}
}

// --- look ---

namespace YD
{
// A bound creature's controller comes from the environment and is not owned here; any other actor
// uses the one made in Prepare, which may be null.
HeadTrackingController* Cutscene::Actor::GetLookController() const
{
    if (m_bound)
        return m_cutscene->GetEnvironment().GetCreatureLookController(m_boundObject);
    return m_lookController.get();
}

// The flags last until UpdateActions clears them at the start of the next sub-step, so they take
// effect only if raised before the pose step calls UpdateLook.
void Cutscene::Actor::RaiseLookFlags()
{
    m_lookRefresh = true;
    m_lookMarked = true;
    m_lookReset = true;
}

// Asks the model for its look-at point and falls back to the actor's own transform, with no extra
// rotation, if there is no model or it has no such point.
void Cutscene::Actor::GetLookTarget(Math::Vector3f& position, Math::Quaternion& rotation,
                                    Math::Quaternion& extra) const
{
    extra = Math::Quaternion();
    const IAnimatedModel* model = GetAnimatedModel();
    if (model && HeadTrackingController::GetLookAtPoint(model, nullptr, position, rotation, extra))
        return;
    position = m_position;
    rotation = m_rotation;
    extra = Math::Quaternion();
}

void Cutscene::Actor::UpdateLook(float /*time*/)
{
    HeadTrackingController* look = GetLookController();
    if (!look)
        return;
    // A step that moved the actor without asking for a refresh takes no extra rotation.
    if (m_moved && !m_lookRefresh)
        m_lookMarked = false;
    Math::Vector3f position;
    Math::Quaternion rotation;
    Math::Quaternion extra;
    GetLookTarget(position, rotation, extra);
    bool useExtra = m_lookMarked;
    // The comparison is made only when the extra rotation would newly come into use. Once in use
    // it stays without this test, so small changes do not switch it on and off.
    if (useExtra && !m_lookReset && !m_extraInUse)
    {
        // Within 10 degrees of where the head already turns: not worth a new turn.
        const Math::Quaternion& current = look->GetExtraOrientation();
        const float dot = extra.x * current.x + extra.y * current.y + extra.z * current.z + extra.w * current.w;
        constexpr float HalfAngleCosine = 0.9961947f;
        // For unit quaternions the dot product is the cosine of half the angle between them, and
        // its sign is dropped because q and -q are the same rotation. At 6 degrees apart it is
        // about 0.9986 and the turn is skipped; at 20 degrees it is about 0.985 and the turn is
        // made.
        if (std::fabs(dot) > HalfAngleCosine)
            useExtra = false;
    }
    m_extraInUse = useExtra;
    look->SetReference(&position, &rotation, useExtra ? &extra : nullptr);
}
}
