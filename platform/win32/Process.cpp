/*
 * Starts another program from a Windows-style command line. CreateProcess splits the line with
 * SplitCommandLine, lets FindProgram turn the program name into a path or a name to look up in
 * PATH, and spawns it with the caller's environment. It returns once the child is started, and
 * ReapInBackground collects the child's exit later on a thread of its own.
 */
#include "platform/win32/Process.h"

#include "platform/win32/Files.h"
#include "platform/win32/WideText.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace Win32
{
// Splits at blanks and tabs outside quotes. The first argument has simpler rules than the rest,
// and a null line gives an empty list.
std::vector<std::u16string> SplitCommandLine(const char16_t* commandLine)
{
    std::vector<std::u16string> args;
    if (!commandLine)
        return args;
    const std::u16string_view s(commandLine);
    size_t i = 0;
    auto blank = [&](size_t k) { return k < s.size() && (s[k] == u' ' || s[k] == u'\t'); };

    // The program name knows no escapes: the system's own rule for the first argument.
    while (blank(i))
        ++i;
    if (i < s.size())
    {
        std::u16string arg;
        if (s[i] == u'"')
        {
            ++i;
            while (i < s.size() && s[i] != u'"')
                arg += s[i++];
            // Steps over the closing quote, which may be missing at the end of the line.
            if (i < s.size())
                ++i;
        }
        else
        {
            while (i < s.size() && !blank(i))
                arg += s[i++];
        }
        args.push_back(std::move(arg));
    }

    for (;;)
    {
        while (blank(i))
            ++i;
        if (i >= s.size())
            break;
        // Pushed even when it stays empty, so a pair of quotes standing alone gives an empty
        // argument.
        std::u16string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || !blank(i)))
        {
            if (s[i] == u'\\')
            {
                size_t n = 0;
                while (i < s.size() && s[i] == u'\\')
                {
                    ++n;
                    ++i;
                }
                // Backslashes are special only in front of a quote, so C:\dir keeps its own.
                // Before a quote each pair gives one, and an odd one left over makes the quote
                // literal: three and a quote give \" in the argument. After an even count the
                // quote is not consumed here, and the next round treats it as opening or closing.
                if (i < s.size() && s[i] == u'"')
                {
                    arg.append(n / 2, u'\\');
                    if (n % 2)
                    {
                        arg += u'"';
                        ++i;
                    }
                }
                else
                {
                    arg.append(n, u'\\');
                }
            }
            else if (s[i] == u'"')
            {
                // Inside quotes a doubled quote stands for one literal quote, and the quoted part
                // goes on.
                if (quoted && i + 1 < s.size() && s[i + 1] == u'"')
                {
                    arg += u'"';
                    i += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++i;
                }
            }
            else
            {
                arg += s[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

namespace
{
bool IsProgram(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& s)
{
    // The length must exceed 4, so that removing the ending never leaves an empty name.
    return s.size() > 4 && EqualsNoCase(std::string_view(s).substr(s.size() - 4), ".exe");
}

// The path to start, or the bare name for a search of PATH (then `searchPath` is set).
std::string FindProgram(const std::u16string& name, bool& searchPath)
{
    searchPath = false;
    std::string native = NativePath(name.c_str());
    const bool hasFolder = native.find('/') != std::string::npos;
    std::vector<std::string> candidates{native};
    // Lets a Windows name find a program without the ending: "tool.exe" is tried as ./tool.exe,
    // then ./tool, and then as "tool" in PATH.
    if (EndsWithExe(native))
        candidates.push_back(NativePath(native.substr(0, native.size() - 4)));
    for (const std::string& c : candidates)
    {
        // A bare name is tried in the current folder first; the "./" also puts a slash in the
        // result, which marks it as a path.
        const std::string local = hasFolder ? c : "./" + c;
        if (IsProgram(local))
            return local;
    }
    // A name with a folder is never searched in PATH; the empty result makes CreateProcess fail.
    if (hasFolder)
        return {};
    searchPath = true;
    return EndsWithExe(native) ? native.substr(0, native.size() - 4) : native;
}
}

bool CreateProcess(const char16_t* applicationName, const char16_t* commandLine)
{
    const std::vector<std::u16string> args = SplitCommandLine(commandLine);
    // An application name wins over the first argument for choosing the program, but the child
    // still gets its arguments, the first included, from the command line.
    std::u16string program = applicationName && *applicationName ? std::u16string(applicationName)
                                                                  : (args.empty() ? std::u16string() : args[0]);
    if (program.empty())
        return false;
    bool searchPath = false;
    const std::string path = FindProgram(program, searchPath);
    if (path.empty())
        return false;

    std::vector<std::string> argv8;
    if (args.empty())
        argv8.push_back(path);
    for (const std::u16string& a : args)
        argv8.push_back(ToUtf8(a));
    // These pointers lead into the strings of argv8, so that vector must be complete before this
    // loop and must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Both calls return the error number itself instead of setting errno, and pid is only used
    // after a 0.
    const int rc = searchPath ? ::posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                              : ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return false;
    ReapInBackground(pid);
    return true;
}

// Waits for the child so that it does not remain as a zombie; its exit status is dropped. The pid
// must be a child of this process that nobody else waits for.
void ReapInBackground(int pid)
{
    std::thread([pid] {
        int status = 0;
        // An interrupted wait is repeated; other errors end the thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
}
}
