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
};
