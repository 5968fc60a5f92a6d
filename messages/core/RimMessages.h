#pragma once
// The messages about module archives: the archive tree sends RimLoadedMessage to its observers
// after a module archive has loaded and RimUnloadedMessage after one has been unloaded, each with
// the archive's base name (without ".rim"). The talk tables handle both.

#include "messages/core/GameMessageClass.h"

#define QM_RIM_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                       \
    M1(RimLoadedMessage, YDBase::YDString, archiveName)                                                               \
    M1(RimUnloadedMessage, YDBase::YDString, archiveName)

QM_DECLARE_GAME_MESSAGES(QM_RIM_MESSAGES)
