/*
 * Reads sound set tables through the game's rules object, looking the table up by name on each
 * call.
 */
#include "world/objects/creature/SoundSetServices.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"

namespace
{
const C2DASource* FindTable(const YDBase::YDString& name)
{
    // Each link may be absent, and a gap at any of them gives null, which callers treat as a
    // missing table.
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    return tables ? tables->GetTableByName(name) : nullptr;
}
}

bool SoundSetServices::GetTableInt(const YDBase::YDString& table, int32_t row, uint32_t column, int32_t& out)
{
    const C2DASource* source = FindTable(table);
    return source && source->GetInt(row, column, out);
}

void SoundSetServices::GetColumnInts(const YDBase::YDString& table, uint32_t column, std::vector<int32_t>& out)
{
    const C2DASource* source = FindTable(table);
    if (!source)
        return;
    const int32_t rows = source->GetRowCount();
    for (int32_t index = 0; index < rows; ++index)
    {
        int32_t value = 0;
        // Values are appended without clearing `out`, and rows without an int are skipped, so
        // positions in `out` need not match row numbers.
        if (source->GetIntAtRow(index, column, value))
            out.push_back(value);
    }
}
