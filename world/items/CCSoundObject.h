#pragma once
// CCSoundObject: a placed sound source of an area (object type 15). It plays one named sound event
// through a sound instance of the audio director at its position, with volume, pitch, fades,
// distance, cone and priority settings from its template. The area switches all sounds of one tag
// on or off; scripts start and stop them.
//
// CCSoundObjectPannable belongs to an audio volume: while the listener is outside the volume its
// sound sits on the volume's edge nearest the listener, facing it; inside, at the listener.
//
// Headless the director makes no instances: a sound object then has no emitter and stays silent.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>

class CCTriggerAudioVolume;
namespace Ydrin
{
class ISoundInstance;
}

class CCSoundObject : public CCObject
{
public:
    // Save struct "SND1".
    static constexpr uint32_t TagField = 16900;
    static constexpr uint32_t ActiveField = 16901;
    static constexpr uint32_t SoundField = 16902;
    static constexpr uint32_t PositionXField = 16903;
    static constexpr uint32_t OrientationXField = 16906;
    static constexpr uint32_t OrientationWField = 16909;
    static constexpr uint32_t VolumeField = 16910;
    static constexpr uint32_t PitchField = 16911;
    static constexpr uint32_t FadeInField = 16912;
    static constexpr uint32_t FadeOutField = 16913;
    static constexpr uint32_t MaxDistanceMultField = 16914;
    static constexpr uint32_t ConeInsideField = 16915;
    static constexpr uint32_t ConeOutsideField = 16916;
    static constexpr uint32_t ConeVolumeField = 16917;
    static constexpr uint32_t PriorityField = 16918;
    static constexpr uint32_t OccludableField = 16919;

    // `requestedId` -1 asks the registry for a new id. The object is in the world at once.
    explicit CCSoundObject(ObjectId requestedId);
    ~CCSoundObject() override;

    CCSoundObject* AsSoundObject() override { return this; }
    void UpdateHostility() override {}
    // A sound object runs no commands.
    void AITick() override {}
    // Starts the sound once it is wanted, in the world and the director is not holding sounds.
    void AIUpdate(float seconds) override;

    // --- playback ---
    // Nothing without an emitter; else hands it the reverb zone at the object and starts it.
    virtual void Play();
    virtual void Stop();
    bool IsPlaying() const { return m_playing; }
    // An inactive sound stays silent until it is activated again; a change starts or stops it.
    void SetActiveFlag(bool active);
    bool IsSoundActive() const { return m_active; }
    // In the world: the emitter is made; out of it: stopped and released.
    void SetActive(bool active) override;
    bool IsSoundInWorld() const { return m_soundInWorld; }
    // Makes and sets up the emitter; false when the event cannot be had.
    virtual bool CreateEmitter();
    Ydrin::ISoundInstance* GetEmitter() const { return m_emitter.get(); }
    // The reverb zone handed to the emitter at its last start.
    const YDBase::YDString& GetReverbZone() const { return m_reverbZone; }
    // Off for a sound of a "global_amb_" folder ("folder/event"): it plays at the listener.
    static bool IsPositionalSoundName(const YDBase::YDString& sound);
    // 10^(decibels / 20), 0 at or below 0.001.
    static float DecibelsToFactor(float decibels);

    // --- settings ---
    const YDBase::YDString& GetSound() const { return m_sound; }
    void SetSound(const YDBase::YDString& sound) { m_sound = sound; }
    float GetVolume() const { return m_volume; }
    float GetPitch() const { return m_pitch; }
    int32_t GetFadeIn() const { return m_fadeIn; }
    int32_t GetFadeOut() const { return m_fadeOut; }
    float GetMaxDistanceMult() const { return m_maxDistanceMult; }
    float GetConeInside() const { return m_coneInside; }
    float GetConeOutside() const { return m_coneOutside; }
    float GetConeVolume() const { return m_coneVolume; }
    int32_t GetPriority() const { return m_priority; }
    bool IsOccludable() const { return m_occludable; }
    const Math::Quaternion& GetSoundOrientation() const { return m_soundOrientation; }

    // --- area and transform ---
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    // Leaves the area's sound list only: a sound object has no place in its other lists.
    void RemoveFromArea() override;
    void OnPositionChanged(const Math::Vector3f& previous, bool flag) override;
    void OnOrientationChanged() override;

    // --- data ---
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    // An element of area data or of an audio volume's list.
    bool LoadInstance(const CResGFF& gff, CResStruct data);
    bool LoadFromSave(const GFF4Struct& data);
    int32_t LoadFromSaveGff(const GFF4Struct& data) override { return LoadFromSave(data) ? 1 : 0; }
    void SaveToGff(GFF4Struct& data) override;
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    static int32_t DeclareGffStruct(GFF4Document& document);

    // The sound object with the id, or null.
    static CCSoundObject* Find(ObjectId id);

protected:
    void PlaceEmitter(const Math::Vector3f& position);
    void TurnEmitter(const Math::Vector4f& orientation);

private:
    std::unique_ptr<Ydrin::ISoundInstance> m_emitter;
    YDBase::YDString m_sound;
    YDBase::YDString m_reverbZone;
    float m_volume = 0.0f;
    float m_pitch = 0.0f;
    int32_t m_fadeIn = 0;
    int32_t m_fadeOut = 0;
    float m_maxDistanceMult = 0.0f;
    float m_coneInside = 0.0f;
    float m_coneOutside = 0.0f;
    float m_coneVolume = 0.0f;
    int32_t m_priority = 0;
    bool m_active = true;
    bool m_playing = false;
    bool m_soundInWorld = false;
    bool m_occludable = true;
    Math::Quaternion m_soundOrientation;
    bool m_keepOrientation = false;
};

class CCSoundObjectPannable final : public CCSoundObject
{
public:
    // The volume is not owned: it owns the sound.
    CCSoundObjectPannable(CCTriggerAudioVolume* volume, ObjectId requestedId);

    bool CreateEmitter() override;
    // Follows the listener around the volume's edge, at most every 0.06 seconds or on a jump.
    void AIUpdate(float seconds) override;

    // The timer's generator: seedable so that a test or a replay can fix the draws.
    static void SeedTimer(uint32_t state);
    const Math::Vector4f& GetLastListenerPosition() const { return m_lastListener; }

private:
    CCTriggerAudioVolume* m_volume;
    Math::Vector4f m_lastListener{0.0f, 0.0f, 0.0f, 0.0f};
    float m_timer = 0.0f;
};
