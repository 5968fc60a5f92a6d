// The animation kind: an animation layer of the actor's model weighted by curve 0, timed by rate
// and offset or by a sampled time curve, with the root motion it carries.

#include "story/cutscene/CutsceneAction.h"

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

void Cutscene::Actor::ActionPlayAnimation::Run(float, float t)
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
