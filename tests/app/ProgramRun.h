#pragma once
// One run of the real quellmoor program in a world of its own: a temporary program folder holding
// a copy of the binary and an empty content tree, a home folder (so the writable folder and the
// registry stay inside the test), a lock folder and a trace FIFO. The test waits for trace lines
// (blocking reads, no polling), signals the program as a user would and reads its exit status.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

class ProgramRun
{
public:
    // The trace line of the program's main window appearing.
    static constexpr const char* MainWindowShown = "window shown: Quellmoor \"Quellmoor\"";

    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    const std::string& Root() const { return m_root; }
    // Writes the fixture campaign world into the program folder with the project's fixture
    // builder; false when the builder fails. The module starts plainly unless `playDemo` asks for
    // the demo's scripts.
    bool WriteFixture(bool playDemo = false) const;
    // Lays out the program folder as run.sh does (tools/lay_out_program.sh: the bundled content
    // tree, the program and the fixture campaign, with the demo); false when the layout fails.
    bool LayOutAsRunScriptDoes() const;
    // Writes the save tests' heroes and saves ("Characters" with damaged saves, the "saveload"
    // tree) below the run's writable folder, where the program looks for heroes.
    bool WriteSaveTestFolders() const;
    std::string ProgramFolder() const { return m_root + "/prog"; }
    // Writes a file below the fixture's module folder ("testmod"), e.g. a template or the module's
    // event script ("data/testmod_events.ncs") in place of the fixture's own.
    bool WriteModuleFile(const std::string& relative, const std::string& bytes) const;
    // An interface movie of the stand-in kit's own form, "packages/core/data/<name>.gfx", in place
    // of the fixture's: its script's lines run at their frames.
    bool WriteInterfaceMovie(const std::string& name, const std::string& script, uint16_t frames = 1) const;
    // Gives the module a base-item table (rules table 6) named `sheet`, with a stack size for
    // each listed base item, and the table master "data/m2da_<master>.gda" that names it.
    bool WriteBaseItemStackSizes(const std::string& master, const std::string& sheet,
                                 const std::vector<std::pair<int32_t, int32_t>>& stackSizes) const;
    // Gives the module its zone table (rules table 96, "qm_zones") with one row: a circle of the
    // radius, labelled "qm_cloud".
    bool WriteCircleZoneTable(int32_t row, float radius) const;
    // Turns the log's "Script" channel on (it is off unless the log switches file in the program's
    // folder says otherwise), so that what scripts print reaches the log; with `commandTrace` the
    // "AI Manager" channel too, where objects trace their commands.
    bool EnableScriptLog(bool commandTrace = false) const;
    // Turns the log's channels of those names on (the log switches file, written anew).
    bool EnableLogTypes(const std::vector<std::string>& types) const;
    // Turns the log's "SniffTest" channel on, where the client script's prints go.
    bool EnableClientScriptLog() const;
    // The value a script printed on the line after the line ending in `label`; empty when it is
    // not there (yet).
    static std::string LoggedValue(const std::vector<std::string>& lines, const std::string& label);
    // Every value logged after a line ending in `label`, in the log's order.
    static std::vector<std::string> LoggedValues(const std::vector<std::string>& lines, const std::string& label);
    std::string WritableFolder() const { return m_root + "/home/Documents/Kadrith/Quellmoor"; }
    std::string LogPath() const { return WritableFolder() + "/Logs/Quellmoor_1.log"; }

    // Starts the program with the arguments (prefix: a program that runs it, such as taskset) and
    // the extra environment settings ("NAME=value", each in place of the test's own of that name);
    // without a "-width=" or "-height=" argument the game draws at 320 by 240 in a window (an
    // options file asking for one is written first if the test wrote none). The run is headless
    // (QM_HEADLESS=1) unless the settings name QM_HEADLESS. Returns the process id, or -1.
    pid_t Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                const std::vector<std::string>& prefix = {});
    // Reads trace lines until one contains `text`; false when the trace ends, nothing came for a
    // minute or two minutes passed in all (the program hung, crashed or went on without it: the
    // guard keeps the test from hanging, it is not a wait).
    bool WaitForTrace(const std::string& text);
    // Whether a line read so far contains `text`.
    bool HasSeen(const std::string& text) const;
    // Every trace line so far, including those WaitForTrace read.
    std::vector<std::string> TraceLines();
    // The exit status (0..255), or -1 when the process ended by a signal. A program that has not
    // ended after two minutes hangs: its threads' stacks go to the test's output (when a debugger
    // can attach), it is killed and the answer is -1.
    int Wait(pid_t pid);

    // The log's lines, decoded from UTF-16LE, without line breaks.
    std::vector<std::string> LogLines() const;
    // The log's lines that contain `text`.
    std::vector<std::string> LogLinesWith(const std::string& text) const;
    // The program announces little of a running game but its log: the log is read again until
    // `count` lines contain `text`; false when `seconds` pass first (a hang, not a wait). A wait for
    // the end of a long scripted run gives more than the minute, for a machine busy with other work.
    bool WaitForLogLines(const std::string& text, size_t count = 1, int seconds = 60) const;
    // For a log that grows while the game runs (a script's line every so often): each time `step`
    // more lines contain `text`, up to `most`, asks `done` whether what is logged now is what the
    // test waits for; false when the game stopped logging first.
    template <class Done>
    bool WaitForLogUntil(const std::string& text, size_t step, size_t most, Done done) const
    {
        for (size_t count = step; count <= most; count += step)
        {
            if (!WaitForLogLines(text, count))
                return false;
            if (done())
                return true;
        }
        return false;
    }
    // The log's lines once LoggedValue finds a value under `label`, or when a minute has passed.
    std::vector<std::string> WaitForLoggedValue(const std::string& label) const;
    // The same once `count` values are logged under `label` (a label and its value are two lines,
    // so a wait for the label alone can end between them).
    std::vector<std::string> WaitForLoggedValues(const std::string& label, size_t count) const;
    static std::string ReadFile(const std::string& path);
    // Reads the file again until it holds `text` (files the program writes without announcing
    // them, such as the options file); false when `seconds` (a minute) pass first.
    static bool WaitForFileText(const std::string& path, const std::string& text, int seconds = 60);
    // ydtool's print of a GFF file with blanks and line breaks taken out, so that a test can look
    // for "\"FIELD\":VALUE"; empty when the tool cannot run.
    static std::string PrintGff(const std::string& path);
    // What ydtool prints for the arguments (quoted by the caller as a shell would need them).
    static std::string RunYdtool(const std::string& arguments);
    // Names of the process's threads.
    static std::vector<std::string> ThreadNames(pid_t pid);

private:
    bool ReadTraceLine(std::string& line, int timeoutMs);
    // Moves what the FIFO holds into m_pending; the caller holds m_traceLock.
    void DrainTraceLocked();
    void DrainTraceUntilStopped();

    std::string m_root;
    int m_traceFd = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
    // The trace is read all the time, also while a test waits on the log: a program whose writes
    // filled the FIFO would otherwise block in its trace.
    std::mutex m_traceLock;
    std::condition_variable m_traceChanged;
    std::atomic<bool> m_stopReading{false};
    std::thread m_traceReader;
};
