// The kinds that hang an actor's model on another actor's skeleton, switch its physics, drive the
// lights of its own model, draw or sheathe its weapons and run a frame-buffer effect over the
// cutscene; with the actor operations they reach.

#include "story/cutscene/CutsceneAction.h"

#include "resources/rules/C2DASource.h"
#include "story/StoryGffLists.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>

namespace YD
{
// --- actor operations of these kinds ---

void Cutscene::Actor::SetLightRadius(float radius)
{
    // A bound object's model is the object's own: only a model of the cutscene is lit by it.
    if (IAnimatedModel* model = GetOwnModel())
        model->SetLightRadius(radius);
}

void Cutscene::Actor::SetLightIntensity(float intensity)
{
    if (IAnimatedModel* model = GetOwnModel())
        model->SetLightIntensity(intensity);
}

void Cutscene::Actor::SetLightColor(const Math::Vector4f& colour)
{
    if (IAnimatedModel* model = GetOwnModel())
        model->SetLightColor(colour);
}

// Unlike the light setters this takes the model of a bound object too, so the switch also reaches
// objects of the world.
void Cutscene::Actor::SetPhysicsEnabled(bool on)
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->SetPhysicsEnabled(on);
}

void Cutscene::Actor::ProcessAnimationEvents()
{
    const ObjectId bound = GetBoundObject();
    // Nothing is processed for an actor without a bound object or while the cutscene's animation
    // switch is off.
    if (bound != InvalidObjectId && m_cutscene->GetAnimationSwitch())
        m_cutscene->GetEnvironment().ProcessAnimationEvents(bound);
}

// --- link to actor ---

Cutscene::Actor::ActionLinkToActor::ActionLinkToActor(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    // An absent node index reads as 0, which is looked up like any other entry; only -1 asks for
    // the root node without a lookup.
    targetActorId = record.GetInt32ByLabel(5630, 0);
    keepOffset = record.GetUInt8ByLabel(5637, 0) != 0;
    nodeFromModel = record.GetUInt8ByLabel(5636, 0) != 0;
    nodeIndex = record.GetInt32ByLabel(5631, 0);
}

Cutscene::Actor::ActionLinkToActor::~ActionLinkToActor()
{
    // Detach finds the target through the cutscene's actor array, which is why the cutscene keeps
    // each actor in that array while deleting it.
    if (owner)
        Detach();
}

Cutscene::Actor* Cutscene::Actor::ActionLinkToActor::Target() const
{
    Actor* target = owner ? owner->GetCutscene()->FindActorById(targetActorId) : nullptr;
    // An actor linked to itself counts as having no target. Otherwise it would hang on its own
    // skeleton and wait for itself in OrderActors.
    return target == owner ? nullptr : target;
}

void Cutscene::Actor::ActionLinkToActor::FindNodeName(Actor& target)
{
    if (nodeLookedUp || !nodeName.IsEmpty() || nodeIndex == -1)
        return;
    // Set before the lookup, so that even a failed try is not repeated at each run.
    nodeLookedUp = true;
    // Another negative index names no entry of either table.
    if (nodeIndex < 0)
        return;
    if (nodeFromModel)
    {
        IAnimatedModel* model = target.GetAnimatedModel();
        // The index is read either from the target model's own attachment entries or, below, as a
        // row of the attachment table. A failed lookup clears the name, which FindTargetNode takes
        // as the root node.
        if (!model || !model->GetAttachmentEntryNode(nodeIndex, nodeName))
            nodeName = YDBase::YDString();
        return;
    }
    const C2DASource* table = owner->GetCutscene()->GetEnvironment().GetRulesTable(AttachmentTable);
    if (!table || !table->GetString(nodeIndex, AttachmentNodeColumn, nodeName))
        nodeName = YDBase::YDString();
}

IModelNode* Cutscene::Actor::ActionLinkToActor::FindTargetNode(Actor& target) const
{
    IAnimatedModel* model = target.GetAnimatedModel();
    if (!model)
        return nullptr;
    return nodeName.IsEmpty() ? model->GetRootNode() : model->FindNode(nodeName);
}

void Cutscene::Actor::ActionLinkToActor::Run(float, float t)
{
    Actor* target = Target();
    if (!target)
        return;
    // Must come before FindTargetNode, which would take the still empty name for the root.
    FindNodeName(*target);
    IAnimatedModel* model = owner->GetAnimatedModel();
    IModelNode* node = FindTargetNode(*target);
    if (!model || !node)
        return;
    // The attachment is renewed at each run, so a kept offset follows the owner's own movement
    // during the link.
    if (keepOffset)
    {
        // Where the actor stands from its base placement, in the base's frame.
        const Math::Quaternion inverse = owner->GetMotionBaseRotation().Conjugate();
        // With an unrotated base at x = 10 and the actor at x = 12, the model hangs 2 along x from
        // the node. The conjugate serves as the inverse because rotations are unit quaternions.
        const Math::Vector3f offset =
            Math::QuaternionRotate(inverse, owner->GetLocalPosition() - owner->GetMotionBasePosition());
        model->AttachToNode(*node, offset, Math::QuaternionMultiply(inverse, owner->GetLocalRotation()));
    }
    else
    {
        model->AttachToNode(*node, Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion());
    }
    // t counts from the start of the action: one from 2 to 5 lets go once t reaches 3, in the same
    // run that renewed the attachment.
    if (end - start <= t)
        model->DetachFromNode();
}

