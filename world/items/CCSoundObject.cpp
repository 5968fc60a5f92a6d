// The sound object: its emitter (made, set up from the template's settings, placed and turned with
// the object), playback with the reverb zone at its place, the per-frame start, the pannable sound
// that follows the listener along its audio volume, and its data: template labels and "SND1".
#include "world/items/CCSoundObject.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "base/math/CrtRandom.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCTrigger.h"

#include <cmath>

namespace
{
constexpr uint32_t SoundObjectStructType = 0x31444E53u; // "SND1"
// The pannable sound moves at most this often, unless the listener jumps farther than the jump.
constexpr float PannableInterval = 0.06f;
constexpr float PannableJump = 4.0f;
constexpr float PannableStep = 0.25f;

// One generator state serves all pannable sounds, so each draw depends on how many were made
// before it, by whichever sound. Repeating a run needs the same seed and the same order of
// updates.
uint32_t g_pannableTimerState = 1;

float SoundDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The turn about z that faces the direction from +y.
Math::Quaternion SoundOrientationOfFacing(const Math::Vector4f& facing)
{
    // Height is ignored. A facing straight up or down has no turn about z and gives the identity.
    const float planar = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    if (planar <= 0.0f)
        return Math::Quaternion();
    // Facing +y gives angle 0. Facing +x gives -90 degrees, so z is about -0.707 and w about
    // 0.707, which turns +y onto +x.
    const float angle = std::atan2(-facing.x, facing.y);
    return Math::Quaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}
}

CCSoundObject::CCSoundObject(ObjectId requestedId) : CCObject(GameObjectType::SoundObject, requestedId)
{
    SetInWorld(true);
}

CCSoundObject::~CCSoundObject()
{
    // Named with its class because a destructor does not reach overrides of derived classes. The
    // area drops the id while the object can still be asked for it.
    CCSoundObject::RemoveFromArea();
    if (m_emitter)
        m_emitter->Stop();
    m_emitter.reset();
}

CCSoundObject* CCSoundObject::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    // Lookup reports success as 0, so a nonzero result means there is no such object.
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsSoundObject();
}

// --- emitter -----------------------------------------------------------------------------------

bool CCSoundObject::IsPositionalSoundName(const YDBase::YDString& sound)
{
    const std::u16string text = sound.c_str();
    const size_t slash = text.find(u'/');
    // A name without a folder, or with a slash as its first character, is positional.
    if (slash == std::u16string::npos || slash < 1)
        return true;
    const std::u16string folder = YDBase::YDString(text.substr(0, slash).c_str()).ToLower().c_str();
    // Tests for the prefix at the start of the folder only, in lower case: "Global_Amb_City/wind"
    // is not positional, while "city/global_amb_wind" is.
    return folder.rfind(u"global_amb_", 0) != 0;
}

float CCSoundObject::DecibelsToFactor(float decibels)
{
    // -20 decibels gives 0.1 and -6 about 0.5. -80 would give 0.0001, which is cut to full
    // silence.
    const float factor = std::pow(10.0f, decibels / 20.0f);
    return factor <= 0.001f ? 0.0f : factor;
}

