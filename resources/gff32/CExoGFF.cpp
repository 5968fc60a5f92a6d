/*
 * Turns a resource type's extension into the file type text that CResGFF compares with the header,
 * then opens the resource through that base class.
 */
#include "resources/gff32/CExoGFF.h"

#include "resources/types/ResourceTypes.h"

#include <array>

namespace
{
// The first three characters of the type's extension, A-Z folded to capitals, terminated.
std::array<char, 4> FileTypeOf(int32_t resourceType)
{
    // Zero-filled, so the text is terminated even when the extension is short or missing.
    std::array<char, 4> text = {};
    const char16_t* extension = YDResMan::GetExtension(resourceType);
    for (uint32_t i = 0; i < 3 && extension && extension[i] != 0; ++i)
    {
        const char c = static_cast<char>(extension[i] & 0xFF);
        text[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return text;
}
}

CExoGFF::CExoGFF(const ResRef& resourceName, int32_t resourceType)
    : CResGFF(resourceType, FileTypeOf(resourceType).data(), resourceName)
{
}
