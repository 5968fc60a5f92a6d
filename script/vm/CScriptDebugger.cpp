/*
 * Serves one debugging session over the implementer's debugger link while the machine stands still
 * at a position. A session loads the debug information, connects and announces the stop; Step then
 * polls the link, works through each received batch, and runs the interpreter when asked for
 * another source line. Replies are built as tagged byte strings, gathered by Queue and sent by
 * Flush, whose first failed send ends the session. The position is the state shared by all of
 * this: a step moves it, the call levels and the dump are worked out from it, and the machine
 * takes it back when the session closes.
 */
#include "script/vm/CScriptDebugger.h"

#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"
#include "script/vm/ScriptCode.h"
#include "script/vm/ScriptDebugInfo.h"
#include "script/vm/ScriptStepContext.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t DebugInfoLoadPriority = 3;

// Keeps the narrow copy in a local because the pointer from c_str() must stay valid until the
// std::string has taken its bytes.
std::string Utf8(const YDBase::YDString& text)
{
    const YDBase::YDStringNarrow narrow = text.ToMultiByte();
    return std::string(narrow.c_str(), narrow.Length());
}

YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString s;
    s.AssignNarrow(text.c_str());
    return s;
}

// Appends a tagged integer of five bytes: 'i', then the value with its highest byte first. 300
// becomes 'i' 00 00 01 2C. The cast to unsigned keeps the shifts well defined for negative values,
// so -1 goes out as FF FF FF FF.
void PutInt(std::string& out, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    out += 'i';
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((u >> shift) & 0xFF);
}

