#pragma once
// GameModeCutscene (mode 5): plays one loaded cutscene. The camera rig follows the cutscene's
// camera, the world is frozen except for animation, physics and effect time, the subtitle text is
// published to the interface under "Cutscene", and the player may skip to the cutscene's next skip
// point. When the cutscene ends the rig is put back exactly where it stood before, and leaving the
// mode runs the cutscene's exit script and thaws the world.
//
// The cutscene itself is the story side's: the mode drives it only through CutsceneServices.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "client/GameModeData.h"
#include "gamemodes/GameMode.h"
#include "gamemodes/camera/GameCamera.h"
#include "messages/smartdata/AttributeTypes.h"

class SkipCutsceneMessage;

// The running cutscene's camera as the camera rig reads it.
class CutsceneCameraAdapter final : public ICutsceneCamera
{
public:
    // Null: no cutscene, whose camera is not playing.
    void SetCutscene(YD::Cutscene* cutscene) { m_cutscene = cutscene; }
    int32_t GetState() const override;
    void GetPlacement(Math::Vector3f& position, Math::Quaternion& orientation, float& fovDegrees) const override;

private:
    YD::Cutscene* m_cutscene = nullptr;
};

class GameModeCutscene final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeCutscene)

public:
    static constexpr const char16_t* TokenName = u"Cutscene";
    static constexpr const char16_t* InputContext = u"GameModeCutscene";
    static constexpr int32_t ConversationScreen = 4;

    explicit GameModeCutscene(GameCamera* rig);
    ~GameModeCutscene() override;

    bool SetData(GameModeData& data) override;
    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool NeedsData() const override { return true; }
    bool IsFinished() const override { return m_finished; }
    bool WantsWorldUpdate() const override { return false; }
    // Level of detail waits while a movie of the cutscene plays.
    bool UpdatesLevelOfDetail() const override;
    void ApplyLodSettings() override { ApplyLodBands(CutsceneLodBands); }
    void UpdateCursor(float frameSeconds) override { UpdateIdleCursor(frameSeconds); }

    // A spoken line's text: shown unless a voice-over plays and subtitles are off.
    void SetSubtitle(const YDBase::YDString& text, bool voiceOver);
    // Clears the subtitle when `text` is empty or is the one shown.
    void ClearSubtitle(const YDBase::YDString& text);
    const YDBase::YDString& GetSubtitle() const { return m_subtitle.Value(); }
    YD::Cutscene* GetCutscene() const { return m_cutscene.get(); }
    bool HasWaitingCutscene() const { return m_nextCutscene != nullptr; }

    bool HandleMessage(const SkipCutsceneMessage& message);

private:
    void RestoreCamera();
    void UpdateCurrentRoom();

    Math::Vector3f m_savedPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_savedOrientation;
    float m_savedFov = 0.0f;
    SmartData::StringAttribute m_subtitle;
    bool m_finished = false;
    bool m_skipReported = false;
    GameModeCutsceneData::HeldCutscene m_cutscene{nullptr, nullptr};
    GameModeCutsceneData::HeldCutscene m_nextCutscene{nullptr, nullptr};
    CutsceneCameraAdapter m_camera;
};
