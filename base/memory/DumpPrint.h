#pragma once
// DumpPrint: one piece of pool dump text, formatted with the engine's wide printf rules into a
// buffer of 2048 characters on the stack (dumps run under pool locks and must not allocate) and
// sent to the dump output.

#include "base/memory/Pool.h"
#include "base/text/YDFormatArg.h"

namespace YDPrivate
{
constexpr size_t DumpBufferLength = 2048;

void DumpPrintPacked(const char16_t* format, const YDBase::FormatArg* args, size_t count);

template <class... Args>
void DumpPrint(const char16_t* format, const Args&... args)
{
    const YDBase::FormatArg packed[sizeof...(Args) + 1] = {YDBase::FormatArg(args)..., YDBase::FormatArg(0)};
    DumpPrintPacked(format, packed, sizeof...(Args));
}

// The readable text of a payload for the dump lines: runs of at least 3 UTF-16 units in 0x21-0x7E
// joined by single spaces, at most 253 characters; between runs the scan moves on one byte.
void ExtractReadableText(const void* payload, uint32_t bytes, char16_t* out, size_t outLength);
}
