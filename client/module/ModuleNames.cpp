/*
 * Works on names character by character and keeps nothing between calls. LowerAZ is the base of
 * the comparison and of the file name forms, while the folder check tests the name exactly as
 * given.
 */
#include "client/module/ModuleNames.h"

#include "base/files/PathCategories.h"
#include "base/log/Log.h"

namespace ModuleNames
{
YDBase::YDString LowerAZ(const YDBase::YDString& text)
{
    YDBase::YDString out;
    out.reserve(text.Length());
    for (size_t i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text.c_str()[i];
        out += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    }
    return out;
}

bool EqualsFolded(const YDBase::YDString& a, const YDBase::YDString& b)
{
    return LowerAZ(a) == LowerAZ(b);
}

YDBase::YDString ResourceNameOf(const YDBase::YDString& name)
{
    YDBase::YDString out;
    const YDBase::YDString lower = LowerAZ(name);
    for (size_t i = 0; i < lower.Length(); ++i)
    {
        // Different spellings can meet here: "My Mod 2!" and "mymod2" both give "mymod2". A name
        // with none of the kept characters gives an empty string, and CampaignFileName then
        // returns just ".cif".
        const char16_t c = lower.c_str()[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'\'' || c == u'_' || c == u'-')
            out += c;
    }
    return out;
}

YDBase::YDString CampaignFileName(const YDBase::YDString& name)
{
    return ResourceNameOf(name) + u".cif";
}

YDBase::YDString WithoutSpaces(const YDBase::YDString& name)
{
    YDBase::YDString out = name;
    out.ReplaceAll(u" ", u"");
    return out;
}

bool IsUsableFolderName(const YDBase::YDString& name, const char16_t* what)
{
    if (YDFileAccess::IsSafePathComponent(name))
        return true;
    QM_LOG(Error, u"Modules: the %ls name \"%ls\" is not one folder name; it is not used", what, name.c_str());
    return false;
}
}
