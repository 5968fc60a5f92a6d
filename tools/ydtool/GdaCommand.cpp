// ydtool gda FILE: prints a GDA rule table as JSON: its columns (index, name hash, type) and its
// rows, each an array of cells in column order. Column types are the declared ones of "V0.2"
// files, otherwise those of the first row's cells; a type that cannot be told prints as null and
// its cells as null.
//
// The table is read through the engine's own reader, so what prints is what the game sees; where
// that reader would clamp a table or a text cut short by the end of the file, the file is refused.
#include "tools/ydtool/Commands.h"
#include "tools/ydtool/ToolInput.h"

#include "base/text/YDString.h"
#include "resources/rules/G2DA.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Json = nlohmann::ordered_json;
using YDTool::Utf8;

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

Json Cell(const G2DA& table, int32_t row, int32_t column, int32_t type, YDTool::OutputBudget& budget)
{
    // A cell costs its indentation, its separator and its value.
    constexpr uint64_t CellBytes = 32;
    if (static_cast<C2DAColumnType>(type) != C2DAColumnType::String)
        budget.Spend(CellBytes);
    switch (static_cast<C2DAColumnType>(type))
    {
    case C2DAColumnType::String:
    {
        GFF4StructView view;
        table.GetRowView(row, view);
        if (!YDTool::StringFieldFits(view, G2DA::FirstCellLabel + static_cast<uint32_t>(column)))
            throw YDTool::BadFile("the text of row " + std::to_string(row) + ", column " + std::to_string(column) +
                                  " runs past the end of the file");
        YDBase::YDString text;
        table.GetStringByIndex(row, column, text);
        std::string printed = Utf8(text);
        budget.Spend(CellBytes + printed.size());
        return printed;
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
    YDTool::InputFile file;
    if (!YDTool::ReadInputFile("gda", path, file))
        return 1;
    G2DA table(u"");
    if (!table.LoadFromBuffer(file.data.get(), file.size))
    {
        // The rule-table reader refuses a table cut inside its lists or its text as well.
        const bool gff4 = file.size >= 8 && std::string(reinterpret_cast<const char*>(file.data.get()), 8) == "GFF V4.0";
        return YDTool::Fail("gda", path,
                            gff4 ? "a cut or damaged GDA table: a list or a text runs past the end of the file"
                                 : "not a GDA table (a GFF V4.0 file is needed)");
    }
    if (table.GetColumnCount() == 0 && table.GetRowCount() == 0)
        return YDTool::Fail("gda", path, "not a GDA table (no columns and no rows)");
    const GFF4StructView root = GFF4StructView::GetRootStruct(file.data.get(), file.size);
    if (!YDTool::ListFieldFits(root, G2DA::ColumnListLabel))
        return YDTool::Fail("gda", path, "the column list runs past the end of the file");
    if (!YDTool::ListFieldFits(root, G2DA::RowListLabel))
        return YDTool::Fail("gda", path, "the row list runs past the end of the file");

    Json document = Json::object();
    try
    {
        YDTool::OutputBudget budget;
        Json columns = Json::array();
        std::vector<int32_t> types;
        for (int32_t c = 0; c < table.GetColumnCount(); ++c)
        {
            budget.Spend(128);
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
                row.push_back(Cell(table, r, c, types[static_cast<size_t>(c)], budget));
            rows.push_back(row);
        }
        document["columns"] = columns;
        document["rows"] = rows;
    }
    catch (const YDTool::BadFile& error)
    {
        return YDTool::Fail("gda", path, error.what());
    }
    std::printf("%s\n", document.dump(2).c_str());
    return 0;
}
}
