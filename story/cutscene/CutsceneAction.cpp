/*
 * Turns the action records of a cutscene document into action objects. CreateAction reads the type
 * number, picks the class, and that class's constructor first lets the base read type, window,
 * phase and curves, then reads its own fields by numeric label. Missing fields fall back to the
 * defaults given in each call. The base owns its curves, while the actor is only pointed to.
 * Playback later reaches the curves through EvaluateCurve.
 */
#include "story/cutscene/CutsceneAction.h"

#include "story/StoryGffLists.h"
#include "story/cutscene/CutsceneCurve.h"
#include "resources/gff4/GFF4Types.h"

#include <cstring>

namespace YD
{
Cutscene::Actor::Action::Action(const GFF4StructView& record, Actor* owner_)
{
    type = record.GetUInt8ByLabel(TypeLabel, 0);
    start = record.GetFloatByLabel(StartLabel, 0.0f);
    end = record.GetFloatByLabel(EndLabel, 0.0f);
    phase = record.GetUInt8ByLabel(PhaseLabel, DefaultPhase);
    firstRun = true;
    const uint32_t count = StoryGff::ListCount(record, CurvesLabel);
    curves.reserve(count);
    // Curves keep the order of the record, because EvaluateCurve and the kinds address them by
    // position. The raw pointers belong to this action and are freed in its destructor.
    for (uint32_t i = 0; i < count; ++i)
        curves.push_back(new Curve(StoryGff::ListElement(record, CurvesLabel, i)));
    owner = owner_;
}

Cutscene::Actor::Action::~Action()
{
    for (Curve* curve : curves)
        delete curve;
}

float Cutscene::Actor::Action::EvaluateCurve(uint32_t index, float localTime) const
{
    // A file may hold fewer curves than its kind reads.
    if (index >= curves.size())
        return 0.0f;
    // Curves are keyed in cutscene time, not in time since the window opened: with a start of 12
    // and a localTime of 0.5, the curve is read at 12.5.
    return curves[index]->Evaluate(start + localTime);
}

Cutscene::Actor::ActionPlayAnimation::ActionPlayAnimation(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    animationName = record.GetStringByLabel(5400, {});
    rate = record.GetFloatByLabel(5402, 0.0f);
    timeOffset = record.GetFloatByLabel(5403, 0.0f);
    rootMotion = record.GetUInt8ByLabel(5405, 0) != 0;
    timeCurveScale = record.GetFloatByLabel(5407, 0.0f);
    // Root motion cancels a positive time curve scale; zero and negative values stay as read.
    if (rootMotion && timeCurveScale > 0.0f)
        timeCurveScale = 0.0f;
    weightedMotion = record.GetUInt8ByLabel(5410, 0) != 0;
    motionAtEnd = record.GetUInt8ByLabel(5411, 0) != 0;
    finalMotionFlag = record.GetUInt8ByLabel(5413, 0) != 0;
    // Only a list of floats is a key list; anything else under the label counts as absent.
    const auto floats = [&record](uint32_t label) {
        GFF4ListView list = record.GetListByLabel(label);
        if (list.IsEmpty() || list.GetElementType() != GFF4::Float)
            return GFF4ListView();
        // A count that runs past the document's end marks a damaged list, not a shorter one.
        const size_t at = static_cast<size_t>(list.GetAddress() - record.GetBuffer());
        // The list's first four bytes hold its stored count, while the view's count is already
        // clamped to the document. If 40 is stored but only 12 elements fit, the two differ and
        // the whole list is dropped. The bounds test has to come before the copy, which reads
        // those four bytes.
        uint32_t stored = 0;
        if (at + 4 > record.GetLength())
            return GFF4ListView();
        std::memcpy(&stored, list.GetAddress(), 4);
        return stored == list.GetCount() ? list : GFF4ListView();
    };
    // The views read the document in place, so its bytes must outlive this action. Translation
    // keys take four floats and rotation keys five; 10 floats here make two whole translation
    // keys, and the rest is ignored.
    translationKeys = floats(5408);
    rotationKeys = floats(5409);
    timeCurve = floats(5412);
    LookUpResource();
}

Cutscene::Actor::ActionMakeActiveCamera::ActionMakeActiveCamera(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_), cameraActorId(record.GetInt32ByLabel(5610, -1))
{
}

Cutscene::Actor::ActionJumpToCamera::ActionJumpToCamera(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    cameraName = record.GetStringByLabel(1, {});
    lookUpName = record.GetUInt8ByLabel(5570, 0) != 0;
    useAnchorPlace = record.GetUInt8ByLabel(5571, 0) != 0;
}

Cutscene::Actor::ActionJumpToPlace::ActionJumpToPlace(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    placeName = record.GetStringByLabel(PlaceLabel, {});
    facePlaceName = record.GetStringByLabel(FacePlaceLabel, {});
}

Cutscene::Actor::ActionHeadtracking::ActionHeadtracking(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    targetActorId = record.GetInt32ByLabel(TargetLabel, -1);
    speed = record.GetFloatByLabel(5621, 1.0f);
    refreshLook = record.GetUInt8ByLabel(5628, 0) != 0;
    enabled = record.GetUInt8ByLabel(5629, 0) != 0;
}

Cutscene::Actor::ActionSkipMarker::ActionSkipMarker(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    // A marker at or after the end of a cutscene with a duration has nothing left to skip to.
    Cutscene* cutscene = owner ? owner->GetCutscene() : nullptr;
    // The duration is tested as it stands during construction, so it has to be set before the
    // actions are built; zero accepts every marker. With a duration of 10, a start of 9.5 is
    // registered and a start of 10 is not.
    if (cutscene && (cutscene->GetDuration() == 0.0f || cutscene->GetDuration() > start))
        cutscene->AddSkipMarker(start);
}

Cutscene::Actor::Action* Cutscene::Actor::CreateAction(const GFF4StructView& record, Actor* owner)
{
    if (record.IsEmpty())
        return nullptr;
    // A record without a type reads as 0, which matches no case and gives null like any unlisted
    // number, so callers must expect null. The caller receives a newly allocated object.
    switch (record.GetUInt8ByLabel(Action::TypeLabel, 0))
    {
    case 4: return new ActionPlayAnimation(record, owner);
    case 11: return new ActionMakeActiveCamera(record, owner);
    case 13: return new ActionCameraFOV(record, owner);
    case 17: return new ActionMoveSpline(record, owner);
    case 18: return new ActionRotate(record, owner);
    case 19: return new ActionFrameBufferEffect(record, owner);
    case 20: return new ActionShake(record, owner);
    case 23: return new ActionSpeakLine(record, owner);
    case 24: return new ActionJumpToCamera(record, owner);
    case 25: return new ActionJumpToPlace(record, owner);
    case 27: return new ActionLinkToActor(record, owner);
    case 28: return new ActionHeadtracking(record, owner);
    case 31: return new ActionSound(record, owner);
    case 32: return new ActionChangeVisibility(record, owner);
    case 33: return new ActionLightRadius(record, owner);
    case 34: return new ActionLightIntensity(record, owner);
    case 35: return new ActionLightColor(record, owner);
    case 36: return new ActionTogglePhysics(record, owner);
    case 38: return new ActionSnapToWalkmesh(record, owner);
    case 39: return new ActionOrientationFollowsCurve(record, owner);
    case 41: return new ActionDrawWeapon(record, owner);
    case 42: return new ActionPlayMovie(record, owner);
    case 43: return new ActionAutoAdjustHeight(record, owner);
    case 44: return new ActionAnimateFace(record, owner);
    case 45: return new ActionSetGore(record, owner);
    case 46: return new ActionSetFog(record, owner);
    // Construction alone does this kind's work: it adds the skip point, and the class has no Run
    // of its own.
    case 47: return new ActionSkipMarker(record, owner);
    default: return nullptr;
    }
}
}
