// The animation kind: an animation layer of the actor's model weighted by curve 0, timed by rate
// and offset or by a sampled time curve, with the root motion it carries.

#include "story/cutscene/CutsceneAction.h"

#include "resources/gff4/AnimEventTable.h"
#include "story/StoryGffLists.h"
#include "resources/gff4/GFF4Types.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>
#include <cmath>

namespace YD
{
Cutscene::Actor::ActionPlayAnimation::~ActionPlayAnimation()
{
    if (owner)
        owner->StopAnimation(animationName);
}

float Cutscene::Actor::ActionPlayAnimation::ListFloat(const GFF4ListView& list, uint32_t index) const
{
    return list.GetValueView(index).ReadValue<float>(0, 0.0f);
}

float Cutscene::Actor::ActionPlayAnimation::AnimationTime(float localTime) const
{
    if (timeCurveScale > 0.0f)
    {
        const uint32_t count = GetTimeCurveCount();
        if (count > 0)
        {
            const float k = std::trunc(std::max(0.0f, localTime) / TimeCurveStep);
            const float f = (localTime - k * TimeCurveStep) / TimeCurveStep;
            // Beyond the last sample both neighbours are the last one.
            const uint32_t last = count - 1;
            const uint32_t i = k >= static_cast<float>(last) ? last : static_cast<uint32_t>(k);
            const uint32_t j = std::min(i + 1, last);
            const float m = ListFloat(timeCurve, i);
            const float n = ListFloat(timeCurve, j);
            return timeCurveScale * ((1.0f - f) * m + f * n) + timeOffset;
        }
    }
    // The window's last millisecond is as far as the animation goes.
    float u = localTime;
    const float limit = (end - start) - 0.001f;
    if (u > limit)
        u = std::max(0.0f, limit);
    return rate * u + timeOffset;
}

void Cutscene::Actor::ActionPlayAnimation::SampleMotion(float t, Math::Vector3f& offset,
                                                        Math::Quaternion& rotation) const
{
    offset = Math::Vector3f(0.0f, 0.0f, 0.0f);
    rotation = Math::Quaternion();
    const auto keyAt = [&t](uint32_t count, auto timeOf) -> std::pair<uint32_t, float> {
        // (key, 0) at or before the ends; otherwise the key below and the fraction toward the next.
        if (count <= 1 || t < timeOf(0))
            return {0, 0.0f};
        if (t >= timeOf(count - 1))
            return {count - 1, 0.0f};
        uint32_t k = 0;
        while (k + 1 < count && timeOf(k + 1) <= t)
            ++k;
        const float t0 = timeOf(k);
        const float t1 = timeOf(k + 1);
        return {k, t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f};
    };
    const uint32_t positions = GetTranslationKeyCount();
    if (positions > 0)
    {
        const auto [k, u] = keyAt(positions, [this](uint32_t i) { return ListFloat(translationKeys, i * 4); });
        const auto at = [this](uint32_t i) {
            return Math::Vector3f(ListFloat(translationKeys, i * 4 + 1), ListFloat(translationKeys, i * 4 + 2),
                                  ListFloat(translationKeys, i * 4 + 3));
        };
        const Math::Vector3f a = at(k);
        offset = u > 0.0f ? a + (at(k + 1) - a) * u : a;
    }
    const uint32_t rotations = GetRotationKeyCount();
    if (rotations > 0)
    {
        const auto [k, u] = keyAt(rotations, [this](uint32_t i) { return ListFloat(rotationKeys, i * 5); });
        const auto at = [this](uint32_t i) {
            return Math::Quaternion(ListFloat(rotationKeys, i * 5 + 1), ListFloat(rotationKeys, i * 5 + 2),
                                    ListFloat(rotationKeys, i * 5 + 3), ListFloat(rotationKeys, i * 5 + 4));
        };
        rotation = at(k);
        if (u > 0.0f)
            Math::QuaternionSlerp(at(k), at(k + 1), rotation, u);
    }
}

Math::Vector3f Cutscene::Actor::ActionPlayAnimation::ToActorFrame(const Math::Vector3f& offset) const
{
    Math::Vector3f p = offset;
    if (owner->GetCutscene()->GetAnchorActor() == owner)
        p = Math::QuaternionRotate(owner->GetLocalRotation(), p);
    return Math::QuaternionRotate(owner->GetRotationOffset(), p);
}

void Cutscene::Actor::ActionPlayAnimation::UndoRootMotion()
{
    if (!rootMotion || weightedMotion || motionAtEnd)
        return;
    owner->SetLocalPosition(owner->GetLocalPosition() - motionOffset, false);
    owner->SetLocalRotation(Math::QuaternionMultiply(owner->GetLocalRotation(), motionRotation.Conjugate()), false);
    motionOffset = Math::Vector3f(0.0f, 0.0f, 0.0f);
    motionRotation = Math::Quaternion();
}

namespace
{
// Animation resources and their event documents are read whole before the cutscene goes on.
constexpr uint32_t AnimationDocumentPriority = 3;
// The two header flags of an animation resource that keep finished layers and the body weight
// out of the action's hands.
constexpr uint32_t ResourceFlagLabels[] = {4012, 4011};

// A plain number of the struct read as a double; false for a field that holds anything else.
bool ReadNumber(const GFF4StructView& view, const GFF4FieldRef& field, double& out)
{
    if (!field)
        return false;
    const uint32_t type = view.GetFieldType(field);
    if (GFF4::IsList(type) || GFF4::IsStruct(type) || GFF4::IsReference(type))
        return false;
    switch (GFF4::TypeIdOf(type))
    {
    case GFF4::UInt8: out = view.GetUInt8(field, 0); return true;
    case GFF4::Int8: out = view.GetInt8(field, 0); return true;
    case GFF4::UInt16: out = view.GetUInt16(field, 0); return true;
    case GFF4::Int16: out = view.GetInt16(field, 0); return true;
    case GFF4::UInt32: out = view.GetUInt32(field, 0); return true;
    case GFF4::Int32: out = view.GetInt32(field, 0); return true;
    case GFF4::UInt64: out = static_cast<double>(view.GetUInt64(field, 0)); return true;
    case GFF4::Int64: out = static_cast<double>(view.GetInt64(field, 0)); return true;
    case GFF4::Float: out = view.GetFloat(field, 0.0f); return true;
    case GFF4::Double: out = view.GetDouble(field, 0.0); return true;
    default: return false;
    }
}

GFF4StructView DocumentRoot(const Cutscene::Document& document)
{
    if (document.Size() <= GFF4::HeaderSize || !GFF4StructView::IsReadableFile(document.Data(), document.Size()))
        return {};
    return GFF4StructView::GetRootStruct(document.Data(), document.Size());
}
}

void Cutscene::Actor::ActionPlayAnimation::LookUpResource()
{
    if (!owner || animationName.IsEmpty())
        return;
    Cutscene& cutscene = *owner->GetCutscene();
    Environment& env = cutscene.GetEnvironment();
    resourceName = env.FindAnimationResource(cutscene.GetAnimationSetResource(), animationName);
    if (resourceName.IsEmpty())
        return;
    Document resource;
    if (env.RequestDocument(resourceName, AnimationDocumentPriority, true, resource))
    {
        const GFF4StructView root = DocumentRoot(resource);
        for (uint32_t label : ResourceFlagLabels)
        {
            double flag = 0.0;
            if (!root.IsEmpty() && ReadNumber(root, root.GetStructDef().FindField(label), flag) && flag != 0.0)
                resourceFlag = true;
        }
    }
    YDBase::YDString eventsName = resourceName;
    eventsName.ReplaceAll(u".ani", u".evt");
    Document events;
    if (!env.RequestDocument(eventsName, AnimationDocumentPriority, true, events))
        return;
    // The same load and header test as the animation layer's event tables; the list is read
    // while the document is held, and only the times and names are kept.
    const AnimEventTable table(std::span<const uint8_t>(events.Data(), events.Size()), 0);
    if (table.IsLoaded())
        ReadEvents(DocumentRoot(events));
}

void Cutscene::Actor::ActionPlayAnimation::ReadEvents(const GFF4StructView& root)
{
    const uint32_t count = StoryGff::ListCount(root, AnimEventTable::EventListLabel);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The fields count by their place in the element's definition, whatever their labels:
        // the time first, the name fourth. An element that lacks either gives no event.
        const GFF4StructView event = StoryGff::ListElement(root, AnimEventTable::EventListLabel, i);
        if (event.IsEmpty())
            continue;
        const GFF4StructDef definition = event.GetStructDef();
        if (definition.IsEmpty() || definition.GetFieldCount() < 4)
            continue;
        double time = 0.0;
        if (!ReadNumber(event, definition.GetFieldAt(0), time) || !std::isfinite(time))
            continue;
        eventTimes.push_back(time);
        eventNames.push_back(event.GetStringField(definition.GetFieldAt(3), {}));
    }
}

