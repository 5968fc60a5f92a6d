/*
 * Gives a test one program run inside a temporary folder: its files are laid out there, the
 * program is spawned against it, and its trace, log and exit status are read back. The trace comes
 * through a FIFO that a background thread empties into a shared buffer under a lock, while the
 * test's thread cuts lines from that buffer. The log is a plain file, decoded anew on each look,
 * so waits on it are loops of short sleeps with a deadline. Helpers that write tables, movies,
 * fixtures or log switches work on the same folder tree. A started process is collected with Wait,
 * and the destructor stops the reader before it removes the tree.
 */
#include "ProgramRun.h"

#include "tests/resources/rules/GdaTestFiles.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

ProgramRun::ProgramRun()
{
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "qmappXXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    // Set only once the folder exists. After a failed mkdtemp the root stays empty and m_traceFd
    // stays -1, so ReadTraceLine answers false and the destructor has nothing to remove.
    m_root = pattern;
    for (const char* folder : {"prog/modules", "prog/packages/core/audio/vo/en-us",
                               "prog/AddIns", "prog/Offers", "home", "lock"})
        fs::create_directories(m_root + "/" + folder);
    ::chmod((m_root + "/lock").c_str(), 0700);
    // Without an error_code argument copy_file throws when the binary cannot be copied, so the
    // constructor ends here, before there is a thread to join.
    fs::copy_file(QM_PROGRAM_PATH, m_root + "/prog/quellmoor");
    // The FIFO is opened non-blocking because DrainTraceLocked reads until nothing is left while
    // it holds the lock; a blocking read there would keep the lock until the program wrote again.
    const std::string fifo = m_root + "/trace.fifo";
    ::mkfifo(fifo.c_str(), 0600);
    // Read and write: the FIFO then never reports its end between the program's writes.
    m_traceFd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    // Started last, since the thread uses m_traceFd without a lock: the descriptor is set before
    // the thread begins and closed only after it is joined.
    if (m_traceFd >= 0)
        m_traceReader = std::thread([this] { DrainTraceUntilStopped(); });
}

ProgramRun::~ProgramRun()
{
    // The order matters: flag, join, close. The reader sees the flag after its current poll, at
    // most about 100 ms later, and closing first could leave it polling a number that has been
    // reused.
    m_stopReading.store(true);
    if (m_traceReader.joinable())
        m_traceReader.join();
    if (m_traceFd >= 0)
        ::close(m_traceFd);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!m_root.empty())
        fs::remove_all(m_root, ec);
}

