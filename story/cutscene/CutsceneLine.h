#pragma once
// The cutscene of a conversation line as the dialogue mode drives it: the line's cutscene file or
// embedded cutscene, held and destroyed (with its clean-up) by the mode through this face.
//
// Update thread only.

#include "client/GameModeData.h"

#include <memory>

namespace YD
{
class Cutscene;

class CutsceneLine final : public GameModeDialogData::LineCutscene
{
public:
    explicit CutsceneLine(std::unique_ptr<Cutscene> cutscene);
    ~CutsceneLine() override;
    CutsceneLine(const CutsceneLine&) = delete;
    CutsceneLine& operator=(const CutsceneLine&) = delete;

    void PlaceOnStage(const YDBase::YDString& stage) override;
    void Play() override;
    bool Update(float seconds) override;
    bool IsFinished() const override;
    bool IsPlaying() const override;
    bool SkipToNextMarker() override;
    void SetSkipped() override;
    bool IsParticipant(ObjectId object) const override;
    float GetDuration() const override;
    bool HasTextOnlyTiming() const override;
    bool GetParticipantBox(float* low, float* high) const override;
    bool GetCamera(Math::Vector3f& position, Math::Quaternion& orientation, float& fieldOfView) const override;

    Cutscene& GetCutscene() const { return *m_cutscene; }

private:
    std::unique_ptr<Cutscene> m_cutscene;
};
}
