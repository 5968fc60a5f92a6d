/*
 * Expands the store message list into the definitions of its messages.
 */
#include "messages/game/StoreMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_STORE_MESSAGES)
