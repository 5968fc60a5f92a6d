/*
 * Expands the creature message list into the definitions its header declares.
 */
#include "world/objects/creature/CreatureMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_CREATURE_MESSAGES)
