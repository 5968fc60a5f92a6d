#pragma once
// Messages of merchant stores and of items: a store opens its screen, sells to and buys from a
// creature (creature id, item id, count) and settles the visit when its screen closes; an item
// takes a rune into one of its rune slots or gives one back, and is repaired.

#include "messages/core/GameMessageClass.h"

#define QM_STORE_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                     \
    M0(OpenStoreMessage)                                                                                              \
    M2(AttachRuneToItemMessage, int32_t, runeId, int32_t, slot)                                                       \
    M1(DetachRuneFromItemMessage, int32_t, slot)                                                                     \
    M0(RepairItemMessage)                                                                                             \
    M3(BuyItemMessage, uint32_t, creatureId, uint32_t, itemId, int32_t, count)                                        \
    M3(SellItemMessage, uint32_t, creatureId, uint32_t, itemId, int32_t, count)                                       \
    M0(CloseStoreMessage)

QM_DECLARE_GAME_MESSAGES(QM_STORE_MESSAGES)
