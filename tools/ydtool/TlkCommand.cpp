// ydtool tlk FILE [ID]: prints a talk table, one string a line as its id, a tab and its text
// (backslash, tab, carriage return and line feed escaped as \\, \t, \r and \n), ids ascending;
// or, with an id, that string's text alone, exactly as stored. An id the table does not hold is
// an error.
#include "tools/ydtool/Commands.h"

#include "base/text/YDString.h"
#include "resources/tlk/LoadedTalkTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::string Utf8(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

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
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "ydtool: %s: cannot open the file\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const LoadedTalkTable table(bytes.data(), bytes.size(), YDBase::YDString());
    if (table.GetSlotCount() == 0)
    {
        std::fprintf(stderr, "ydtool: %s: not a talk table (no string slots)\n", path.c_str());
        return 1;
    }

    if (argc == 2)
    {
        YDBase::YDString text;
        if (wanted == LoadedTalkTable::EmptySlot || !table.Find(wanted, text))
        {
            std::fprintf(stderr, "ydtool: %s: no string %u\n", path.c_str(), wanted);
            return 1;
        }
        std::printf("%s\n", Utf8(text).c_str());
        return 0;
    }

    std::vector<std::pair<uint32_t, std::string>> strings;
    for (uint32_t slot = 0; slot < table.GetSlotCount(); ++slot)
    {
        uint32_t id = 0;
        YDBase::YDString text;
        if (table.GetSlot(slot, id, text) && id != LoadedTalkTable::EmptySlot)
            strings.emplace_back(id, Utf8(text));
    }
    std::stable_sort(strings.begin(), strings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, text] : strings)
        std::printf("%u\t%s\n", id, Escaped(text).c_str());
    return 0;
}
}
