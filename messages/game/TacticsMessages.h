#pragma once
// Messages of the tactics screen to a creature's tactics: load a preset into the live list, save
// the live list into a custom slot, mark the list changed, set the combat behaviour, refresh the
// rows' item data and check a row's command against its target and condition.

#include "messages/core/GameMessageClass.h"

#define QM_TACTICS_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                   \
    M0(DirtyPresetMessage)                                                                                            \
    M2(LoadPresetMessage, int32_t, presetIndex, int32_t, presetType)                                                  \
    M1(SavePresetMessage, int32_t, slot)                                                                              \
    M1(SetBehaviourMessage, int32_t, behaviour)                                                                       \
    M1(RefreshTacticsDataMessage, int32_t, readTemplates)                                                             \
    M1(ValidateActionMessage, int32_t, row)

QM_DECLARE_GAME_MESSAGES(QM_TACTICS_MESSAGES)
