#pragma once
// AudioDirector: the audio singleton as the application frame starts and stops it. Initialize
// creates the audio renderer and starts the sound kit through it (the failure switch naming
// "sound" makes the kit's creation fail, and the game goes on without sound); Update runs the
// renderer once per frame and Shutdown deletes every bank and then the renderer.
//
// The director keeps the registry of event projects by name, each bank counting its users, the
// list of projects that rules table 157 declares, and the sound-set variant pools of each bank.
// The calls of the interface map onto the registry so:
//
//   LoadEventProjects                 LoadDeclaredProjects (both walks over table 157)
//   LoadEventGroup(group)             AcquireProject(group, no precache)
//   UnloadEventGroup(group, force)    ReleaseProject(group, force)
//   GetEventGroupUsers(group)         the bank's count (0 when not registered)
//
// Project names come from data (rules rows of add-ins, conversation folders): one that is no
// safe file name component, or begins with a dot, is refused with one log line before any file
// is opened.

#include "base/app/services/ISystems.h"

#include <map>
#include <memory>
#include <vector>

namespace YdrinPrivate
{
class CContentBank;
class CContentRenderer;
struct SoundPropertyValue;
}

class AudioDirector final : public Ydrin::IAudioDirector
{
public:
    bool Initialize(bool stereo, Win32::WindowObject* window) override;
    void LoadEventProjects() override { LoadDeclaredProjects(); }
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

    bool LoadEventGroup(const YDBase::YDString& group) override;
    bool UnloadEventGroup(const YDBase::YDString& group, bool force) override;
    int32_t GetEventGroupUsers(const YDBase::YDString& group) const;

    // --- the registry of event projects ---
    // Raises the count of a registered project, else loads and registers it (precaching its
    // samples when asked: the answer is then the precache's, and the project stays registered
    // either way). "music" belongs to the music system unless the renderer started with its
    // Init flag.
    bool AcquireProject(const YDBase::YDString& name, bool precache);
    // Lowers the count; the last user (or `force`) deletes the bank and releases its project.
    bool ReleaseProject(const YDBase::YDString& name, bool force);
    // Follows rules table 157: declared projects no row names any more are released, rows not
    // declared yet are acquired. 0 when the rules or the table are missing (nothing changes).
    int32_t LoadDeclaredProjects();
    struct DeclaredProject
    {
        YDBase::YDString name;
        YDBase::YDString fileName;
    };
    const std::vector<DeclaredProject>& GetDeclaredProjects() const { return m_declared; }
    // The bank of a registered project; null otherwise.
    YdrinPrivate::CContentBank* FindProject(const YDBase::YDString& name) const;
    // A user property of a group of a registered project.
    bool GetProjectGroupProperty(const YDBase::YDString& project, const YDBase::YDString& group,
                                 const YDBase::YDString& property, YdrinPrivate::SoundPropertyValue& out) const;

    // --- sound-set variant pools, per project and entry key ---
    // Draws a variant not played yet (YDBase::CrtRandom modulo the pool size); -1 for an unknown
    // project or key, and for an empty pool, which goes.
    int32_t NextVariant(const YDBase::YDString& project, int32_t entryKey);
    // A new pool of the variants, without the one the key played last (unless it is all there
    // is); false for an unknown project or a pool that exists.
    bool RefillVariants(const YDBase::YDString& project, int32_t entryKey, const std::vector<int32_t>& variants);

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
    std::map<YDBase::YDString, std::unique_ptr<YdrinPrivate::CContentBank>> m_banks;
    std::vector<DeclaredProject> m_declared;
};
