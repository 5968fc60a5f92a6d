#pragma once
// The answer of one of the game layer's dialog boxes: each button carries the text
// "CClientExoApp.GUIDialogResult" with a result number, which the interface catalogue turns into
// this message for the application object.

#include "messages/core/GameMessageClass.h"

#define QM_CLIENT_MESSAGES(M0, M1, M2, M3, M4, M5) M2(GUIDialogResultMessage, int32_t, result, YDBase::YDString, text)

QM_DECLARE_GAME_MESSAGES(QM_CLIENT_MESSAGES)
