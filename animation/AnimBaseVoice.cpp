/*
 * Plays one spoken line at a time on a model, as a positioned sound, a facial animation or both.
 * Speaking funnels into Speak, which silences the previous line, creates the voice, attaches it to
 * an emitter and then tries the face before starting the voice by itself. StopVoice undoes this:
 * the face stops first, then the voice is released and the loaded animation set is unloaded. The
 * voice, its emitter and the set's name are the state these methods share.
 */
#include "animation/AnimBase.h"

#include "animation/face/FacialAnimationPlayer.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "graphics/scene/ObjectViews.h"

namespace
{
// Null at any step gives null: no object, no animatable face, or a face actor of another type.
FacialAnimation::FacialAnimationPlayer* AnimBaseVoiceFaceOf(Graphics::IBaseObject* object)
{
    FacialAnimation::IFaceAnimatable* face = object ? object->GetFaceAnimatable() : nullptr;
    return face ? dynamic_cast<FacialAnimation::FacialAnimationPlayer*>(face->GetFaceActor()) : nullptr;
}
}

// ---- the emitter

Ydrin::ISoundEmitter* AnimBase::EnsureVoiceEmitter()
{
    // An existing emitter is returned as it is; orientation and position are set here only on
    // creation.
    if (m_voiceEmitter)
        return m_voiceEmitter.get();
    m_voiceEmitter = Ydrin::GetAudio().CreateEmitter();
    if (!m_voiceEmitter)
        return nullptr;
    const Math::Quaternion orientation = GetOrientation();
    m_voiceEmitter->TurnTo(Math::Vector4f(orientation.x, orientation.y, orientation.z, orientation.w));
    Math::Vector3f listener(0.0f, 0.0f, 0.0f);
    if (m_voiceAsListener != 0)
    {
        // Before the first listener is placed the emitter waits at the origin.
        Ydrin::GetAudio().GetListenerPosition(listener);
        m_voiceEmitter->MoveTo(listener);
    }
    else
        FollowWithVoice(GetPosition());
    return m_voiceEmitter.get();
}

// ---- speaking

FacialAnimation::FacialAnimationPlayer* AnimBase::GetFacePlayer() const
{
    // Looked up from the current model on each call, so no face pointer is kept across a model
    // change.
    return AnimBaseVoiceFaceOf(GetModel());
}

bool AnimBase::IsVoicePlaying() const
{
    return m_voiceInstance && m_voiceInstance->IsPlaying();
}

void AnimBase::SilenceEvent(const YDBase::YDString& voiceEvent)
{
    StopVoice(false, false);
    // A line's other copies (a conversation and a cutscene may both hold one) must not talk over it.
    if (!voiceEvent.IsEmpty())
        Ydrin::GetAudio().StopSoundsByName(voiceEvent);
}

bool AnimBase::PlayVoice(const YDBase::YDString& faceLine, const YDBase::YDString& faceData,
                         const YDBase::YDString& voiceEvent, bool lipSync, bool keepCurrent,
                         const YDBase::YDString& soundName)
{
    return Speak(faceLine, faceData, voiceEvent, lipSync, keepCurrent, soundName, nullptr, 0);
}

