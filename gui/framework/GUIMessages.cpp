/*
 * Defines the interface's message classes, reads the arguments of the console, log and script ones
 * from a data stream, and registers the classes so that they can be made by name. Registration
 * goes through one template, which enters a class in the catalogues and then has the message
 * manager assign its type id.
 */
#include "gui/framework/GUIMessages.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/StoreMessages.h"
#include "world/objects/creature/CreatureMessages.h"

// Expanded outside the GUI namespace, because the header declares this list there.
QM_DEFINE_GAME_MESSAGES(QM_GUI_GLOBAL_MESSAGES)

namespace GUI
{
// Covers the listed classes only. The five below derive from GUIMessage and have their own
// ReadArguments, so each is defined singly.
QM_DEFINE_GAME_MESSAGES(QM_GUI_MESSAGES)

QM_DEFINE_FAMILY_MESSAGE(PrintToConsoleMessage, GUIMessage)
QM_DEFINE_FAMILY_MESSAGE(PrintToLogMessage, GUIMessage)
QM_DEFINE_FAMILY_MESSAGE(RunConsoleCommandMessage, GUIMessage)
QM_DEFINE_FAMILY_MESSAGE(RunClientScriptMessage, GUIMessage)
QM_DEFINE_FAMILY_MESSAGE(RunScriptMessage, GUIMessage)

void PrintToConsoleMessage::ReadArguments(Messages::DataStream& stream)
{
    // The fields are read in the order given, which is the order a sender must write them in:
    // text, integer, float.
    Messages::ReadFields(stream, text, intArgument, floatArgument);
}
void PrintToLogMessage::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, text, logKind); }
void RunConsoleCommandMessage::ReadArguments(Messages::DataStream& stream)
{
    stream.ReadLine(commandLine);
    // A text form leaves the blank after the class name in front of the line.
    uint32_t start = 0;
    // The length test comes first so that a line of blanks alone ends the loop without reading
    // past its end. For "  run a b" start becomes 2 and the command is "run a b"; blanks further
    // in are kept.
    while (start < commandLine.Length() && (commandLine[start] == u' ' || commandLine[start] == u'\t'))
        ++start;
    if (start > 0)
        commandLine = commandLine.Mid(start);
}
void RunClientScriptMessage::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, scriptName); }
void RunScriptMessage::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, scriptName); }

namespace
{
// The interface catalogue receives every class passed in, the input catalogue only those flagged
// for key bindings.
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
    // The only class registered here with true; the others do not enter the input catalogue
    // through this function. A new class needs its own line in this function to be registered with
    // them.
    RegisterGUIMessage<InvokeCallbackMessage>(true);
    RegisterGUIMessage<PrintToConsoleMessage>(false);
    RegisterGUIMessage<PrintToLogMessage>(false);
    RegisterGUIMessage<PrintToLogWindowMessage>(false);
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
    // This class lives in the global namespace. The unqualified name is found there only as long
    // as GUI declares none of the same name, which would hide it.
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
    // Neither message list in this code's own header holds this class; it is declared elsewhere
    // and only registered here.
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
