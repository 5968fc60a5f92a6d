// The action kinds that place, move and turn an actor, steer the cutscene camera and mark skip
// points. Curve times are cutscene seconds; `localTime` is the time since the action's start.

#include "story/cutscene/CutsceneAction.h"

#include "base/log/Log.h"
#include "base/math/Angles.h"
#include "base/math/ShakeSignal.h"
#include "story/conversation/CConversation.h"
#include "story/cutscene/CutsceneCurve.h"
#include "story/cutscene/CutsceneStage.h"

#include <algorithm>
#include <cmath>

namespace YD
{
namespace
{
// Creatures are framed against a standard height; taller or shorter ones move the camera.
constexpr float StandardHeight = 1.75f;
// A heading in degrees taken to radians with the engine's own factor.
constexpr float DegreesToRadians = 0.01745328f;

// Turns the stage-local point first and then shifts it. With the base at (10, 0, 0) turned 90
// degrees about z, local (0, 1, 0) becomes (-1, 0, 0) and ends at (9, 0, 0).
Math::Vector3f ToWorld(const Cutscene& cutscene, const Math::Vector3f& local)
{
    return cutscene.GetBasePosition() + Math::QuaternionRotate(cutscene.GetBaseRotation(), local);
}

float CurveSlope(const Cutscene::Actor::Action& action, uint32_t index, float localTime)
{
    // A missing curve counts as standing still on that axis.
    if (index >= action.curves.size())
        return 0.0f;
    // Curves are keyed in cutscene seconds: an action starting at 4 s and asked at local time 1.5
    // reads the slope at 5.5.
    return action.curves[index]->EvaluateSlope(action.start + localTime);
}
}

void Cutscene::Actor::ActionMakeActiveCamera::Run(float, float)
{
    // An id of -1 names no actor and leaves the current camera in charge.
    if (cameraActorId == -1)
        return;
    Cutscene& cutscene = *owner->GetCutscene();
    cutscene.SetCameraActor(cutscene.FindActorById(cameraActorId));
}

void Cutscene::Actor::ActionCameraFOV::Run(float, float localTime)
{
    if (GetCurveCount() < 1)
        return;
    owner->SetFieldOfView(EvaluateCurve(0, localTime));
}

void Cutscene::Actor::ActionMoveSpline::Run(float, float localTime)
{
    // Needs one curve each for x, y and z; with fewer the actor keeps both its position and its
    // velocity.
    if (GetCurveCount() < 3)
        return;
    const Math::Vector3f p(EvaluateCurve(0, localTime), EvaluateCurve(1, localTime), EvaluateCurve(2, localTime));
    // The curves hold offsets from the actor's motion base, so they are turned by its rotation
    // before its position is added.
    owner->SetLocalPosition(owner->GetMotionBasePosition() + Math::QuaternionRotate(owner->GetMotionBaseRotation(), p),
                            true);
    // The velocity stays in the curves' frame: the actor that follows it turns in that frame too.
    owner->SetLinearVelocity(
        Math::Vector3f(CurveSlope(*this, 0, localTime), CurveSlope(*this, 1, localTime), CurveSlope(*this, 2, localTime)));
}

void Cutscene::Actor::ActionRotate::Run(float, float localTime)
{
    if (GetCurveCount() < 3)
        return;
    const Math::Quaternion q =
        Math::QuaternionFromEulerDegrees(EvaluateCurve(0, localTime), EvaluateCurve(1, localTime), EvaluateCurve(2, localTime));
    // The base rotation stands on the left, so the curve angles turn the actor within the base's
    // frame.
    owner->SetLocalRotation(Math::QuaternionMultiply(owner->GetMotionBaseRotation(), q), true);
}

// Reads the velocity that ActionMoveSpline sets, so the heading belongs to the current step only
// if the move has already run in it. Pitch and roll are set to zero.
void Cutscene::Actor::ActionOrientationFollowsCurve::Run(float, float)
{
    const float heading = Math::HeadingDegrees(owner->GetLinearVelocity());
    owner->SetLocalRotation(Math::QuaternionFromEulerDegrees(heading, 0.0f, 0.0f), true);
}

// --- places ---

void Cutscene::Actor::ActionJumpToPlace::Prepare()
{
    // An action that opens the cutscene places its actor during preparation, before the first
    // step. This also does the stage look-up early, since Run keeps the result.
    if (start <= 0.0f)
        Run(0.0f, 0.0f);
}

void Cutscene::Actor::ActionJumpToPlace::Run(float, float)
{
    Cutscene& cutscene = *owner->GetCutscene();
    // The look-up happens once. Later runs set the kept position and rotation again, so a cutscene
    // base that moves afterwards is not followed.
    if (!resolved)
    {
        const GFF4StructView root = cutscene.GetStageRoot();
        if (!root.IsEmpty())
        {
            const CutsceneStage stage(root);
            position = Math::Vector3f(0.0f, 0.0f, 0.0f);
            rotation = Math::Quaternion();
            if (stage.GetPlace(placeName, position, rotation))
            {
                Math::Vector3f facePosition;
                Math::Quaternion faceRotation;
                if (!facePlaceName.IsEmpty() && stage.GetPlace(facePlaceName, facePosition, faceRotation))
                {
                    const Math::Vector3f d = facePosition - position;
                    // The turn is about z only, so a face place higher or lower than the actor
                    // does not tilt it. A heading of 90 degrees becomes 90 * 0.01745328, about
                    // 1.5708 radians.
                    rotation = Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f),
                                                               Math::HeadingDegrees(d) * DegreesToRadians);
                }
            }
            else
            {
                // An unknown place falls back to the stage origin, which ToWorld turns into the
                // cutscene's base position. Clearing both values drops whatever the failed look-up
                // may have written.
                position = Math::Vector3f(0.0f, 0.0f, 0.0f);
                rotation = Math::Quaternion();
            }
            position = ToWorld(cutscene, position);
            // Must follow ToWorld, because the ground is searched at a world position. The result
            // is not checked: the place is used whether or not ground was found.
            owner->FindGroundHeight(position);
        }
        resolved = true;
    }
    owner->SetPosition(position, true);
    owner->SetLocalRotation(rotation, true);
}