bool CCSoundObject::CreateEmitter()
{
    // Without a sound name no instance is made, yet the method still succeeds. After a true result
    // the emitter can therefore be null, and the steps below allow for that.
    if (!m_sound.IsEmpty())
    {
        std::unique_ptr<Ydrin::ISoundInstance> instance = Ydrin::GetAudio().CreateSoundInstance();
        if (!instance || !instance->Init(m_sound, 1, IsPositionalSoundName(m_sound), 0))
            return false;
        instance->SetOcclusion(m_occludable);
        // Replaced only once the new instance is set up, so a failed Init leaves the previous
        // emitter in place.
        m_emitter = std::move(instance);
    }
    PlaceEmitter(GetPositionValue());
    TurnEmitter(m_soundOrientation);
    Ydrin::SoundEventProperties properties;
    // The distance multiplier gates the whole block: at 0, the default, the event keeps its own
    // volume, pitch, fades and cone. Volume and distances scale the event's values, pitch is
    // added, and fades and cone angles replace them.
    if (m_emitter && m_maxDistanceMult > 0.0f && m_emitter->GetProperties(0, properties))
    {
        // Levels above 0 decibels would amplify the event: the template may only lower it.
        if (m_volume <= 0.0f)
            properties.volume *= DecibelsToFactor(m_volume);
        properties.pitch += m_pitch;
        properties.fadeIn = m_fadeIn;
        properties.fadeOut = m_fadeOut;
        properties.minDistance *= m_maxDistanceMult;
        properties.maxDistance *= m_maxDistanceMult;
        properties.coneInside = m_coneInside;
        properties.coneOutside = m_coneOutside;
        if (m_coneVolume <= 0.0f)
            properties.coneOutsideVolume *= DecibelsToFactor(m_coneVolume);
        m_emitter->SetProperties(0, properties);
    }
    return true;
}

void CCSoundObject::PlaceEmitter(const Math::Vector3f& position)
{
    if (m_emitter)
        m_emitter->SetPosition(position);
}

void CCSoundObject::TurnEmitter(const Math::Vector4f& orientation)
{
    if (m_emitter)
        m_emitter->SetOrientation(orientation);
}

// --- playback ----------------------------------------------------------------------------------

void CCSoundObject::Play()
{
    // Returns before m_playing is set, so AIUpdate keeps trying until there is an emitter.
    if (!m_emitter)
        return;
    m_playing = true;
    // The zone is looked up at each start, not while the sound plays, so a moved object keeps its
    // old zone until it starts again. Outside an area the last zone is reused.
    if (CCArea* area = GetAreaObject())
        m_reverbZone = area->GetReverbPresetAt(GetPositionValue());
    m_emitter->SetName(m_reverbZone);
    m_emitter->Start();
}

void CCSoundObject::Stop()
{
    if (!m_emitter)
        return;
    m_playing = false;
    m_emitter->Stop();
}

void CCSoundObject::SetActiveFlag(bool active)
{
    // Setting the flag it already has must not restart a sound that is playing.
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        Play();
    else
        Stop();
}

void CCSoundObject::SetActive(bool active)
{
    m_soundInWorld = active;
    if (active)
    {
        // CreateEmitter is virtual, so a pannable sound gets its own setup here. The sound is not
        // started: the next AIUpdate does that if the object is active. An emitter already there
        // is kept with the settings it was made with.
        if (!m_emitter)
            CreateEmitter();
        return;
    }
    // Stop must come before the release: without an emitter it returns early and m_playing would
    // stay true, and AIUpdate would not start the sound when the object comes back.
    Stop();
    m_emitter.reset();
}

void CCSoundObject::AIUpdate(float)
{
    // m_playing is cleared only by Stop, so a sound that ends by itself is not started again from
    // here.
    if (m_active && !m_playing && m_soundInWorld && Ydrin::GetAudio().GetState() != Ydrin::IAudioDirector::HeldState)
        Play();
}

// --- area and transform ------------------------------------------------------------------------

void CCSoundObject::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    CCObject::AddToArea(area, position, rejoin);
    if (CCArea* target = GetAreaObject())
        target->AddSoundObject(GetId());
}

void CCSoundObject::RemoveFromArea()
{
    if (CCArea* area = GetAreaObject())
    {
        area->RemoveSoundObject(GetId());
        area->RemoveObject(GetId());
    }
    // Cleared last, because GetAreaObject needs the id to find the area above.
    SetAreaId(InvalidObjectId);
}

void CCSoundObject::OnPositionChanged(const Math::Vector3f& previous, bool flag)
{
    CCObject::OnPositionChanged(previous, flag);
    PlaceEmitter(GetPositionValue());
}

