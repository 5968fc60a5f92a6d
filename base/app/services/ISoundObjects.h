#pragma once
// The sound objects that game objects hold and the audio system implements: a sound instance (one
// playing event with its parameters) and a sound emitter (a point in the world that carries its
// instances and their reverb environment), and the parameter record that describes an animation's
// sound event to the audio director.

#include "base/math/Vector3f.h"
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
};
}