void Cutscene::Actor::ActionSnapToWalkmesh::Run(float, float)
{
    Math::Vector3f g = owner->GetPosition();
    // Without ground under the actor neither the initial nor the current position changes.
    if (!owner->FindGroundHeight(g))
        return;
    // Taken before either position is set. With the actor at z 2.0, ground at 2.3 and an initial z
    // of 1.0, the initial height becomes 1.3 and the current one 2.3.
    const Math::Vector3f delta = g - owner->GetPosition();
    // The stored initial position is a world position: it moves by the same world delta, and only
    // then is the current one moved.
    owner->SetPosition(owner->GetInitialPosition() + delta, true);
    owner->SetPosition(g, false);
}

Cutscene::Actor::ActionAutoAdjustHeight::ActionAutoAdjustHeight(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    float height = 0.0f;
    // Measured once, at construction, so a later change of leader has no effect. A leader 1.60
    // high gives an offset of -0.15, and one of exactly 1.75 gives none.
    if (owner && owner->GetCutscene() && owner->GetCutscene()->GetEnvironment().GetPartyLeaderHeight(height))
        heightOffset[2] = height - StandardHeight;
}

void Cutscene::Actor::ActionAutoAdjustHeight::Run(float, float)
{
    // Added on every run: content pairs it with an action that sets the position in the same step.
    const Math::Vector3f offset(heightOffset[0], heightOffset[1], heightOffset[2]);
    owner->SetLocalPosition(owner->GetLocalPosition() + offset, false);
}

// --- stage cameras ---

void Cutscene::Actor::ActionJumpToCamera::Run(float, float)
{
    // Must run only once: the branches below overwrite cameraName with its looked-up text, and a
    // second pass would look up that text as if it were a place name.
    if (!resolved)
    {
        Cutscene& cutscene = *owner->GetCutscene();
        const GFF4StructView root = cutscene.GetStageRoot();
        if (!root.IsEmpty())
        {
            const CutsceneStage stage(root);
            if (useAnchorPlace)
            {
                YDBase::YDString name;
                // The camera is named by the place the anchor actor jumps to, taken from the first
                // such action in its list. Without an anchor or such an action the name stays
                // empty.
                if (const Actor* anchor = cutscene.GetAnchorActor())
                    for (const Action* action : anchor->GetActions())
                        if (action->type == JumpToPlaceType)
                        {
                            // The cast relies on the type test above: an action of JumpToPlaceType
                            // has to be an ActionJumpToPlace.
                            name = stage.GetPlaceText(static_cast<const ActionJumpToPlace*>(action)->placeName);
                            break;
                        }
                cameraName = name;
            }
            else if (lookUpName)
            {
                cameraName = stage.GetPlaceText(cameraName);
            }
            Resolve();
        }
        resolved = true;
    }
    // Set on every run, also when no camera was found; the members then still hold their earlier
    // values.
    owner->SetPosition(position, true);
    owner->SetRotation(rotation, true);
    owner->SetFieldOfView(fieldOfView);
}