// Appends 's', a four-byte length with the highest byte first, then the raw bytes without a
// terminator; "abc" takes 1 + 4 + 3 = 8 bytes. The length counts bytes, not characters, so any
// cutting must happen before the call.
void PutString(std::string& out, const std::string& text)
{
    out += 's';
    const uint32_t n = static_cast<uint32_t>(text.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((n >> shift) & 0xFF);
    out += text;
}

// The caller must have checked that four bytes are there. The bytes are widened to unsigned before
// shifting, since a top byte of 0x80 or more would otherwise be shifted into the sign bit of an
// int.
int32_t ReadBig32(const uint8_t* p)
{
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// A text cut to what one reply may carry.
std::string Cut(std::string text)
{
    // The limit leaves room for framing within one send buffer. The largest replies carry a 3-byte
    // tag, a 5-byte integer, 5 bytes of string header and the closing 'e': 14 + 4080 = 4094 of
    // 4096. A new reply with more fields must be checked against this sum, because Queue drops
    // what exceeds the buffer.
    if (text.size() > static_cast<size_t>(CScriptDebugger::MaxLineLength))
        text.resize(CScriptDebugger::MaxLineLength);
    return text;
}

// The length test comes first so that memcmp never reads past the end of the batch when fewer
// bytes are left than the tag has.
bool Begins(const uint8_t* at, size_t left, const char* text)
{
    const size_t n = std::strlen(text);
    return left >= n && std::memcmp(at, text, n) == 0;
}
}

CScriptDebugger::CScriptDebugger(CVirtualMachine* machine, int32_t position) : m_machine(machine), m_position(position)
{
}

// Covers the early returns of a session. After an explicit Stop the second call does not
// disconnect again, as m_started is false by then.
CScriptDebugger::~CScriptDebugger()
{
    Stop();
}

bool CScriptDebugger::Start()
{
    return false;
}

int32_t CScriptDebugger::StartSession(std::unique_ptr<ScriptDebugInfo> info)
{
    // Without a link or a running script level there is nothing to debug, so this is settled
    // before any resource is loaded.
    CVirtualMachineCmdImplementer* link = m_machine ? m_machine->GetCommandImplementer() : nullptr;
    const int32_t levelIndex = m_machine ? m_machine->GetCurrentLevel() : -1;
    if (!link || levelIndex < 0)
        return ErrorNoLink;
    // Information handed in by the caller is used as it is; otherwise it is found by the current
    // level's name plus the debug extension, and both a missing resource and a failed read refuse
    // the session.
    if (!info)
    {
        const YDBase::YDString name = m_machine->GetLevel(levelIndex).name + m_machine->GetDebugExtension();
        YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(name, DebugInfoLoadPriority);
        auto read = std::make_unique<ScriptDebugInfo>();
        if (!handle.GetData() ||
            !read->Read(std::span<const uint8_t>(handle.GetData(), handle.GetSize()), Utf8(name).c_str()))
        {
            QM_LOG(Script, u"No debugger for %ls: its debug information %ls could not be loaded",
                   m_machine->GetLevel(levelIndex).name.c_str(), name.c_str());
            return ErrorNoDebugInfo;
        }
        info = std::move(read);
    }
    m_info = std::move(info);
    // Connecting comes after the debug information is at hand, so a script without it never opens
    // the link. m_started is set only on success, which keeps Stop from disconnecting a link that
    // did not open.
    if (!link->DebuggerConnect())
        return ErrorNoLink;
    m_started = true;
    // The receive buffer needs its full size, not just capacity, because the link writes straight
    // into its storage. The send buffer starts empty and only grows up to the reserved size.
    m_receiveBuffer.assign(BufferSize, 0);
    m_sendBuffer.reserve(BufferSize);
    AnnounceStop();
    return 0;
}

void CScriptDebugger::Stop()
{
    m_receiveBuffer.clear();
    m_sendBuffer.clear();
    if (m_started && m_machine && m_machine->GetCommandImplementer())
        m_machine->GetCommandImplementer()->DebuggerDisconnect();
    m_started = false;
}

// When the start fails, the caller's position is left untouched and the script can go on from
// where it stopped. After a started session the position is handed back whatever ended it,
// together with the result of the last failed step or 0.
int32_t CScriptDebugger::RunSession(CVirtualMachine& machine, int32_t& position, std::unique_ptr<ScriptDebugInfo> info)
{
    CScriptDebugger debugger(&machine, position);
    const int32_t started = debugger.StartSession(std::move(info));
    if (started != 0)
        return started;
    while (debugger.Step() == 1)
    {
    }
    debugger.Stop();
    position = debugger.GetPosition();
    return debugger.GetResult();
}

int32_t CVirtualMachine::EnterDebugger(int32_t& position)
{
    // A break request raised while a debugger holds the machine is dropped.
    if (m_inDebugger)
        return 0;
    // The flag must be set before the session runs, because stepping calls Execute on this same
    // machine and a break request raised there would otherwise open a second debugger inside the
    // first.
    m_inDebugger = true;
    int32_t result = 0;
    // An installed runner replaces the built-in session entirely and receives the position by
    // reference, so it decides where the script continues.
    if (m_debuggerRunner)
    {
        result = m_debuggerRunner(m_debuggerRunnerContext, *this, position);
        // A session that could not start leaves the script to go on.
        if (result == CScriptDebugger::ErrorNoDebugInfo || result == CScriptDebugger::ErrorNoLink)
            result = 0;
    }
    else
    {
        CScriptDebugger debugger(this, position);
        if (debugger.Start())
        {
            while (debugger.Step() == 1)
            {
            }
            debugger.Stop();
            position = debugger.GetPosition();
            result = debugger.GetResult();
        }
    }
    m_inDebugger = false;
    return result;
}

// Reuses the first free slot before growing, so indexes already given out keep their meaning. With
// 32 slots all taken, the table grows to 64 and the new breakpoint gets index 32. Growing moves
// the elements, so callers should hold the index and not a reference.
int32_t CScriptDebugger::AddBreakpoint(const std::string& name, int32_t key)
{
    auto slot = std::find_if(m_breakpoints.begin(), m_breakpoints.end(), [](const Breakpoint& b) { return b.free; });
    if (slot == m_breakpoints.end())
    {
        const size_t used = m_breakpoints.size();
        m_breakpoints.reserve(used + BreakpointGrowth);
        m_breakpoints.resize(used + BreakpointGrowth);
        slot = m_breakpoints.begin() + static_cast<std::ptrdiff_t>(used);
    }
    *slot = Breakpoint();
    slot->free = false;
    slot->enabled = true;
    slot->key = key;
    slot->texts[0] = name;
    return static_cast<int32_t>(slot - m_breakpoints.begin());
}

// Flips each breakpoint of that name on its own: if one of two is enabled, they swap states. A
// name that matches none changes nothing.
void CScriptDebugger::ToggleBreakpoints(const std::string& name)
{
    for (Breakpoint& b : m_breakpoints)
        if (!b.free && b.texts[0] == name)
            b.enabled = !b.enabled;
}

// --- The message loop -------------------------------------------------------------------------

int32_t CScriptDebugger::Step()
{
    if (!m_started || m_linkFailed)
        return 0;
    CVirtualMachineCmdImplementer* link = m_machine->GetCommandImplementer();
    int32_t length = BufferSize;
    const int32_t received = link->DebuggerReceive(m_receiveBuffer.data(), length);
    bool goOn = true;
    // Nothing received is not an end: the batch is skipped, the link gets its idle call and the
    // result stays 1, so the caller's loop polls again.
    if (received == 1 && length > 0)
    {
        // The length reported by the link is capped at the buffer's size before it bounds any
        // read.
        const size_t size = std::min<size_t>(static_cast<size_t>(length), m_receiveBuffer.size());
        const uint8_t* batch = m_receiveBuffer.data();
        size_t at = 0;
        while (goOn && at < size)
        {
            const uint8_t* p = batch + at;
            const size_t left = size - at;
            if (Begins(p, left, "D0Xe") || Begins(p, left, "D41e"))
            {
                goOn = false;
            }
            else if (Begins(p, left, "D42e") || Begins(p, left, "D43e"))
            {
                // The command is consumed before the step runs. If the step ends the session, the
                // loop stops and the remaining commands of the batch are not handled.
                at += 4;
                goOn = StepLine(p[2] == '3');
            }
            else if (Begins(p, left, "D2Fi") && left >= 9 && p[8] == 'e')
            {
                // The frame is nine bytes: the tag with its 'i', four bytes of level and the
                // closing 'e'. Levels count from 1, the innermost call. With three levels, a
                // request for 5 keeps the earlier selection, yet position and dump are still sent,
                // so the peer gets an answer.
                const int32_t level = ReadBig32(p + 4);
                at += 9;
                const std::vector<CallLevel> levels = CallLevels();
                if (level >= 1 && level <= static_cast<int32_t>(levels.size()))
                    m_selectedLevel = level;
                const int32_t shown = std::min<int32_t>(m_selectedLevel, static_cast<int32_t>(levels.size()));
                if (shown >= 1)
                    SendPosition(levels[static_cast<size_t>(shown - 1)]);
                SendDump(m_selectedLevel);
            }
            else if (Begins(p, left, "D3Fs") && left >= 8)
            {
                // Read as unsigned, so a negative length turns into a huge one and fails the first
                // test below. That test also has to stand first: it guarantees that left - 8 - n
                // cannot wrap around.
                const uint32_t n = static_cast<uint32_t>(ReadBig32(p + 4));
                // The name and its closing "e" must lie inside the batch.
                if (n > left - 8 || left - 8 - n < 1 || p[8 + n] != 'e')
                    break;
                const std::string name(reinterpret_cast<const char*>(p + 8), n);
                at += 9 + n;
                ToggleBreakpoints(name);
                SendDump(m_selectedLevel);
                if (!name.empty())
                {
                    std::string echo = "G3S";
                    PutString(echo, Cut(name));
                    echo += 'e';
                    Queue(echo);
                }
            }
            else
            {
                // An unknown or truncated command: the rest of the batch cannot be framed.
                break;
            }
            // Sends the replies of each command before the next one is looked at, so a later
            // command that cannot be framed does not hold them back.
            Flush();
        }
    }
    link->DebuggerIdle();
    return goOn && !m_linkFailed ? 1 : 0;
}

bool CScriptDebugger::StepLine(bool over)
{
    const int32_t levelIndex = m_machine->GetCurrentLevel();
    if (levelIndex < 0 || m_position < 0)
        return false;
    const CVirtualMachineScript& level = m_machine->GetLevel(levelIndex);
    // Line and depth are taken before Execute moves m_position; read afterwards they would
    // describe the new stop instead of the start.
    ScriptStepContext step;
    step.info = m_info.get();
    step.startLine = m_info->FindLine(m_position);
    step.startDepth = m_machine->GetReturnDepth();
    step.stepOver = over;
    const int32_t result = m_machine->Execute(m_position, level.code, level.codeLength, &step);
    // The failure is kept in m_result, which is how it gets through RunSession to the machine
    // after the session has closed.
    if (result < 0)
    {
        m_result = result;
        return false;
    }
    // The run ended (the script returned or stopped): the script finishes outside the debugger.
    const int32_t line = m_position == -1 ? 0 : m_info->LineStartingAt(m_position);
    // A stop on the starting line ends the session as well, so every announcement after a step
    // shows another line than the one the step began on.
    if (line == 0 || line == step.startLine)
        return false;
    // The earlier selection belonged to the call levels before the step, which may have changed,
    // so the innermost level is chosen again.
    m_selectedLevel = 1;
    AnnounceStop();
    return true;
}

// --- Replies -----------------------------------------------------------------------------------

void CScriptDebugger::Queue(const std::string& message)
{
    // Messages are kept whole: with 4000 bytes queued and a 200-byte reply, the 4000 are sent
    // first and the reply opens the next send.
    if (m_sendBuffer.size() + message.size() > static_cast<size_t>(BufferSize))
        Flush();
    if (message.size() > static_cast<size_t>(BufferSize))
        return;
    m_sendBuffer.insert(m_sendBuffer.end(), message.begin(), message.end());
}

void CScriptDebugger::Flush()
{
    if (m_sendBuffer.empty() || m_linkFailed)
    {
        m_sendBuffer.clear();
        return;
    }
    // A failed send is final. Later flushes just discard their data, and Step returns 0, so the
    // session winds down without touching the send side again.
    if (!m_machine->GetCommandImplementer()->DebuggerSend(m_sendBuffer.data(), static_cast<int32_t>(m_sendBuffer.size())))
        m_linkFailed = true;
    m_sendBuffer.clear();
}

void CScriptDebugger::AnnounceStop()
{
    SendSource();
    const std::vector<CallLevel> levels = CallLevels();
    if (!levels.empty())
        SendPosition(levels.front());
    SendDump(1);
    Flush();
}

void CScriptDebugger::SendSource()
{
    const int32_t levelIndex = m_machine->GetCurrentLevel();
    if (levelIndex < 0)
        return;
    const YDBase::YDString name = m_machine->GetLevel(levelIndex).name + m_machine->GetSourceExtension();
    const std::string key = Utf8(name);
    // The key is recorded only after all lines were queued, so a source that could not be loaded
    // is tried again at the next stop, while stepping within one script sends its text once.
    if (key == m_lastSourceSent)
        return;
    YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(name, DebugInfoLoadPriority);
    if (!handle.GetData())
    {
        QM_LOG(Script, u"The debugger has no source for %ls", name.c_str());
        return;
    }
    const char* text = reinterpret_cast<const char*>(handle.GetData());
    const size_t size = handle.GetSize();
    size_t begin = 0;
    int32_t lineNumber = 1;
    while (begin < size)
    {
        const void* found = std::memchr(text + begin, '\n', size - begin);
        const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        size_t stop = end;
        if (stop > begin && text[stop - 1] == '\r')
            --stop;
        std::string message = "G1L";
        PutInt(message, lineNumber);
        PutString(message, Cut(std::string(text + begin, stop - begin)));
        message += 'e';
        Queue(message);
        begin = end + 1;
        ++lineNumber;
    }
    m_lastSourceSent = key;
}

void CScriptDebugger::SendPosition(const CallLevel& level)
{
    std::string message = "G1D";
    PutInt(message, m_info->FindLine(level.position));
    message += 'e';
    Queue(message);
}

// Lists the calls from the innermost outwards, followed by the globals as a last level of their
// own when the debug information has them. The peer's level numbers are indexes into this list
// plus 1, so its order must not change. It is empty when the script has no position.
std::vector<CScriptDebugger::CallLevel> CScriptDebugger::CallLevels() const
{
    std::vector<CallLevel> levels;
    if (m_position < 0 || !m_info)
        return levels;
    const CVirtualMachineStack& stack = m_machine->GetStack();
    int32_t depth = m_machine->GetReturnDepth();
    int32_t position = m_position;
    for (;;)
    {
        CallLevel level;
        level.position = position;
        level.function = m_info->FindFunction(position);
        // At depth 0 no call is open and the frame starts at the bottom of the stack.
        level.frameBase = depth >= 1 ? m_machine->GetFrameCount(depth) : 0;
        levels.push_back(level);
        if (depth <= 0)
            break;
        const int32_t back = m_machine->GetReturnPosition(depth - 1);
        // -1 is the outermost return of this script level: its callers are another script's.
        if (back == -1 || back < 6)
            break;
        // Moves from the return position to a point before it, so the line found is that of the
        // call and not of what follows it: a return position of 50 gives 44. The check above keeps
        // this from going negative.
        position = back - 6;
        --depth;
    }
    if (const ScriptDebugFunction* globals = m_info->FindFunctionByName(ScriptDebugInfo::GlobalsName))
    {
        CallLevel level;
        level.position = -1;
        level.function = globals;
        // Globals are addressed from the stack's base position, not from a call's frame, and the
        // position of -1 marks a level that is not at any instruction.
        level.frameBase = stack.GetBasePosition();
        levels.push_back(level);
    }
    return levels;
}

void CScriptDebugger::SendDump(int32_t selected)
{
    CVirtualMachineCmdImplementer* implementer = m_machine->GetCommandImplementer();
    const CVirtualMachineStack& stack = m_machine->GetStack();
    const std::vector<CallLevel> levels = CallLevels();

    auto typeName = [&](const std::string& type) -> YDBase::YDString {
        if (type == "v")
            return u"void";
        if (type == "i")
            return u"int";
        if (type == "f")
            return u"float";
        if (type == "o")
            return u"object";
        if (type == "s")
            return u"string";
        // Structures are looked up before the engine types, whose codes are 'e' and a digit: "e2"
        // asks the implementer for the name of structure 2.
        if (const ScriptDebugStructure* s = m_info->FindStructure(type))
            return YDBase::YDString(u"struct ") + Wide(s->name);
        if (type.size() == 2 && type[0] == 'e')
            return implementer->GetEngineStructureName(type[1] - '0');
        return {};
    };
    auto value = [&](const std::string& type, int64_t cell) -> YDBase::YDString {
        // The cell index comes from the debug information and the frame, so it is checked against
        // the live stack. A cell whose type differs from the declared one also shows as "{}", for
        // instance a variable whose cell does not hold its value yet.
        if (cell < 0 || cell >= stack.GetCount())
            return u"{}";
        const CVirtualMachineCell& c = stack.GetCell(static_cast<int32_t>(cell));
        if (type == "i" && c.type == ScriptCode::TypeInt)
            return YDBase::YDString::Formatted(u"%d", c.value.i);
        if (type == "f" && c.type == ScriptCode::TypeFloat)
            return YDBase::YDString::Formatted(u"%f", static_cast<double>(c.value.f));
        if (type == "o" && c.type == ScriptCode::TypeObject)
            return YDBase::YDString::Formatted(u"%08x", static_cast<uint32_t>(c.value.i));
        if (type == "s" && c.type == ScriptCode::TypeString && c.value.s)
            return YDBase::YDString::Formatted(u"%c%s%c", u'"', *c.value.s, u'"');
        return u"{}";
    };
    auto variable = [&](const YDBase::YDString& type, const YDBase::YDString& name, const YDBase::YDString& text) {
        return YDBase::YDString::Formatted(u"%s %s = %s", type, name, text);
    };
    auto entry = [&](const char* tag, const YDBase::YDString& text) {
        std::string message = tag;
        PutString(message, Cut(Utf8(text)));
        message += 'e';
        Queue(message);
    };
    // Needs a level with a function; both callers check that. For parameters alone it takes the
    // function's first parameterCount entries, which relies on the debug information listing
    // parameters ahead of locals.
    auto variablesOf = [&](const CallLevel& level, bool parametersOnly) {
        std::vector<YDBase::YDString> out;
        const int32_t index = m_info->IndexOf(level.function);
        int32_t seen = 0;
        for (const ScriptDebugVariable& v : m_info->variables)
        {
            if (v.function != index)
                continue;
            if (parametersOnly && seen >= level.function->parameterCount)
                break;
            ++seen;
            // Offsets are in bytes and a cell counts as four: frame base 10 and offset 8 give cell
            // 12. The sum is made in 64 bits so that a large offset cannot overflow before the
            // range check.
            out.push_back(variable(typeName(v.type), Wide(v.name),
                                   value(v.type, static_cast<int64_t>(level.frameBase) + v.offset / 4)));
        }
        return out;
    };
    auto header = [&](const CallLevel& level) -> YDBase::YDString {
        if (!level.function)
            return YDBase::YDString::Formatted(u"%s", YDBase::YDString(u"(unknown)"));
        if (!level.function->name.empty() && level.function->name[0] == '#')
            return YDBase::YDString::Formatted(u"%s", Wide(level.function->name));
        YDBase::YDString parameters;
        for (const YDBase::YDString& p : variablesOf(level, true))
        {
            if (!parameters.IsEmpty())
                parameters += u", ";
            parameters += p;
        }
        return YDBase::YDString::Formatted(u"%s %s(%s) at line %d", typeName(level.function->returnType),
                                           Wide(level.function->name), parameters, m_info->FindLine(level.position));
    };

    // Opens the dump, which the "G3Ee" at the end closes; the variables and call levels between
    // them belong together, even if Queue spreads them over several sends.
    Queue("G3Ce");
    const int32_t levelIndex = m_machine->GetCurrentLevel();
    // Without a caller of kind 1 the object is -1, shown as ffffffff.
    const int32_t self = levelIndex >= 0 && m_machine->GetCallerKind(levelIndex) == 1 ? m_machine->GetCallerId(levelIndex) : -1;
    entry("G3V", variable(u"object", u"OBJECT_SELF", YDBase::YDString::Formatted(u"%08x", static_cast<uint32_t>(self))));
    // A selection beyond the present levels simply lists no variables; the call levels below are
    // sent in any case.
    if (selected >= 1 && selected <= static_cast<int32_t>(levels.size()))
    {
        const CallLevel& level = levels[static_cast<size_t>(selected - 1)];
        if (level.function)
            for (const YDBase::YDString& v : variablesOf(level, false))
                entry("G3V", v);
    }
    for (size_t i = 0; i < levels.size(); ++i)
    {
        std::string message = "G3K";
        PutInt(message, static_cast<int32_t>(i + 1));
        PutString(message, Cut(Utf8(header(levels[i]))));
        message += 'e';
        Queue(message);
    }
    Queue("G3Ee");
}
