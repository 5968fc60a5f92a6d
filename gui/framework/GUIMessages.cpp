#include "gui/framework/GUIMessages.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"

namespace GUI
{
QM_DEFINE_GAME_MESSAGES(QM_GUI_MESSAGES)

namespace
{
template <class MessageClass>
void RegisterGUIMessage(bool forKeyBindings)
{
    MessageCatalogue::GetInterfaceCatalogue().Register<MessageClass>();
    if (forKeyBindings)
        MessageCatalogue::GetInputCatalogue().Register<MessageClass>();
    Messages::MessageManager::GetInstance().AssignMessageTypeId(MessageClass::StaticTypeRecord());
}
}

void RegisterGUIMessages()
{
    RegisterGUIMessage<InvokeCallbackMessage>(true);
    RegisterGUIMessage<RunConsoleCommandMessage>(false);
    RegisterGUIMessage<RunClientScriptMessage>(false);
    RegisterGUIMessage<RunScriptMessage>(false);
    RegisterGUIMessage<ShowDialogBoxMessage>(false);
    RegisterGUIMessage<ShowItemSplitDialogMessage>(false);
    RegisterGUIMessage<DialogBoxClosedMessage>(false);
}
}
