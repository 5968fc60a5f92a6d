#pragma once
// Areas::IMusicController: the audio director's music controller as an area uses it. Arriving in
// an area plays the theme its "MusicPreset" names; leaving sets both music levels to 0. Absent (no
// controller installed) the areas leave the music alone.
//
// Update thread only.

#include "base/text/YDString.h"

namespace Areas
{
class IMusicController
{
public:
    virtual ~IMusicController() = default;
    // False, and the music stops, while music is off or the name is empty.
    virtual bool PlayTheme(const YDBase::YDString& theme, bool flag) = 0;
    virtual void SetLevels(float first, float second) = 0;
    // A skip past the last point of a cutscene: the music with a current track moves on to its
    // "main" cue.
    virtual void SkipToMainCue() {}

    // The installed controller; null while the audio director has none.
    static IMusicController* Get();
    // Returns the previous one.
    static IMusicController* Install(IMusicController* controller);
};
}
