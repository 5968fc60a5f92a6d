#pragma once
// GUI::GUIContentManager (screen 52, "PRCContentManager"): the installed add-ins and their switches.
// The screen holds no data: its movie shows the content manager's installed list and names an
// entry by its position in it; the screen switches the entry's add-in through the add-ins manager,
// has the list file written and the content manager take the new state. An add-in that requires
// others, or that others require, is switched only once the player confirms in a dialog box; the
// entry's position travels in the confirming button's callback text, since the screen keeps no
// record of the question.
//
// Update thread only.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"

#include <cstdint>

#define QM_CONTENT_MANAGER_MESSAGES(M0, M1, M2, M3, M4, M5)                                                           \
    /* The index is the entry's position in the installed list. */                                                    \
    M1(AddInEnableMessage, uint32_t, index)                                                                           \
    M1(AddInDisableMessage, uint32_t, index)                                                                          \
    M1(AddInDetailsMessage, YDBase::YDString, addInId)                                                                \
    M1(AddInStatusMessage, YDBase::YDString, addInId)                                                                 \
    /* Action 0 declines; 1 enables and 2 disables the entry at the index. */                                         \
    M2(GUIPRCDialogResultMessage, int32_t, action, int32_t, index)

QM_DECLARE_GAME_MESSAGES(QM_CONTENT_MANAGER_MESSAGES)

namespace GUI
{
class GUIContentManager final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIContentManager)

public:
    static constexpr uint32_t ConfirmEnableText = 364732;
    static constexpr uint32_t ConfirmDisableText = 364734;
    static constexpr uint32_t DeclineLabel = 325484;
    static constexpr uint32_t ConfirmLabel = 364733;
    static constexpr int32_t EnableAction = 1;
    static constexpr int32_t DisableAction = 2;

    GUIContentManager();
    GUIContentManager(const GUIContentManager& other) : GUIScene(other), m_member(other.m_member) {}
    GUIContentManager* Clone() const override { return new GUIContentManager(*this); }

    // The list is taken afresh first, so add-ins installed since the last visit show.
    bool Show() override;
    // The content manager takes the installed list from the add-ins manager again and rebuilds
    // its offers.
    void Refresh();

    // Every handler consumes its message, whether or not anything could be switched.
    bool HandleMessage(const AddInEnableMessage& message);
    bool HandleMessage(const AddInDisableMessage& message);
    bool HandleMessage(const AddInDetailsMessage& message);
    bool HandleMessage(const AddInStatusMessage& message);
    bool HandleMessage(const GUIPRCDialogResultMessage& message);

private:
    void Switch(uint32_t index, bool enable);
    static void SwitchAddIn(const YDBase::YDString& addInId, bool enable);

    ScreenTokenMember m_member;
};
}
