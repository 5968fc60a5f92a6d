/*
 * Expands the story message list into the definitions of its messages.
 */
#include "messages/game/StoryMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_STORY_MESSAGES)
