/*
 * Reaches the loaded rules' tables through the CRules singleton and turns column names into hash
 * keys, passing on whatever the table manager gives.
 */
#include "script/commands/RulesTableCells.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"

namespace ScriptCommands
{
C2DASource* FindRulesTable(int32_t tableId, const YDBase::YDString* name)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* tables = rules ? rules->GetManager() : nullptr;
    if (!tables)
        return nullptr;
    // An id of -1 without a name goes on to the lookup by id.
    if (tableId == -1 && name)
        return tables->GetTableByName(*name);
    return tables->GetTable(tableId);
}

uint32_t RulesColumnHash(const YDBase::YDString& column)
{
    return C2DASource::HashColumnName(column.Trim(u" \t").c_str());
}
}
