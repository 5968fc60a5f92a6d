#pragma once
// The interface's own messages that movies, key bindings and scripts make by class name.
//
// The console and script messages (RunConsoleCommandMessage, RunClientScriptMessage,
// RunScriptMessage) can be made by name from any movie, and add-in content brings its own movies.
// They are registered by name only: the GUI handles none of them, and a receiver that runs them acts
// only while YDWinApp::IsDeveloperConsoleEnabled(); otherwise it takes the message, does nothing and
// logs once per class. They and the console and log printing messages share the base GUIMessage
// (messages/game/LogWindowMessages.h).
//
// PlayMovieMessage and StopMovieMessage are made only by the movie commands, never by name.

#include "messages/core/GameMessageClass.h"
#include "messages/game/LogWindowMessages.h"

namespace GUI
{
#define QM_GUI_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                       \
    /* Calls the function (a path from the movie's root) of the named movie with the argument text. */               \
    M3(InvokeCallbackMessage, YDBase::YDString, movieName, YDBase::YDString, functionName, YDBase::YDString,         \
       argument)                                                                                                      \
    /* The popup layer shows the pending dialog box, or the item split dialog. */                                   \
    M0(ShowDialogBoxMessage)                                                                                          \
    M0(ShowItemSplitDialogMessage)                                                                                    \
    /* The open dialog box was answered: the next one may come. */                                                   \
    M0(DialogBoxClosedMessage)                                                                                        \
    /* The panels that movies, key bindings and game code open and close. */                                         \
    M3(ShowInventoryGUIMessage, bool, container, uint32_t, containerId, bool, canAdd)                                 \
    M0(HideInventoryGUIMessage)                                                                                       \
    M0(ShowJournalGUIMessage)                                                                                         \
    M0(HideJournalGUIMessage)                                                                                         \
    /* Made by name for the movies that send them; nothing acts on them. */                                          \
    M0(ShowConversationGUIMessage)                                                                                    \
    M0(HideConversationGUIMessage)                                                                                    \
    M1(ShowCharGenGUIMessage, int32_t, unused)                                                                        \
    M0(HideCharGenGUIMessage)                                                                                         \
    M2(ShowContainerGUIMessage, uint32_t, containerId, bool, canAdd)                                                  \
    M0(HideContainerGUIMessage)                                                                                       \
    M2(UpdateFloatyLayerStageSizeMessage, int32_t, width, int32_t, height)                                            \
    /* Links from notifications into the journal, the inventory and the level-up screen. */                          \
    M2(GoToQuestMessage, YDBase::YDString, quest, bool, flag)                                                         \
    M1(GoToCodexMessage, YDBase::YDString, entry)                                                                     \
    M1(GoToJournalPRCTabMessage, YDBase::YDString, contentId)                                                         \
    M1(GoToItemMessage, uint32_t, itemId)                                                                             \
    M2(GoToLevelUpMessage, uint32_t, creatureId, bool, flag)                                                          \
    M2(GoToGuiWithFollowerMessage, YDBase::YDString, screenName, uint32_t, followerId)                                \
    /* The web pages of the store and the account. */                                                                \
    M0(GoToStoreMessage)                                                                                              \
    M0(GoToForumsMessage)                                                                                             \
    M0(GoToOnlineProfileMessage)                                                                                      \
    M0(GoToForgotPasswordMessage)                                                                                     \
    /* The character being created plays an entry of its sound set. */                                              \
    M1(TestSoundSetMessage, uint32_t, entry)                                                                          \
    /* Drag and drop between movies: the tooltips movie draws what is dragged. */                                   \
    M2(StartDraggingMessage, float, a, float, b)                                                                      \
    M1(StopDraggingMessage, bool, dropped)                                                                            \
    M0(ForceInventoryRefreshMessage)

QM_DECLARE_GAME_MESSAGES(QM_GUI_MESSAGES)

// Prints on the console; the explore mode sends 9 and 5.0 with the name of a newly targeted object.
class PrintToConsoleMessage final : public GUIMessage
{
    QM_GAME_MESSAGE_COMMON(PrintToConsoleMessage)
    explicit PrintToConsoleMessage(YDBase::YDString a1, int32_t a2 = 2, float a3 = 5.0f)
        : text(std::move(a1)), intArgument(a2), floatArgument(a3) {}
    void ReadArguments(Messages::DataStream& stream) override;
    YDBase::YDString text;
    int32_t intArgument = 2;
    float floatArgument = 5.0f;
};

// Writes to the log under a log kind (13: "GUI").
class PrintToLogMessage final : public GUIMessage
{
    QM_GAME_MESSAGE_COMMON(PrintToLogMessage)
    explicit PrintToLogMessage(YDBase::YDString a1, int16_t a2 = 13) : text(std::move(a1)), logKind(a2) {}
    void ReadArguments(Messages::DataStream& stream) override;
    YDBase::YDString text;
    int16_t logKind = 13;
};

// The whole rest of the text is the command line, blanks and all.
class RunConsoleCommandMessage final : public GUIMessage
{
    QM_GAME_MESSAGE_COMMON(RunConsoleCommandMessage)
    explicit RunConsoleCommandMessage(YDBase::YDString a1) : commandLine(std::move(a1)) {}
    void ReadArguments(Messages::DataStream& stream) override;
    YDBase::YDString commandLine;
};

class RunClientScriptMessage final : public GUIMessage
{
    QM_GAME_MESSAGE_COMMON(RunClientScriptMessage)
    explicit RunClientScriptMessage(YDBase::YDString a1) : scriptName(std::move(a1)) {}
    void ReadArguments(Messages::DataStream& stream) override;
    YDBase::YDString scriptName;
};

class RunScriptMessage final : public GUIMessage
{
    QM_GAME_MESSAGE_COMMON(RunScriptMessage)
    explicit RunScriptMessage(YDBase::YDString a1) : scriptName(std::move(a1)) {}
    void ReadArguments(Messages::DataStream& stream) override;
    YDBase::YDString scriptName;
};

// Enters the classes in the interface catalogue, InvokeCallbackMessage in the input catalogue too
// (key bindings call the quick bar through it); once per process is enough, again is harmless.
void RegisterGUIMessages();
}

// The crafting panel and the paper doll's messages live outside the GUI namespace: the paper doll
// of character creation handles the last four.
#define QM_GUI_GLOBAL_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                \
    M1(ShowCraftingGUIMessage, uint32_t, skill)                                                                       \
    M0(HideCraftingGUIMessage)                                                                                        \
    /* The paper doll turns by frame time: amount is read from movies but not used. */                              \
    M1(RotatePaperdollLeftMessage, float, amount)                                                                     \
    M1(RotatePaperdollRightMessage, float, amount)                                                                    \
    M2(RotatePaperdollCameraMessage, float, deltaX, float, deltaY)                                                    \
    M0(UpdatePortraitMessage)

QM_DECLARE_GAME_MESSAGES(QM_GUI_GLOBAL_MESSAGES)