// How far the ground lies above the named place, negative when below: a place at z 4.0 over ground
// at 3.8 gives -0.2. Where no ground is found the place counts as level with it.
float Cutscene::Actor::ActionJumpToCamera::GroundOffset(const YDBase::YDString& place) const
{
    const Math::Vector3f at = ToWorld(*owner->GetCutscene(), owner->GetPlacePosition(place));
    Math::Vector3f ground = at;
    return owner->FindGroundHeight(ground) ? ground.z - at.z : 0.0f;
}

// Takes the stage camera into the world and then adjusts it to the actors standing at its target
// places. An unknown camera returns before any member is touched.
void Cutscene::Actor::ActionJumpToCamera::Resolve()
{
    Cutscene& cutscene = *owner->GetCutscene();
    CutsceneStage::Camera camera;
    if (!CutsceneStage(cutscene.GetStageRoot()).GetCamera(cameraName, camera))
        return;
    fieldOfView = camera.fieldOfView;
    position = ToWorld(cutscene, camera.position);
    rotation = Math::QuaternionMultiply(cutscene.GetBaseRotation(), camera.rotation);
    constexpr uint8_t HeightFraming = 1;
    constexpr uint8_t TwoShotFraming = 2;
    constexpr uint8_t GroundFraming = 3;
    // Both framings shift the camera vertically by a mean over the targets. Height framing adds
    // each actor's difference from the standard height to the ground offset; ground framing uses
    // the ground offset alone.
    if (camera.framing == HeightFraming || camera.framing == GroundFraming)
    {
        std::vector<YDBase::YDString> names;
        names.push_back(camera.secondTarget);
        names.insert(names.end(), camera.furtherTargets.begin(), camera.furtherTargets.end());
        float sum = 0.0f;
        int32_t found = 0;
        for (const YDBase::YDString& name : names)
        {
            const Actor* target = cutscene.FindActorAtPlace(name, start);
            // A place where no actor is found at this action's start is left out of the sum and
            // the count, so it does not pull the mean towards zero.
            if (!target)
                continue;
            sum += GroundOffset(name);
            if (camera.framing == HeightFraming)
                sum += target->GetHeight() - StandardHeight;
            ++found;
        }
        // On level ground, actors 1.95 and 1.65 high add 0.20 and -0.10, so the camera rises by
        // 0.05. The test also keeps an empty set from dividing by zero.
        if (found > 0)
            position.z += sum / static_cast<float>(found);
    }
    else if (camera.framing == TwoShotFraming)
    {
        const Actor* a = cutscene.FindActorAtPlace(camera.firstTarget, start);
        const Actor* b = cutscene.FindActorAtPlace(camera.secondTarget, start);
        // This framing needs both actors; with one missing the camera stays exactly as the stage
        // placed it.
        if (!a || !b)
            return;
        const Math::Vector3f pa = ToWorld(cutscene, owner->GetPlacePosition(camera.firstTarget));
        const Math::Vector3f pb = ToWorld(cutscene, owner->GetPlacePosition(camera.secondTarget));
        const float u = position.z - pa.z;
        // Scales the camera's height above the first target by that actor's height. At 1.5 above
        // an actor 2.10 high, the ratio 1.2 gives 1.8, a rise of 0.3 before the ground offset is
        // added.
        const float w = (a->GetHeight() / StandardHeight) * u - u + GroundOffset(camera.firstTarget);
        // What the second actor's height and ground still ask for once the camera has risen by w.
        // A standard-height actor on level ground with w = 0.3 leaves -0.3, so the view must tip
        // down.
        const float f = (b->GetHeight() - StandardHeight + GroundOffset(camera.secondTarget)) - w;
        const Math::Vector3f forward = Math::QuaternionRotate(rotation, Math::Vector3f(0.0f, 1.0f, 0.0f));
        const Math::Vector3f toB = pb - position;
        const float along = toB.x * forward.x + toB.y * forward.y + toB.z * forward.z;
        const Math::Vector3f v = forward * along;
        // The horizontal reach of the view axis up to the point level with the second target. It
        // is measured from the camera's position before the rise, which is why w is added to
        // position.z only at the end.
        const float d = std::sqrt(v.x * v.x + v.y * v.y);
        // A target straight above or below the camera gives no pitch to frame it with.
        if (d >= 1e-6f)
        {
            // With f = -0.3 and d = 3 this is atan(-0.1), about -5.7 degrees.
            const float pitch = std::atan(f / d);
            const Math::Vector3f side = Math::QuaternionRotate(rotation, Math::Vector3f(1.0f, 0.0f, 0.0f));
            // The side axis is already in world space, so the pitch multiplies from the left; on
            // the right it would be taken in the camera's own frame.
            rotation = Math::QuaternionMultiply(Math::Quaternion::FromAxisAngle(side, pitch), rotation);
        }
        position.z += w;
    }
}

