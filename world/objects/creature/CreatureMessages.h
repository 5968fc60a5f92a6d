#pragma once
// The messages that a creature handles: item moves, equipment and weapon sets, floaties, quick
// slots, sound sets and the ability headers of the interface. Most belong to the game's message
// catalogue; the quick-slot and sound-set messages are declared here, without arguments, until the
// handlers that read them give them their fields and the catalogue takes them over.

#include "messages/core/GameMessageClass.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoryMessages.h"

#define QM_CREATURE_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                  \
    M0(SetQuickslotMessage)                                                                                           \
    M0(SetSoundSetMessage)                                                                                            \
    M0(PlaySoundSetEntryMessage)

QM_DECLARE_GAME_MESSAGES(QM_CREATURE_MESSAGES)
