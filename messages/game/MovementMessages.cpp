/*
 * Expands the movement list into definitions matching its header's declarations.
 */
#include "messages/game/MovementMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_MOVEMENT_MESSAGES)
