#pragma once
// The program's conversations: the dialogue mode's payload for placed objects and the factory of
// game mode 4 (see DialogueServices.cpp).

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

class GameModeData;

namespace Quellmoor
{
// The dialogue mode's payload for an object's conversation, or a slide show; null when the
// conversation does not open.
GameModeData* CreateConversationData(ObjectId speaker, ObjectId listener, const YDBase::YDString& conversation,
                                     bool slideShow);
// Registers the dialogue mode with the game-mode controller's factory slot.
void InstallDialogueServices();
void UninstallDialogueServices();
}
