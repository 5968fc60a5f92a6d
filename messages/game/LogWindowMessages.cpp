/*
 * Defines the message family's base and the log window line.
 */
#include "messages/game/LogWindowMessages.h"

namespace GUI
{
QM_DEFINE_TYPE_RECORD(GUIMessage, Messages::GameMessage)
void GUIMessage::InitClass() { StaticTypeRecord(); }
void GUIMessage::RegisterMessageHandlers() {}

QM_DEFINE_FAMILY_MESSAGE(PrintToLogWindowMessage, GUIMessage)
void PrintToLogWindowMessage::ReadArguments(Messages::DataStream& stream)
{
    // Text, second text, flag: the same order as the constructor's parameters.
    Messages::ReadFields(stream, text, secondText, flag);
}
}
