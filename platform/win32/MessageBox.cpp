/*
 * Converts caption and text to UTF-8 once, then reports them on two outputs in turn and returns a
 * fixed answer.
 */
#include "platform/win32/MessageBox.h"

#include "platform/win32/Trace.h"
#include "platform/win32/WideText.h"

#include <cstdio>
#include <string>

namespace Win32
{
int32_t MessageBox(WindowHandle /*owner*/, const char16_t* text, const char16_t* caption, uint32_t /*type*/)
{
    const std::string captionText = ToUtf8(caption);
    const std::string bodyText = ToUtf8(text);
    std::fprintf(stderr, "%s: %s\n", captionText.c_str(), bodyText.c_str());
    // Pushes the line out even where stderr was given a buffer, so an abrupt exit right after
    // cannot lose it.
    std::fflush(stderr);
    TraceEvent("message box", captionText + " | " + bodyText);
    return kIdOk;
}
}
