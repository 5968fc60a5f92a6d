#pragma once
// The kit's XML reader: it works in place on a zero-terminated XML text without building a tree.
// Positions are pointers into the text (normally at an element's '<'); null means "not found".
// Paths are element names joined by '.'; a leading '.' searches the children of the element at
// the position, else its own level; "%*" in a name matches any run of characters up to the
// pattern's next character (namespace prefixes: "%*:Envelope.%*:Body"). Text between elements,
// processing instructions, comments, declarations and CDATA sections are stepped over. Contents
// and attribute values decode the five predefined entities and character references.
//
// Every walk stays inside the text: a text cut short inside an element gives null.

#include <cstdint>

const char* XmlLocate(const char* position, const char* path);
// What follows the element at position (content and nested elements stepped over), or null.
const char* XmlNext(const char* position);
// The next following element of the same name at the same level, or null.
const char* XmlNextSame(const char* position);
// The content as text (CDATA unchanged; else entities decoded, trailing blanks removed); without
// content the default. Characters written, -1 for a null buffer, a size below 1, or no content
// and no default.
int32_t XmlText(const char* position, char* buffer, int32_t size, const char* defaultValue);
int32_t XmlNumber(const char* position, int32_t defaultValue);
uint32_t XmlAddress(const char* position, uint32_t defaultValue);
int32_t XmlAttribute(const char* position, const char* name, char* buffer, int32_t size, const char* defaultValue);
// The value as a signed number; "true" and "false" (any case) are 1 and 0.
int32_t XmlAttributeNumber(const char* position, const char* name, int32_t defaultValue);