void CCSoundObject::OnOrientationChanged()
{
    CCObject::OnOrientationChanged();
    // A facing can only give a turn about z. LoadFromSave raises the flag so that the full
    // orientation it has just read is not replaced by that turn.
    if (!m_keepOrientation)
        m_soundOrientation = SoundOrientationOfFacing(GetFacing());
    TurnEmitter(m_soundOrientation);
}

// --- data --------------------------------------------------------------------------------------

bool CCSoundObject::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (!gff.IsLoaded())
        return false;
    // Every label has its default: a readable struct is a loaded sound.
    CCObject::LoadFromGffStruct(gff, data, flag);
    bool found = false;
    // Without the label the flag stays as it is. The labels below differ: a missing one resets its
    // setting to the default given. The settings are only stored here; CreateEmitter applies them.
    const int32_t active = gff.ReadFieldINT(data, "Active", found, m_active ? 1 : 0);
    if (found)
        SetActiveFlag(active != 0);
    m_sound = gff.ReadFieldString(data, "Sound", found, YDBase::YDString());
    m_volume = gff.ReadFieldFLOAT(data, "Volume", found, 0.0f);
    m_pitch = gff.ReadFieldFLOAT(data, "Pitch", found, 0.0f);
    m_fadeIn = gff.ReadFieldINT(data, "FadeIn", found, 0);
    m_fadeOut = gff.ReadFieldINT(data, "FadeOut", found, 0);
    m_maxDistanceMult = gff.ReadFieldFLOAT(data, "MaxDistanceMult", found, 0.0f);
    m_coneInside = gff.ReadFieldFLOAT(data, "ConeInside", found, 0.0f);
    m_coneOutside = gff.ReadFieldFLOAT(data, "ConeOutside", found, 0.0f);
    m_coneVolume = gff.ReadFieldFLOAT(data, "ConeVolume", found, 0.0f);
    m_priority = gff.ReadFieldINT(data, "Priority", found, 0);
    m_occludable = gff.ReadFieldINT(data, "Occludable", found, 0) != 0;
    return true;
}

bool CCSoundObject::LoadInstance(const CResGFF& gff, CResStruct data)
{
    if (!LoadFromGffStruct(gff, data, 2))
        return false;
    EnterTagInModule();
    return true;
}

int32_t CCSoundObject::DeclareGffStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(SoundObjectStructType);
    DeclareSaveFields(definition, document);
    return document.AddStructDefinition(definition);
}

void CCSoundObject::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document&)
{
    DeclareBaseFields(definition);
    definition.AddField(TagField, GFF4::String);
    definition.AddField(ActiveField, GFF4::Int32);
    definition.AddField(SoundField, GFF4::String);
    for (uint32_t field = PositionXField; field <= OrientationWField + 1; ++field)
        definition.AddField(field, GFF4::Float);
    definition.AddField(FadeInField, GFF4::Int32);
    definition.AddField(FadeOutField, GFF4::Int32);
    // Relies on the four field numbers from MaxDistanceMultField to ConeVolumeField being
    // consecutive and all floats. A field of another type put between them would be declared
    // wrongly.
    for (uint32_t field = MaxDistanceMultField; field <= ConeVolumeField; ++field)
        definition.AddField(field, GFF4::Float);
    definition.AddField(PriorityField, GFF4::Int32);
    definition.AddField(OccludableField, GFF4::Int32);
}

