/*
 * Carries one place, facing and velocity for a set of sound instances it neither owns nor deletes.
 * The setters compare the new value with the stored one and raise a changed flag only on a real
 * difference; PassOnChanges then hands the stored values to the carried instances and lowers the
 * flag. Attaching a sound gives it the current values at once and enters the emitter in the
 * director's list the first time. Environment and stop requests skip the flag and reach the
 * instances directly.
 */
#include "FMOD/SoundEmitter.h"

#include "FMOD/AudioDirector.h"
#include "FMOD/SoundInstance.h"

#include <algorithm>

SoundEmitter::SoundEmitter(AudioDirector* director) : m_director(director ? director : &AudioDirector::Get()) {}

SoundEmitter::~SoundEmitter()
{
    // The instances are only let go here, not stopped; each lives on with the last place it was
    // given.
    m_instances.clear();
    if (m_registered)
        m_director->RemoveEmitter(this);
    m_registered = false;
}

void SoundEmitter::AttachSound(SoundInstance* instance)
{
    if (!instance)
        return;
    // Attaching the same instance twice lists it once, yet still refreshes its place below.
    if (std::find(m_instances.begin(), m_instances.end(), instance) == m_instances.end())
        m_instances.push_back(instance);
    // Given now because the changed flag may be down, and then PassOnChanges would not reach the
    // newcomer.
    instance->Set3DPosition(Math::Vector3f(m_position.x, m_position.y, m_position.z));
    instance->Set3DOrientation(Math::Vector3f(m_forward.x, m_forward.y, m_forward.z));
    instance->Set3DVelocity(Math::Vector3f(m_velocity.x, m_velocity.y, m_velocity.z));
    if (!m_registered)
    {
        m_director->AddEmitter(this);
        m_registered = true;
    }
}

void SoundEmitter::AttachSound(Ydrin::ISoundInstance* instance)
{
    // Only instances of the same director are carried: another's would outlive its lists.
    auto* own = dynamic_cast<SoundInstance*>(instance);
    if (own && &own->GetDirector() == m_director)
        AttachSound(own);
}

void SoundEmitter::DetachSound(SoundInstance* instance)
{
    const auto found = std::find(m_instances.begin(), m_instances.end(), instance);
    if (found != m_instances.end())
        m_instances.erase(found);
}

bool SoundEmitter::SetPosition(const Math::Vector3f& point)
{
    if (point.x == m_position.x && point.y == m_position.y && point.z == m_position.z)
        return false;
    m_position.Set(point, 0.0f);
    m_point = point;
    m_changed = true;
    return true;
}

bool SoundEmitter::SetFacing(const Math::Quaternion& orientation)
{
    // Forward is the rotated +Y axis: the identity rotation faces (0, 1, 0).
    const Math::Vector3f facing = Math::QuaternionRotate(orientation, Math::Vector3f(0.0f, 1.0f, 0.0f));
    // Stored before the comparison, since a roll around the forward axis alters the rotation while
    // the facing vector can stay equal.
    m_rotation = Math::Vector4f(orientation.x, orientation.y, orientation.z, orientation.w);
    if (facing.x == m_forward.x && facing.y == m_forward.y && facing.z == m_forward.z)
        return false;
    m_forward.Set(facing, 0.0f);
    m_changed = true;
    return true;
}

void SoundEmitter::TurnTo(const Math::Vector4f& rotation)
{
    SetFacing(Math::Quaternion(rotation.x, rotation.y, rotation.z, rotation.w));
}

void SoundEmitter::SetVelocity(const Math::Vector3f& velocity)
{
    if (velocity.x == m_velocity.x && velocity.y == m_velocity.y && velocity.z == m_velocity.z)
        return;
    m_velocity.Set(velocity, 0.0f);
    m_changed = true;
}

void SoundEmitter::SetEnvironment(const YDBase::YDString& name)
{
    m_environment = name;
    for (SoundInstance* instance : m_instances)
        instance->SetReverbZone(name);
}

void SoundEmitter::StopAll()
{
    // Stopping runs handlers that may let an instance go: walk a copy.
    const std::vector<SoundInstance*> carried = m_instances;
    // An instance detached by an earlier Stop is looked up by pointer only and skipped, so it is
    // not touched after it left.
    for (SoundInstance* instance : carried)
        if (std::find(m_instances.begin(), m_instances.end(), instance) != m_instances.end())
            instance->Stop(false);
    m_changed = false;
}

void SoundEmitter::PassOnChanges()
{
    if (!m_changed)
        return;
    const Math::Vector3f position(m_position.x, m_position.y, m_position.z);
    const Math::Vector3f forward(m_forward.x, m_forward.y, m_forward.z);
    const Math::Vector3f velocity(m_velocity.x, m_velocity.y, m_velocity.z);
    Math::Vector3f listener(0.0f, 0.0f, 0.0f);
    if (const YdrinPrivate::CContentRenderer* renderer = m_director->GetRenderer())
    {
        const Math::Vector4f& at = renderer->GetListenerPosition();
        listener = Math::Vector3f(at.x, at.y, at.z);
    }
    for (SoundInstance* instance : m_instances)
    {
        // A flat sound (the player's own steps) is heard where the listener is.
        instance->Set3DPosition(instance->IsPositioned() ? position : listener);
        instance->Set3DOrientation(forward);
        instance->Set3DVelocity(velocity);
    }
    m_changed = false;
}
