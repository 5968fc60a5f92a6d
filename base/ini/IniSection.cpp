/*
 * Reads and writes string settings in ini files, checks such a file for damage, and holds a queue
 * of entries. An empty value is written as a marker text and turned back into an empty one on
 * reading, so both directions must use the same marker. Texts holding a line break are refused
 * before anything is written. The damage check only classifies and logs; it leaves the file as it
 * is. The entry queue works apart from the file functions and gives entries back in the order they
 * were added.
 */
#include "base/ini/IniSection.h"

#include "base/log/Log.h"
#include "base/text/Utf8Text.h"
#include "platform/win32/Files.h"
#include "platform/win32/ProfileStrings.h"

#include <string_view>

namespace
{
constexpr char16_t kUnassigned[] = u"(UNASSIGNED)";
constexpr size_t kValueBufferSize = 256;

// A line break inside a name or value would spread it over two lines of the file, where the second
// part could be read back as a key or section of its own.
bool HasLineBreak(const YDBase::YDString& text)
{
    return text.FindFirstOf(u"\r\n") >= 0;
}

// A line the reader takes as meant: blank, a comment, a section header or a key with its value.
bool IsSettingsLine(std::string_view line)
{
    // The caller splits at \n alone, so lines of a CRLF file still end in \r here.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!YDBase::IsUtf8Text(line))
        return false;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return true;
    const char c = line[first];
    if (c == ';' || c == '#')
        return true;
    if (c == '[')
        return line.find(']', first) != std::string_view::npos;
    // The = must come after the first non-blank character: "a=1" passes, while "=1" has no key
    // name and fails.
    return line.find('=') != std::string_view::npos && line.find('=') > first;
}
}

IniSection::Damage IniSection::CheckFile(const YDBase::YDString& file)
{
    std::string bytes;
    // A failed read counts as no damage, so ReportDamage logs nothing and returns false for it.
    if (!Win32::ReadWholeFile(Win32::NativePath(file.c_str()), bytes, Win32::ProfileReader::MaxFileBytes()))
        return Damage::None;
    if (bytes.empty())
        return Damage::Empty;
    std::string_view text(bytes);
    // A byte-order mark is the editor's, not the file's text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // A file holding only a byte-order mark has no text left here, skips the loop and counts as
    // undamaged.
    for (size_t start = 0; start < text.size();)
    {
        const size_t end = text.find('\n', start);
        if (!IsSettingsLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return Damage::Garbled;
        // Reached only when the last line is well formed but lacks its newline: "a=1\nb=2" gives
        // Cut, whereas "a=1\nb" has already returned Garbled.
        if (end == std::string_view::npos)
            return Damage::Cut;
        start = end + 1;
    }
    return Damage::None;
}

bool IniSection::ReportDamage(const YDBase::YDString& file, const char16_t* what)
{
    switch (CheckFile(file))
    {
    case Damage::None:
        return false;
    case Damage::Empty:
        QM_LOG(Warning, u"%ls %ls is empty; every setting keeps its default", what, file.c_str());
        break;
    case Damage::Cut:
        QM_LOG(Warning, u"%ls %ls ends inside a line (it is cut); what it lost keeps its default", what, file.c_str());
        break;
    case Damage::Garbled:
        QM_LOG(Warning, u"%ls %ls holds lines that are no setting (it is damaged); they are left out", what,
               file.c_str());
        break;
    }
    return true;
}

IniSection::IniSection() = default;

IniSection::~IniSection()
{
    Clear();
}

IniSection::Reader::Reader(const YDBase::YDString& file)
    : m_reader(std::make_unique<Win32::ProfileReader>(file.c_str()))
{
}

IniSection::Reader::~Reader() = default;

bool IniSection::Reader::IsTooLarge() const
{
    return m_reader->GetState() == Win32::ProfileReader::State::TooLarge;
}

bool IniSection::Reader::ReadString(YDBase::YDString& value, const YDBase::YDString& section,
                                    const YDBase::YDString& key) const
{
    char16_t buffer[kValueBufferSize];
    // With the 256-unit buffer, lengths 254 and 255 are turned down and value keeps its old
    // content, so 253 characters is the longest value delivered.
    const size_t n = m_reader->Get(section.c_str(), key.c_str(), u"", buffer, kValueBufferSize);
    // A value that filled the buffer may have been cut; it is not delivered at all.
    if (n == kValueBufferSize - 1 || n == kValueBufferSize - 2)
        return false;
    value.assign(buffer, static_cast<uint32_t>(n));
    if (value == kUnassigned)
        value.clear();
    // n still counts the marker's characters, so a key stored as empty returns true with an empty
    // value, while a missing key gets the empty default and returns false.
    return n > 0;
}

bool IniSection::ReadString(YDBase::YDString& value, const YDBase::YDString& file, const YDBase::YDString& section,
                            const YDBase::YDString& key)
{
    // Builds a new reader for each call; code that reads several keys of one file can keep a
    // single Reader instead.
    return Reader(file).ReadString(value, section, key);
}

bool IniSection::WriteString(const YDBase::YDString& value, const YDBase::YDString& file, const YDBase::YDString& section,
                             const YDBase::YDString& key)
{
    if (HasLineBreak(value) || HasLineBreak(section) || HasLineBreak(key))
    {
        QM_LOG(INISystem, u"Refused to write key %ls of section %ls in %ls: the text holds a line break",
               key.c_str(), section.c_str(), file.c_str());
        return false;
    }
    // The marker lets a later read tell an empty value from a missing key; a value that is itself
    // the marker text therefore reads back as empty.
    const char16_t* text = value.Length() == 0 ? kUnassigned : value.c_str();
    return Win32::WritePrivateProfileString(section.c_str(), key.c_str(), text, file.c_str());
}

// Every text is checked while the batch is built and the file is written once at the end, so one
// refused text means none of the batch is written.
bool IniSection::WriteStrings(const std::vector<Write>& writes, const YDBase::YDString& file)
{
    std::vector<Win32::ProfileWrite> batch;
    batch.reserve(writes.size());
    for (const Write& w : writes)
    {
        if (HasLineBreak(w.value) || HasLineBreak(w.section) || HasLineBreak(w.key))
        {
            QM_LOG(INISystem, u"Refused to write key %ls of section %ls in %ls: the text holds a line break",
                   w.key.c_str(), w.section.c_str(), file.c_str());
            return false;
        }
        // Whole texts, so that a NUL inside one reaches the layer that refuses it.
        batch.push_back(Win32::ProfileWrite{std::u16string(w.section.c_str(), w.section.Length()),
                                            std::u16string(w.key.c_str(), w.key.Length()),
                                            w.value.Length() == 0 ? std::u16string(kUnassigned)
                                                                  : std::u16string(w.value.c_str(), w.value.Length())});
    }
    return Win32::WritePrivateProfileStrings(batch, file.c_str());
}

void IniSection::TakeFirstEntry(Entry& entry)
{
    if (m_entries.empty())
    {
        // An empty queue hands out the default entry, and the caller gets no sign of the
        // difference.
        entry = m_default;
        return;
    }
    entry = std::move(m_entries.front());
    m_entries.pop_front();
}

void IniSection::AddEntry(const Entry& entry)
{
    m_entries.push_back(entry);
}

void IniSection::Clear()
{
    // The default entry is kept, so TakeFirstEntry goes on handing it out after a clear.
    m_entries.clear();
    m_name.clear();
}
