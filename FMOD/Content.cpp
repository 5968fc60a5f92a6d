/*
 * Gives a sound event handle its silent defaults: calls on the event fail, while 3D attributes,
 * occlusion and pan level are kept in protected fields for a derived class to apply. The setters
 * that store test their input before they write, so a refused value leaves the earlier one in
 * place. Position, length and audibility queries zero their outputs as they return false; the
 * name, property and parameter queries leave theirs untouched.
 */
#include "FMOD/Content.h"

#include <cmath>

namespace YdrinPrivate
{
namespace
{
// One NaN or infinite component rejects the whole vector, so the 3D setters never store part of
// one.
bool ContentFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

CContent::CContent(CContentRenderer* renderer) : CRendererObject(renderer) {}

CContent::~CContent() = default;

bool CContent::Setup(const YDBase::YDString&, bool, bool)
{
    return false;
}

bool CContent::EnsureEvent()
{
    return false;
}

bool CContent::Start(bool)
{
    return false;
}

bool CContent::IsPlaying(bool)
{
    return false;
}

bool CContent::IsValid()
{
    return false;
}

bool CContent::IsReady()
{
    return false;
}

bool CContent::ReleaseEvent()
{
    return true;
}

bool CContent::Pause()
{
    return false;
}

bool CContent::Resume()
{
    return false;
}

bool CContent::SetPlayPosition(uint64_t)
{
    return false;
}

bool CContent::GetPlayPosition(uint64_t& ms)
{
    ms = 0;
    return false;
}

bool CContent::GetInfoPosition(uint32_t& ms)
{
    ms = 0;
    return false;
}

bool CContent::GetLength(uint64_t& ms, bool)
{
    ms = 0;
    return false;
}

// The two counts are optional and may be null; the audibility is a reference and is written in all
// cases.
bool CContent::GetAudibility(float& audibility, int32_t* instances, int32_t* activeInstances)
{
    audibility = 0.0f;
    if (instances)
        *instances = 0;
    if (activeInstances)
        *activeInstances = 0;
    return false;
}

bool CContent::Stop(bool)
{
    return false;
}

bool CContent::SetVolumeFactor(float)
{
    return false;
}

bool CContent::SetPitchOffset(float)
{
    return false;
}

void CContent::Get3DOcclusion(float& direct, float& reverb) const
{
    direct = m_directOcclusion;
    reverb = m_reverbOcclusion;
}

bool CContent::Set3DOcclusion(float direct, float reverb)
{
    if (!std::isfinite(direct) || !std::isfinite(reverb))
        return false;
    m_directOcclusion = direct;
    m_reverbOcclusion = reverb;
    return true;
}

bool CContent::SetPanLevel(float level)
{
    if (!std::isfinite(level))
        return false;
    m_panLevel = level;
    return true;
}

bool CContent::Set3DPosition(const Math::Vector3f& position)
{
    if (!ContentFinite(position))
        return false;
    m_position.Set(position, 0.0f);
    return true;
}

// False comes back for a component that is not finite and for nothing else. A vector of the wrong
// length still returns true, with the default direction stored in its place.
bool CContent::Set3DOrientation(const Math::Vector3f& forward)
{
    if (!ContentFinite(forward))
        return false;
    // (0, 0, 2) has length 2 and is stored as (0, -1, 0), as is a zero vector; a length of 1.0005
    // lies inside the band and is scaled to 1.
    const float length = forward.Length();
    // Only a vector already of unit length is a direction; anything else faces the default way.
    if (length < 0.9999f || length > 1.001f)
        m_forward.Set(0.0f, -1.0f, 0.0f, 0.0f);
    else
        m_forward.Set(Math::Vector3f::Normalize(forward), 0.0f);
    return true;
}

bool CContent::Set3DVelocity(const Math::Vector3f& velocity)
{
    if (!ContentFinite(velocity))
        return false;
    m_velocity.Set(velocity, 0.0f);
    return true;
}

bool CContent::SetMaxDistance(float)
{
    return false;
}

bool CContent::GetParameterByIndex(int32_t, SoundParameterInfo&)
{
    return false;
}

bool CContent::SetParameterByIndex(int32_t, const SoundParameterInfo&)
{
    return false;
}

bool CContent::SetParameter(const YDBase::YDString&, float, bool)
{
    return false;
}

// -1 and not 0, since 0 would read as the first parameter.
int32_t CContent::GetParameterIndex(const YDBase::YDString&)
{
    return -1;
}

bool CContent::GetUserProperty(const YDBase::YDString&, SoundPropertyValue&)
{
    return false;
}

bool CContent::ApplyReverbRouting()
{
    return false;
}

void CContent::SetReverbZoneName(const YDBase::YDString&) {}

bool CContent::GetProperties(SoundProperties&, bool)
{
    return false;
}

bool CContent::SetProperties(const SoundProperties&)
{
    return false;
}

bool CContent::GetGroupName(YDBase::YDString&)
{
    return false;
}

bool CContent::GetCategoryName(YDBase::YDString&)
{
    return false;
}

bool CContent::ApplyLevels()
{
    return false;
}

// Nothing is kept here, so GetVoiceEntry below still answers -1 and an empty name after this call.
void CContent::SetVoiceEntry(int32_t, const YDBase::YDString&) {}

void CContent::GetVoiceEntry(int32_t& index, YDBase::YDString& name) const
{
    index = -1;
    name.clear();
}

bool CContent::IsAmbientVoiceEvent(const YDBase::YDString&)
{
    return false;
}
}
