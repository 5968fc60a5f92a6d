#pragma once
// The desktop's events as the window layer and the input devices see them (Desktop.h): one SDL
// event in, window messages and device entries out. It makes no call of SDL's video, so that
// tests hand it events of their own without a display.

#include "platform/win32/Window.h"

#include <SDL_events.h>

#include <cstdint>

namespace Win32
{
// `window` is the window layer's window of the event's real window.
void DeliverDesktopEvent(const SDL_Event& event, WindowHandle window);

// The scan code of a key of the desktop (SDL's scancode: the keyboard's USB usage), numbered as
// DirectInput's key codes are (set 1, extended keys with 0x80 added); 0 for a key the game's
// keyboard does not have. PrintScreen gives 0xB7, but the desktop delivers it as the system does,
// through the hot key (UserPrintScreen).
uint32_t ScanCodeOfDesktopKey(int32_t scancode);
// DirectInput's button of SDL's mouse button (1 left, 2 middle, 3 right, 4 and 5 the extra ones):
// 0 left, 1 right, 2 middle, 3 and 4; -1 for any other.
int32_t ButtonOfDesktopButton(uint8_t button);
}
