#include "gui/framework/GUIMessages.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/StoreMessages.h"
#include "world/objects/creature/CreatureMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_GUI_GLOBAL_MESSAGES)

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
    // The names movies make by class name, whether this system or another receiver handles them.
    RegisterGUIMessage<ShowInventoryGUIMessage>(false);
    RegisterGUIMessage<HideInventoryGUIMessage>(false);
    RegisterGUIMessage<ShowJournalGUIMessage>(false);
    RegisterGUIMessage<HideJournalGUIMessage>(false);
    RegisterGUIMessage<ShowConversationGUIMessage>(false);
    RegisterGUIMessage<HideConversationGUIMessage>(false);
    RegisterGUIMessage<ShowCharGenGUIMessage>(false);
    RegisterGUIMessage<HideCharGenGUIMessage>(false);
    RegisterGUIMessage<ShowCraftingGUIMessage>(false);
    RegisterGUIMessage<HideCraftingGUIMessage>(false);
    RegisterGUIMessage<ShowContainerGUIMessage>(false);
    RegisterGUIMessage<HideContainerGUIMessage>(false);
    RegisterGUIMessage<UpdateFloatyLayerStageSizeMessage>(false);
    RegisterGUIMessage<GoToQuestMessage>(false);
    RegisterGUIMessage<GoToCodexMessage>(false);
    RegisterGUIMessage<GoToJournalPRCTabMessage>(false);
    RegisterGUIMessage<GoToItemMessage>(false);
    RegisterGUIMessage<GoToLevelUpMessage>(false);
    RegisterGUIMessage<GoToGuiWithFollowerMessage>(false);
    RegisterGUIMessage<GoToStoreMessage>(false);
    RegisterGUIMessage<GoToForumsMessage>(false);
    RegisterGUIMessage<GoToOnlineProfileMessage>(false);
    RegisterGUIMessage<GoToForgotPasswordMessage>(false);
    RegisterGUIMessage<ShowDialogBoxMessage>(false);
    RegisterGUIMessage<ShowItemSplitDialogMessage>(false);
    RegisterGUIMessage<RotatePaperdollLeftMessage>(false);
    RegisterGUIMessage<RotatePaperdollRightMessage>(false);
    RegisterGUIMessage<RotatePaperdollCameraMessage>(false);
    RegisterGUIMessage<UpdatePortraitMessage>(false);
    RegisterGUIMessage<RepairItemMessage>(false);
    RegisterGUIMessage<AttachRuneToItemMessage>(false);
    RegisterGUIMessage<DetachRuneFromItemMessage>(false);
    RegisterGUIMessage<SetSoundSetMessage>(false);
    RegisterGUIMessage<TestSoundSetMessage>(false);
    RegisterGUIMessage<PlaySoundSetEntryMessage>(false);
    RegisterGUIMessage<StartDraggingMessage>(false);
    RegisterGUIMessage<StopDraggingMessage>(false);
    RegisterGUIMessage<DialogBoxClosedMessage>(false);
    RegisterGUIMessage<ForceInventoryRefreshMessage>(false);
}
}
