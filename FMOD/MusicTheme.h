#pragma once
// YdrinPrivate::CMusicThemeContent: one music theme as the music controller drives it. The base is
// silent: it does nothing and answers false. CMusicThemeContent_FMOD (MusicTheme_FMOD.h), made by
// the kit renderer's CreateMusicTheme, plays themes from the kit's event projects.

#include "FMOD/ContentRenderer.h"

#include <cstdint>

namespace YdrinPrivate
{
class CMusicThemeContent : public CRendererObject
{
public:
    explicit CMusicThemeContent(CContentRenderer* renderer) : CRendererObject(renderer) {}

    // "project/group/path" (backslashes count as "/"); with a delay the old theme plays on for
    // that many updates.
    virtual bool SetTheme(const YDBase::YDString& /*name*/, int32_t /*delayFrames*/) { return false; }
    virtual bool SetTrack(const YDBase::YDString& /*name*/, bool /*returnToMain*/, bool /*cancelReturn*/) { return false; }
    // Once per frame; quietSwitch while a conversation or a cutscene runs.
    virtual bool Update(float /*dt*/, bool /*quietSwitch*/) { return false; }
    virtual bool ReloadTheme() { return false; }
    virtual bool SetPaused(bool /*paused*/) { return false; }
    virtual bool SetVolume(float /*volume*/) { return false; }
    virtual bool SetIntensity(float /*value*/) { return false; }
    virtual bool IsReturnToMainArmed() { return false; }
    virtual bool StopTheme() { return false; }
    virtual bool IsPlaying(bool /*requireChannels*/) { return false; }
    virtual bool IsSilent() { return false; }
    virtual bool Dump(YDBase::YDString& /*text*/) { return false; }
    virtual bool GetTrackName(YDBase::YDString& /*name*/) { return false; }
};
}
