/*
 * Turns one list of names, field types and field names into the interface's message classes. The
 * list is itself a macro: it takes six macros, M0 to M5, and calls one of them for each entry.
 * QM_DECLARE_GAME_MESSAGES expands it here for the declarations, and InterfaceMessages.cpp hands
 * the same list to QM_DEFINE_GAME_MESSAGES, so declarations and definitions cannot drift apart. To
 * add, change or remove a message, edit its entry and rebuild the code that includes this header.
 */
#pragma once
// Messages that drive the interface: mouse events for the interface movies, full-screen panels and
// the screen stack, the context menu, floating texts, map labels, the tutorial queue, key remapping
// and the developer console. Panels and screens are named by the text the GUI system knows them by.

#include "messages/core/GameMessageClass.h"

// The digit is the number of type and field pairs: PushGUIScreenMessage has one and uses M1,
// EnableKeyRemappingMessage has two and uses M2, DisplayFloatyMessage has five and uses M5. Keep
// M3 and M4 as parameters though no entry calls them, since the list shares its six-macro form
// with the other lists. A new last entry needs a backslash on the line before it. Notes in here
// must be block comments: a line comment would continue past the backslash and swallow the entries
// below. In a colour, 0xFF8000 means red 255, green 128, blue 0.
#define QM_INTERFACE_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                 \
    M0(GUICursorLeftButtonDownMessage)                                                                                \
    M0(GUICursorLeftButtonUpMessage)                                                                                  \
    M0(GUICursorLeftButtonDblClickMessage)                                                                            \
    M0(GUICursorMiddleButtonDownMessage)                                                                              \
    M0(GUICursorMiddleButtonUpMessage)                                                                                \
    M0(GUICursorMiddleButtonDblClickMessage)                                                                          \
    M0(GUICursorRightButtonDownMessage)                                                                               \
    M0(GUICursorRightButtonUpMessage)                                                                                 \
    M0(GUICursorRightButtonDblClickMessage)                                                                           \
    M0(GUICursorScrollUpMessage)                                                                                      \
    M0(GUICursorScrollDownMessage)                                                                                    \
    M0(GUICursorMovedMessage)                                                                                         \
    M1(SetFullScreenGUIMessage, YDBase::YDString, panel)                                                              \
    M1(ToggleFullScreenGUIMessage, YDBase::YDString, panel)                                                           \
    M0(HideFullScreenGUIMessage)                                                                                      \
    M0(DisplayLastFullScreenGUIMessage)                                                                               \
    M0(CycleFullScreenGUILeftMessage)                                                                                 \
    M0(CycleFullScreenGUIRightMessage)                                                                                \
    M0(ToggleMainInterfaceMessage)                                                                                    \
    M1(PushGUIScreenMessage, YDBase::YDString, screen)                                                                \
    M0(PopGUIScreenMessage)                                                                                           \
    M1(HideGUIScreenMessage, YDBase::YDString, screen)                                                                \
    M0(DisplayContextMenuMessage)                                                                                     \
    M0(HideContextMenuMessage)                                                                                        \
    /* colour is 0xRRGGBB, duration in seconds. */                                                                    \
    M5(DisplayFloatyMessage, uint32_t, object, YDBase::YDString, text, uint32_t, kind, uint32_t, colour, float,       \
       duration)                                                                                                      \
    M1(ShowFloatyMessage, uint32_t, value)                                                                            \
    M0(HideFloatyMessage)                                                                                             \
    M1(ShowAllFloatiesMessage, uint32_t, value)                                                                       \
    M0(HideAllFloatiesMessage)                                                                                        \
    /* 1 shows, 0 hides. */                                                                                           \
    M1(ShowAllGuiLabelsMessage, int32_t, show)                                                                        \
    M0(NextPageMessage)                                                                                               \
    M0(PrevPageMessage)                                                                                               \
    M1(ConsumeTutorialMessage, bool, all)                                                                             \
    /* keySlot: 0 the primary key, 1 the secondary key. */                                                            \
    M2(EnableKeyRemappingMessage, YDBase::YDString, action, uint32_t, keySlot)                                        \
    M1(RawInputMessage, uint32_t, input)                                                                              \
    M0(DisableKeyRemappingMessage)                                                                                    \
    M0(OpenConsoleMessage)

// The list must be defined above this line, because it is expanded here. Its name is passed
// without parentheses, which keeps it unexpanded until the receiving macro supplies the six
// arguments. An error in an entry is therefore often reported at this line and not at the entry
// itself, so look in the list first.
QM_DECLARE_GAME_MESSAGES(QM_INTERFACE_MESSAGES)
