// The kinds that speak a line with its voice-over and subtitle, move the face and play a sound
// event. They are media: steps without media skip them, and a skip jump stops them.

#include "story/cutscene/CutsceneAction.h"

#include "base/app/services/ISoundObjects.h"
#include "story/cutscene/CutsceneCurve.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/IAnimatedModel.h"

namespace YD
{
namespace
{
// Speech and faces run until they end, not until a window closes.
constexpr float OpenEnd = 1e10f;

// The talk string of field 22, when the record has one.
bool ReadLine(const GFF4StructView& record, TlkString& line)
{
    constexpr uint32_t LineLabel = 22;
    if (record.IsEmpty())
        return false;
    const GFF4FieldRef field = record.GetStructDef().FindField(LineLabel);
    if (!field)
        return false;
    line = record.GetTalkString(field, TlkString());
    return true;
}

Math::Vector4f AsVector(const Math::Quaternion& rotation)
{
    return Math::Vector4f(rotation.x, rotation.y, rotation.z, rotation.w);
}

// A sound cut off at once after a skip; otherwise left to the audio director to end and free.
void LetGo(Cutscene& cutscene, std::unique_ptr<Ydrin::ISoundInstance>& sound)
{
    if (!sound)
        return;
    if (cutscene.WasSkipped())
        sound->Stop();
    else
        cutscene.GetEnvironment().ReleaseSoundWhenDone(std::move(sound));
    sound.reset();
}
}

// --- speak line ---

Cutscene::Actor::ActionSpeakLine::ActionSpeakLine(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    faceAnimationName = record.GetStringByLabel(5562, {});
    faceMode = record.GetUInt8ByLabel(5564, 0);
    noVoice = record.GetUInt8ByLabel(5565, 0) != 0;
    const bool hasLine = ReadLine(record, lineText);
    const YDBase::YDString folder = record.GetStringByLabel(5563, {});
    end = OpenEnd;
    if (!owner || noVoice)
        return;
    Cutscene& cutscene = *owner->GetCutscene();
    Environment& env = cutscene.GetEnvironment();
    if (!folder.IsEmpty())
        cutscene.LoadEventGroup(folder);
    if (!hasLine)
        return;
    YDBase::YDString path;
    if (!env.GetVoiceOverPath(lineText.GetStringId(), folder, path, voiceOverName))
    {
        path = YDBase::YDString();
        voiceOverName = YDBase::YDString();
    }
    faceAnimationName = voiceOverName;
    // Made while the cutscene loads, so that starting the line loads nothing.
    if (!path.IsEmpty())
    {
        voice = env.CreateSoundInstance();
        if (voice && !voice->Init(path, 0, false, 0))
            voice.reset();
    }
    if (!faceAnimationName.IsEmpty() && !voiceOverName.IsEmpty())
        faceSetReady = env.LoadFacialAnimationSet(faceAnimationName);
}

Cutscene::Actor::ActionSpeakLine::~ActionSpeakLine()
{
    if (!owner)
        return;
    Cutscene& cutscene = *owner->GetCutscene();
    Environment& env = cutscene.GetEnvironment();
    if (IAnimatedModel* face = owner->GetAnimatedModel(); face && speaking)
        face->StopFacialAnimation();
    LetGo(cutscene, voice);
    if (faceSetReady)
        env.UnloadFacialAnimationSet(faceAnimationName);
    if (cutscene.GetState() == Playing && env.HasClient())
        env.ClearSubtitle(lineText.GetText());
}

void Cutscene::Actor::ActionSpeakLine::Run(float frameTime, float t)
{
    Cutscene& cutscene = *owner->GetCutscene();
    Environment& env = cutscene.GetEnvironment();
    IAnimatedModel* face = owner->GetAnimatedModel();
    if (!started && IsFirstStep(frameTime, t))
    {
        started = true;
        if (voice && cutscene.HasArea())
            voice->SetName(env.GetRegionNameAt(owner->GetPosition()));
        if (faceSetReady && !noVoice && face)
        {
            // Movie capture runs the face on its own clock, without the voice. The model speaks the
            // line's event itself, at its head; this action's own copy stays for a model without
            // a face.
            const bool capture = env.GetForcedFrameRate() != 0.0f;
            const YDBase::YDString voiceEvent = voice ? voice->GetEventName() : YDBase::YDString();
            speaking = face->PlayFacialAnimation(faceAnimationName, voiceEvent, nullptr, capture, faceMode);
        }
        if (!speaking && voice)
        {
            voice->SetPosition(owner->GetPosition());
            voice->SetOrientation(AsVector(owner->GetRotation()));
            if (!voice->IsPlaying() && voice->Start())
                speaking = true;
        }
        if (speaking)
            cutscene.AddPendingWork(1);
        if (cutscene.GetState() == Playing && env.HasClient())
            env.ShowLine(lineText.GetText(), speaking);
    }
    if (!speaking)
        return;
    if (voice && voice->IsPlaying())
    {
        voiceSeenPlaying = true;
        return;
    }
    // A face that speaks without a voice holds the line while it moves.
    if (!voiceSeenPlaying && face && face->IsFacialAnimationPlaying())
        return;
    cutscene.AddPendingWork(-1);
    speaking = false;
    if (cutscene.GetState() == Playing && env.HasClient())
        env.FinishLine(lineText.GetText());
}

void Cutscene::Actor::ActionSpeakLine::Stop()
{
    // The cutscene zeroes its pending work itself when it jumps.
    if (IAnimatedModel* face = owner->GetAnimatedModel(); face && speaking)
        face->StopFacialAnimation();
    if (voice && voice->IsPlaying())
        voice->Stop();
    started = false;
    speaking = false;
    voiceSeenPlaying = false;
}

// --- animate face ---

Cutscene::Actor::ActionAnimateFace::ActionAnimateFace(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    faceMode = record.GetUInt8ByLabel(5564, 0);
    end = OpenEnd;
    if (!ReadLine(record, lineText) || lineText.GetStringId() == TlkString::NoStringId)
        return;
    faceAnimationName = YDBase::YDString::Formatted(u"%u_m", lineText.GetStringId());
    faceAnimationGroup = faceAnimationName;
    if (owner)
        faceSetReady = owner->GetCutscene()->GetEnvironment().LoadFacialAnimationSet(faceAnimationName);
}

Cutscene::Actor::ActionAnimateFace::~ActionAnimateFace()
{
    if (!owner)
        return;
    if (IAnimatedModel* face = owner->GetAnimatedModel(); face && started)
        face->StopFacialAnimation();
    if (faceSetReady)
        owner->GetCutscene()->GetEnvironment().UnloadFacialAnimationSet(faceAnimationName);
}

void Cutscene::Actor::ActionAnimateFace::Run(float frameTime, float t)
{
    IAnimatedModel* face = owner->GetAnimatedModel();
    if (!face)
        return;
    if (!started && faceSetReady && IsFirstStep(frameTime, t))
        started = face->PlayFacialAnimation(faceAnimationName, YDBase::YDString(), nullptr, false, faceMode);
    if (started && face->IsFacialAnimationPlaying())
        started = false;
}

void Cutscene::Actor::ActionAnimateFace::Stop()
{
    if (IAnimatedModel* face = owner->GetAnimatedModel())
        face->StopFacialAnimation();
    started = false;
}

// --- sound ---

Cutscene::Actor::ActionSound::ActionSound(const GFF4StructView& record, Actor* owner_) : Action(record, owner_)
{
    eventName = record.GetStringByLabel(5670, {});
    if (eventName.IsEmpty() || !owner)
        return;
    Cutscene& cutscene = *owner->GetCutscene();
    // The event's group is the part of its name before the first '/'.
    const int slash = eventName.Find(u'/');
    cutscene.LoadEventGroup(slash < 0 ? eventName : eventName.Left(static_cast<uint32_t>(slash)));
    sound = cutscene.GetEnvironment().CreateSoundInstance();
    if (sound && !sound->Init(eventName, 0, false, 0))
        sound.reset();
}

Cutscene::Actor::ActionSound::~ActionSound()
{
    if (owner)
        LetGo(*owner->GetCutscene(), sound);
}

void Cutscene::Actor::ActionSound::Run(float frameTime, float t)
{
    if (!sound)
        return;
    // Curve i drives the event's parameter i: a curve value of v percent above or below the
    // parameter's unit, held within its range.
    for (uint32_t i = 0; i < GetCurveCount(); ++i)
    {
        if (curves[i]->GetKeyCount() <= 0)
            continue;
        Ydrin::SoundEventParameter parameter;
        if (!sound->GetParameterAt(static_cast<int32_t>(i), parameter))
            continue;
        float value = (EvaluateCurve(i, t) + 100.0f) / 100.0f;
        if (value > parameter.maximum)
            value = parameter.maximum;
        if (value < parameter.minimum)
            value = parameter.minimum;
        parameter.value = value;
        sound->SetParameterAt(static_cast<int32_t>(i), parameter);
    }
    const bool playing = sound->IsPlaying();
    if (IsFirstStep(frameTime, t) && !playing)
        started = false;
    // Once started, a sound that ended inside its window stays ended; after a skip (Stop) it
    // starts again in the next step.
    if (!playing && !started)
    {
        sound->SetPosition(owner->GetPosition());
        started = sound->Start();
    }
}

void Cutscene::Actor::ActionSound::Stop()
{
    if (sound)
        sound->Stop();
    started = false;
}

// ---- Headtracking

void Cutscene::Actor::ActionHeadtracking::Run(float /*frameTime*/, float t)
{
    HeadTrackingController* look = owner ? owner->GetLookController() : nullptr;
    if (!look)
        return;
    Cutscene* cutscene = owner->GetCutscene();
    Actor* target = cutscene ? cutscene->FindActorById(targetActorId) : nullptr;
    if (target == owner)
        target = nullptr;
    if (firstRun)
    {
        look->Start();
        look->SetSpeed(speed);
        if (!target)
        {
            look->SetFixedAngles(0.0f, 0.0f);
            look->SetTarget(false, Math::Vector3f(0.0f, 0.0f, 0.0f));
        }
        if (refreshLook)
        {
            owner->RaiseLookFlags();
            owner->UpdateLook(start + t);
        }
    }
    if (target)
    {
        Math::Vector3f point;
        Math::Quaternion rotation;
        Math::Quaternion extra;
        target->GetLookTarget(point, rotation, extra);
        look->SetTarget(true, point);
    }
    else
    {
        look->SetTarget(false, Math::Vector3f(0.0f, 0.0f, 0.0f));
    }
    // The head turns in fixed steps of one cutscene frame, however the frames fall. Only the parts
    // advance: the actor, not the controller's own frame step, sets where the head starts from.
    const float rate = cutscene ? cutscene->GetFrameRate() : 0.0f;
    if (!(rate > 0.0f))
        return;
    const float h = 1.0f / rate;
    // Far from zero a frame no longer moves the float sum, and a window that far out cannot be
    // stepped at all.
    if (!(stepTime + h > stepTime))
        return;
    int32_t steps = 0;
    while (t >= stepTime + h && steps < MaxStepsPerRun)
    {
        stepTime += h;
        look->Apply(h);
        owner->SetLookStepped();
        ++steps;
    }
    if (t >= stepTime + h)
        stepTime = t;
}
}
