#pragma once
// IniSection: one section of an ini file in memory (a name and a queue of entries), and the two
// operations through which the engine reads and writes single values of ini files: the log
// switches ("YDLog.ini"), the options, the key bindings and the online settings. The two use none
// of the object's state; callers make an IniSection just to call them.
//
// An empty value is stored as the marker "(UNASSIGNED)" and read back as the empty text. Values
// of 254 characters or more are never delivered. Reads follow the Windows profile rules (see
// platform/win32/ProfileStrings.h); writes keep every other line and replace the file atomically.

#include "base/text/YDString.h"

#include <deque>
#include <memory>
#include <vector>

namespace Win32
{
class ProfileReader;
}

class IniSection
{
public:
    struct Entry
    {
        YDBase::YDString name;
        std::vector<YDBase::YDString> texts;
    };

    IniSection();
    ~IniSection();

    // True when at least one character was read. A missing file, section or key, or an empty
    // value, gives false with `value` emptied; a value too long to deliver gives false and leaves
    // `value` as it was; the marker gives true with an empty value.
    static bool ReadString(YDBase::YDString& value, const YDBase::YDString& file, const YDBase::YDString& section,
                           const YDBase::YDString& key);
    // Many values of one file from one reading of it; ReadString as above over the file as it was
    // when the reader was made.
    class Reader
    {
    public:
        explicit Reader(const YDBase::YDString& file);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        bool ReadString(YDBase::YDString& value, const YDBase::YDString& section, const YDBase::YDString& key) const;
        // The file exists but is larger than a settings file may be (16 MB): it was not read.
        bool IsTooLarge() const;

    private:
        std::unique_ptr<Win32::ProfileReader> m_reader;
    };

    // What a look at a settings file's text finds. The reader takes what it can of any text and
    // leaves the rest at its defaults; the check tells a damaged file (cut, emptied, bytes that
    // are no text) from a sound one, so that its name reaches the log.
    enum class Damage
    {
        None,     // sound, or not there at all
        Empty,    // there, and holds nothing
        Cut,      // its last line has no line break: the file ends inside it
        Garbled,  // a line that is no section, setting or comment, or bytes that are no UTF-8 text
    };
    static Damage CheckFile(const YDBase::YDString& file);
    // Logs one warning naming the file (`what` names its kind, "The options file") when the check
    // finds damage; true when it did.
    static bool ReportDamage(const YDBase::YDString& file, const char16_t* what);

    // Creates the file, section and key as needed. A value (or section or key) holding a line
    // break is refused: it would write other keys.
    static bool WriteString(const YDBase::YDString& value, const YDBase::YDString& file, const YDBase::YDString& section,
                            const YDBase::YDString& key);

    struct Write
    {
        YDBase::YDString section;
        YDBase::YDString key;
        YDBase::YDString value;
    };
    // Several values of one file as one replacement of the file, each as WriteString writes it:
    // all or nothing. No writes leave the file untouched.
    static bool WriteStrings(const std::vector<Write>& writes, const YDBase::YDString& file);

    // The first entry, removed from the queue; a copy of the (empty) default entry when the queue
    // is empty.
    void TakeFirstEntry(Entry& entry);
    void AddEntry(const Entry& entry);
    // Discards every entry and empties the name.
    void Clear();

    const YDBase::YDString& GetName() const { return m_name; }
    void SetName(const YDBase::YDString& name) { m_name = name; }
    int EntryCount() const { return static_cast<int>(m_entries.size()); }

private:
    YDBase::YDString m_name;
    std::deque<Entry> m_entries;
    Entry m_default;
};
