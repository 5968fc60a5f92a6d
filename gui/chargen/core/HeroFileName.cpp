/*
 * Copies the typed name with each forbidden character replaced, cuts the copy to the limit, then
 * trims dots and blanks from both ends and falls back to a fixed name.
 */
#include "gui/chargen/core/HeroFileName.h"

#include <string>

namespace GUI
{
namespace
{
bool HeroFileNameReplaced(char16_t c)
{
    if (c < 0x20 || c == 0x7F)
        return true;
    switch (c)
    {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool HeroFileNameTrimmed(char16_t c)
{
    return c == u'.' || c == u' ';
}
}

YDBase::YDString HeroFileName(const YDBase::YDString& displayName)
{
    std::u16string name;
    name.reserve(displayName.Length());
    for (uint32_t i = 0; i < displayName.Length(); ++i)
    {
        const char16_t c = displayName[i];
        // One unit in, one unit out: "A/B: C" becomes "A_B_ C". Blanks pass here and are trimmed
        // only at the ends.
        name.push_back(HeroFileNameReplaced(c) ? u'_' : c);
    }
    // Cut before trimming, so the cut never leaves a trailing dot or blank behind.
    if (name.size() > kHeroFileNameLimit)
    {
        name.resize(kHeroFileNameLimit);
        // Half a surrogate pair is no character a file system takes.
        if (name.back() >= 0xD800 && name.back() <= 0xDBFF)
            name.pop_back();
    }
    size_t first = 0;
    while (first < name.size() && HeroFileNameTrimmed(name[first]))
        ++first;
    size_t last = name.size();
    while (last > first && HeroFileNameTrimmed(name[last - 1]))
        --last;
    if (first == last)
        return YDBase::YDString(u"Hero");
    return YDBase::YDString(name.data() + first, static_cast<uint32_t>(last - first));
}
}
