/*
 * Asks the kernel for the program's path and the current folder, and changes that folder. Both
 * queries start with 256 bytes and double the buffer until the answer fits, giving an empty string
 * once 1 MiB is not enough.
 */
#include "platform/win32/Module.h"

#include "platform/win32/Files.h"
#include "platform/win32/WideText.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace Win32
{
std::u16string GetProgramPath()
{
    // readlink does not say whether it cut the path: grow the buffer until the path fits with room.
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // A path of 255 bytes is accepted at 256, while one of exactly 256 looks the same as a cut
        // one and goes round again. readlink writes no terminator, so the length is passed along.
        if (static_cast<size_t>(n) < buffer.size())
            return FromUtf8(std::string_view(buffer.data(), static_cast<size_t>(n)));
        if (buffer.size() >= (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentDirectory(const char16_t* path)
{
    if (!path || !*path)
        return false;
    return ::chdir(NativePath(path).c_str()) == 0;
}

std::u16string GetCurrentDirectory()
{
    std::vector<char> buffer(256);
    while (!::getcwd(buffer.data(), buffer.size()))
    {
        // Only ERANGE means that the buffer was too small; other errors would not go away with a
        // larger one.
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return FromUtf8(buffer.data());
}
}
