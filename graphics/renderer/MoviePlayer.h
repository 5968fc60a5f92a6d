#pragma once
// Graphics::IMoviePlayer: the full-screen movie player as the movie and pre-game modes see it.
// The main renderer owns the one player; the graphics front end hands it out. Names are engine
// paths, optionally with a path category ("DATA:movies\\intro.bik"). Dependency-free, so that
// it can be declared wherever a caller needs it.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace Graphics
{
class IMoviePlayer
{
public:
    virtual ~IMoviePlayer() = default;

    // Opens the movie ahead of time, so that a later Play of the same name starts at once.
    virtual bool Preload(const YDBase::YDString& name) = 0;
    // False, and nothing playing, when the movie cannot be opened or shown.
    virtual bool Play(const YDBase::YDString& name, bool loop) = 0;
    virtual void Pause(bool pause) = 0;
    // Movie sound through the given DirectSound object: the decoder's answer, -1 for none.
    virtual int32_t SetSoundOutput(void* directSound) = 0;
    virtual void SetAudioEnabled(bool enabled) = 0;
    // 0..0x10000; 0x8000 is full volume.
    virtual void SetVolume(int32_t volume) = 0;
    virtual void Stop() = 0;
    // While suspended (device objects being rebuilt) decoding and drawing do nothing.
    virtual void SetSuspended(bool suspended) = 0;
    virtual bool IsPlaying() = 0;
    // The playback position the movie must keep up with; 0 for none.
    virtual void SetTargetTime(float seconds) = 0;
    virtual void ClearPreloads() = 0;
    // Seconds; -1 when the movie cannot be opened or has no frame rate.
    virtual double GetMovieLength(const YDBase::YDString& name) = 0;
    // 0 fits the whole picture inside the display; 1 fills the display and crops.
    virtual void SetFitMode(int32_t mode) = 0;
    virtual void RebuildDeviceObjects() = 0;
};
}
