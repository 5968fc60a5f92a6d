#pragma once
// GUI::GUIDebugOptions: the screen that lists every debug switch of the live options in the
// interface movie "DebugOptions", bools as toggles and numbers as sliders with their ranges, and
// commits the options when it closes. The movie sets a switch through the token root
// "DebugOptions" and the switch name.

#include "gui/framework/GUIScene.h"
#include "messages/core/GameMessageClass.h"

#define QM_DEBUG_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5) M1(TestMessage, int32_t, value)

QM_DECLARE_GAME_MESSAGES(QM_DEBUG_SCREEN_MESSAGES)

namespace GUI
{
class GUIDebugOptions : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIDebugOptions)

public:
    // Also makes TestMessage known to the interface catalogue.
    GUIDebugOptions();
    GUIDebugOptions(const GUIDebugOptions& other) = default;
    GUIDebugOptions* Clone() const override { return new GUIDebugOptions(*this); }

    bool Show() override;
    // Commits the options: they are saved, applied, reported and snapshotted. The switches
    // themselves are never saved.
    void Hide() override;

    bool HandleMessage(const TestMessage& message);
};
}
