#pragma once
// The cutscene player's answers to the script layer's cutscene command: the cutscene is loaded
// through YD::Cutscene, the cutscene mode's payload holds it, and the actors named by the command
// are bound on the cutscene of the payload made last, for as long as that cutscene lives.
//
// Update thread only.

#include "client/story/CutsceneServices.h"

#include <memory>

namespace YD
{
class Cutscene;
}

class CutscenePlayerServices final : public CutsceneServices
{
public:
    ~CutscenePlayerServices() override;

    bool Load(const YDBase::YDString& name, YDBase::YDString& skipScript) override;
    std::unique_ptr<GameModeCutsceneData> CreateModeData(const YDBase::YDString& name) override;
    bool ReplaceActor(const YDBase::YDString& actor, ObjectId object, int32_t flag) override;

    // The payload's way of destroying its cutscene; the player then forgets it.
    static void DestroyCutscene(YD::Cutscene* cutscene);
    // The cutscene that ReplaceActor binds on; null when none lives.
    static YD::Cutscene* GetCurrentCutscene();

private:
    // A cutscene loaded by Load, handed to the payload that CreateModeData makes next.
    YD::Cutscene* m_pending = nullptr;
};
