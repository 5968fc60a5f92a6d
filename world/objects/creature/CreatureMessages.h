#pragma once
// The messages that a creature handles: item moves, equipment and weapon sets, floaties, quick
// slots, sound sets and the ability headers of the interface. Their arguments join them with the
// handlers that read them.

#include "messages/core/GameMessageClass.h"

#define QM_CREATURE_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                  \
    M0(AcquireItemMessage)                                                                                            \
    M0(AcquireAllItemsMessage)                                                                                        \
    M0(DropItemMessage)                                                                                               \
    M0(EquipItemMessage)                                                                                              \
    M0(UnequipItemMessage)                                                                                            \
    M0(SwitchWeaponSetMessage)                                                                                        \
    M0(SwitchWeaponSetNowMessage)                                                                                     \
    M0(DisplayFloatyMessage)                                                                                          \
    M0(SetQuickslotMessage)                                                                                           \
    M0(SetSoundSetMessage)                                                                                            \
    M0(PlaySoundSetEntryMessage)                                                                                      \
    M0(HideAbilityHeaderMessage)                                                                                      \
    M0(ShowAbilityHeaderMessage)

QM_DECLARE_GAME_MESSAGES(QM_CREATURE_MESSAGES)
