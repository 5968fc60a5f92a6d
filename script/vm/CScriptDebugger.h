#pragma once
// CScriptDebugger: the script debugger's session on a machine stopped at a position. A break
// request makes one after the next engine command. The program has no debugger link, so its
// start step reports failure, the session is discarded at once and the script runs on; nothing
// of the link is touched before a start succeeds.
//
// A started session (StartSession, which tools and tests reach through the machine's debugger
// runner) reads the script's debug information, opens the implementer's debugger link, announces
// the stop and then serves the external debugger one received batch at a time: stepping through
// source lines, choosing a call level, dumping its variables and switching breakpoints. The
// messages and the dump's framing are described in docs/debugger.md.
//
// Every length the peer sends is checked against its batch; no reply is larger than the send
// buffer. Runs on the thread of the machine, which it holds while the session lasts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CVirtualMachine;
class ScriptDebugInfo;
struct ScriptDebugFunction;

class CScriptDebugger
{
public:
    static constexpr int32_t BufferSize = 4096;
    // A source line is sent with at most this many bytes; longer ones are cut.
    static constexpr int32_t MaxLineLength = 4080;
    static constexpr int32_t BreakpointGrowth = 32;
    // The script's debug information (or source) could not be loaded.
    static constexpr int32_t ErrorNoDebugInfo = -603;
    // The link to the external debugger could not be opened.
    static constexpr int32_t ErrorNoLink = -1;

    struct Breakpoint
    {
        bool free = true;
        bool hit = false;
        bool enabled = false;
        int32_t key = -1;
        // The name the breakpoint is registered under, then three texts of the debugger's.
        std::string texts[4];
    };

    CScriptDebugger(CVirtualMachine* machine, int32_t position);
    ~CScriptDebugger();
    CScriptDebugger(const CScriptDebugger&) = delete;
    CScriptDebugger& operator=(const CScriptDebugger&) = delete;

    // Opens the link and announces the stop; this program has no debugger, so always false.
    bool Start();
    // Starts a session for real: the debug information given, or read as the script's name with
    // the machine's debug extension when null. 0, ErrorNoDebugInfo, or ErrorNoLink.
    int32_t StartSession(std::unique_ptr<ScriptDebugInfo> info);
    // Handles one batch of debugger messages: 1 while the session goes on, 0 when it ended.
    int32_t Step();
    // Frees the buffers and closes the link of a started session.
    void Stop();

    // A whole session where the machine stopped: start, serve, stop. The position becomes the one
    // the script goes on from; the result is 0, a step's failure, or the start's failure (after
    // which the script goes on as if no debugger had been asked for).
    static int32_t RunSession(CVirtualMachine& machine, int32_t& position, std::unique_ptr<ScriptDebugInfo> info);

    int32_t GetPosition() const { return m_position; }
    // 0, or the negative result of a step that failed (the script then ends with it).
    int32_t GetResult() const { return m_result; }
    int32_t GetSelectedLevel() const { return m_selectedLevel; }
    const ScriptDebugInfo* GetDebugInfo() const { return m_info.get(); }

    // Registers a breakpoint under a name (enabled); its index in the table.
    int32_t AddBreakpoint(const std::string& name, int32_t key);
    const std::vector<Breakpoint>& GetBreakpoints() const { return m_breakpoints; }

private:
    // One call level: the position it is at and the stack count its frame begins at.
    struct CallLevel
    {
        int32_t position = 0;
        const ScriptDebugFunction* function = nullptr;
        int32_t frameBase = 0;
    };

    std::vector<CallLevel> CallLevels() const;
    // Sends the source (when not the last one sent), the current line and the dump of level 1.
    void AnnounceStop();
    void SendSource();
    void SendPosition(const CallLevel& level);
    void SendDump(int32_t level);
    // Runs the interpreter up to the next source line; false when the session is to end.
    bool StepLine(bool over);
    void ToggleBreakpoints(const std::string& name);

    // Queues one reply, sending what is queued first when it would not fit.
    void Queue(const std::string& message);
    void Flush();

    CVirtualMachine* m_machine;
    int32_t m_position;
    int32_t m_result = 0;
    bool m_started = false;
    bool m_linkFailed = false;
    std::unique_ptr<ScriptDebugInfo> m_info;
    std::vector<uint8_t> m_receiveBuffer;
    std::vector<uint8_t> m_sendBuffer;
    std::string m_lastSourceSent;
    std::vector<Breakpoint> m_breakpoints;
    int32_t m_selectedLevel = 1;
};
