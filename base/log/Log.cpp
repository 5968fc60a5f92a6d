#include "base/log/Log.h"

#include "base/files/FileAccess.h"
#include "base/ini/IniSection.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "platform/win32/ShellFolders.h"

#include <ctime>
#include <vector>

namespace YDBase
{
namespace
{
const char16_t* const kKindNames[Log::KindCount] = {
    u"Error", u"Assert", u"Warning", u"Logging", u"File Access", u"ResMan", u"World Database", u"Input",
    u"Compression", u"Memory", u"Memory Heap", u"Finite State", u"AI Manager", u"GUI",
    u"QM Download Manager (QMDM)", u"Network", u"Physics", u"Pathfinding", u"Compiler", u"SniffTest", u"Script",
    u"Audio", u"General", u"GFF", u"Netlayer", u"Animation", u"Graphics", u"Toolset Main Application",
    u"Toolset Plugin System", u"Combat", u"CombatDebug", u"Platform", u"Gameside Animation",
    u"Game Object Update", u"Dialog", u"Smart Objects", u"Facial Animation", u"Environments", u"Profiling",
    u"Stats", u"ScriptClient", u"AreaTransition", u"LayoutStreaming", u"DialogLog", u"2DASystem", u"INISystem",
    u"OnlineFeatures", u"Tirrel",
};

// Kinds too chatty to be on unless asked for.
const uint16_t kOffByDefault[] = {13, 17, 20, 23, 25, 29, 30, 32, 33, 39, 42, 44, 47};

constexpr char16_t kConfigPath[] = u".\\YDLog.ini";
constexpr char16_t kConfigSection[] = u"LogTypes";

// The runtime's standard date text: "Www Mmm dd hh:mm:ss yyyy", day padded with a space.
YDString DateText()
{
    static const char16_t* const days[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    static const char16_t* const months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return YDString::Formatted(u"%ls %ls%3d %02d:%02d:%02d %d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                               t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
}
}

struct Log::State
{
    YDString name;
    YDString folder;
    YDString filePath;
    std::unique_ptr<YDFileAccess::FileAccess> file;
    uint32_t lineCount = 0;
    uint32_t lineLimit = DefaultLineLimit;
    uint8_t fileNumber = 0;
    uint8_t numberOfFiles = DefaultNumberOfFiles;
    char16_t message[BufferSize] = {};
    Multithreading::Mutex lock{true};
    // Lines logged before the first file opened (the start-up reads its settings before the log
    // has its folder); they are written into the first file. Bounded, so that a log whose file
    // never opens does not grow.
    std::vector<std::vector<uint8_t>> early;
    bool hadFile = false;
};

namespace
{
constexpr size_t kMaxEarlyLines = 256;

// A write the system cut short is taken back whole: a half line, or half a character, would make
// every later line of the UTF-16 file unreadable.
bool WriteWhole(YDFileAccess::FileAccess& file, const void* bytes, size_t count)
{
    const int64_t start = file.Tell();
    if (file.Write(bytes, 1, count) == count)
        return true;
    if (start >= 0 && file.Seek(YDFileAccess::kSeekBegin, start) == start)
        file.SetEndOfFile();
    return false;
}
}

Log::Log() : m_state(std::make_unique<State>())
{
    for (auto& k : m_kinds)
        k.store(1, std::memory_order_relaxed);
    for (uint16_t k : kOffByDefault)
        m_kinds[k].store(0, std::memory_order_relaxed);

    std::u16string documents;
    if (Win32::GetPersonalFolder(documents))
        m_state->folder = YDString::Formatted(u"%ls\\Kadrith\\Quellmoor\\Logs\\", documents.c_str());
    else
        m_state->folder = u"..\\Logs\\";
    m_state->name = u"Quellmoor";
    ReadConfig();
}

Log::~Log()
{
    Close();
}

void Log::Open(const YDString& name, uint8_t numberOfFiles, uint32_t lineLimit)
{
    if (name.Length() == 0 || numberOfFiles == 0)
        return;
    {
        Multithreading::ScopedLock guard(m_state->lock);
        m_state->numberOfFiles = numberOfFiles;
        m_state->fileNumber = 0;
        if (lineLimit != 0)
            m_state->lineLimit = lineLimit;
        m_state->name = name;
    }
    OpenFile();
}

void Log::OpenFile()
{
    if (!m_logging.load(std::memory_order_relaxed))
        return;
    Multithreading::ScopedLock guard(m_state->lock);
    OpenNumberedFile(1, true);
}

bool Log::OpenNumberedFile(uint8_t number, bool append)
{
    State& s = *m_state;
    s.file.reset();
    s.filePath.clear();
    s.fileNumber = number;
    s.lineCount = 0;

    YDString path = s.folder;
    if (path.Length() != 0 && path.c_str()[path.Length() - 1] != u'\\' && path.c_str()[path.Length() - 1] != u'/')
        path += u"\\";
    path += s.name;
    path += u"_";
    path.AppendUnsigned(number);
    path += u".log";

    auto file = std::make_unique<YDFileAccess::FileAccess>(
        path, YDFileAccess::kGenericWrite, append ? YDFileAccess::kOpenAlways : YDFileAccess::kCreateAlways, -1);
    if (!file->IsOpen())
        return false; // the log goes on without a file: messages are dropped

    file->Seek(YDFileAccess::kSeekEnd, 0);
    // A file that a failed write left with an odd size would put every later character out of step.
    const int64_t size = file->GetSize();
    if (size > 0 && size % 2 != 0 && file->Seek(YDFileAccess::kSeekBegin, size - 1) == size - 1)
        file->SetEndOfFile();
    if (file->GetSize() == 0)
    {
        static const uint8_t mark[2] = {0xFF, 0xFE};
        WriteWhole(*file, mark, sizeof mark);
    }
    YDString header = DateText();
    header += u"\r\n================================================================================";
    header += u"\r\nLEVEL\tMESSAGE";
    header += u"\r\n";
    std::vector<uint8_t> headerBytes(header.Length() * 2u);
    for (uint32_t i = 0; i < header.Length(); ++i)
    {
        headerBytes[2 * i] = static_cast<uint8_t>(header.c_str()[i] & 0xFF);
        headerBytes[2 * i + 1] = static_cast<uint8_t>(header.c_str()[i] >> 8);
    }
    WriteWhole(*file, headerBytes.data(), headerBytes.size());

    s.file = std::move(file);
    s.filePath = path;
    if (!s.hadFile)
    {
        s.hadFile = true;
        for (const std::vector<uint8_t>& line : s.early)
        {
            WriteWhole(*s.file, line.data(), line.size());
            ++s.lineCount;
        }
        s.early.clear();
        s.early.shrink_to_fit();
    }
    return true;
}

void Log::Close()
{
    Multithreading::ScopedLock guard(m_state->lock);
    m_state->file.reset();
    m_state->filePath.clear();
}

void Log::PrintPacked(const char* sourceFile, int line, LogKind kind, const char16_t* format, const FormatArg* args,
                      size_t count, bool flush)
{
    const uint16_t k = static_cast<uint16_t>(kind);
    if (k > KindCount)
        return;
    // Kind 48 has no switch of its own: it is written whenever logging is on.
    const bool on = k == KindCount ? m_logging.load(std::memory_order_relaxed) != 0
                                   : m_kinds[k].load(std::memory_order_relaxed) != 0;
    if (!on)
        return;

    State& s = *m_state;
    Multithreading::ScopedLock guard(s.lock);
    s.message[0] = 0;
    if (format && FormatWide(s.message, BufferSize, format, args, count) < 0)
    {
        // A malformed format still says what the caller meant to say.
        size_t i = 0;
        for (; format[i] && i + 1 < BufferSize; ++i)
            s.message[i] = format[i];
        s.message[i] = 0;
    }
    WriteLine(sourceFile, line, k, s.message, flush);
}

void Log::WriteLine(const char*, int, uint16_t kind, const char16_t* text, bool)
{
    State& s = *m_state;
    Multithreading::ScopedLock guard(s.lock);
    if (!m_logging.load(std::memory_order_relaxed))
        return;
    if (!s.file && (s.hadFile || s.early.size() >= kMaxEarlyLines))
        return;
    if (s.file && s.lineCount > s.lineLimit)
    {
        if (s.numberOfFiles > 1)
        {
            // On to the next file, emptied: the oldest lines go, the disk use stays bounded.
            if (!OpenNumberedFile(static_cast<uint8_t>(s.fileNumber % s.numberOfFiles + 1), false))
                return;
        }
        else
        {
            s.lineCount = 0;
        }
    }

    // Kind name, tab, message, line break: at most BufferSize - 1 characters, the line break kept
    // even when the message is cut, so that lines never run together.
    char16_t lineText[BufferSize];
    size_t n = 0;
    char16_t number[8];
    const char16_t* name = kind < KindCount ? kKindNames[kind] : nullptr;
    if (!name)
    {
        // Only kind 48 gets here; no allocation on the way to the file.
        uint16_t v = kind;
        size_t d = 0;
        char16_t rev[8];
        do
        {
            rev[d++] = static_cast<char16_t>(u'0' + v % 10);
            v /= 10;
        } while (v && d < 7);
        for (size_t i = 0; i < d; ++i)
            number[i] = rev[d - 1 - i];
        number[d] = 0;
        name = number;
    }
    const size_t limit = BufferSize - 1 - 2;
    for (size_t i = 0; name[i] && n < limit; ++i)
        lineText[n++] = name[i];
    if (n < limit)
        lineText[n++] = u'\t';
    for (size_t i = 0; text && text[i] && n < limit; ++i)
        lineText[n++] = text[i];
    lineText[n++] = u'\r';
    lineText[n++] = u'\n';

    uint8_t bytes[BufferSize * 2];
    for (size_t i = 0; i < n; ++i)
    {
        bytes[2 * i] = static_cast<uint8_t>(lineText[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(lineText[i] >> 8);
    }
    // Each line goes straight to the system (the file object keeps no buffer of its own), so a
    // crash of the process loses nothing; forcing every line to the disk would cost a disk
    // round trip per line, so the flush flag asks for no more than that.
    if (!s.file)
    {
        s.early.emplace_back(bytes, bytes + n * 2);
        return;
    }
    WriteWhole(*s.file, bytes, n * 2);
    ++s.lineCount;
}

YDString Log::GetKindName(uint16_t kind)
{
    if (kind < KindCount)
        return YDString(kKindNames[kind]);
    return YDString::Formatted(u"%d", static_cast<int>(kind));
}

void Log::SetKindEnabled(uint16_t kind, bool on)
{
    Multithreading::ScopedLock guard(m_state->lock);
    if (kind < KindCount)
        m_kinds[kind].store(on ? 1 : 0, std::memory_order_relaxed);
    else if (kind == KindCount)
        for (auto& k : m_kinds)
            k.store(on ? 1 : 0, std::memory_order_relaxed);
    // Assertions are never silenced.
    m_kinds[static_cast<uint16_t>(LogKind::Assert)].store(1, std::memory_order_relaxed);
}

void Log::DisableKind(uint16_t kind)
{
    SetKindEnabled(kind, false);
}

bool Log::IsKindEnabled(uint16_t kind) const
{
    if (kind < KindCount)
        return m_kinds[kind].load(std::memory_order_relaxed) != 0;
    return kind == KindCount && m_logging.load(std::memory_order_relaxed) != 0;
}

void Log::ReadConfig()
{
    ReadConfig(YDString(kConfigPath));
}

void Log::ReadConfig(const YDString& iniPath)
{
    const YDString section(kConfigSection);
    for (uint16_t k = 0; k < KindCount; ++k)
    {
        YDString value;
        if (IniSection::ReadString(value, iniPath, section, YDString(kKindNames[k])))
            m_kinds[k].store(value.ToInt() > 0 ? 1 : 0, std::memory_order_relaxed);
    }
}

void Log::SetLoggingEnabled(bool on)
{
    m_logging.store(on ? 1 : 0, std::memory_order_relaxed);
}

bool Log::IsLoggingEnabled() const
{
    return m_logging.load(std::memory_order_relaxed) != 0;
}

void Log::SetWarningPopupsShown(bool shown)
{
    m_warningPopups.store(shown ? 1 : 0, std::memory_order_relaxed);
}

bool Log::AreWarningPopupsShown() const
{
    return m_warningPopups.load(std::memory_order_relaxed) != 0;
}

void Log::SetFolder(const YDString& folder)
{
    Multithreading::ScopedLock guard(m_state->lock);
    m_state->folder = folder;
}

YDString Log::GetFolder() const
{
    Multithreading::ScopedLock guard(m_state->lock);
    return m_state->folder;
}

YDString Log::GetName() const
{
    Multithreading::ScopedLock guard(m_state->lock);
    return m_state->name;
}

YDString Log::GetFilePath() const
{
    Multithreading::ScopedLock guard(m_state->lock);
    return m_state->filePath;
}
}