// Builds the environment and then the argument list as strings, takes pointers into both, and
// spawns. The process is not waited for here; the caller passes the returned id to Wait.
pid_t ProgramRun::Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                        const std::vector<std::string>& prefix)
{
    // A name the caller sets replaces what the test's own environment has.
    auto named = [&environment](const std::string& entry) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            return false;
        // The '=' stays in the compared name, so a caller's "PATH=/x" replaces the inherited
        // "PATH=..." but leaves "PATHEXT=..." alone.
        const std::string name = entry.substr(0, equals + 1);
        for (const std::string& e : environment)
            if (e.rfind(name, 0) == 0)
                return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        // The run's own settings replace the caller's.
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 || entry.rfind("QM_", 0) == 0 || named(entry))
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + m_root + "/home");
    env.push_back("XDG_CONFIG_HOME=" + m_root + "/home/.config");
    env.push_back("QM_LOCK_DIR=" + m_root + "/lock");
    env.push_back("QM_PLATFORM_TRACE=" + m_root + "/trace.fifo");
    // Headless unless the test hands the run a display of its own.
    if (!named("QM_HEADLESS="))
        env.push_back("QM_HEADLESS=1");
    env.insert(env.end(), environment.begin(), environment.end());

    // The prefix comes first and so becomes the command that is spawned: {"taskset", "-c", "0"}
    // gives taskset -c 0 <program> <arguments>. The returned id is then that of the prefix
    // command's process.
    std::vector<std::string> argv = prefix;
    argv.push_back(ProgramFolder() + "/quellmoor");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Frames are drawn in software: at the options' 1024 by 768 a frame costs several times what
    // it does at 320 by 240, and on a machine busy with other tests the game then falls far behind
    // the frames a test's feed or wait counts on. A run that names its size keeps it.
    const auto names = [&](const char* option) {
        return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& a) { return a.rfind(option, 0) == 0; });
    };
    // One of the two sizes is enough to keep both defaults out. "-writedir=" does so too, as the
    // options file below would go into the usual writable folder.
    if (!names("-width=") && !names("-height=") && !names("-writedir="))
    {
        argv.insert(argv.end(), {"-width=320", "-height=240"});
        // Only a window keeps that size: a full-screen device takes the nearest display mode, at
        // least 800 by 600. A run whose test wrote no options file of its own gets one that asks
        // for a window; the game writes every other key into it as on a first run. (A run that
        // names a size or a writable folder of its own gets neither.)
        const std::string settings = WritableFolder() + "/Settings";
        // With an error_code neither call throws. An options file that is already there is left
        // untouched, whatever it says about full screen.
        std::error_code error;
        if (!std::filesystem::exists(settings + "/Quellmoor.ini", error))
        {
            std::filesystem::create_directories(settings, error);
            // The stream is a temporary, closed at the end of this statement, so the file is
            // written out before the program starts.
            std::ofstream(settings + "/Quellmoor.ini", std::ios::binary) << "[VideoOptions]\r\nFullScreen=0\r\n";
        }
    }
    // These pointers lead into the strings of argv and env, so neither vector may change between
    // here and the spawn. Both arrays end in a null pointer, as exec requires.
    std::vector<char*> argvPointers;
    for (std::string& a : argv)
        argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (std::string& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp returns an error number rather than setting errno, so anything but 0 is a
    // failure. It looks a bare name such as taskset up in PATH; the program's own path has slashes
    // and is taken as it is.
    if (::posix_spawnp(&pid, argvPointers[0], nullptr, nullptr, argvPointers.data(), envPointers.data()) != 0)
        return -1;
    return pid;
}

