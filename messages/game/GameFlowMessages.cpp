/*
 * Expands the game flow list into definitions matching its header's declarations.
 */
#include "messages/game/GameFlowMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_GAME_FLOW_MESSAGES)
