#pragma once
// What starting a cutscene from a script needs of the cutscene player: the cutscene file, the
// debug switch that skips cutscenes, the cutscene mode's data and the binding of placed objects to
// the cutscene's actors. The cutscene player installs its implementation; the default one knows
// the switch only and loads no cutscene.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class GameModeCutsceneData;
namespace Math
{
class Quaternion;
class Vector3f;
}
namespace YD
{
class Cutscene;
}

class CutsceneServices : public InstalledService<CutsceneServices>
{
public:
    virtual ~CutsceneServices() = default;

    // Requests the cutscene resource and waits for it. False when it does not load or is no valid
    // GFF V4.0 document; otherwise `skipScript` is the root's string field 5001, the script that
    // stands in for the cutscene when cutscenes are switched off.
    virtual bool Load(const YDBase::YDString& name, YDBase::YDString& skipScript);
    // The debug option "DisableCutscenes" as the application read it at start.
    virtual bool AreCutscenesDisabled();
    // The cutscene mode's data for the loaded cutscene; null when it cannot be made.
    virtual std::unique_ptr<GameModeCutsceneData> CreateModeData(const YDBase::YDString& name);
    // Asks the game mode controller for the cutscene mode (5) with value 1 and the data; false
    // without a controller.
    virtual bool RequestCutsceneMode(std::unique_ptr<GameModeCutsceneData> data);
    // Binds the placed object to the actor of that name (-1 removes the binding). False when no
    // actor has the name or the id names no placed object.
    virtual bool ReplaceActor(const YDBase::YDString& actor, ObjectId object, int32_t flag);

    // Playback, as the cutscene mode drives a cutscene it took from its payload. Without a player
    // no cutscene exists, so the defaults describe one that has already ended.
    virtual void StartCutscene(YD::Cutscene& /*cutscene*/) {}
    // One frame of the cutscene's state machine; false once it has ended (and on every later call).
    virtual bool UpdateCutscene(YD::Cutscene& /*cutscene*/, float /*dt*/) { return false; }
    // Where the cutscene's camera starts; false when it has none.
    virtual bool GetStartCameraPlacement(YD::Cutscene& /*cutscene*/, Math::Vector3f& /*position*/,
                                         Math::Quaternion& /*orientation*/, float& /*fovDegrees*/)
    {
        return false;
    }
    // The cutscene camera's state (3 while playing) and its current placement, for the camera rig.
    virtual int32_t GetCameraState(YD::Cutscene& /*cutscene*/) { return 0; }
    virtual bool GetCameraPlacement(YD::Cutscene& /*cutscene*/, Math::Vector3f& /*position*/,
                                    Math::Quaternion& /*orientation*/, float& /*fovDegrees*/)
    {
        return false;
    }
    virtual float GetCurrentTime(YD::Cutscene& /*cutscene*/) { return 0.0f; }
    // Jumps to the first skip point later than the current time; false when there is none.
    virtual bool SkipToNextMarker(YD::Cutscene& /*cutscene*/) { return false; }
    // Ends the cutscene at its next update (its end state, 7).
    virtual void EndCutscene(YD::Cutscene& /*cutscene*/) {}
    // The script run when the cutscene mode is left; empty for none.
    virtual YDBase::YDString GetExitScript(YD::Cutscene& /*cutscene*/) { return {}; }
    // The start stage's area and position, and placing the party on it; false when none is given.
    virtual bool GetStartStage(YD::Cutscene& /*cutscene*/, YDBase::YDString& /*area*/, Math::Vector3f& /*position*/)
    {
        return false;
    }
    virtual bool ApplyStartStage(YD::Cutscene& /*cutscene*/) { return false; }
    // The stage's area and position read from the named cutscene's file alone, before any area
    // exists to load the cutscene into; false when it names no area.
    virtual bool PeekStartStage(const YDBase::YDString& /*name*/, YDBase::YDString& /*area*/,
                                Math::Vector3f& /*position*/)
    {
        return false;
    }
};
