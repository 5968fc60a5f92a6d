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

#include <cstdint>

constexpr char TagSeparator = '\n';

// The value position of the first tag named `name`, or null.
const char* TagFind(const char* text, const char* name);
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
int32_t TagPrepare(char* text, int32_t size, const char* name, int32_t valueLength);
int32_t TagDelete(char* text, const char* name);
int32_t TagSetNumber(char* text, int32_t size, const char* name, int32_t number);
int32_t TagSetBinary(char* text, int32_t size, const char* name, const void* data, int32_t length);
// A null value deletes the tag and answers 0.
int32_t TagSetString(char* text, int32_t size, const char* name, const char* value);
