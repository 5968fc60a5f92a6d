/*
 * Expands the archive message list into definitions matching the header's declarations.
 */
#include "messages/core/RimMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_RIM_MESSAGES)