void Cutscene::Actor::ActionPlayAnimation::FireEvents(float frameTime, float a)
{
    IAnimatedModel* model = owner->GetOwnModel();
    if (!model || eventTimes.empty())
        return;
    // Each event fires in the one step whose animation time reached it.
    const double now = a;
    for (size_t i = 0; i < eventTimes.size(); ++i)
    {
        const double at = eventTimes[i];
        if (now == at || (at < now && now - at < frameTime))
            if (!eventNames[i].IsEmpty())
                model->FireAnimationEvent(eventNames[i]);
    }
}

void Cutscene::Actor::ActionPlayAnimation::Run(float frameTime, float t)
{
    RunLayer(t);
    const float a = AnimationTime(t);
    owner->ProcessAnimationEvents();
    FireEvents(frameTime, a);
}

void Cutscene::Actor::ActionPlayAnimation::RunLayer(float t)
{
    motionOffset = Math::Vector3f(0.0f, 0.0f, 0.0f);
    motionRotation = Math::Quaternion();
    const float w = std::clamp(EvaluateCurve(0, t) / 100.0f, 0.0f, 1.0f);
    if (!resourceFlag)
        owner->DropFinishedAnimations(start + t);
    const float a = AnimationTime(t);
    // A second action of the same name finds the first one's layer and only moves it.
    const bool wasRunning = owner->HasAnimationEntry(animationName);
    bool running = wasRunning;
    owner->PlayAnimationLayer(running, animationName, a, w);
    if (!wasRunning && !animationName.IsEmpty())
        owner->AddAnimationEntry({animationName, start, end, this});
    if (!resourceFlag)
        owner->AddOtherLayerWeight(w);
    if (!rootMotion)
        return;
    if (motionAtEnd && t > (end - start) - 0.00001f)
    {
        if (finalMotionDone)
            return;
        finalMotionDone = true;
        const uint32_t positions = GetTranslationKeyCount();
        const uint32_t rotations = GetRotationKeyCount();
        Math::Vector3f p(0.0f, 0.0f, 0.0f);
        Math::Quaternion r;
        if (positions > 0)
        {
            const uint32_t i = positions * 4 - 3;
            p = Math::Vector3f(ListFloat(translationKeys, i), ListFloat(translationKeys, i + 1),
                               ListFloat(translationKeys, i + 2));
        }
        if (rotations > 0)
        {
            const uint32_t i = rotations * 5 - 4;
            r = Math::Quaternion(ListFloat(rotationKeys, i), ListFloat(rotationKeys, i + 1),
                                 ListFloat(rotationKeys, i + 2), ListFloat(rotationKeys, i + 3));
        }
        owner->AddDirectMotion(weightedMotion ? w : -1.0f, ToActorFrame(p), r, finalMotionFlag ? 1u : 0u);
        return;
    }
    Math::Vector3f p;
    Math::Quaternion r;
    SampleMotion(t, p, r);
    p = ToActorFrame(p);
    if (weightedMotion)
    {
        owner->AddWeightedMotion(w, p, r);
        return;
    }
    owner->SetLocalPosition(owner->GetLocalPosition() + p, false);
    owner->SetLocalRotation(Math::QuaternionMultiply(owner->GetLocalRotation(), r), false);
    motionOffset = p;
    motionRotation = r;
}
}
