#pragma once
// Messages of merchant stores and of the runes of items: a store opens its screen; an item takes a
// rune into one of its rune slots or gives one back.

#include "messages/core/GameMessageClass.h"

#define QM_STORE_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                     \
    M0(OpenStoreMessage)                                                                                              \
    M2(AttachRuneToItemMessage, int32_t, runeId, int32_t, slot)                                                       \
    M1(DetachRuneFromItemMessage, int32_t, slot)

QM_DECLARE_GAME_MESSAGES(QM_STORE_MESSAGES)
