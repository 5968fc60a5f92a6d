#pragma once
// The engine's one logging channel. Every subsystem writes through QM_LOG (or
// YDBase::Log::PrintMessage on YDBase::GetLog()); until the core services exist, and after they
// are gone, messages are dropped.

#include "base/log/LogKind.h"
#include "base/text/YDFormatArg.h"

namespace YDBase
{
class Log
{
public:
    template <class... Args>
    void PrintMessage(const char* sourceFile, int line, LogKind kind, const char16_t* format, const Args&... args)
    {
        const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg(0)};
        PrintPacked(sourceFile, line, kind, format, packed, sizeof...(Args), true);
    }
    template <class... Args>
    void PrintMessageNoFlush(const char* sourceFile, int line, LogKind kind, const char16_t* format, const Args&... args)
    {
        const FormatArg packed[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg(0)};
        PrintPacked(sourceFile, line, kind, format, packed, sizeof...(Args), false);
    }

    // The non-template body of PrintMessage: formats into the log's buffer and writes one line.
    void PrintPacked(const char* sourceFile, int line, LogKind kind, const char16_t* format,
                     const FormatArg* args, size_t count, bool flush);
};

// The process-wide log, or null while the core services do not exist.
Log* GetLog();

// Logs through the process-wide log when there is one.
template <class... Args>
inline void LogMessage(const char* sourceFile, int line, LogKind kind, const char16_t* format, const Args&... args)
{
    if (Log* log = GetLog())
        log->PrintMessage(sourceFile, line, kind, format, args...);
}
}

#define QM_LOG(kind, format, ...) \
    ::YDBase::LogMessage(__FILE__, __LINE__, ::YDBase::LogKind::kind, format __VA_OPT__(,) __VA_ARGS__)