void CCSoundObject::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetStringField(TagField, GetTag());
    data.SetInt32Field(ActiveField, m_active ? 1 : 0);
    data.SetStringField(SoundField, m_sound);
    const Math::Vector3f& at = GetPositionValue();
    // y and z have no constants of their own: they take the two numbers after x, as the
    // orientation's y and z do below. LoadFromSave counts in the same way, so both must change
    // together.
    data.SetFloatField(PositionXField, at.x);
    data.SetFloatField(PositionXField + 1, at.y);
    data.SetFloatField(PositionXField + 2, at.z);
    data.SetFloatField(OrientationXField, m_soundOrientation.x);
    data.SetFloatField(OrientationXField + 1, m_soundOrientation.y);
    data.SetFloatField(OrientationXField + 2, m_soundOrientation.z);
    // The real fourth component: a constant 1 here would bring a turned sound back skewed.
    data.SetFloatField(OrientationWField, m_soundOrientation.w);
    data.SetFloatField(VolumeField, m_volume);
    data.SetFloatField(PitchField, m_pitch);
    data.SetInt32Field(FadeInField, m_fadeIn);
    data.SetInt32Field(FadeOutField, m_fadeOut);
    data.SetFloatField(MaxDistanceMultField, m_maxDistanceMult);
    data.SetFloatField(ConeInsideField, m_coneInside);
    data.SetFloatField(ConeOutsideField, m_coneOutside);
    data.SetFloatField(ConeVolumeField, m_coneVolume);
    data.SetInt32Field(PriorityField, m_priority);
    data.SetInt32Field(OccludableField, m_occludable ? 1 : 0);
}

bool CCSoundObject::LoadFromSave(const GFF4Struct& data)
{
    if (data.IsEmpty() || CCObject::LoadFromSaveGff(data) == 0)
        return false;
    // A field missing from the save keeps the object's current value, unlike a missing template
    // label, which resets the setting.
    SetTag(data.ReadStringField(TagField, GetTag()));
    // Set directly, not through SetActiveFlag, so loading neither starts nor stops the sound;
    // AIUpdate starts it later if it is wanted.
    m_active = data.GetInt32Field(ActiveField, m_active ? 1 : 0) != 0;
    m_sound = data.ReadStringField(SoundField, m_sound);
    const Math::Vector3f& at = GetPositionValue();
    SetPosition(Math::Vector3f(data.GetFloatField(PositionXField, at.x), data.GetFloatField(PositionXField + 1, at.y),
                               data.GetFloatField(PositionXField + 2, at.z)),
                true);
    Math::Quaternion q(data.GetFloatField(OrientationXField, m_soundOrientation.x),
                       data.GetFloatField(OrientationXField + 1, m_soundOrientation.y),
                       data.GetFloatField(OrientationXField + 2, m_soundOrientation.z),
                       data.GetFloatField(OrientationWField, m_soundOrientation.w));
    // Older saves wrote 1 as the fourth component whatever the turn: made unit length again.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A saved z of 0.707 with w of 1 has length 1.225 and becomes 0.577 and 0.816, a turn of about
    // 70 degrees. A zero or non-finite length cannot be divided by and gives the identity.
    q = std::isfinite(length) && length > 0.0f ? Math::Quaternion(q.x / length, q.y / length, q.z / length, q.w / length)
                                               : Math::Quaternion();
    m_soundOrientation = q;
    // Held up only while SetOrientation runs, so that OnOrientationChanged hands q to the emitter
    // as it is. Left up, later turns of the object would no longer turn its sound.
    m_keepOrientation = true;
    const Math::Vector3f facing = Math::QuaternionRotate(q, Math::Vector3f(0.0f, 1.0f, 0.0f));
    SetOrientation(facing);
    m_keepOrientation = false;
    m_volume = data.GetFloatField(VolumeField, m_volume);
    m_pitch = data.GetFloatField(PitchField, m_pitch);
    m_fadeIn = data.GetInt32Field(FadeInField, m_fadeIn);
    m_fadeOut = data.GetInt32Field(FadeOutField, m_fadeOut);
    m_maxDistanceMult = data.GetFloatField(MaxDistanceMultField, m_maxDistanceMult);
    m_coneInside = data.GetFloatField(ConeInsideField, m_coneInside);
    m_coneOutside = data.GetFloatField(ConeOutsideField, m_coneOutside);
    m_coneVolume = data.GetFloatField(ConeVolumeField, m_coneVolume);
    m_priority = data.GetInt32Field(PriorityField, m_priority);
    m_occludable = data.GetInt32Field(OccludableField, m_occludable ? 1 : 0) != 0;
    EnterTagInModule();
    return true;
}

