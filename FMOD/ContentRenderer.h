#pragma once
// YdrinPrivate::CContentRenderer: the one object that owns the audio engine. The base class is a
// silent renderer: it keeps the listener it is given and answers every other operation with
// false, zero or null. CContentRenderer_FMOD (ContentRenderer_FMOD.h) is the working one.
//
// The renderer also creates the content objects (banks, sound events, music themes) and keeps
// a registry of those alive, so that it can detach them from the kit before it releases the kit:
// an object that outlives its renderer then holds no kit handle and touches nothing freed.

#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace FMOD
{
class Event;
}

namespace Win32
{
class WindowObject;
}

// The audio director's start-up settings, as the renderer's Init reads them.
struct AudioInitSettings
{
    // The level of a stealthed creature's sounds.
    float StealthVolumeDb = -12.0f;
    // The distance scale of sounds other than voices started in dialogue or cutscene.
    float CutsceneDistanceScale = 1.8f;
    uint8_t Use48kHzSoftwareFormat = 0;
    // Ambient voice lines heard at once; below 0 no limit.
    int32_t MaxAmbientVoiceLines = 6;
    float ListenerSmoothing = 0.17f;
    uint8_t Allow71To51 = 1;
    uint8_t ForceStereo = 0;
    int32_t SoftwareChannels = 64;
    int32_t MaxChannels = 384;
    // Raw bytes; used only from 8192 on.
    int32_t StreamBufferSize = -1;
    int32_t MaxADPCMCodecs = 60;
    int32_t MaxMPEGCodecs = 12;
};

namespace YdrinPrivate
{
class CContentRenderer;

// What the renderer's registry holds: each content object knows its renderer while both live.
class CRendererObject
{
public:
    virtual ~CRendererObject();
    CRendererObject(const CRendererObject&) = delete;
    CRendererObject& operator=(const CRendererObject&) = delete;

    // The renderer is about to release the kit: every kit handle the object holds becomes null.
    virtual void DetachFromKit() { m_renderer = nullptr; }
    CContentRenderer* GetRenderer() const { return m_renderer; }

protected:
    explicit CRendererObject(CContentRenderer* renderer);

private:
    friend class CContentRenderer;
    CContentRenderer* m_renderer;
};

// A user property of an event or an event group, copied out of the kit (type 0 integer, 1 float,
// 2 text).
struct SoundPropertyValue
{
    int32_t type = 0;
    int32_t integer = 0;
    float number = 0.0f;
    YDBase::YDString text;
};

// The kit's narrow form of a path or name taken from data: one byte per UTF-16 unit. False for an
// empty text and for a unit above 0x7F (or NUL), which cut to a byte could name something else.
bool KitNarrowName(const YDBase::YDString& text, std::string& out);
// A name the kit handed out, widened.
YDBase::YDString KitWideName(const char* text);

// The banks (FMOD/ContentBank.h) and the sound events (FMOD/Content.h).
class CContentBank;
class CContent;

// The music themes (FMOD/MusicTheme.h).
class CMusicThemeContent;

class CContentRenderer
{
public:
    CContentRenderer();
    virtual ~CContentRenderer();
    CContentRenderer(const CContentRenderer&) = delete;
    CContentRenderer& operator=(const CContentRenderer&) = delete;

    virtual bool Init(const AudioInitSettings& settings, bool initFlag, Win32::WindowObject* window);
    virtual bool GetInitFlag() const { return false; }
    virtual int32_t Update(float dt);
    virtual void PauseAll() {}
    virtual void ResumeAll() {}
    virtual void SetListenerPosition(const Math::Vector3f& position);
    virtual void SetListenerOrientation(const Math::Vector3f& forward, const Math::Vector3f& up);
    virtual void Reserved() {}
    // The caller owns what these return.
    virtual CContentBank* CreateBank();
    virtual CContent* CreateContent();
    virtual CMusicThemeContent* CreateMusicTheme();
    // Each level is optional (null: not given).
    virtual bool SetCategoryLevels(const YDBase::YDString& name, const float* duckVolume, const float* userVolume,
                                   const float* duckPitch);
    virtual bool SetCategoryPaused(const YDBase::YDString& name, bool paused);
    // Whether the category tree holds the name (a sub-category by its own name too).
    virtual bool HasCategory(const YDBase::YDString& /*name*/) const { return false; }
    virtual bool SetReverbZone(const YDBase::YDString& presetName, int32_t reserved, float fade);
    virtual void SetAreaReverbs(const std::vector<YDBase::YDString>& presets);
    virtual bool ListProjectEvents(const YDBase::YDString& projectName, std::vector<YDBase::YDString>& events);
    virtual bool ListReverbPresets(std::vector<YDBase::YDString>& presets);
    virtual bool GetCPUUsage(float* dsp, float* stream, float* update, float* total);
    virtual void GetMemoryStats(int32_t* current, int32_t* maximum);
    virtual void DumpWaveBanks(YDBase::YDString& text, bool briefOnly);
    virtual void DumpReverbNodes(YDBase::YDString& text);
    virtual void DumpCategories(YDBase::YDString& text);
    virtual bool StopEventFromAudioThread(FMOD::Event* event);
    virtual void* GetOutputHandle();
    virtual bool GetSpeakerModeName(YDBase::YDString& name) const;

    const Math::Vector4f& GetListenerPosition() const { return m_listenerPosition; }
    const Math::Vector4f& GetListenerForward() const { return m_listenerForward; }
    const Math::Vector4f& GetListenerUp() const { return m_listenerUp; }
    // Content objects alive that this renderer made.
    size_t LiveObjectCount() const { return m_objects.size(); }
    // Whether a bank alive of this renderer's holds the project of that name (the director's
    // registry keeps its projects in banks): such a project is not another object's to release.
    bool HasBankFor(const YDBase::YDString& projectName) const;

protected:
    // Every registered object lets go of the kit; the registry forgets them.
    void DetachAll();
    template <class T>
    T* Adopt(T* object)
    {
        m_objects.insert(object);
        return object;
    }

    Math::Vector4f m_listenerPosition;
    Math::Vector4f m_listenerForward;
    Math::Vector4f m_listenerUp;

private:
    friend class CRendererObject;
    std::set<CRendererObject*> m_objects;
};
}
