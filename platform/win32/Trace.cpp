/*
 * Builds a whole line first, then under one mutex finds the file that the environment names and
 * writes the line out. The descriptor and its path are kept between events, and a changed or
 * removed setting closes the old file at the next event. Failures are silent, so tracing never
 * disturbs the caller.
 */
#include "platform/win32/Trace.h"

#include "platform/win32/WideText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Win32
{
namespace
{
std::mutex g_traceLock;
int g_traceFd = -1;
std::string g_tracePath;

// Under g_traceLock. The setting is read on every event, so a test that changes it between runs
// in one process gets its own file.
int TraceFile()
{
    const char* path = std::getenv("QM_PLATFORM_TRACE");
    if (!path || !*path)
    {
        if (g_traceFd >= 0)
            ::close(g_traceFd);
        g_traceFd = -1;
        g_tracePath.clear();
        return -1;
    }
    if (g_traceFd >= 0 && g_tracePath == path)
        return g_traceFd;
    if (g_traceFd >= 0)
        ::close(g_traceFd);
    g_traceFd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A failed open stores no path and leaves the descriptor at -1, so the next event tries again.
    g_tracePath = g_traceFd >= 0 ? path : "";
    return g_traceFd;
}
}

void TraceEvent(std::string_view event, std::string_view details)
{
    std::string line;
    line.reserve(event.size() + details.size() + 3);
    line.append(event);
    line.append(": ");
    for (char c : details)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';

    std::lock_guard<std::mutex> guard(g_traceLock);
    const int fd = TraceFile();
    if (fd < 0)
        return;
    size_t done = 0;
    // A write may take only part of the line or be interrupted, so the loop goes on from `done`.
    // Any other error drops the rest.
    while (done < line.size())
    {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void TraceEvent(std::string_view event, std::u16string_view details)
{
    TraceEvent(event, std::string_view(ToUtf8(details)));
}

void ResetTrace()
{
    std::lock_guard<std::mutex> guard(g_traceLock);
    if (g_traceFd >= 0)
        ::close(g_traceFd);
    g_traceFd = -1;
    g_tracePath.clear();
}
}