// Reads until the FIFO is empty, which a non-blocking read reports as -1. A chunk may end in the
// middle of a line; the rest is appended by a later call, and ReadTraceLine takes only whole
// lines.
void ProgramRun::DrainTraceLocked()
{
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(m_traceFd, buffer, sizeof(buffer));
        if (n <= 0)
            return;
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

void ProgramRun::DrainTraceUntilStopped()
{
    while (!m_stopReading.load())
    {
        // The poll runs without the lock, so a test can take lines meanwhile. Its 100 ms limit is
        // what lets the loop look at the stop flag when the program is silent.
        pollfd p{m_traceFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        {
            const std::lock_guard<std::mutex> guard(m_traceLock);
            DrainTraceLocked();
        }
        // Notified after the lock is released, so that a woken ReadTraceLine can take it at once.
        m_traceChanged.notify_all();
    }
}

// Takes the oldest whole line from the buffer and records it in m_lines. With "a\nb" pending it
// returns "a" and leaves "b" until its newline arrives.
bool ProgramRun::ReadTraceLine(std::string& line, int timeoutMs)
{
    if (m_traceFd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(m_traceLock);
    for (;;)
    {
        // Whatever the reader has not taken yet is taken here, so that a look after the program
        // has ended sees all it wrote.
        DrainTraceLocked();
        const size_t newline = m_pending.find('\n');
        if (newline != std::string::npos)
        {
            line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            m_lines.push_back(line);
            return true;
        }
        // The time is checked only after the drain and the search, so a timeout of 0 still returns
        // a line that has already been written.
        if (timeoutMs <= 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        // Waiting releases the lock for the reader thread. The 200 ms slices make the loop drain
        // the FIFO itself now and then, even without a notification.
        m_traceChanged.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
    }
}

// Lines are consumed as they are read: one passed over while waiting for another text is not found
// by a later call. HasSeen looks through those. The deadline is checked between lines, not during
// a read.
bool ProgramRun::WaitForTrace(const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline && ReadTraceLine(line, 60000))
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Needs no lock, because the reader thread touches m_pending but not m_lines. It reads nothing new
// from the FIFO.
bool ProgramRun::HasSeen(const std::string& text) const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::vector<std::string> ProgramRun::TraceLines()
{
    // Whatever is already written (the writers have ended when this is asked).
    std::string line;
    // A last piece without a newline stays in m_pending and is not among the returned lines.
    while (ReadTraceLine(line, 0))
    {
    }
    return m_lines;
}

namespace
{
// Waits on a descriptor of the process itself, so that the wait has a bound without polling;
// false when the process has not ended in time.
bool ProgramRunEndsWithin(pid_t pid, int milliseconds)
{
    // A pidfd becomes readable when its process ends, and polling it does not collect the process,
    // so the exit status is still there for waitpid.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return true; // no such descriptor here: the plain wait below decides
    pollfd p{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    ::close(fd);
    // Only 0, a timeout, means the process still runs. A failed poll counts as ended and leaves
    // the answer to waitpid.
    return ready != 0;
}

void ProgramRunReportHang(pid_t pid)
{
    std::fprintf(stderr, "the program (process %d) has not ended after two minutes; its threads:\n", int(pid));
    const std::string command = "gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'thread apply all bt' </dev/null 2>/dev/null | grep -E '^(Thread|#)' 1>&2";
    // The pipeline's status is that of grep, which is not 0 when no stack line came through, as
    // when gdb is absent or may not attach.
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "(no debugger could attach)\n");
    std::fflush(stderr);
}
}

// Collects the process, so it gives the exit status once for each id; a second call finds no such
// child and returns -1.
int ProgramRun::Wait(pid_t pid)
{
    if (!ProgramRunEndsWithin(pid, 120000))
    {
        // The report comes before the kill, since the stacks are gone afterwards. The killed
        // process is still collected below, and its end by a signal makes the answer -1.
        ProgramRunReportHang(pid);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProgramRun::WaitForFileText(const std::string& path, const std::string& text, int seconds)
{
    // The file is read before the clock is looked at, so there is at least one look even with 0
    // seconds. A missing file reads as empty and is simply tried again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (ReadFile(path).find(text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ProgramRun::ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error; the log and file waits
    // rely on this before the program has created the file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ProgramRun::LogLinesWith(const std::string& text) const
{
    std::vector<std::string> found;
    for (const std::string& line : LogLines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// Counts from the start of the log, not from the moment of the call. To wait for a further
// occurrence after two are logged, ask for 3.
bool ProgramRun::WaitForLogLines(const std::string& text, size_t count, int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (LogLinesWith(text).size() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Returns the lines in either case, so the caller has to ask LoggedValue whether the value came.
// The returned lines are the very ones that were tested last.
std::vector<std::string> ProgramRun::WaitForLoggedValue(const std::string& label) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> lines = LogLines();
    while (LoggedValue(lines, label).empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = LogLines();
    }
    return lines;
}

std::vector<std::string> ProgramRun::WaitForLoggedValues(const std::string& label, size_t count) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> lines = LogLines();
    while (LoggedValues(lines, label).size() < count && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = LogLines();
    }
    return lines;
}

std::vector<std::string> ProgramRun::LogLines() const
{
    // The file may be read while the program is still writing it: the loop leaves out an odd last
    // byte, and a last line without its newline is returned as far as it goes.
    const std::string bytes = ReadFile(LogPath());
    std::vector<std::string> lines;
    std::string current;
    // The log is UTF-16LE; its lines here are ASCII.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        // Low byte first: the bytes 41 00 give 0x0041, 'A', and a leading FF FE gives the byte
        // order mark 0xFEFF, which is skipped.
        const unsigned c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == 0xFEFF || c == '\r')
            continue;
        if (c == '\n')
        {
            lines.push_back(current);
            current.clear();
        }
        else
        {
            // Each 16-bit unit outside ASCII becomes one '?', so a character stored as a surrogate
            // pair shows as two.
            current += c < 0x80 ? static_cast<char>(c) : '?';
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

std::vector<std::string> ProgramRun::ThreadNames(pid_t pid)
{
    std::vector<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // A process that is already gone has no such folder, and the list stays empty.
    if (DIR* dir = ::opendir(tasks.c_str()))
    {
        while (dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            // A thread that ends between the listing and this read leaves an empty name in the
            // list.
            std::string name = ReadFile(tasks + "/" + entry->d_name + "/comm");
            while (!name.empty() && name.back() == '\n')
                name.pop_back();
            names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

std::string ProgramRun::RunYdtool(const std::string& arguments)
{
    // The shell runs this line. Only standard output is captured, and the tool's exit status is
    // not passed on, so a failure shows only in what was printed.
    const std::string command = std::string("'") + QM_YDTOOL_PATH + "' " + arguments;
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, read);
        ::pclose(pipe);
    }
    return out;
}

std::string ProgramRun::PrintGff(const std::string& path)
{
    // The path is put in single quotes and so must not contain one itself.
    std::string out = RunYdtool("gff '" + path + "'");
    // Blanks go everywhere, inside values too: a printed "Two Words" has to be looked for as
    // "TwoWords".
    out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == ' ' || c == '\n'; }), out.end());
    return out;
}

bool ProgramRun::WriteModuleFile(const std::string& relative, const std::string& bytes) const
{
    const std::filesystem::path path = std::filesystem::path(ProgramFolder()) / "modules" / "testmod" / relative;
    std::error_code ignored;
    // The error is ignored because a folder that could not be made shows up as a failed open,
    // which the stream's state reports below.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

bool ProgramRun::WriteInterfaceMovie(const std::string& name, const std::string& script, uint16_t frames) const
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = frames;
    movie.script = script;
    // Unlike WriteModuleFile this makes no folder: packages/core/data has to exist already, or the
    // open fails and the answer is false.
    std::ofstream out(ProgramFolder() + "/packages/core/data/" + name + ".gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ProgramRun::WriteBaseItemStackSizes(const std::string& master, const std::string& sheet,
                                         const std::vector<std::pair<int32_t, int32_t>>& stackSizes) const
{
    using namespace GdaTest;
    Table masterTable;
    masterTable.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    // The master's row 6 carries the sheet's name, which must match the name of the file written
    // below. The name is widened character by character, which suits ASCII only.
    masterTable.rows = {{I(6), S(std::u16string(sheet.begin(), sheet.end()))}};
    Table baseItems;
    baseItems.columns = {{H(u"ID"), Kind::Int}, {H(u"StackSize"), Kind::Int}};
    // A pair {5, 20} becomes a row with ID 5 and StackSize 20; an empty list gives a table with
    // columns and no rows.
    for (const auto& [baseItem, stackSize] : stackSizes)
        baseItems.rows.push_back({I(baseItem), I(stackSize)});
    const std::vector<uint8_t> masterBytes = Write(masterTable);
    const std::vector<uint8_t> tableBytes = Write(baseItems);
    return WriteModuleFile("data/m2da_" + master + ".gda", std::string(masterBytes.begin(), masterBytes.end())) &&
           WriteModuleFile("data/" + sheet + ".gda", std::string(tableBytes.begin(), tableBytes.end()));
}

bool ProgramRun::WriteCircleZoneTable(int32_t row, float radius) const
{
    using namespace GdaTest;
    Table masterTable;
    masterTable.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
    // The worksheet named here has to be the name of the second file, qm_zones.gda, for the master
    // to lead to it.
    masterTable.rows = {{I(96), S(u"qm_zones")}};
    Table zones;
    zones.columns = {{H(u"ID"), Kind::Int},     {H(u"shape"), Kind::String}, {H(u"radius"), Kind::Float},
                     {H(u"width"), Kind::Float}, {H(u"length"), Kind::Float}, {H(u"label"), Kind::String}};
    // Shape "C" uses the radius; width and length are filled with 0 because a row needs a cell for
    // every column.
    zones.rows = {{I(row), S(u"C"), F(radius), F(0.0f), F(0.0f), S(u"qm_cloud")}};
    const std::vector<uint8_t> masterBytes = Write(masterTable);
    const std::vector<uint8_t> zoneBytes = Write(zones);
    return WriteModuleFile("data/m2da_qmzones.gda", std::string(masterBytes.begin(), masterBytes.end())) &&
           WriteModuleFile("data/qm_zones.gda", std::string(zoneBytes.begin(), zoneBytes.end()));
}

bool ProgramRun::EnableScriptLog(bool commandTrace) const
{
    return EnableLogTypes(commandTrace ? std::vector<std::string>{"Script", "AI Manager"}
                                       : std::vector<std::string>{"Script"});
}

bool ProgramRun::EnableLogTypes(const std::vector<std::string>& types) const
{
    // The file is truncated, so calls do not add up: the last of EnableLogTypes, EnableScriptLog
    // and EnableClientScriptLog decides which channels are listed. Channels wanted together go
    // into one call.
    std::ofstream switches(ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
    switches << "[LogTypes]\r\n";
    for (const std::string& type : types)
        switches << type << "=1\r\n";
    return static_cast<bool>(switches);
}

bool ProgramRun::EnableClientScriptLog() const
{
    std::ofstream switches(ProgramFolder() + "/YDLog.ini", std::ios::binary | std::ios::trunc);
    switches << "[LogTypes]\r\nSniffTest=1\r\n";
    return static_cast<bool>(switches);
}

std::string ProgramRun::LoggedValue(const std::vector<std::string>& lines, const std::string& label)
{
    const std::vector<std::string> values = LoggedValues(lines, label);
    return values.empty() ? std::string() : values.front();
}

std::vector<std::string> ProgramRun::LoggedValues(const std::vector<std::string>& lines, const std::string& label)
{
    std::vector<std::string> values;
    // Stops one line before the end, as a label on the last line has no value yet. This is why a
    // wait for a value can go on after its label is logged.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        const size_t at = lines[i].find(label);
        // The label must end the line: "[Script] gold:" matches "gold:" because 9 + 5 is its
        // length of 14, while "gold: 3" does not match.
        if (at != std::string::npos && at + label.size() == lines[i].size())
        {
            const std::string& next = lines[i + 1];
            // Only the last word of the next line is kept, which drops whatever the log puts
            // before it: "[Script] 250" gives "250". A value with blanks in it loses all but its
            // last word.
            const size_t space = next.find_last_of(" \t");
            values.push_back(space == std::string::npos ? next : next.substr(space + 1));
        }
    }
    return values;
}

bool ProgramRun::WriteFixture(bool playDemo) const
{
    // Without the demo the command reads '<tool>' --plain '<folder>'. The blank after --plain
    // belongs to the option's text, so nothing is left over when it is absent.
    const std::string command =
        std::string("'") + QM_FIXTURE_TOOL_PATH + "' " + (playDemo ? "" : "--plain ") + "'" + ProgramFolder() + "'";
    return std::system(command.c_str()) == 0;
}

bool ProgramRun::LayOutAsRunScriptDoes() const
{
    const std::string command = std::string("'") + QM_SOURCE_DIR + "/tools/lay_out_program.sh' '" + QM_PROGRAM_PATH +
                                "' '" + QM_FIXTURE_TOOL_PATH + "' '" + ProgramFolder() + "' >/dev/null";
    // Zero means that the shell ran and the script ended with status 0; any other end counts as a
    // failed layout.
    return std::system(command.c_str()) == 0;
}

bool ProgramRun::WriteSaveTestFolders() const
{
    const std::string command =
        std::string("'") + QM_FIXTURE_TOOL_PATH + "' --save-tests '" + WritableFolder() + "'";
    return std::system(command.c_str()) == 0;
}