void Cutscene::Actor::ActionLinkToActor::Reset()
{
    // Playback can stop before the run that reaches the end, so the link is released here too.
    Detach();
}

void Cutscene::Actor::ActionLinkToActor::Detach()
{
    Actor* target = Target();
    if (!target)
        return;
    IAnimatedModel* model = owner->GetAnimatedModel();
    // The same conditions as in Run: without a model or a target node there was nothing to attach.
    if (model && FindTargetNode(*target))
        model->DetachFromNode();
}

void Cutscene::Actor::ActionLinkToActor::CollectDependencies(std::vector<Actor*>& actors)
{
    // OrderActors uses this to put the target earlier in the actor array, so the target has
    // usually moved already when this actor is updated in the same step; a cycle or the camera's
    // move to the front can break that order.
    if (Actor* target = Target())
        actors.push_back(target);
}

// --- physics ---

Cutscene::Actor::ActionTogglePhysics::ActionTogglePhysics(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_), physicsOn(record.GetUInt8ByLabel(5700, 0) != 0)
{
}

void Cutscene::Actor::ActionTogglePhysics::Run(float, float)
{
    owner->SetPhysicsEnabled(physicsOn);
}

// --- lights ---

void Cutscene::Actor::ActionLightRadius::Run(float, float t)
{
    // Without a curve there is no value to set, and the light keeps the radius it has.
    if (GetCurveCount() > 0)
        owner->SetLightRadius(EvaluateCurve(0, t));
}

void Cutscene::Actor::ActionLightIntensity::Run(float, float t)
{
    if (GetCurveCount() > 0)
        owner->SetLightIntensity(EvaluateCurve(0, t));
}

void Cutscene::Actor::ActionLightColor::Run(float, float t)
{
    // Needs all three curves, one each for the first three components; the fourth is fixed at 1.
    if (GetCurveCount() > 2)
        owner->SetLightColor(Math::Vector4f(EvaluateCurve(0, t), EvaluateCurve(1, t), EvaluateCurve(2, t), 1.0f));
}

// --- weapons ---

Cutscene::Actor::ActionDrawWeapon::ActionDrawWeapon(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    firstWeaponDrawn = record.GetUInt8ByLabel(5730, 0) != 0;
    secondWeaponDrawn = record.GetUInt8ByLabel(5731, 0) != 0;
}

void Cutscene::Actor::ActionDrawWeapon::Run(float, float)
{
    // Both hands are set at each run: a hand whose flag is off or absent is sheathed, not left as
    // it was.
    MoveWeapon(MainHandSlot, firstWeaponDrawn ? MainDrawnColumn : MainSheathedColumn);
    MoveWeapon(OffHandSlot, secondWeaponDrawn ? OffDrawnColumn : OffSheathedColumn);
}

void Cutscene::Actor::ActionDrawWeapon::Reset()
{
    // Goes back to sheathed in both hands, whatever the weapons' position was before the action.
    MoveWeapon(MainHandSlot, MainSheathedColumn);
    MoveWeapon(OffHandSlot, OffSheathedColumn);
}

void Cutscene::Actor::ActionDrawWeapon::MoveWeapon(int32_t slot, uint32_t column)
{
    IAnimatedModel* model = owner->GetAnimatedModel();
    if (!model || !model->HasModelFlag(IAnimatedModel::HoldsWeaponsFlag))
        return;
    // Only a bound creature has an appearance whose items hang on the model.
    const ObjectId bound = owner->GetBoundObject();
    if (bound == InvalidObjectId)
        return;
    Environment& env = owner->GetCutscene()->GetEnvironment();
    // The item's appearance number is the row of the item table, and the column picks the hand and
    // the drawn or sheathed position. If row 12 holds 3 in that column, the weapon goes to
    // attachment point 3. With no item, table or value the weapon stays where it is.
    const int32_t item = env.GetItemAppearance(bound, slot);
    const C2DASource* items = env.GetRulesTable(ItemTable);
    int32_t point = -1;
    if (item < 0 || !items || !items->GetInt(item, column, point))
        return;
    env.AttachWeapon(bound, *model, slot, point);
}

// --- frame-buffer effect ---

