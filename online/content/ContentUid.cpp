/*
 * Accepts an id only if it is a safe path component without control characters or the reserved
 * characters listed below.
 */
#include "online/content/ContentUid.h"

#include "base/files/PathCategories.h"

namespace OnlineContent
{
bool IsValidContentUid(const YDBase::YDString& uid)
{
    if (!YDFileAccess::IsSafePathComponent(uid))
        return false;
    for (YDBase::YDString::size_type i = 0; i < uid.Length(); ++i)
    {
        const char16_t c = uid.c_str()[i];
        // Covers the control codes 0 to 31 and 127, including embedded nulls.
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c)
        {
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        default:
            break;
        }
    }
    return true;
}
}
