// Rules tables and the talk table: cells by table, column and row, the size of a table, and
// talk-table texts in the gender a script asks for.
//
// A table is named by its id, or by its name when the id is -1; a column by the CRC of its name
// with the blanks and tabs around it removed and A to Z lower-cased. A missing table, row or
// column gives the command's default.

#include "script/commands/CVirtualMachineCommands.h"

#include "resources/rules/C2DASource.h"
#include "resources/tlk/CTlkTable.h"
#include "script/commands/RulesTableCells.h"
#include "script/vm/CVirtualMachine.h"

namespace
{
enum TableCommand : int32_t
{
    CommandGetString = 9,
    CommandGetResource = 13,
    CommandGetInt = 667,
    CommandGetFloat = 138,
};
}

int32_t CVirtualMachineCommands::ExecuteCommandGet2DACell(int32_t id, int32_t argumentCount)
{
    int32_t tableId = 0;
    YDBase::YDString column;
    int32_t row = 0;
    YDBase::YDString tableName;
    if (!PopArguments(tableId, column, row) || (Passed(argumentCount, 3) && !Pop(tableName)))
        return ErrorPop;

    const C2DASource* table = ScriptCommands::FindRulesTable(tableId, &tableName);
    const uint32_t hash = ScriptCommands::RulesColumnHash(column);
    switch (id)
    {
    case CommandGetInt:
    {
        int32_t value = 0;
        if (table)
            table->GetInt(row, hash, value);
        return Push(value);
    }
    case CommandGetFloat:
    {
        float value = 0.0f;
        if (table)
            table->GetFloat(row, hash, value);
        return Push(value);
    }
    default:
    {
        YDBase::YDString value;
        if (table)
            table->GetString(row, hash, value);
        if (id == CommandGetResource)
            return GetMachine().StackPushResource(value) ? 0 : ErrorPush;
        return Push(value);
    }
    }
}

int32_t CVirtualMachineCommands::ExecuteCommandGetHashed2DAInt(int32_t, int32_t)
{
    int32_t tableId = 0;
    int32_t columnHash = 0;
    int32_t row = 0;
    if (!PopArguments(tableId, columnHash, row))
        return ErrorPop;
    // The hashed form has no table name to fall back on.
    const C2DASource* table = tableId == -1 ? nullptr : ScriptCommands::FindRulesTable(tableId, nullptr);
    int32_t value = 0;
    if (table)
        table->GetInt(row, static_cast<uint32_t>(columnHash), value);
    return Push(value);
}

int32_t CVirtualMachineCommands::ExecuteCommandGet2DARowIdFromRowIndex(int32_t, int32_t argumentCount)
{
    int32_t tableId = 0;
    int32_t rowIndex = 0;
    YDBase::YDString tableName;
    if (!PopArguments(tableId, rowIndex) || (Passed(argumentCount, 2) && !Pop(tableName)))
        return ErrorPop;
    const C2DASource* table = ScriptCommands::FindRulesTable(tableId, &tableName);
    int32_t rowId = -1;
    if (table)
        table->GetIntAtRow(rowIndex, C2DASource::IdColumnHash, rowId);
    return Push(rowId);
}

int32_t CVirtualMachineCommands::ExecuteCommandGet2DARows(int32_t, int32_t argumentCount)
{
    int32_t tableId = 0;
    YDBase::YDString tableName;
    if (!Pop(tableId) || (Passed(argumentCount, 1) && !Pop(tableName)))
        return ErrorPop;
    const C2DASource* table = ScriptCommands::FindRulesTable(tableId, &tableName);
    return Push(table ? table->GetRowCount() : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGet2DAColumns(int32_t, int32_t)
{
    int32_t tableId = 0;
    if (!Pop(tableId))
        return ErrorPop;
    const C2DASource* table = tableId == -1 ? nullptr : ScriptCommands::FindRulesTable(tableId, nullptr);
    return Push(table ? table->GetColumnCount() : 0);
}

int32_t CVirtualMachineCommands::ExecuteCommandGetTlkTableString(int32_t, int32_t)
{
    int32_t stringId = 0;
    int32_t gender = 0;
    if (!PopArguments(stringId, gender))
        return ErrorPop;
    // The choice stays for every later lookup, by any command, until a script changes it.
    if (CTlkTable* tables = CTlkTable::GetInstance())
        tables->SetPreferredGender(gender == 1);
    return Push(TalkTableText(static_cast<uint32_t>(stringId)));
}
