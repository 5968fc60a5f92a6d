#pragma once
// How the window layer tells the desktop (Desktop.h) what changed. Private to platform/win32: the
// window, cursor and message calls make these calls after they changed their state, never under
// one of their own locks.

#include "platform/win32/Cursor.h"
#include "platform/win32/Window.h"

namespace Win32
{
void DesktopWindowCreated(WindowHandle window, uint32_t exStyle);
void DesktopWindowDestroyed(WindowHandle window);
// Title, style, rectangle or visibility changed.
void DesktopWindowChanged(WindowHandle window);
void DesktopWindowRaised(WindowHandle window);
void DesktopFrame(WindowHandle window, const uint32_t* pixels, int32_t width, int32_t height);
// The current cursor, its display count or its clip changed.
void DesktopCursorChanged();
// A caller moved the cursor (SetCursorPos) to the screen position.
void DesktopCursorMoved(int32_t x, int32_t y);
void DesktopCursorDestroyed(CursorHandle cursor);

// The desktop's size, set when the real display opens: no message, as the desktop always was so.
void SetDesktopArea(int32_t width, int32_t height);
}
