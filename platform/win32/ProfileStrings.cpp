/*
 * Reads and writes single values of ini files held in memory as a list of lines. Parse cuts the
 * bytes into lines that carry decoded text for searching and raw bytes for writing, and Find
 * locates a section and a key among them. A reader loads the file once, without a lock, and
 * answers from that copy. A writer holds one mutex from loading to replacement, changes the lines
 * in memory and joins their raw bytes into the new contents.
 */
#include "platform/win32/ProfileStrings.h"

#include "platform/win32/Files.h"
#include "platform/win32/WideText.h"

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Win32
{
namespace
{
// Settings files are small; anything larger is not one.
constexpr size_t kMaxProfileFileBytes = 16u << 20;

enum class Encoding
{
    Utf8,
    Utf8WithMark,
    Utf16Le,
};

// One line of the file: its decoded text (without the line break) and its exact bytes
// (with the line break), so that lines a write does not touch go back unchanged.
struct Line
{
    std::u16string text;
    std::string raw;
    bool mark = false; // the byte-order mark, kept as a line of its own
};

// Looks at the raw bytes because the decoded text never holds the break. UTF-16LE needs both bytes
// of the last unit: U+0A41 is stored as 41 0A and ends no line, although its last byte is 0A.
bool EndsWithBreak(const std::string& raw, Encoding encoding)
{
    if (encoding == Encoding::Utf16Le)
        return raw.size() >= 2 && raw[raw.size() - 1] == '\0' && (raw[raw.size() - 2] == '\n' || raw[raw.size() - 2] == '\r');
    return !raw.empty() && (raw.back() == '\n' || raw.back() == '\r');
}

struct ProfileFile
{
    Encoding encoding = Encoding::Utf8;
    std::string newline = "\r\n";
    std::vector<Line> lines;
};

std::mutex g_writeLock;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The result points into s and is valid only as long as the text behind it. A text of nothing but
// blanks gives an empty view, since the second loop stops at b.
std::u16string_view Trim(std::u16string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// UTF-16 units go out low byte first, so "[" becomes 5B 00. No mark is added here, because Parse
// keeps the mark as a line.
std::string Encode(std::u16string_view text, Encoding encoding)
{
    if (encoding != Encoding::Utf16Le)
        return ToUtf8(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text)
    {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Expects a fresh ProfileFile: lines are appended, and the encoding is set only when a mark is
// found, so bytes without a mark are taken as UTF-8.
void Parse(const std::string& bytes, ProfileFile& file)
{
    size_t pos = 0;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        file.encoding = Encoding::Utf16Le;
        pos = 2;
    }
    else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    {
        file.encoding = Encoding::Utf8WithMark;
        pos = 3;
    }
    // The mark is kept as a line of its own with no text, so that it is written back unchanged.
    if (pos)
        file.lines.push_back(Line{u"", bytes.substr(0, pos), true});

    bool sawCrLf = false;
    bool sawLf = false;
    const size_t unit = file.encoding == Encoding::Utf16Le ? 2 : 1;
    auto codeAt = [&](size_t i) -> char16_t {
        if (unit == 2)
            return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    };
    // With the 2-byte mark and 7 bytes in all, end is 7 - 5 % 2 = 6, so codeAt never reads beyond
    // the last whole unit.
    const size_t end = bytes.size() - (bytes.size() - pos) % unit; // an odd last byte of UTF-16 is ignored
    while (pos < end)
    {
        size_t i = pos;
        // These values stand when no break is found: the last line then runs to end and its raw
        // bytes carry no break.
        size_t textEnd = end;
        size_t next = end;
        while (i < end)
        {
            const char16_t c = codeAt(i);
            if (c == u'\n')
            {
                textEnd = i;
                next = i + unit;
                sawLf = true;
                break;
            }
            if (c == u'\r')
            {
                textEnd = i;
                next = i + unit;
                // CR LF is one break, not two. A lone CR also ends a line but sets neither flag.
                if (next < end && codeAt(next) == u'\n')
                {
                    next += unit;
                    sawCrLf = true;
                }
                break;
            }
            i += unit;
        }
        Line line;
        line.raw = bytes.substr(pos, next - pos);
        if (unit == 2)
        {
            for (size_t k = pos; k < textEnd; k += 2)
                line.text.push_back(codeAt(k));
        }
        else
        {
            line.text = FromUtf8(std::string_view(bytes).substr(pos, textEnd - pos));
        }
        file.lines.push_back(std::move(line));
        pos = next;
    }
    // New lines end in LF only when the file has LF and no CR LF; an empty file, a mixture of both
    // or lone CRs give CR LF.
    file.newline = (sawLf && !sawCrLf) ? "\n" : "\r\n";
}

// The name of a section header line, or false when the line is no header.
bool SectionName(std::u16string_view text, std::u16string_view& name)
{
    const std::u16string_view t = Trim(text);
    if (t.empty() || t[0] != u'[')
        return false;
    const size_t close = t.find(u']');
    // Without a closing bracket the name runs to the end of the line, and text after the bracket
    // is ignored: "[ Video" and "[Video] x" both give "Video".
    name = Trim(t.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
    return true;
}

// The key and value of a key line, or false for comments and lines without "=".
bool KeyLine(std::u16string_view text, std::u16string_view& key, std::u16string_view& value)
{
    const std::u16string_view t = Trim(text);
    if (t.empty() || t[0] == u';' || t[0] == u'[')
        return false;
    // The first "=" divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// The numbers are indexes into ProfileFile::lines, with -1 for not found. key and value are views
// into the text of the key line, so they must not be used once that line is replaced or the list
// has grown.
struct Found
{
    int sectionLine = -1; // the header of the first matching section
    int sectionEnd = -1;  // one past its last line
    int keyLine = -1;     // the first matching key in it
    std::u16string_view key;
    std::u16string_view value;
};

// Walks the lines once and stops at the header after the matching section, so a later section of
// the same name is not searched. For the lines "[A]", "x=1", "[B]", looking up x in A gives
// sectionLine 0, keyLine 1 and sectionEnd 2.
Found Find(const ProfileFile& file, std::u16string_view section, std::u16string_view key)
{
    Found f;
    for (int i = 0; i < static_cast<int>(file.lines.size()); ++i)
    {
        std::u16string_view name;
        if (SectionName(file.lines[i].text, name))
        {
            if (f.sectionLine >= 0)
            {
                f.sectionEnd = i;
                return f;
            }
            if (EqualsNoCase(name, section))
                f.sectionLine = i;
            continue;
        }
        // After the first match the walk goes on without comparing keys, because the end of the
        // section is still needed.
        if (f.sectionLine < 0 || f.keyLine >= 0)
            continue;
        std::u16string_view k;
        std::u16string_view v;
        if (KeyLine(file.lines[i].text, k, v) && EqualsNoCase(k, key))
        {
            f.keyLine = i;
            f.key = k;
            f.value = v;
        }
    }
    // No header followed the section, so it reaches to the end of the file.
    if (f.sectionLine >= 0)
        f.sectionEnd = static_cast<int>(file.lines.size());
    return f;
}

bool Load(const std::string& nativePath, ProfileFile& file)
{
    std::string bytes;
    if (!ReadWholeFile(nativePath, bytes, kMaxProfileFileBytes))
        return false;
    Parse(bytes, file);
    return true;
}

// size must be at least 1, since size - 1 would wrap around at 0; Get turns that away first. With
// size 4, "hello" is stored as "hel" and the terminator, and the result is 3.
size_t CopyOut(std::u16string_view text, char16_t* buffer, size_t size)
{
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = text[i];
    buffer[n] = 0;
    return n;
}
}

struct ProfileReader::Parsed
{
    ProfileFile file;
};

ProfileReader::ProfileReader(const char16_t* path)
{
    if (!path)
        return;
    const std::string nativePath = NativePath(path);
    auto parsed = std::make_unique<Parsed>();
    if (Load(nativePath, parsed->file))
    {
        m_file = std::move(parsed);
        m_state = State::Read;
        return;
    }
    // Load does not tell why it failed, so the size is looked up to separate TooLarge from
    // Missing. Either way m_file stays null and Get gives the default.
    struct stat st;
    if (::stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > kMaxProfileFileBytes)
        m_state = State::TooLarge;
}

// Defaulted here, where Parsed is complete, because unique_ptr needs the full type to delete it.
ProfileReader::~ProfileReader() = default;

size_t ProfileReader::MaxFileBytes()
{
    return kMaxProfileFileBytes;
}

size_t ProfileReader::Get(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                          char16_t* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return 0;
    if (section && key && m_file)
    {
        const Found f = Find(m_file->file, section, key);
        if (f.keyLine >= 0)
        {
            std::u16string_view v = f.value;
            // The length test keeps a lone quote from counting as both ends of a pair. One pair at
            // most is removed, and blanks inside it survive.
            if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
                v = v.substr(1, v.size() - 2);
            return CopyOut(v, buffer, size);
        }
    }
    std::u16string_view def = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
    // Only the end of the default is trimmed; its leading blanks and its quotes stay.
    while (!def.empty() && IsBlank(def.back()))
        def.remove_suffix(1);
    return CopyOut(def, buffer, size);
}

size_t GetPrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, size_t size, const char16_t* path)
{
    if (!buffer || size == 0)
        return 0;
    // A null section or key can match nothing, so the null path spares loading the file and Get
    // copies the default.
    const ProfileReader reader(section && key ? path : nullptr);
    return reader.Get(section, key, defaultValue, buffer, size);
}

namespace
{
bool IsRefused(std::u16string_view s)
{
    // The length is given because the NUL in the set would otherwise end it after two characters.
    return s.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos;
}

// Sets one key in the parsed file; false when the entry is refused.
bool Apply(ProfileFile& file, std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    const std::u16string_view sectionName = Trim(section);
    const std::u16string_view keyName = Trim(key);
    // Checked before the first change to the lines, so a refused entry leaves the parsed file as
    // it was.
    if (IsRefused(section) || IsRefused(key) || IsRefused(value) || keyName.empty())
        return false;

    const Found f = Find(file, sectionName, keyName);
    auto makeLine = [&](std::u16string text) {
        Line line;
        // raw is built before text is moved away. The break is encoded like the text, so "\n"
        // becomes 0A 00 in a UTF-16LE file.
        line.raw = Encode(text, file.encoding) + Encode(FromUtf8(file.newline), file.encoding);
        line.text = std::move(text);
        return line;
    };

    if (f.keyLine >= 0)
    {
        // The key keeps the spelling it has in the file.
        std::u16string text(f.key);
        text += u'=';
        text += value;
        // f.key points into the line replaced here and is dead afterwards; text already holds its
        // own copy.
        file.lines[f.keyLine] = makeLine(std::move(text));
        return true;
    }

    std::u16string text(keyName);
    text += u'=';
    text += value;
    // A last line without its line break gets one before anything follows it.
    auto terminate = [&](int index) {
        Line& l = file.lines[index];
        // The mark is passed over, as a break after it would put an empty line at the top of the
        // file.
        if (!l.mark && !EndsWithBreak(l.raw, file.encoding))
            l.raw += Encode(FromUtf8(file.newline), file.encoding);
    };
    if (f.sectionLine >= 0)
    {
        // After the section's last key line, so that blank lines and comments that close the
        // section stay where they are.
        int after = f.sectionLine;
        // For "[A]", "x=1", a blank line and "[B]", adding y to A leaves after at 1, and the new
        // line goes to index 2, ahead of the blank one. A section without keys gets the line right
        // below its header.
        for (int i = f.sectionLine + 1; i < f.sectionEnd; ++i)
        {
            std::u16string_view k;
            std::u16string_view v;
            if (KeyLine(file.lines[i].text, k, v))
                after = i;
        }
        terminate(after);
        file.lines.insert(file.lines.begin() + after + 1, makeLine(std::move(text)));
        return true;
    }
    // A blank line sets the new section off from text above it. None is added when the file is
    // empty, holds just the mark or already ends in a blank line.
    const bool hasText = !file.lines.empty() && !file.lines.back().mark && !Trim(file.lines.back().text).empty();
    if (!file.lines.empty() && !file.lines.back().mark)
        terminate(static_cast<int>(file.lines.size()) - 1);
    if (hasText)
        file.lines.push_back(makeLine(u""));
    std::u16string header = u"[";
    header += sectionName;
    header += u']';
    file.lines.push_back(makeLine(std::move(header)));
    file.lines.push_back(makeLine(std::move(text)));
    return true;
}

// Loads the file (a missing one starts empty), applies every write and replaces the file once.
bool WriteAll(const ProfileWrite* writes, size_t count, const char16_t* path)
{
    if (!path)
        return false;
    // Held from loading to replacement, so no other writer in this process can load the old
    // contents in between and undo this change.
    std::lock_guard<std::mutex> guard(g_writeLock);
    const std::string nativePath = NativePath(path);
    ProfileFile file;
    if (!Load(nativePath, file))
    {
        // Only a missing file starts empty; an unreadable one must not be replaced.
        if (PathExists(path))
            return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Leaving here drops the changes made so far, which exist only in memory until
        // ReplaceFile.
        if (!Apply(file, writes[i].section, writes[i].key, writes[i].value))
            return false;
    }
    std::string bytes;
    for (const Line& line : file.lines)
        bytes += line.raw;
    return ReplaceFile(nativePath, bytes.data(), bytes.size());
}
}

bool WritePrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                               const char16_t* path)
{
    if (!section || !key || !value)
        return false;
    // The strings are built from these pointers, which is why null is turned away above.
    const ProfileWrite write{section, key, value};
    return WriteAll(&write, 1, path);
}

bool WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const char16_t* path)
{
    // Without this an empty list would still replace the file, or create an empty one.
    if (writes.empty())
        return true;
    return WriteAll(writes.data(), writes.size(), path);
}
}
