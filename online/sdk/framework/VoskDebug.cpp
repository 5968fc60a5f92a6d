/*
 * Formats log text into one shared, growing buffer and hands it to a print callback, through a
 * single logger for the process. Init creates that logger and needs the allocator to be set up
 * first; PrintfPacked drops its text while no print callback is set. Assert, Verify and
 * ReportError build their line in a fixed local array and pass it to Print, the first two also
 * informing the debug hooks. One lock covers both the buffer and the run of the callback.
 */
#include "online/sdk/framework/VoskFrame.h"

#include "online/sdk/kit/KitBase.h"

#include <cstdio>
#include <cstring>

struct Vosk::Debug::Lock
{
    KitLock lock;
};

namespace
{
// Init and Destroy change this without a lock, so they belong where no other thread is using the
// logger.
Vosk::Debug* g_voskDebug = nullptr;

// The default print's one piece of state: whether the text before ended a line. Only touched
// under the logger's lock.
bool g_voskDebugLineEnded = true;

// Holds two texts cut to 128 characters each and leaves 128 bytes for the fixed words, the numbers
// and the terminator.
constexpr int32_t VoskDebugReportSize = 384;
}

namespace Vosk
{
// Either allocation may fail: without a buffer the first print tries again, and without a lock
// printing goes on unlocked.
Debug::Debug()
{
    m_buffer = static_cast<char*>(Alloc(InitialBufferSize, "Vosk::Debug"));
    if (m_buffer)
    {
        std::memset(m_buffer, 0, InitialBufferSize);
        m_bufferSize = InitialBufferSize;
    }
    m_lock = New<Lock>("Vosk::Debug");
    if (m_lock)
        KitLockInit(&m_lock->lock, "TirrelLoggingCrit");
}

Debug::~Debug()
{
    FreeBuffer();
    if (m_lock)
    {
        KitLockDestroy(&m_lock->lock);
        Delete(m_lock);
    }
}

Debug* Debug::Init()
{
    if (g_voskDebug)
        return g_voskDebug;
    if (!GetAllocator())
    {
        std::fputs("no VOSK allocator defined\n", stdout);
        Platform::DebuggerOutput("Cannot call Vosk::Debug::Init without first calling Vosk::Allocator::Init\n");
        return nullptr;
    }
    g_voskDebug = New<Debug>("Vosk::Debug");
    return g_voskDebug;
}

Debug* Debug::Get()
{
    return g_voskDebug;
}

void Debug::Destroy()
{
    Debug* debug = g_voskDebug;
    g_voskDebug = nullptr;
    Delete(debug);
}

void Debug::SetPrintCallback(void* user, PrintCallback callback)
{
    m_user = user;
    m_print = callback;
}

void Debug::SetAssertCallback(AssertCallback callback)
{
    m_assert = callback;
}

void Debug::FreeBuffer()
{
    Free(m_buffer);
    m_buffer = nullptr;
    m_bufferSize = 0;
}

void Debug::PrintfPacked(int32_t sizeHint, const char* format, const YDBase::FormatArg* args, size_t count)
{
    if (!m_print || !m_enabled || !format)
        return;
    if (m_lock)
        KitLockEnter(&m_lock->lock);
    // Rounds down to a multiple of 8 and adds 128, so 1001 gives 1128 and the result exceeds the
    // wanted size by at least 121. The old buffer is freed after the new one exists, so a failure
    // keeps it; its text is not carried over.
    auto grow = [this](int64_t wanted) {
        const int64_t size = (wanted & ~int64_t(7)) + 128;
        if (size > INT32_MAX)
            return false;
        char* buffer = static_cast<char*>(Alloc(static_cast<size_t>(size), "Vosk::Debug"));
        if (!buffer)
            return false;
        std::memset(buffer, 0, static_cast<size_t>(size));
        Free(m_buffer);
        m_buffer = buffer;
        m_bufferSize = static_cast<int32_t>(size);
        return true;
    };
    bool ready = m_buffer != nullptr;
    if (sizeHint > m_bufferSize || !m_buffer)
        ready = grow(sizeHint > 0 ? sizeHint : 0);
    if (ready)
    {
        const int needed = YDBase::FormatNarrow(m_buffer, static_cast<size_t>(m_bufferSize), format, args, count);
        // A text longer than the buffer grows it to fit, so no line is ever cut.
        if (needed >= m_bufferSize && grow(int64_t(needed) + 1))
            YDBase::FormatNarrow(m_buffer, static_cast<size_t>(m_bufferSize), format, args, count);
        // A negative result prints nothing. The callback runs under the lock and gets the shared
        // buffer, so it must copy any text it wants to keep.
        if (needed >= 0)
            m_print(m_user, m_buffer);
    }
    if (m_lock)
        KitLockLeave(&m_lock->lock);
}

void Debug::Assert(const char* expression, const char* file, int32_t line)
{
    char text[VoskDebugReportSize];
    YDBase::FormatNarrowText(text, sizeof text, "assert '%.128s' at %.128s:%ld failed\n", expression ? expression : "",
                             file ? file : "", line);
    Print(text);
    DebugHooks& hooks = GetDebugHooks();
    if (hooks.Query(6))
        hooks.ReportAssertion(line, "", file, expression, expression);
    if (m_assert)
        m_assert(expression, file, line);
}

// Asks the hooks before printing, where Assert asks afterwards, and does not call the assert
// callback.
void Debug::Verify(const char* expression, const char* file, int32_t line)
{
    DebugHooks& hooks = GetDebugHooks();
    const bool report = hooks.Query(6) != 0;
    char text[VoskDebugReportSize];
    YDBase::FormatNarrowText(text, sizeof text, "verify '%.128s' at %.128s:%ld failed\n", expression ? expression : "",
                             file ? file : "", line);
    Print(text);
    if (report)
        hooks.ReportAssertion(line, "", file, expression, expression);
}

void Debug::ReportError(int32_t code, const char* expression, const char* file, int32_t line)
{
    if (code == 0 || !m_print)
        return;
    char text[VoskDebugReportSize];
    YDBase::FormatNarrowText(text, sizeof text, "error %d from '%.128s' at %.128s:%ld\n", code,
                             expression ? expression : "", file ? file : "", line);
    Print(text);
}

void Debug::DefaultPrint(void* user, const char* text)
{
    if (!text)
        return;
    FILE* out = user ? static_cast<FILE*>(user) : stdout;
    // The time goes before a text that starts a line. A piece without a final newline leaves the
    // line open, so the next piece follows it without a time.
    if (g_voskDebugLineEnded && text[0] != '\n')
    {
        char time[10];
        Platform::LocalTimeOfDay(time);
        std::fputs(time, out);
        std::fputs(": ", out);
    }
    std::fputs(text, out);
    const size_t n = std::strlen(text);
    g_voskDebugLineEnded = n >= 2 && text[n - 1] == '\n';
}
}