// --- shake ---

Cutscene::Actor::ActionShake::ActionShake(const GFF4StructView& record, Actor* owner_) : Action(record, owner_)
{
    shakeKind = record.GetUInt8ByLabel(5600, 0);
    seed = record.GetInt32ByLabel(5603, 0);
    frequency = record.GetFloatByLabel(5604, 0.0f);
    noiseType = record.GetUInt8ByLabel(5605, 0);
    smooth = record.GetUInt8ByLabel(5606, 0) != 0;
    roughness = record.GetFloatByLabel(5607, 0.0f);
    fadeIn = record.GetFloatByLabel(5608, 0.0f);
    fadeOut = record.GetFloatByLabel(5609, 0.0f);
    // A reversed window or a record without curves leaves no samples, and Run then does nothing.
    if (end < start || curves.empty())
        return;
    // Written as a negated comparison so that a NaN length is turned away too.
    if (!(end - start <= MaxWindowSeconds))
    {
        QM_LOG(Warning, u"Cutscene shake from %f to %f s is too long to sample; it does not shake", start, end);
        return;
    }
    for (uint32_t i = 0; i < GetCurveCount(); ++i)
    {
        std::unique_ptr<float[]> signal;
        int count = 0;
        if (!YDBase::BuildShakeSignal(start, end, seed, frequency, noiseType, smooth, roughness, fadeIn, fadeOut,
                                      signal, count) ||
            count <= 0)
        {
            // One failed signal drops those already built, so the action shakes on all its axes or
            // not at all.
            samples.clear();
            sampleCount = 0;
            return;
        }
        for (int j = 0; j < count; ++j)
            signal[j] *= EvaluateCurve(i, static_cast<float>(j) * YDBase::ShakeSampleStep);
        samples.push_back(std::move(signal));
        sampleCount = count;
    }
}

int32_t Cutscene::Actor::ActionShake::SampleIndex(float localTime) const
{
    // Negative and NaN times both fail the comparison and get -1, which Run takes as no sample.
    if (sampleCount <= 0 || !(localTime >= 0.0f))
        return -1;
    // The same float step as the signal's sample count; rounding may reach one past the last, and
    // a time far past the window would not fit an integer.
    const float k = localTime / YDBase::ShakeSampleStep;
    // Rounds down within the array: with 31 samples, k = 12.7 gives 12, and 30 or more gives 30.
    // The comparison is made in float, before the cast, so a huge time never reaches the
    // conversion.
    return k < static_cast<float>(sampleCount - 1) ? static_cast<int32_t>(k) : sampleCount - 1;
}

void Cutscene::Actor::ActionShake::Run(float, float localTime)
{
    // Three sample arrays are needed, one per axis. Past the window the actor is left alone
    // instead of holding the last sample.
    if (localTime > end - start || (shakeKind != RotationShake && shakeKind != PositionShake) || samples.size() < 3)
        return;
    const int32_t k = SampleIndex(localTime);
    if (k < 0)
        return;
    const float a0 = samples[0][k];
    const float a1 = samples[1][k];
    const float a2 = samples[2][k];
    if (shakeKind == RotationShake)
    {
        // The shake builds on the rotation the actor has now, so an action that sets the rotation
        // has to run earlier in the step or it would wipe the shake out.
        owner->SetLocalRotation(
            Math::QuaternionMultiply(owner->GetLocalRotation(), Math::QuaternionFromEulerDegrees(a0, a1, a2)), false);
        Cutscene& cutscene = *owner->GetCutscene();
        // Only a rotation shake of the active camera reaches the conversation, which gets the same
        // three angles, in degrees, added to its offset. Other actors shake without touching it.
        if (CConversation* conversation = cutscene.GetConversation())
            if (cutscene.GetCameraActor() == owner)
            {
                float* offset = conversation->GetCutsceneOffset();
                offset[0] += a0;
                offset[1] += a1;
                offset[2] += a2;
            }
    }
    else
    {
        // Added to the current local position in the same way, so it too must come after the
        // action that places the actor.
        owner->SetLocalPosition(owner->GetLocalPosition() + Math::Vector3f(a0, a1, a2), false);
    }
}
}
