#include "base/log/Log.h"

namespace YDBase
{
// Until the core services land the process has no log; messages are dropped.
Log* GetLog()
{
    return nullptr;
}

void Log::PrintPacked(const char*, int, LogKind, const char16_t*, const FormatArg*, size_t, bool)
{
}
}