// --- the pannable sound of an audio volume -----------------------------------------------------

CCSoundObjectPannable::CCSoundObjectPannable(CCTriggerAudioVolume* volume, ObjectId requestedId)
    : CCSoundObject(requestedId), m_volume(volume)
{
}

void CCSoundObjectPannable::SeedTimer(uint32_t state)
{
    g_pannableTimerState = state;
}

bool CCSoundObjectPannable::CreateEmitter()
{
    const bool made = CCSoundObject::CreateEmitter();
    Ydrin::ISoundInstance* emitter = GetEmitter();
    Ydrin::SoundEventProperties properties;
    // The base class sets up the properties at index 0; these are at index 1 and are changed
    // whatever the distance multiplier is. The emitter is tested because `made` can be true
    // without one.
    if (emitter && emitter->GetProperties(1, properties))
    {
        // The panned layer is heard from the edge at full level and ends with its fade.
        properties.coneOutsideVolume = 1.0f;
        properties.afterFadeOut = 0;
        emitter->SetProperties(1, properties);
    }
    return made;
}

void CCSoundObjectPannable::AIUpdate(float seconds)
{
    Ydrin::ISoundInstance* emitter = GetEmitter();
    // m_volume is the trigger here; the base class has a private member of the same name for the
    // sound level.
    if (!emitter || !m_volume)
        return;
    m_timer += seconds;
    // Runs before the distance test, so the sound is started even when the listener is too far
    // away for it to be moved.
    CCSoundObject::AIUpdate(seconds);
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    if (audio.GetState() == Ydrin::IAudioDirector::HeldState)
        return;
    Math::Vector3f listener;
    if (!audio.GetListenerPosition(listener))
        return;
    const float d = SoundDistance(m_volume->GetPositionValue(), listener);
    // Skips listeners out of earshot of the whole volume: with a reach of 10 and a maximum
    // distance of 20, one at 35 is skipped because 10 < 15. The emitter stays where it was.
    if (m_volume->GetReach() < d - emitter->GetMaxDistance())
        return;
    CCArea* area = GetAreaObject();
    if (!area)
        return;
    // Inside, the emitter follows on every update without the timer. m_lastListener is not
    // touched, so on leaving, the distance moved is measured from the last place recorded outside.
    if (area->IsListenerInVolume(m_volume->GetId()))
    {
        PlaceEmitter(listener);
        return;
    }
    const Math::Vector3f last(m_lastListener.x, m_lastListener.y, m_lastListener.z);
    const float moved = SoundDistance(last, listener);
    // Waits only if it is both too soon and a small move: after 0.03 seconds a move of 1 waits, a
    // move of 5 goes through.
    if (m_timer < PannableInterval && moved <= PannableJump)
        return;
    // The draw gives -0.005 to 0.0247. If the listener has hardly moved, the next check is
    // therefore due 0.035 to 0.065 seconds later, which spreads the sounds over different frames.
    m_timer = static_cast<float>(YDBase::CrtRandom::Step(g_pannableTimerState) % 100) * 0.0003f - 0.005f;
    // m_lastListener is not updated on this return, so slow steps add up until together they pass
    // 0.25 and the emitter moves.
    if (moved <= PannableStep)
        return;
    m_lastListener = Math::Vector4f(listener.x, listener.y, listener.z, 0.0f);
    Math::Vector3f edge = m_volume->GetNearestBoundaryPoint(listener);
    // Raising the edge point to the listener's height keeps the direction below level.
    edge.z = listener.z;
    PlaceEmitter(edge);
    const Math::Vector3f toward = Math::Vector3f::Normalize(
        Math::Vector3f(listener.x - edge.x, listener.y - edge.y, listener.z - edge.z));
    TurnEmitter(Math::Vector4f(toward.x, toward.y, toward.z, 0.0f));
    m_timer = PannableInterval;
}
