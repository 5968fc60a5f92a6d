#pragma once
// The campaign folders of an add-in or offer folder as the application registers them, for the
// content benchmarks that mount such folders.

#include "base/files/PathCategories.h"
#include "base/text/YDString.h"

#include <utility>

namespace BenchSupport
{
inline void AddContentCategories(PathCategories& categories)
{
    const std::pair<const char16_t*, const char16_t*> folders[] = {
        {u"CAMP_DATA", u"\\data\\"},   {u"CAMP_ENV", u"\\env\\"},     {u"CAMP_AUDIO_SOUND", u"\\audio\\sound\\"},
        {u"CAMP_AUDIO_VO", u"\\audio\\vo\\en-us\\"}, {u"CAMP_LOCALE", u"\\locale\\"}, {u"CAMP_PATCH", u"\\patch\\"},
        {u"CAMP_OVERRIDE", u"\\override\\"}};
    for (const auto& [name, folder] : folders)
        categories.Add(YDBase::YDString(name), YDBase::YDString(folder));
}
}