// Returns true once the face or the voice has started. With keepCurrent, a named event is refused
// while a voice is playing, and a new voice that cannot be created leaves the old speech
// untouched. Without it, the old speech is already gone by then.
bool AnimBase::Speak(const YDBase::YDString& faceLine, const YDBase::YDString& faceData,
                     const YDBase::YDString& voiceEvent, bool lipSync, bool keepCurrent,
                     const YDBase::YDString& soundName, Ydrin::ISoundEmitter* carrier, int32_t level)
{
    if (keepCurrent && !voiceEvent.IsEmpty() && IsVoicePlaying())
        return false;
    if (!keepCurrent)
        SilenceEvent(voiceEvent);
    std::unique_ptr<Ydrin::ISoundInstance> voice;
    if (!voiceEvent.IsEmpty())
    {
        voice = Ydrin::GetAudio().CreateSoundInstance();
        // Positioned: the voice sounds where its emitter stands.
        if (!voice || !voice->Init(voiceEvent, 0, true, 0))
        {
            if (voice)
                voice->Release();
            return false;
        }
    }
    // The old voice goes only once the new one could be had.
    if (keepCurrent)
        SilenceEvent(voiceEvent);
    m_voiceInstance = std::move(voice);
    if (m_voiceInstance)
    {
        if (!soundName.IsEmpty())
            m_voiceInstance->SetName(soundName);
        // A null carrier means the model's own emitter, made on first use.
        if (!carrier)
            carrier = EnsureVoiceEmitter();
        if (carrier)
            carrier->AttachSound(m_voiceInstance.get());
    }

    FacialAnimation::FacialAnimationPlayer* face = GetFacePlayer();
    if (!faceLine.IsEmpty() && !faceData.IsEmpty() && face && Ydrin::GetFacialAnimation().LoadAnimationSet(faceLine))
    {
        // Stored before playing, so StopVoice unloads the set even if the face then refuses the
        // line. SilenceEvent has already unloaded any earlier set.
        m_faceLineName = faceLine;
        if (face->PlayWithVoice(faceLine, faceData, lipSync ? m_voiceInstance.get() : nullptr, level, false))
            return true;
    }
    // Reached when the face has nothing to play or fails; a call without a voice event then
    // returns false.
    return m_voiceInstance && m_voiceInstance->Start();
}

// The result is the face's answer to Stop, or true when there is no face.
bool AnimBase::StopVoice(bool deleteEmitter, bool stopFaceAtOnce)
{
    bool result = true;
    // The face forgets the voice here, before the voice goes.
    if (FacialAnimation::FacialAnimationPlayer* face = GetFacePlayer())
    {
        result = face->Stop(false, true);
        if (stopFaceAtOnce)
            face->ClearStopTime();
    }
    if (m_voiceInstance)
    {
        m_voiceInstance->Release();
        m_voiceInstance.reset();
    }
    if (deleteEmitter)
        m_voiceEmitter.reset();
    if (!m_faceLineName.IsEmpty())
    {
        Ydrin::GetFacialAnimation().UnloadAnimationSet(m_faceLineName);
        // Cleared so that a second stop does not unload the same set twice.
        m_faceLineName.clear();
    }
    return result;
}

// Also true when nothing was ever spoken.
bool AnimBase::IsSpeechFinished() const
{
    if (IsVoicePlaying())
        return false;
    const FacialAnimation::FacialAnimationPlayer* face = GetFacePlayer();
    return !face || !face->IsPlaying();
}

// In seconds. A playing face takes precedence over the voice, whose 2500 ms would give 2.5;
// silence gives 0.
float AnimBase::GetSpeechLength() const
{
    if (const FacialAnimation::FacialAnimationPlayer* face = GetFacePlayer(); face && face->IsPlaying())
        return face->GetCurrentAnimationLength();
    if (IsVoicePlaying())
        return static_cast<float>(m_voiceInstance->GetLengthMs()) / 1000.0f;
    return 0.0f;
}

void AnimBase::OnModelRetiring(Graphics::IBaseObject* object)
{
    // The retired object may be kept, parked or deleted later, and its face ticks until then: it
    // must not hold a voice that this model deletes.
    FacialAnimation::FacialAnimationPlayer* face = AnimBaseVoiceFaceOf(object);
    // A face holding some other voice, or none, is left running.
    if (face && m_voiceInstance && face->GetVoice() == m_voiceInstance.get())
        face->Stop(false, false);
}

bool AnimBase::PlayFacialAnimation(const YDBase::YDString& facialAnimation, const YDBase::YDString& voiceOver,
                                   Ydrin::ISoundEmitter* emitter, bool settingIsZero, int32_t argument)
{
    // One name serves as both face line and face data. The flag is inverted, so settingIsZero
    // turns lip sync off, and keepCurrent is false, so current speech is cut.
    return Speak(facialAnimation, facialAnimation, voiceOver, !settingIsZero, false, YDBase::YDString(), emitter,
                 argument);
}
