#pragma once
// SoundEmitter: a positioned source that hands its position, facing and velocity to the sound
// instances attached to it. Its owner moves and turns it; the audio director passes the changes
// on once per frame, so a creature moved many times in a frame updates its sounds once. An emitter
// joins its director's list when it first carries a sound and leaves it when destroyed.
//
// The names the game's objects use (Ydrin::ISoundEmitter) map onto the emitter's own operations:
//
//   MoveTo(point)          SetPosition
//   TurnTo(rotation)       SetFacing (the rotation as x, y, z, w)
//   SetEnvironment(zone)   the reverb zone of every attached instance
//   AttachSound            AttachSound (only this director's own instances)
//   StopAll                StopAll
//
// Update thread only.

#include "base/app/services/ISoundObjects.h"
#include "base/math/Quaternion.h"

#include <vector>

class AudioDirector;
class SoundInstance;

class SoundEmitter final : public Ydrin::ISoundEmitter
{
public:
    // For the director (null: AudioDirector::Get()).
    explicit SoundEmitter(AudioDirector* director = nullptr);
    ~SoundEmitter() override;
    SoundEmitter(const SoundEmitter&) = delete;
    SoundEmitter& operator=(const SoundEmitter&) = delete;

    void AttachSound(SoundInstance* instance);
    void DetachSound(SoundInstance* instance);
    bool SetPosition(const Math::Vector3f& point);
    bool SetFacing(const Math::Quaternion& orientation);
    void SetVelocity(const Math::Vector3f& velocity);
    // The director's frame: a changed emitter gives every attached instance its place.
    void PassOnChanges();
    // The director lets go of the emitter (its shutdown, or the emitter's destruction).
    void ForgetRegistration() { m_registered = false; }

    const YDBase::YDString& GetName() const { return m_name; }
    void SetName(const YDBase::YDString& name) { m_name = name; }
    bool IsRegistered() const { return m_registered; }
    const Math::Vector4f& GetForward() const { return m_forward; }
    const Math::Vector4f& GetVelocity() const { return m_velocity; }
    const Math::Vector4f& GetRotation() const { return m_rotation; }
    const YDBase::YDString& GetEnvironment() const { return m_environment; }
    const std::vector<SoundInstance*>& GetInstances() const { return m_instances; }
    AudioDirector& GetDirector() const { return *m_director; }

    // --- Ydrin::ISoundEmitter ---
    const Math::Vector3f& GetPosition() const override { return m_point; }
    void MoveTo(const Math::Vector3f& position) override { SetPosition(position); }
    bool IsChanged() const override { return m_changed; }
    void ClearChanged() override { m_changed = false; }
    void SetEnvironment(const YDBase::YDString& name) override;
    void StopAll() override;
    void TurnTo(const Math::Vector4f& rotation) override;
    void AttachSound(Ydrin::ISoundInstance* instance) override;

private:
    AudioDirector* m_director;
    YDBase::YDString m_name;
    bool m_registered = false;
    bool m_changed = true;
    std::vector<SoundInstance*> m_instances;
    Math::Vector4f m_position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_forward{0.0f, -1.0f, 0.0f, 0.0f};
    Math::Vector4f m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // What GetPosition answers: the position as the interface's vector.
    Math::Vector3f m_point{0.0f, 0.0f, 0.0f};
    Math::Vector4f m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    YDBase::YDString m_environment;
};
