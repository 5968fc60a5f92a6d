#include "messages/game/TacticsMessages.h"

// Expands the tactics message list into the definitions of its messages.
QM_DEFINE_GAME_MESSAGES(QM_TACTICS_MESSAGES)
