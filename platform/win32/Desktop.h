#pragma once
// The real desktop behind the window layer, through SDL2. When a display exists (DISPLAY or
// WAYLAND_DISPLAY is set) and QM_HEADLESS is not 1, a top-level window with the application-window
// extended style (the game's main window) also opens as a real window on that display; everything
// else, and every window without a display, stays the headless state of Window.h. The window
// layer's state stays the truth: the real window follows it.
//  - Title, client size and position, visibility and raising (SetForegroundWindow) are applied to
//    the real window. The real window opens centred on the display, and the window layer's
//    desktop takes the display's size, so that cursor positions, clips and client areas are the
//    display's.
//  - The cursor: the current cursor's file image (Cursor.h; the system's arrow where the image
//    cannot be read), hidden while the display count is below 0 or no cursor is set; a clip to
//    the client area grabs the pointer, a clip to one pixel (a locked cursor) turns the mouse to
//    relative motion with the pointer hidden; SetCursorPos moves the pointer.
//  - What the user does becomes what the window layer and the input devices see (UserInput.h):
//    the close button the close message, moves and resizes WM_MOVE and WM_SIZE (minimising
//    WM_SIZE with SIZE_MINIMIZED), focus the activation messages and the devices' foreground
//    (keys held are let go), the pointer entering the non-client hit test and its leaving
//    WM_MOUSELEAVE (when asked for), keys, motion, buttons and the wheel the devices' entries and
//    the key and mouse messages. Keys are named by the keyboard's scan codes through one table
//    (DesktopEvents.h).
//  - Frames: PresentPixels (Window.h) from any thread hands the window a frame; the desktop's
//    thread shows the latest one, scaled to the client area, at its next pump (at once on that
//    thread), and again whenever the display asks for the window to be redrawn.
//  - SDL's video belongs to one thread, the thread that created the first real window (the game's
//    update thread): only there are windows opened, synchronised and pumped. Changes made on other
//    threads are applied at that thread's next pump. The video closes with the last real window.
//  - The platform trace gets "desktop: <driver>, <width> x <height>" when the display opens (or
//    "desktop: unavailable (<reason>)", also on standard error, and the window stays headless),
//    and "window on screen: <class> \"<title>\"" for each real window.
// Left out: full-screen modes of the display (a full-screen device shows in the window), window
// icons, several displays, text input through the system's input methods (characters come from
// TranslateMessage's layout), touch and pen input.

#include "platform/win32/Window.h"

namespace Win32
{
// Whether the window is shown on a real display: a frame handed to PresentPixels is seen there.
bool IsWindowOnScreen(WindowHandle window);
// On the desktop's thread: applies what changed, then takes what the user did since the last
// pump. Elsewhere, or without a display, nothing. The window layer pumps in PeekMessage (without
// a window filter) and the keyboard device at each look at its buffer, where a frame reads input.
void PumpDesktop();
}
