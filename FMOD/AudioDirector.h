#pragma once
// AudioDirector: the audio singleton as the application frame starts and stops it. Sound events,
// music and voice-over come with the audio system itself; until then the director starts without
// an output device (there is nothing to hear headless) unless the failure switch names "sound",
// in which case it cannot start and the game goes on without sound.

#include "base/app/services/ISystems.h"

#include <map>

class AudioDirector final : public Ydrin::IAudioDirector
{
public:
    bool Initialize(bool stereo, Win32::WindowObject* window) override;
    void LoadEventProjects() override {}
    void SetMusicSystemDisabled(bool disabled) override { m_musicDisabled = disabled; }
    void SetOcclusionEnabled(bool enabled) override { m_occlusion = enabled; }
    void ConnectMoviePlayer() override {}
    void SetVolumeSettings(const Ydrin::AudioVolumeSettings& settings) override { m_volumes = settings; }
    const Ydrin::AudioVolumeSettings& GetVolumeSettings() const { return m_volumes; }
    bool Shutdown() override;

    // Sounds of game objects. There is no output device yet: sounds at a point and on emitters go
    // nowhere, no animation event names a sound, and emitters and instances keep their state only.
    void PlaySound(const YDBase::YDString&, const Math::Vector3f&, uint32_t, ObjectId) override {}
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override;
    std::unique_ptr<Ydrin::ISoundInstance> CreateInstance(Ydrin::ISoundEmitter& emitter) override;

    // Event groups keep their user counts; there is nothing to load without an output device.
    bool LoadEventGroup(const YDBase::YDString& group) override;
    bool UnloadEventGroup(const YDBase::YDString& group, bool force) override;
    int32_t GetEventGroupUsers(const YDBase::YDString& group) const;

    bool IsStarted() const { return m_started; }

    static AudioDirector& Get();

private:
    bool m_started = false;
    bool m_stereo = false;
    bool m_musicDisabled = false;
    bool m_occlusion = true;
    Ydrin::AudioVolumeSettings m_volumes;
    std::map<YDBase::YDString, int32_t> m_eventGroups;
};
