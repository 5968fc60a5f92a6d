#pragma once
// Tag-field text: the kit's key=value text form, "name=value" tags each ended by a line feed in a
// zero-terminated text in the caller's fixed-size buffer. Names compare without letter case and
// are recognised only at the start of the text or after a blank or control character. Values are
// decimal numbers, "$" and hexadecimal digits, dotted IPv4 addresses, strings (in double quotes
// when they hold a blank or a comma; bytes 0 to 31, '"', '%', '=' and 127 as "%" and two
// lower-case hexadecimal digits) and binary data ("$" and two hexadecimal digits per byte).
//
// Readers take a value position, the place right after "name=", as TagFind answers it; every walk
// stops at the text's terminating zero. Setters answer the new length of the text, or -1 when the
// tag does not fit (the tag's old value is gone then: a caller turns -1 into its own refusal).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr char TagSeparator = '\n';

// The value position of the first tag named `name`, or null.
const char* TagFind(const char* text, const char* name);

// A hash of a name that letter case does not change, as TagFind compares names.
size_t TagNameHash(std::string_view name);
// Whether TagFind could find the name as one word: not empty, without a blank, a control character
// or '='.
bool TagIsPlainName(std::string_view name);

// Every name of one or more texts with its first value position, found in one pass over each, for
// a reader that asks for many names: Find answers what TagFind over the texts in the order they
// were added would (the first text that holds the name). The positions point into the texts,
// which must stay as they were while the index is used.
class TagIndex
{
public:
    void Clear()
    {
        m_first.clear();
        m_texts.clear();
    }
    void Add(const char* text);
    const char* Find(const char* name) const;
    bool Empty() const { return m_first.empty(); }

private:
    struct NoCaseHash
    {
        size_t operator()(std::string_view name) const;
    };
    struct NoCaseEqual
    {
        bool operator()(std::string_view a, std::string_view b) const;
    };
    // Each name as written before its '=', the position after the '='. Names keep the letter case
    // of their text: they hash and compare without it.
    std::unordered_map<std::string_view, const char*, NoCaseHash, NoCaseEqual> m_first;
    // Texts added: a name holding a blank, a control character or '=' is looked up in them with
    // TagFind, since the index only knows the last word before each '='.
    std::vector<const char*> m_texts;
};
int32_t TagGetNumber(const char* value, int32_t defaultValue);
uint32_t TagGetAddress(const char* value, uint32_t defaultValue);
// The decoded string (at most size-1 characters); its length; with a null buffer the length it
// would have; -1 for a size below 1 or without value and default.
int32_t TagGetString(const char* value, char* buffer, int32_t size, const char* defaultValue);
// The value as written, up to a blank or control character outside double quotes.
int32_t TagGetRaw(const char* value, char* buffer, int32_t size, const char* defaultValue);
// The name of the next tag from `position` into buffer; the position after its '=', or null.
const char* TagNextName(const char* position, char* buffer, int32_t size);

// Removes the tag of that name and appends "name=" with room for a value of `valueLength`
// characters and the separator; a null name clears the text for a lone value. The new length, or -1.
// With `replace` false (here and in the setters) the caller knows that the text holds no tag of
// that name, and none is looked for.
int32_t TagPrepare(char* text, int32_t size, const char* name, int32_t valueLength, bool replace = true);
int32_t TagDelete(char* text, const char* name);
int32_t TagSetNumber(char* text, int32_t size, const char* name, int32_t number, bool replace = true);
int32_t TagSetBinary(char* text, int32_t size, const char* name, const void* data, int32_t length,
                     bool replace = true);
// A null value deletes the tag and answers 0.
int32_t TagSetString(char* text, int32_t size, const char* name, const char* value, bool replace = true);
