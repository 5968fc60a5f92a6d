#pragma once
// Stands in for MessageBoxW. A headless program has no one to click a button, so a message box
// never blocks: its caption and text go to standard error ("<caption>: <text>") and to the trace
// (Trace.h) as "message box: <caption> | <text>", and it answers as if its first button was
// pressed (IDOK for the OK-only boxes the engine shows).
// Left out: every button set but OK, owner windows (accepted and ignored).

#include "platform/win32/MessageQueue.h"

#include <cstdint>

namespace Win32
{
constexpr uint32_t kMbOk = 0x00000000;
constexpr uint32_t kMbIconExclamation = 0x00000030;
constexpr uint32_t kMbSystemModal = 0x00001000;
constexpr int32_t kIdOk = 1;

int32_t MessageBox(WindowHandle owner, const char16_t* text, const char16_t* caption, uint32_t type);
}