Cutscene::Actor::ActionFrameBufferEffect::ActionFrameBufferEffect(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    constexpr uint32_t ParametersLabel = 5522;
    const YDBase::YDString name = record.GetStringByLabel(5521, {});
    // Leaving early keeps effectNode null, which turns Run, Reset and the destructor into no-ops.
    if (!owner || name.IsEmpty())
        return;
    effectNode = owner->GetCutscene()->GetEnvironment().LoadFrameBufferEffect(name);
    if (!effectNode)
        return;
    // One vector record per resource name, its components gathered from the records that name it.
    std::vector<std::pair<YDBase::YDString, VectorParameterBinding>> vectors;
    const uint32_t count = StoryGff::ListCount(record, ParametersLabel);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView parameter = StoryGff::ListElement(record, ParametersLabel, i);
        const YDBase::YDString resourceName = parameter.GetStringByLabel(5523, {});
        const float value = parameter.GetFloatByLabel(5524, 0.0f);
        // An absent curve field reads as 0 and so follows the first curve, if there is one; it
        // does not mean "no curve".
        const int8_t curve = CurveIndex(parameter.GetUInt8ByLabel(5525, 0));
        const uint8_t component = parameter.GetUInt8ByLabel(5526, 0);
        int32_t kind = 0;
        const int32_t resource = effectNode->FindResource(resourceName, kind);
        if (resource < 0)
            continue;
        // A float resource takes one value per record, so the component is ignored.
        if (kind == EffectNode::FloatResource)
        {
            floatParameters.push_back({resource, value, curve});
            continue;
        }
        // The component indexes arrays of four, so 4 and above must not get past this point.
        if (kind != EffectNode::VectorResource || component >= 4)
            continue;
        auto found = std::find_if(vectors.begin(), vectors.end(),
                                  [&resourceName](const auto& entry) { return entry.first == resourceName; });
        if (found == vectors.end())
        {
            VectorParameterBinding binding;
            binding.resource = resource;
            // A component without a record of its own follows curve 0.
            std::fill(std::begin(binding.curves), std::end(binding.curves), CurveIndex(0));
            vectors.emplace_back(resourceName, binding);
            // emplace_back may have moved the storage, so the iterator is taken anew.
            found = vectors.end() - 1;
        }
        // Two records naming the same resource with components 0 and 2 fill one binding;
        // components 1 and 3 keep their default values and follow curve 0. A later record for the
        // same component replaces the earlier one.
        found->second.values[component] = value;
        found->second.curves[component] = curve;
    }
    // The names served only to group the records; from here on the resource index is enough.
    for (const auto& entry : vectors)
        vectorParameters.push_back(entry.second);
    // Optional: an effect without this resource gives a negative index, and Run then passes no
    // time.
    timeResource = effectNode->FindResource(YDBase::YDString(u"Time"), timeResourceKind);
    if (timeResource >= 0 && timeResourceKind == EffectNode::EngineValueResource)
        effectNode->HoldEngineValue(timeResource);
    effectNode->SetSwitch(true);
}

Cutscene::Actor::ActionFrameBufferEffect::~ActionFrameBufferEffect()
{
    // The node is only taken out of the active set, not deleted here.
    if (effectNode)
        effectNode->SetInActiveSet(false);
}

int8_t Cutscene::Actor::ActionFrameBufferEffect::CurveIndex(uint8_t recordIndex) const
{
    // Indices above 127 would turn negative as the binding stores them; like 255 and indices
    // past the curves, they drive nothing.
    if (recordIndex > 127 || recordIndex >= GetCurveCount())
        return NoCurve;
    // With 3 curves, 2 stays 2 and 3 becomes NoCurve.
    return static_cast<int8_t>(recordIndex);
}

float Cutscene::Actor::ActionFrameBufferEffect::Value(int8_t curve, float stored, float t) const
{
    // A curve replaces the stored value altogether; the two are not combined.
    return curve == NoCurve ? stored : EvaluateCurve(static_cast<uint32_t>(curve), t);
}

void Cutscene::Actor::ActionFrameBufferEffect::Run(float, float t)
{
    if (!effectNode)
        return;
    // The flag keeps the node from being entered again at each run of the same playing.
    if (!active)
    {
        effectNode->SetInActiveSet(true);
        active = true;
    }
    // Only the camera's view carries the effect.
    effectNode->SetSwitch(owner->IsCamera() || owner->GetCutscene()->GetCameraActor() == owner);
    for (const FloatParameterBinding& binding : floatParameters)
        effectNode->SetFloat(binding.resource, Value(binding.curve, binding.value, t));
    for (const VectorParameterBinding& binding : vectorParameters)
    {
        float values[4];
        for (size_t k = 0; k < 4; ++k)
            values[k] = Value(binding.curves[k], binding.values[k], t);
        effectNode->SetVector(binding.resource, values);
    }
    // The effect gets the time since the action began, not the cutscene's time, in the way its
    // resource kind asks for; other kinds get none.
    if (timeResource >= 0)
    {
        if (timeResourceKind == EffectNode::FloatResource)
            effectNode->SetFloat(timeResource, t);
        else if (timeResourceKind == EffectNode::EngineValueResource)
            effectNode->SetEngineValue(timeResource, t);
    }
    // Checked last, so a run that lands on or past the end still sets the final values before the
    // node leaves the active set. With the flag cleared, a later run enters it again.
    if (t >= end - start)
    {
        effectNode->SetInActiveSet(false);
        active = false;
    }
}

void Cutscene::Actor::ActionFrameBufferEffect::Reset()
{
    if (!effectNode)
        return;
    // The node itself is kept, so the action can run again after a reset.
    effectNode->SetInActiveSet(false);
    active = false;
}
}
