/*
 * Expands the interface list into definitions matching its header's declarations.
 */
#include "messages/game/InterfaceMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_INTERFACE_MESSAGES)
