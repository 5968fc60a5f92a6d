// qm_follow_log [--log FILE]... [--] PROGRAM [ARGUMENTS...]: runs the program and shows the lines of
// its log in the terminal, in UTF-8, as they are written; exits with the program's own status.
//
// The log is UTF-16LE: "<name>_1.log" in the "Logs" folder of the writable folder, appended by
// each run, and past its line limit the log moves on to "<name>_2.log" and further, each emptied
// first. FILE names a log's first file; without --log it is "Quellmoor_1.log" in
// "Kadrith/Quellmoor/Logs" of the user's documents folder (of the program's folder when the user
// has none). Several --log files may be given where the program may write to one of them; only
// what is written after the start is shown, whichever of them it is.
//
// The program keeps the terminal: Ctrl+C (SIGINT) and Ctrl+\ reach it and the program decides
// what they do, while this runner waits for it to end, shows the last lines and passes its exit
// status on (128 + the signal number when a signal ended it). SIGTERM sent to the runner is passed
// on to the program. A program that cannot be started gives a message and status 127.

#include "platform/win32/ShellFolders.h"
#include "platform/win32/WideText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// One numbered file of a log, as this run has seen it.
struct LogFile
{
    std::string path;
    unsigned number = 0;
    // Where the unread part starts; a file that shrank below it was emptied and starts anew.
    off_t offset = 0;
    // Size and modification time before the program started: a later file ("_2" and up) is only
    // ever written after being emptied, so any change to it means the log has moved on to it.
    off_t sizeBefore = -1;
    timespec mtimeBefore{};
    bool active = false;
    std::string pending; // bytes read but not yet a whole line
};

// Follows the numbered files of one or more logs and prints each whole line once.
class LogFollower
{
public:
    explicit LogFollower(const std::vector<std::string>& firstFiles)
    {
        for (const std::string& first : firstFiles)
        {
            const fs::path path(first);
            std::string stem = path.stem().string();
            const size_t underscore = stem.rfind('_');
            if (underscore != std::string::npos)
                stem.erase(underscore);
            m_logs.push_back({path.parent_path().string(), stem});
        }
        // What is there before the start belongs to earlier runs.
        Scan();
        for (auto& [path, file] : m_files)
            if (file.number == 1)
            {
                file.active = true;
                file.offset = file.sizeBefore < 0 ? 0 : file.sizeBefore;
            }
    }

    // Reads what was written since the last call and prints its whole lines; with `final`, also a
    // last line without its break. Returns whether anything new was read.
    bool Poll(bool final)
    {
        Scan();
        // The files with news, oldest change first: the log finishes one file before it moves on.
        std::vector<std::pair<timespec, LogFile*>> changed;
        for (auto& [path, file] : m_files)
        {
            struct stat st{};
            if (::stat(file.path.c_str(), &st) != 0)
                continue;
            if (!file.active)
            {
                if (st.st_size == file.sizeBefore && st.st_mtim.tv_sec == file.mtimeBefore.tv_sec &&
                    st.st_mtim.tv_nsec == file.mtimeBefore.tv_nsec)
                    continue;
                file.active = true;
                file.offset = 0;
            }
            if (st.st_size < file.offset)
            {
                file.offset = 0;
                file.pending.clear();
            }
            if (st.st_size > file.offset)
                changed.push_back({st.st_mtim, &file});
        }
        std::stable_sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) {
            return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
        });
        bool read = false;
        for (auto& [mtime, file] : changed)
            read = ReadNew(*file) || read;
        if (final)
            for (auto& [path, file] : m_files)
                if (!file.pending.empty())
                {
                    PrintLine(file.pending, file.pending.size());
                    file.pending.clear();
                }
        std::fflush(stdout);
        return read;
    }

