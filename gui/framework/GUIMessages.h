#pragma once
// The interface's own messages that movies, key bindings and scripts make by class name.
//
// The console and script messages (RunConsoleCommandMessage, RunClientScriptMessage,
// RunScriptMessage) can be made by name from any movie, and add-in content brings its own movies.
// They are registered by name only: the GUI handles none of them, and a receiver that runs them acts
// only while YDWinApp::IsDeveloperConsoleEnabled(); otherwise it takes the message, does nothing and
// logs once per class.

#include "messages/core/GameMessageClass.h"

namespace GUI
{
#define QM_GUI_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                       \
    /* Calls the function (a path from the movie's root) of the named movie with the argument text. */               \
    M3(InvokeCallbackMessage, YDBase::YDString, movieName, YDBase::YDString, functionName, YDBase::YDString,         \
       argument)                                                                                                      \
    M1(RunConsoleCommandMessage, YDBase::YDString, commandLine)                                                       \
    M1(RunClientScriptMessage, YDBase::YDString, scriptName)                                                          \
    M1(RunScriptMessage, YDBase::YDString, scriptName)                                                                \
    /* The popup layer shows the pending dialog box, or the item split dialog. */                                   \
    M0(ShowDialogBoxMessage)                                                                                          \
    M0(ShowItemSplitDialogMessage)                                                                                    \
    /* The open dialog box was answered: the next one may come. */                                                   \
    M0(DialogBoxClosedMessage)

QM_DECLARE_GAME_MESSAGES(QM_GUI_MESSAGES)

// Enters the classes in the interface catalogue, InvokeCallbackMessage in the input catalogue too
// (key bindings call the quick bar through it); once per process is enough, again is harmless.
void RegisterGUIMessages();
}
