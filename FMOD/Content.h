#pragma once
// YdrinPrivate::CContent: the engine's handle on one sound event instance. It remembers the
// event's path, 3D attributes, occlusion and pan level even while no kit event is held; the base
// keeps those values and answers every question about the event with false, zero or null.
// CContent_FMOD (Content_FMOD.h) fetches the event from the kit on demand and applies what it
// remembers when the event starts. Every sound instance owns exactly one.
//
// Values that are not finite are refused (false) and not remembered: the kit would take them as
// they are and a NaN position silences the event for good.
//
// Update thread only; CContent_FMOD's entry callback is the one exception (Content_FMOD.h).

#include "FMOD/ContentRenderer.h"

#include <cstdint>

namespace YdrinPrivate
{
// The property snapshot of an event, field by field as the kit's event properties give them.
// `name` points into the event and is valid only while the caller holds that event: a copy that
// outlives the call (a cache) keeps a null name, and SetProperties never writes it.
struct SoundProperties
{
    const char* name = nullptr;
    float volume = 1.0f;
    float pitch = 0.0f;
    int32_t priority = 0;
    // Always the event's authored value.
    int32_t maxPlaybacks = 0;
    int32_t is3D = 0;
    // 1 inverse, 0 linear, 2 any other (custom).
    int32_t rolloff = 2;
    // -1 when the event has none.
    float minDistance = -1.0f;
    float maxDistance = -1.0f;
    int32_t headRelative = 0;
    float coneInsideAngle = 0.0f;
    float coneOutsideAngle = 0.0f;
    float coneOutsideVolume = 0.0f;
    float panLevel = 0.0f;
    float property27 = 0.0f;
    float reverbWetLevel = 0.0f;
    float property38 = 0.0f;
    int32_t fadeInMs = 0;
    int32_t fadeOutMs = 0;
    int32_t property43 = 0;

    // The copy to keep: everything but the name.
    SoundProperties Kept() const
    {
        SoundProperties copy = *this;
        copy.name = nullptr;
        return copy;
    }
};

// One event parameter; `name` points into the event, like SoundProperties::name.
struct SoundParameterInfo
{
    const char* name = nullptr;
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float seekSpeed = 0.0f;
    float velocity = 0.0f;
};

class CContent : public CRendererObject
{
public:
    explicit CContent(CContentRenderer* renderer);
    ~CContent() override;

    // Fetches the event by path ("project/group/.../event"); false leaves no path.
    virtual bool Setup(const YDBase::YDString& path, bool nonBlocking, bool entryCallback);
    // True when a valid event is held, else a blocking fetch.
    virtual bool EnsureEvent();
    virtual bool Start(bool paused);
    virtual bool IsPlaying(bool requireActiveChannels);
    // An event is held and reports no error.
    virtual bool IsValid();
    virtual bool IsReady();
    // Stops the event and frees its instance; true when none is held.
    virtual bool ReleaseEvent();
    virtual bool Pause();
    virtual bool Resume();
    virtual bool SetPlayPosition(uint64_t ms);
    virtual bool GetPlayPosition(uint64_t& ms);
    virtual bool GetInfoPosition(uint32_t& ms);
    // The length of what the event plays; `startIfNeeded` lets a silent start find it.
    virtual bool GetLength(uint64_t& ms, bool startIfNeeded);
    virtual bool GetAudibility(float& audibility, int32_t* instances, int32_t* activeInstances);
    virtual bool Reserved() { return false; }
    virtual bool Stop(bool immediate);
    virtual float GetVolumeFactor() const { return 1.0f; }
    virtual float GetPitchOffset() const { return 0.0f; }
    virtual bool SetVolumeFactor(float factor);
    virtual bool SetPitchOffset(float offset);
    virtual void Get3DOcclusion(float& direct, float& reverb) const;
    virtual bool Set3DOcclusion(float direct, float reverb);
    virtual float GetPanLevel() const { return m_panLevel; }
    virtual bool SetPanLevel(float level);
    virtual bool Set3DPosition(const Math::Vector3f& position);
    // A vector that is not of unit length (within 0.9999 to 1.001) becomes (0, -1, 0).
    virtual bool Set3DOrientation(const Math::Vector3f& forward);
    virtual bool Set3DVelocity(const Math::Vector3f& velocity);
    virtual bool SetMaxDistance(float distance);
    virtual bool GetParameterByIndex(int32_t index, SoundParameterInfo& out);
    virtual bool SetParameterByIndex(int32_t index, const SoundParameterInfo& info);
    virtual bool SetParameter(const YDBase::YDString& name, float value, bool immediate);
    virtual int32_t GetParameterIndex(const YDBase::YDString& name);
    virtual bool GetUserProperty(const YDBase::YDString& name, SoundPropertyValue& out);
    virtual bool ApplyReverbRouting();
    virtual void SetReverbZoneName(const YDBase::YDString& name);
    virtual bool GetProperties(SoundProperties& out, bool thisInstance);
    virtual bool SetProperties(const SoundProperties& properties);
    virtual bool GetGroupName(YDBase::YDString& name);
    virtual bool GetCategoryName(YDBase::YDString& name);
    virtual bool ApplyLevels();
    virtual void SetVoiceEntry(int32_t index, const YDBase::YDString& name);
    virtual void GetVoiceEntry(int32_t& index, YDBase::YDString& name) const;
    virtual bool IsAmbientVoiceEvent(const YDBase::YDString& path);
    virtual FMOD::Event* GetEvent() const { return nullptr; }

    const YDBase::YDString& GetPath() const { return m_path; }
    const Math::Vector4f& GetPosition() const { return m_position; }
    const Math::Vector4f& GetForward() const { return m_forward; }
    const Math::Vector4f& GetVelocity() const { return m_velocity; }

protected:
    float m_directOcclusion = 0.0f;
    float m_reverbOcclusion = 0.0f;
    float m_panLevel = 0.0f;
    YDBase::YDString m_path;
    Math::Vector4f m_position;
    Math::Vector4f m_forward{0.0f, -1.0f, 0.0f, 0.0f};
    Math::Vector4f m_velocity;
};
}
