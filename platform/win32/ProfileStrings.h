#pragma once
// Stands in for GetPrivateProfileStringW and WritePrivateProfileStringW: single values of ini
// files, with the rules those calls follow:
//  - section and key names match without regard to ASCII letter case; the first section of the
//    name and the first key in it win;
//  - names and values are trimmed of spaces and tabs; a value enclosed in a pair of the same quote
//    character (" or ') loses the pair; lines that begin with ";" are comments; text after a value
//    is part of the value;
//  - a missing key gives the default (trailing blanks removed); the result is the number of
//    characters copied, at most size - 1, and the text is always terminated.
// Files may be UTF-16LE with its byte-order mark, or UTF-8 (with or without a mark); a write keeps
// the file's encoding and line breaks and every line it does not change, byte for byte. New files
// are UTF-8 with "\r\n" line breaks.
// Writes take one process-wide lock and replace the file atomically (temporary file, flush,
// rename), so two threads writing different keys lose nothing and a crash never leaves half a file.
// A section, key or value holding a line break or a NUL is refused: it would write other keys, or
// cut the text short.
// Left out: the null-argument forms (listing section or key names, deleting keys or sections),
// the registry mapping of ini files, and the win.ini forms without a file name.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Win32
{
// One reading of a profile file for many values: a large file is parsed once, not once a key.
class ProfileReader
{
public:
    enum class State
    {
        Read,
        Missing,  // missing or unreadable: every key reads as missing
        TooLarge, // over the size a settings file may have: not read at all
    };
    // `path` is an engine path (see Files.h).
    explicit ProfileReader(const char16_t* path);
    ~ProfileReader();
    ProfileReader(const ProfileReader&) = delete;
    ProfileReader& operator=(const ProfileReader&) = delete;

    State GetState() const { return m_state; }
    // As GetPrivateProfileString over the file as it was read.
    size_t Get(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* buffer,
               size_t size) const;

    // The largest file read (16 MB).
    static size_t MaxFileBytes();

private:
    struct Parsed;
    std::unique_ptr<Parsed> m_file;
    State m_state = State::Missing;
};

// `path` is an engine path (see Files.h). `defaultValue` may be null.
size_t GetPrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, size_t size, const char16_t* path);

bool WritePrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                               const char16_t* path);

struct ProfileWrite
{
    std::u16string section;
    std::u16string key;
    std::u16string value;
};

// Several keys of one file, applied in order and written as one replacement: all or nothing. A
// refused entry writes nothing. No writes leave the file untouched.
bool WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const char16_t* path);
}
