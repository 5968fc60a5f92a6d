#pragma once
// The sound objects that game objects hold and the audio system implements: a sound instance (one
// playing event with its parameters) and a sound emitter (a point in the world that carries its
// instances and their reverb environment), and the parameter record that describes an animation's
// sound event to the audio director.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace Ydrin
{
// What an animation's sound event is about. Kinds: 1 body (sound-type hash, sound index, surface
// label), 2 surface (surface label, text hash), 3 switch (switch hash, weapon sound row), 4 impact
// (class, value a, value c). All values are 0 until a builder fills them.
struct SoundParameters
{
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;

    bool operator==(const SoundParameters&) const = default;
};

// What a caller of the director's PlaySound sets beyond the event itself; each field counts only
// with its bit in `flags`. The dialogue and cutscene bit asks the start to follow the rules of
// those modes (distance scale, the "cutscene" parameter).
struct PlaySoundOptions
{
    static constexpr uint32_t VolumeGiven = 1u << 0;
    static constexpr uint32_t PitchGiven = 1u << 1;
    static constexpr uint32_t CutsceneRules = 1u << 2;
    static constexpr uint32_t OccludableGiven = 1u << 3;
    static constexpr uint32_t ParameterGiven = 1u << 4;

    uint32_t flags = 0;
    // In dB.
    float volume = 0.0f;
    float pitchOffset = 0.0f;
    uint8_t occludable = 0;
    float parameterValue = 0.0f;
    YDBase::YDString parameterName;
};

// The settings of a sound event that a placed sound object adjusts before it starts: the event's
// own values until then. Volumes are factors (1 the event's level), distances in world units,
// cone angles in degrees, times in milliseconds.
struct SoundEventProperties
{
    float volume = 1.0f;
    float pitch = 0.0f;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    // The time the event keeps sounding after its fade-out.
    int32_t afterFadeOut = 0;
    float minDistance = 1.0f;
    float maxDistance = 1.0f;
    float coneInside = 360.0f;
    float coneOutside = 360.0f;
    float coneOutsideVolume = 1.0f;

    bool operator==(const SoundEventProperties&) const = default;
};

// One parameter of a sound event: its value within its range, and how fast the event seeks it.
struct SoundEventParameter
{
    YDBase::YDString name;
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float seekSpeed = 0.0f;
    float velocity = 0.0f;
};

class ISoundInstance
{
public:
    virtual ~ISoundInstance() = default;
    // A flat instance plays at the listener; a positioned one at its emitter.
    virtual void Set3D(bool positioned) = 0;
    virtual void SetLevel(float level) = 0;
    virtual void Stop() = 0;
    // The event name the instance is bound to; empty while unbound.
    virtual YDBase::YDString GetEventName() const = 0;
    // False when the event cannot be had.
    virtual bool Bind(const YDBase::YDString& eventName) = 0;
    virtual void SetParameter(const YDBase::YDString& name, float value) = 0;
    virtual bool Start() = 0;
    // The name of the resource the started event plays.
    virtual YDBase::YDString GetPlayingResource() const = 0;

    // --- free-standing instances, which a placed sound object positions itself ---
    // Binds the event; `positional` off plays it at the listener. False when the event cannot be
    // had. `instances` and `flags` are the audio layer's own values (1 and 0 for a sound object).
    virtual bool Init(const YDBase::YDString& /*eventName*/, int32_t /*instances*/, bool /*positional*/,
                      int32_t /*flags*/)
    {
        return false;
    }
    // Block 0 is the event's main settings, block 1 those of its panned layer; false when the
    // instance has no such block.
    virtual bool GetProperties(int32_t /*block*/, SoundEventProperties& /*out*/) const { return false; }
    virtual void SetProperties(int32_t /*block*/, const SoundEventProperties& /*properties*/) {}
    // The reverb zone the instance sounds in.
    virtual void SetName(const YDBase::YDString& /*zone*/) {}
    virtual void SetPosition(const Math::Vector3f& /*position*/) {}
    virtual void SetOrientation(const Math::Vector4f& /*orientation*/) {}
    virtual void SetOcclusion(bool /*occludable*/) {}
    virtual float GetMaxDistance() const { return 0.0f; }
    // Playing: the event plays and has active channels.
    virtual bool IsPlaying() const { return false; }
    // The event's parameter by index; false when it has no such parameter.
    virtual bool GetParameterAt(int32_t /*index*/, SoundEventParameter& /*out*/) const { return false; }
    virtual void SetParameterAt(int32_t /*index*/, const SoundEventParameter& /*parameter*/) {}

    // --- voice-over and animation sounds ---
    // The event's length; 0 when the instance holds no event.
    virtual int32_t GetLengthMs() const { return 0; }
    // Where the event plays now; false when it plays nothing.
    virtual bool GetPlayPosition(int64_t& /*milliseconds*/) const { return false; }
    // Whether any channel of the event still sounds.
    virtual bool HasActiveChannels() const { return false; }
    // Lets go of the event; the instance stays, unbound.
    virtual void Release() {}
};

class ISoundEmitter
{
public:
    virtual ~ISoundEmitter() = default;
    virtual const Math::Vector3f& GetPosition() const = 0;
    // Moves the emitter and marks it changed, only when the position differs.
    virtual void MoveTo(const Math::Vector3f& position) = 0;
    virtual bool IsChanged() const = 0;
    virtual void ClearChanged() = 0;
    // The reverb environment of every instance the emitter carries.
    virtual void SetEnvironment(const YDBase::YDString& name) = 0;
    // Stops every instance the emitter carries.
    virtual void StopAll() = 0;
    // Turns the emitter (a rotation x, y, z, w) and marks it changed, only when the rotation differs.
    virtual void TurnTo(const Math::Vector4f& /*rotation*/) {}
    // Carries the instance from now on (nothing for null or one carried already).
    virtual void AttachSound(ISoundInstance* /*instance*/) {}
};
}
