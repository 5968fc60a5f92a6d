/*
 * Checks a file name against the length and character rule and substitutes the default file when
 * it fails.
 */
#include "graphics/materials/MaterialFileName.h"

namespace Graphics
{
bool IsMaterialFileName(const YDBase::YDString& fileName)
{
    if (fileName.Length() > kMaterialFileNameLimit)
        return false;
    for (char16_t c : fileName)
    {
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !digit && c != u'(' && c != u')' && c != u'-' && c != u'.' && c != u'_')
            return false;
    }
    return true;
}

YDBase::YDString MaterialFileNameOrDefault(const YDBase::YDString& name, const char16_t* extension,
                                           const YDBase::YDString& defaultFile)
{
    // The extension counts towards the limit, so ".xml" leaves 28 characters for the name. The
    // default file itself is not checked.
    YDBase::YDString fileName = name + extension;
    return IsMaterialFileName(fileName) ? fileName : defaultFile;
}
}
