#include "client/GUIDialogResultMessage.h"

QM_DEFINE_GAME_MESSAGES(QM_CLIENT_MESSAGES)
