// ydtool tlk FILE [ID]: prints a talk table, one string a line as its id, a tab and its text
// (backslash, tab, carriage return and line feed escaped as \\, \t, \r and \n), ids ascending;
// or, with an id, that string's text alone, exactly as stored. An id the table does not hold is
// an error. A slot list or a text that runs past the end of the file is an error too: the engine
// would quietly read what is there.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "base/text/YDString.h"
#include "resources/tlk/LoadedTalkTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
using YDTool::Utf8;

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

bool ParseId(const char* text, uint32_t& id)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFull)
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}
}

namespace YDTool
{
int RunTlkCommand(int argc, char** argv)
{
    if (argc != 1 && argc != 2)
    {
        std::fprintf(stderr, "usage: ydtool tlk FILE [ID]\n");
        return 1;
    }
    const std::string path = argv[0];
    uint32_t wanted = 0;
    if (argc == 2 && !ParseId(argv[1], wanted))
    {
        std::fprintf(stderr, "ydtool: '%s' is not a string id\n", argv[1]);
        return 1;
    }
    YDTool::InputFile file;
    if (!YDTool::ReadInputFile("tlk", path, file))
        return 1;
    const LoadedTalkTable table(file.data.get(), file.size, YDBase::YDString());
    if (table.GetSlotCount() == 0)
        return YDTool::Fail("tlk", path, "not a talk table (no string slots)");
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data.get(), file.size);
    if (!YDTool::ListFieldFits(root, LoadedTalkTable::SlotListLabel))
        return YDTool::Fail("tlk", path, "the string slots run past the end of the file");
    const GFF4ListView slots = root.GetListByLabel(LoadedTalkTable::SlotListLabel);

    std::vector<std::pair<uint32_t, std::string>> strings;
    try
    {
        YDTool::OutputBudget budget;
        for (uint32_t slot = 0; slot < table.GetSlotCount(); ++slot)
        {
            uint32_t id = 0;
            YDBase::YDString text;
            table.GetSlot(slot, id, text);
            if (id == LoadedTalkTable::EmptySlot || (argc == 2 && id != wanted))
            {
                budget.Spend(0);
                continue;
            }
            if (!YDTool::StringFieldFits(slots.GetElement(slot), LoadedTalkTable::SlotTextLabel))
                throw YDTool::BadFile("the text of string " + std::to_string(id) + " runs past the end of the file");
            strings.emplace_back(id, Utf8(text));
            budget.Spend(16 + strings.back().second.size());
        }
    }
    catch (const YDTool::BadFile& error)
    {
        return YDTool::Fail("tlk", path, error.what());
    }

    if (argc == 2)
    {
        // The string the game would find: the first of its id on the probe from its home slot.
        YDBase::YDString text;
        if (wanted == LoadedTalkTable::EmptySlot || !table.Find(wanted, text))
            return YDTool::Fail("tlk", path, "no string " + std::to_string(wanted));
        std::printf("%s\n", Utf8(text).c_str());
        return 0;
    }
    std::stable_sort(strings.begin(), strings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, text] : strings)
        std::printf("%u\t%s\n", id, Escaped(text).c_str());
    return 0;
}
}
