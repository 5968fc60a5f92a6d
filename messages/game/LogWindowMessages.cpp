#include "messages/game/LogWindowMessages.h"

namespace GUI
{
QM_DEFINE_MESSAGE_TYPE(PrintToLogWindowMessage, Messages::Message)
}