private:
    struct Log
    {
        std::string folder;
        std::string name;
    };

    // Adds the numbered files that exist now ("<name>_<digits>.log"), noting their state.
    void Scan()
    {
        for (const Log& log : m_logs)
        {
            std::error_code ec;
            for (fs::directory_iterator it(log.folder, ec), end; !ec && it != end; it.increment(ec))
            {
                const std::string file = it->path().filename().string();
                const std::string prefix = log.name + "_";
                if (file.size() <= prefix.size() + 4 || file.compare(0, prefix.size(), prefix) != 0 ||
                    file.compare(file.size() - 4, 4, ".log") != 0)
                    continue;
                const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - 4);
                if (digits.empty() || digits.size() > 3 ||
                    !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    continue;
                const std::string path = it->path().string();
                if (m_files.count(path))
                    continue;
                LogFile entry;
                entry.path = path;
                entry.number = static_cast<unsigned>(std::stoul(digits));
                struct stat st{};
                if (!m_started && ::stat(path.c_str(), &st) == 0)
                {
                    entry.sizeBefore = st.st_size;
                    entry.mtimeBefore = st.st_mtim;
                }
                // A file that appears later is new: all of it is this run's.
                m_files.emplace(path, entry);
            }
        }
        m_started = true;
    }

    bool ReadNew(LogFile& file)
    {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool read = false;
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, file.offset);
            if (n <= 0)
                break;
            size_t start = 0;
            // The byte order mark opens the file; it is no text.
            if (file.offset == 0 && n >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF &&
                static_cast<unsigned char>(buffer[1]) == 0xFE)
                start = 2;
            file.pending.append(buffer + start, static_cast<size_t>(n) - start);
            file.offset += n;
            read = true;
            PrintWholeLines(file.pending);
        }
        ::close(fd);
        return read;
    }

    // Prints every line that ends in the text (UTF-16LE code units, two bytes each) and keeps the rest.
    void PrintWholeLines(std::string& bytes)
    {
        size_t lineStart = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        {
            if (bytes[i] == '\n' && bytes[i + 1] == '\0')
            {
                PrintLine(bytes.substr(lineStart, i - lineStart), i - lineStart);
                lineStart = i + 2;
            }
        }
        bytes.erase(0, lineStart);
        // The log's lines are short; a file that is no such log still shows, in pieces.
        if (bytes.size() >= kLongestLine)
        {
            PrintLine(bytes, bytes.size() & ~size_t{1});
            bytes.erase(0, bytes.size() & ~size_t{1});
        }
    }

    void PrintLine(const std::string& bytes, size_t length)
    {
        std::u16string text;
        text.reserve(length / 2);
        for (size_t i = 0; i + 1 < length; i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        if (!text.empty() && text.back() == u'\r')
            text.pop_back();
        std::string line = Win32::ToUtf8(text);
        line += '\n';
        // A closed terminal or pipe ends the showing, never the program.
        if (m_outputOpen && std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            m_outputOpen = false;
    }

    static constexpr size_t kLongestLine = 65536;

    std::vector<Log> m_logs;
    std::map<std::string, LogFile> m_files;
    bool m_started = false;
    bool m_outputOpen = true;
};

volatile sig_atomic_t g_child = 0;

void PassOn(int signal)
{
    if (g_child > 0)
        ::kill(static_cast<pid_t>(g_child), signal);
}

// The log the program writes when no --log names one: the documents folder's, as the program
// itself resolves it.
std::string DefaultLog(const std::string& program)
{
    std::u16string documents;
    std::string base;
    if (Win32::GetPersonalFolder(documents))
        base = Win32::ToUtf8(documents);
    else
        base = fs::absolute(fs::path(program)).parent_path().string();
    return base + "/Kadrith/Quellmoor/Logs/Quellmoor_1.log";
}

int Usage()
{
    std::fprintf(stderr, "usage: qm_follow_log [--log FILE]... [--] PROGRAM [ARGUMENTS...]\n");
    return 2;
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> logs;
    int first = 1;
    for (; first < argc; ++first)
    {
        const std::string_view arg = argv[first];
        if (arg == "--log")
        {
            if (first + 1 >= argc || argv[first + 1][0] == '\0')
                return Usage();
            logs.push_back(argv[++first]);
        }
        else if (arg == "--")
        {
            ++first;
            break;
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            return Usage();
        }
        else
        {
            break;
        }
    }
    if (first >= argc)
        return Usage();
    if (logs.empty())
        logs.push_back(DefaultLog(argv[first]));

    // The terminal's Ctrl+C and Ctrl+\ go to the program and to this runner alike: the program
    // decides, the runner stays to show its last lines. The program gets back the dispositions
    // the runner found.
    sigset_t changed;
    sigemptyset(&changed);
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE})
    {
        struct sigaction old{};
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(signal, &ignore, &old);
        if (old.sa_handler != SIG_IGN)
            sigaddset(&changed, signal);
    }

    LogFollower follower(logs);

    // SIGTERM waits until the program's id is known, then goes on to the program.
    struct sigaction passOn{};
    passOn.sa_handler = PassOn;
    sigemptyset(&passOn.sa_mask);
    ::sigaction(SIGTERM, &passOn, nullptr);
    sigset_t term;
    sigset_t mask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, &mask);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigdefault(&attributes, &changed);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int error = ::posix_spawnp(&child, argv[first], nullptr, &attributes, argv + first, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
    {
        std::fprintf(stderr, "qm_follow_log: cannot start %s: %s\n", argv[first], std::strerror(error));
        return 127;
    }
    g_child = child;
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);

    // The process's end wakes the wait at once; the log is looked at between times.
    const int processFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    int status = 0;
    for (;;)
    {
        const bool read = follower.Poll(false);
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            break;
        if (read)
            continue;
        if (processFd >= 0)
        {
            pollfd p{processFd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        else
        {
            ::usleep(50000);
        }
    }
    g_child = 0;
    if (processFd >= 0)
        ::close(processFd);
    follower.Poll(true);

    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}
