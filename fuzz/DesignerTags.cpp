// Replaces the designer tags of a text with random table-143 rows and party, key and talk-table
// texts. One item a line: "r<search>\t<replacement>" a table row (at most four, each replacement
// at most eight characters longer than its search text, so the table cannot grow the text beyond
// memory), "h", "t", "d", "k", "m" the hero's name, background title, dog's name, every key text
// and every talk-table text, "s" swapped mouse buttons, "x" the text itself; every text is UTF-8.
// Whatever the texts hold, the call ends, and the result is at most the table's result plus 256
// replacements of the longest answer.
#include "gui/framework/DesignerTags.h"
#include "gui/framework/MovieCommandTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
YDBase::YDString g_designerFuzzKey;
YDBase::YDString g_designerFuzzTalk;

YDBase::YDString DesignerFuzzKey(const YDBase::YDString&)
{
    return g_designerFuzzKey;
}

YDBase::YDString DesignerFuzzTalk(uint32_t)
{
    return g_designerFuzzTalk;
}

YDBase::YDString DesignerFuzzText(const std::string& utf8)
{
    return GUI::DecodeMovieUtf8(utf8.c_str());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<GUI::DesignerTagSources::Substitution> rows;
    GUI::DesignerTagSources sources;
    sources.hasParty = true;
    sources.boundKeyText = &DesignerFuzzKey;
    sources.talkText = &DesignerFuzzTalk;
    g_designerFuzzKey.clear();
    g_designerFuzzTalk.clear();
    YDBase::YDString text;
    size_t start = 0;
    while (start < input.size())
    {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::string body = line.substr(1);
        switch (line[0])
        {
        case 'r':
        {
            const size_t tab = body.find('\t');
            if (tab == std::string::npos || rows.size() == 4)
                break;
            GUI::DesignerTagSources::Substitution row{DesignerFuzzText(body.substr(0, tab)),
                                                      DesignerFuzzText(body.substr(tab + 1))};
            if (row.replacement.Length() <= row.search.Length() + 8)
                rows.push_back(std::move(row));
            break;
        }
        case 'h':
            sources.heroName = DesignerFuzzText(body);
            break;
        case 't':
            sources.heroBackgroundTitle = DesignerFuzzText(body);
            break;
        case 'd':
            sources.dogName = DesignerFuzzText(body);
            break;
        case 'k':
            g_designerFuzzKey = DesignerFuzzText(body);
            break;
        case 'm':
            g_designerFuzzTalk = DesignerFuzzText(body);
            break;
        case 's':
            sources.swapMouseButtons = true;
            break;
        case 'x':
            text = DesignerFuzzText(body);
            break;
        default:
            break;
        }
    }
    sources.substitutions = rows.data();
    sources.substitutionCount = uint32_t(rows.size());

    // Without a party only the table acts.
    GUI::DesignerTagSources tableOnly = sources;
    tableOnly.hasParty = false;
    YDBase::YDString tabled = text;
    GUI::ReplaceDesignerTags(tabled, tableOnly);

    GUI::ReplaceDesignerTags(text, sources);
    size_t longest = sources.heroName.Length() + 1 + sources.heroBackgroundTitle.Length();
    for (size_t length : {size_t(sources.dogName.Length()), size_t(g_designerFuzzKey.Length()),
                          size_t(g_designerFuzzTalk.Length())})
        longest = length > longest ? length : longest;
    if (text.Length() > tabled.Length() + GUI::DesignerTagReplacementLimit * longest)
        std::abort();
    return 0;
}
