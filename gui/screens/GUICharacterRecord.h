#pragma once
// GUI::GUICharacterRecord (screen 0, "CharacterRecord"): the selected party member's sheet with a
// 3-D paperdoll of that character, and how much of the game has been completed, published under
// the token member "GUICharacterRecord" as "GameCompletionPercentage". Opening it tells the
// module's event script which character is looked at (event 95). The paperdoll exists only while
// the screen is shown.
//
// Update thread only.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenPaperdoll.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"

namespace GUI
{
class GUICharacterRecord final : public GUIScene, public IFrameUpdatedScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUICharacterRecord)

public:
    static constexpr int32_t RecordOpenedEvent = 95;

    GUICharacterRecord();
    // A copy keeps the percentage and has no paperdoll.
    GUICharacterRecord(const GUICharacterRecord& other);
    GUICharacterRecord* Clone() const override { return new GUICharacterRecord(*this); }
    ~GUICharacterRecord() override;

    bool Show() override;
    void Hide() override;
    void UpdateFrame(float frameSeconds) override;

    // Scripts set it: kept within 0 to 100, and a value that is not a finite number counts as 0.
    void SetCompletionPercentage(float percent);
    float GetCompletionPercentage() const { return m_completion.Value(); }
    // What a script's percentage becomes.
    static float ClampCompletionPercentage(float percent);

    GUIPaperdoll* GetPaperdoll() const { return m_paperdoll.Get(); }

private:
    SmartData::FloatAttribute m_completion{0.0f};
    ScreenPaperdoll m_paperdoll;
    ScreenTokenMember m_member;
};
}
