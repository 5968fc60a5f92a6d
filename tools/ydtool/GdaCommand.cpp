// ydtool gda FILE: prints a GDA rule table as JSON: its columns (index, name hash, type) and its
// rows, each an array of cells in column order. Column types are the declared ones of "V0.2"
// files, otherwise those of the first row's cells; a type that cannot be told prints as null and
// its cells as null.
//
// The table is read through the engine's own reader, so what prints is what the game sees.
#include "tools/ydtool/Commands.h"

#include "base/text/YDString.h"
#include "resources/rules/G2DA.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::ordered_json;

std::string Utf8(const YDBase::YDString& text)
{
    return std::string(text.ToMultiByte().c_str());
}

std::string Hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08X", value);
    return buffer;
}

const char* TypeName(int32_t type)
{
    switch (static_cast<C2DAColumnType>(type))
    {
    case C2DAColumnType::String: return "string";
    case C2DAColumnType::Int: return "int";
    case C2DAColumnType::Float: return "float";
    case C2DAColumnType::Bool: return "bool";
    }
    return nullptr;
}

Json Cell(const G2DA& table, int32_t row, int32_t column, int32_t type)
{
    switch (static_cast<C2DAColumnType>(type))
    {
    case C2DAColumnType::String:
    {
        YDBase::YDString text;
        table.GetStringByIndex(row, column, text);
        return Utf8(text);
    }
    case C2DAColumnType::Int:
    {
        int32_t value = 0;
        table.GetIntByIndex(row, column, value);
        return value;
    }
    case C2DAColumnType::Float:
    {
        float value = 0;
        table.GetFloatByIndex(row, column, value);
        return value;
    }
    case C2DAColumnType::Bool:
    {
        bool value = false;
        table.GetBoolByIndex(row, column, value);
        return value;
    }
    }
    return nullptr;
}
}

namespace YDTool
{
int RunGdaCommand(int argc, char** argv)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "usage: ydtool gda FILE\n");
        return 1;
    }
    const std::string path = argv[0];
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "ydtool: %s: cannot open the file\n", path.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    G2DA table(u"");
    if (!table.LoadFromBuffer(bytes.data(), bytes.size()))
    {
        std::fprintf(stderr, "ydtool: %s: not a GDA table (a GFF V4.0 file is needed)\n", path.c_str());
        return 1;
    }
    if (table.GetColumnCount() == 0 && table.GetRowCount() == 0)
    {
        std::fprintf(stderr, "ydtool: %s: not a GDA table (no columns and no rows)\n", path.c_str());
        return 1;
    }

    Json columns = Json::array();
    std::vector<int32_t> types;
    for (int32_t c = 0; c < table.GetColumnCount(); ++c)
    {
        int32_t type = -1;
        if (!table.GetColumnTypeByIndex(0, c, type) || !TypeName(type))
            type = -1;
        types.push_back(type);
        Json column = Json::object();
        column["index"] = c;
        column["hash"] = Hex(table.GetColumnHash(c));
        column["type"] = type >= 0 ? Json(TypeName(type)) : Json(nullptr);
        columns.push_back(column);
    }
    Json rows = Json::array();
    for (int32_t r = 0; r < table.GetRowCount(); ++r)
    {
        Json row = Json::array();
        for (int32_t c = 0; c < table.GetColumnCount(); ++c)
            row.push_back(types[static_cast<size_t>(c)] >= 0 ? Cell(table, r, c, types[static_cast<size_t>(c)]) : Json(nullptr));
        rows.push_back(row);
    }
    Json document = Json::object();
    document["columns"] = columns;
    document["rows"] = rows;
    std::printf("%s\n", document.dump(2).c_str());
    return 0;
}
}
