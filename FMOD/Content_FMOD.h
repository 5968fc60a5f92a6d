#pragma once
// YdrinPrivate::CContent_FMOD: a sound event over the kit, made by CContentRenderer_FMOD's
// CreateContent. It fetches its event blocking, non-blocking or for information only, starts it
// with the remembered levels, 3D attributes and reverb routing, and answers the event's state,
// properties, parameters and length.
//
// Paths and names reach the kit as narrow text: each UTF-16 unit becomes one byte, so a unit above
// 0x7F would name another event; such a path or name is refused and nothing is fetched.
//
// A fetch stops the held event only when this object started it: an information-only handle is
// the kit's shared record of the event and has nothing to stop.
//
// The entry callback runs on the kit's own thread and reads the voice entry index only, which is
// atomic for it. Everything else is the update thread's.

#include "FMOD/Content.h"

#include <atomic>

namespace YdrinPrivate
{
// Every reverb send of the event silenced (room -10000 on all instances).
bool SilenceReverbSends(FMOD::Event* event);

struct CategoryLevels;
class CContentRenderer_FMOD;

class CContent_FMOD final : public CContent
{
public:
    explicit CContent_FMOD(CContentRenderer_FMOD* renderer);
    ~CContent_FMOD() override;

    void DetachFromKit() override;

    bool Setup(const YDBase::YDString& path, bool nonBlocking, bool entryCallback) override;
    bool EnsureEvent() override;
    bool Start(bool paused) override;
    bool IsPlaying(bool requireActiveChannels) override;
    bool IsValid() override;
    bool IsReady() override;
    bool ReleaseEvent() override;
    bool Pause() override;
    bool Resume() override;
    bool SetPlayPosition(uint64_t ms) override;
    bool GetPlayPosition(uint64_t& ms) override;
    bool GetInfoPosition(uint32_t& ms) override;
    bool GetLength(uint64_t& ms, bool startIfNeeded) override;
    bool GetAudibility(float& audibility, int32_t* instances, int32_t* activeInstances) override;
    bool Stop(bool immediate) override;
    float GetVolumeFactor() const override { return m_volumeFactor; }
    float GetPitchOffset() const override { return m_pitchOffset; }
    bool SetVolumeFactor(float factor) override;
    bool SetPitchOffset(float offset) override;
    bool Set3DOcclusion(float direct, float reverb) override;
    bool SetPanLevel(float level) override;
    bool Set3DPosition(const Math::Vector3f& position) override;
    bool Set3DOrientation(const Math::Vector3f& forward) override;
    bool Set3DVelocity(const Math::Vector3f& velocity) override;
    bool SetMaxDistance(float distance) override;
    bool GetParameterByIndex(int32_t index, SoundParameterInfo& out) override;
    bool SetParameterByIndex(int32_t index, const SoundParameterInfo& info) override;
    bool SetParameter(const YDBase::YDString& name, float value, bool immediate) override;
    int32_t GetParameterIndex(const YDBase::YDString& name) override;
    bool GetUserProperty(const YDBase::YDString& name, SoundPropertyValue& out) override;
    bool ApplyReverbRouting() override;
    void SetReverbZoneName(const YDBase::YDString& name) override { m_reverbZone = name; }
    bool GetProperties(SoundProperties& out, bool thisInstance) override;
    bool SetProperties(const SoundProperties& properties) override;
    bool GetGroupName(YDBase::YDString& name) override;
    bool GetCategoryName(YDBase::YDString& name) override;
    bool ApplyLevels() override;
    void SetVoiceEntry(int32_t index, const YDBase::YDString& name) override;
    void GetVoiceEntry(int32_t& index, YDBase::YDString& name) const override;
    bool IsAmbientVoiceEvent(const YDBase::YDString& path) override;
    FMOD::Event* GetEvent() const override { return m_event; }

    const YDBase::YDString& GetReverbZoneName() const { return m_reverbZone; }
    bool HasNoReverbMark() const { return m_noReverb; }
    float GetAuthoredPitch() const { return m_authoredPitch; }

    // The kit's callback; userData is the content object.
    static int32_t EntryCallback(FMOD::Event* event, int32_t type, void* parameter1, void* parameter2, void* userData);

private:
    CContentRenderer_FMOD* Renderer() const;
    bool KitReady() const;
    // Fetches the stored path in the kit's mode (0 blocking, 1 non-blocking, 4 information only).
    bool Fetch(uint32_t mode);
    bool SendReverb(int32_t instance);
    bool GetInfoLength(uint64_t& ms);
    bool ReadCategory();

    YDBase::YDString m_reverbZone;
    YDBase::YDString m_categoryName;
    FMOD::Event* m_event = nullptr;
    YDBase::YDString m_voiceEntryName;
    std::atomic<int32_t> m_voiceEntryIndex{-1};
    bool m_noReverb = false;
    bool m_entryCallback = false;
    float m_authoredPitch = 0.0f;
    float m_volumeFactor = 1.0f;
    float m_pitchOffset = 0.0f;
    // Whether this object started the held event (an information-only handle never is).
    bool m_startedHeld = false;
    // Whether the held event is the kit's information-only record.
    bool m_infoHeld = false;
    // The renderer's record of the event's category, found once at Setup; null when the map
    // does not hold it (levels of 1 and 0 then).
    const CategoryLevels* m_levels = nullptr;
};
}
