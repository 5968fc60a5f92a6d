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

    // --- playback, as the cutscene mode drives the cutscene of its payload ---
    void StartCutscene(YD::Cutscene& cutscene) override;
    bool UpdateCutscene(YD::Cutscene& cutscene, float dt) override;
    bool GetStartCameraPlacement(YD::Cutscene& cutscene, Math::Vector3f& position, Math::Quaternion& orientation,
                                 float& fovDegrees) override;
    int32_t GetCameraState(YD::Cutscene& cutscene) override;
    bool GetCameraPlacement(YD::Cutscene& cutscene, Math::Vector3f& position, Math::Quaternion& orientation,
                            float& fovDegrees) override;
    float GetCurrentTime(YD::Cutscene& cutscene) override;
    bool SkipToNextMarker(YD::Cutscene& cutscene) override;
    void EndCutscene(YD::Cutscene& cutscene) override;
    YDBase::YDString GetExitScript(YD::Cutscene& cutscene) override;
    bool GetStartStage(YD::Cutscene& cutscene, YDBase::YDString& area, Math::Vector3f& position) override;
    bool PeekStartStage(const YDBase::YDString& name, YDBase::YDString& area, Math::Vector3f& position) override;

    // The payload's way of destroying its cutscene; the player then forgets it.
    static void DestroyCutscene(YD::Cutscene* cutscene);
    // The cutscene that ReplaceActor binds on; null when none lives.
    static YD::Cutscene* GetCurrentCutscene();

private:
    // A cutscene loaded by Load, handed to the payload that CreateModeData makes next.
    YD::Cutscene* m_pending = nullptr;
};
