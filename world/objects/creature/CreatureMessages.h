#pragma once
// The messages that a creature handles: item moves, equipment and weapon sets, floaties, quick
// slots, sound sets and the ability headers of the interface. Most belong to the game's message
// catalogue; the quick-slot and sound-set messages are declared here until the catalogue takes them
// over.

#include "messages/core/GameMessageClass.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoryMessages.h"

#define QM_CREATURE_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                  \
    M5(SetQuickslotMessage, uint32_t, receiver, int32_t, slot, int32_t, kind, YDBase::YDString, text,                 \
       YDBase::YDString, resource)                                                                                    \
    M1(SetSoundSetMessage, YDBase::YDString, soundSetName)                                                            \
    M1(PlaySoundSetEntryMessage, uint32_t, entry)

QM_DECLARE_GAME_MESSAGES(QM_CREATURE_MESSAGES)
