#pragma once
// AudioDirector: the audio singleton as the application frame starts and stops it. Initialize
// creates the audio renderer and starts the sound kit through it (the failure switch naming
// "sound" makes the kit's creation fail, and the game goes on without sound); Update runs the
// renderer once per frame and Shutdown deletes it. Sound events, music and voice-over come with
// the content objects of the audio system.

#include "base/app/services/ISystems.h"

#include <map>
#include <memory>

namespace YdrinPrivate
{
class CContentRenderer;
}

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
    void Update(int32_t gameMode, float frameSeconds) override;

    // Sounds of game objects. There is no output device yet: sounds at a point and on emitters go
    // nowhere, no animation event names a sound, and emitters and instances keep their state only.
    void PlaySound(const YDBase::YDString&, const Math::Vector3f&, uint32_t, ObjectId) override {}
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override;
    std::unique_ptr<Ydrin::ISoundInstance> CreateInstance(Ydrin::ISoundEmitter& emitter) override;
    // Without an output device no event plays, so none is stopped.
    bool StopEventFromAudioThread(const YDBase::YDString&) override { return false; }

    // Event groups keep their user counts; there is nothing to load without an output device.
    bool LoadEventGroup(const YDBase::YDString& group) override;
    bool UnloadEventGroup(const YDBase::YDString& group, bool force) override;
    int32_t GetEventGroupUsers(const YDBase::YDString& group) const;

    // Whether the renderer's Init succeeded.
    bool IsStarted() const { return m_started; }
    // The renderer while the director runs; null before Initialize and after Shutdown.
    YdrinPrivate::CContentRenderer* GetRenderer() const { return m_renderer.get(); }

    AudioDirector();
    ~AudioDirector() override;

    static AudioDirector& Get();

private:
    std::unique_ptr<YdrinPrivate::CContentRenderer> m_renderer;
    bool m_started = false;
    bool m_stereo = false;
    bool m_musicDisabled = false;
    bool m_occlusion = true;
    Ydrin::AudioVolumeSettings m_volumes;
    std::map<YDBase::YDString, int32_t> m_eventGroups;
};
