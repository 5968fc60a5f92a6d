#pragma once
// The engine's one logging channel. Every subsystem writes through QM_LOG (or
// YDBase::Log::PrintMessage on YDBase::GetLog()); until the core services exist, and after they
// are gone, messages are dropped.
//
// A line is the kind's name, a tab, the message and "\r\n", in UTF-16LE, in one file of the log
// folder named after the log: name, "_", number, ".log". Each run appends to file 1 after a
// header (the date, 80 equal signs, "LEVEL\tMESSAGE"); past the line limit the log moves on to the
// next of its files, emptying it, so the disk use stays bounded.
//
// Each of the 48 kinds can be switched off, from "YDLog.ini" (section LogTypes) or at run time;
// a message of a switched-off kind costs one test and no formatting. Messages from all threads
// are serialised by the log's lock, so each line is written whole.

#include "base/log/LogKind.h"
#include "base/text/YDFormatArg.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace YDBase
{
class YDString;

class Log
{
public:
    static constexpr uint16_t KindCount = 48;
    static constexpr uint32_t DefaultLineLimit = 65000;
    static constexpr uint8_t DefaultNumberOfFiles = 4;
    // The message buffer, in characters; a line is at most one less.
    static constexpr size_t BufferSize = 1024;

    // Sets the folder below the user's documents folder, reads ".\YDLog.ini"; no file is open
    // until Open.
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Nothing when the name is empty or numberOfFiles is 0. A lineLimit of 0 keeps the current one.
    void Open(const YDString& name, uint8_t numberOfFiles, uint32_t lineLimit);
    // (Re)opens file 1 for appending and writes the header.
    void OpenFile();
    void Close();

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
    // The source file and line are accepted for the callers' sake and not written.
    void PrintPacked(const char* sourceFile, int line, LogKind kind, const char16_t* format,
                     const FormatArg* args, size_t count, bool flush);
    void WriteLine(const char* sourceFile, int line, uint16_t kind, const char16_t* text, bool flush);

    // The kind's name for 0 to 47; the decimal number for any other value.
    static YDString GetKindName(uint16_t kind);

    // 0 to 47 set their own switch, 48 sets all; Assert stays on whatever is asked.
    void SetKindEnabled(uint16_t kind, bool on);
    void DisableKind(uint16_t kind);
    bool IsKindEnabled(uint16_t kind) const;

    // Reads the switches of section "LogTypes" of the given file (".\YDLog.ini" by default): a
    // kind whose key holds a number above 0 is on, any other value switches it off, a missing
    // key keeps the kind as it is.
    void ReadConfig();
    void ReadConfig(const YDString& iniPath);

    // When off, nothing is written and no file is opened.
    void SetLoggingEnabled(bool on);
    bool IsLoggingEnabled() const;

    // Whether warnings may also be shown to the user in a pop-up; on by default, switched off
    // for testers who run with the debug option that suppresses them.
    void SetWarningPopupsShown(bool shown);
    bool AreWarningPopupsShown() const;

    void SetFolder(const YDString& folder);
    YDString GetFolder() const;
    YDString GetName() const;
    // The path of the file being written; empty when none is open.
    YDString GetFilePath() const;

private:
    struct State;

    bool OpenNumberedFile(uint8_t number, bool append);

    // Read on every message from any thread before the lock is taken.
    std::atomic<uint8_t> m_kinds[KindCount];
    std::atomic<uint8_t> m_logging{1};
    std::atomic<uint8_t> m_warningPopups{1};
    std::unique_ptr<State> m_state;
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
