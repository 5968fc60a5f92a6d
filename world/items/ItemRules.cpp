/*
 * Forwards each read of a rules-table cell to the CRules singleton, which is fetched anew on every
 * call. Callers come through Get, which prefers an object handed to Install over the built-in one.
 * While no CRules object exists, the reads report a missing cell and the row count is 0, so item
 * code can run before the rules are there. The short forms with a default go through the virtual
 * reads, so an installed subclass serves them too.
 */
#include "world/items/ItemRules.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"

namespace
{
ItemRules& GameRules()
{
    // Built on the first call, so no start-up order has to be kept.
    static ItemRules rules;
    return rules;
}

ItemRules* s_installed = nullptr;
}

ItemRules& ItemRules::Get()
{
    return s_installed ? *s_installed : GameRules();
}

// The pointer is stored without taking ownership: the caller keeps the object alive while it is
// installed, and hands the returned pointer back to Install to restore the earlier state. A null
// return means that the built-in rules were in use.
ItemRules* ItemRules::Install(ItemRules* rules)
{
    ItemRules* previous = s_installed;
    s_installed = rules;
    return previous;
}

bool ItemRules::HasTable(int32_t table) const
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->GetManager() && rules->GetManager()->GetTable(table) != nullptr;
}

bool ItemRules::HasRow(int32_t table, int32_t row) const
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->Get2DARowIndex(table, row) >= 0;
}

bool ItemRules::GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->Get2DAInt(table, row, column, out);
}

bool ItemRules::GetFloat(int32_t table, int32_t row, uint32_t column, float& out) const
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->Get2DAFloat(table, row, column, out);
}

bool ItemRules::GetString(int32_t table, int32_t row, uint32_t column, YDBase::YDString& out) const
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->Get2DAString(table, row, column, out);
}

bool ItemRules::GetBool(int32_t table, int32_t row, uint32_t column, bool& out) const
{
    const CRules* rules = CRules::GetInstance();
    return rules && rules->Get2DABool(table, row, column, out);
}

int32_t ItemRules::GetRowCount(int32_t table) const
{
    const CRules* rules = CRules::GetInstance();
    const M2DA* data = rules && rules->GetManager() ? rules->GetManager()->GetTable(table) : nullptr;
    return data ? data->GetRowCount() : 0;
}

int32_t ItemRules::GetRowId(int32_t table, int32_t index) const
{
    const CRules* rules = CRules::GetInstance();
    const M2DA* data = rules && rules->GetManager() ? rules->GetManager()->GetTable(table) : nullptr;
    const int32_t id = data ? data->GetRowId(index) : -1;
    // A negative id counts as no answer: index 3 of a missing table gives -1 and so returns 3.
    return id >= 0 ? id : index;
}

int32_t ItemRules::IntOr(int32_t table, int32_t row, uint32_t column, int32_t fallback) const
{
    int32_t value = fallback;
    // The returned flag decides, so whatever a failed read may have put into `value` is not used.
    return GetInt(table, row, column, value) ? value : fallback;
}

float ItemRules::FloatOr(int32_t table, int32_t row, uint32_t column, float fallback) const
{
    float value = fallback;
    return GetFloat(table, row, column, value) ? value : fallback;
}

YDBase::YDString ItemRules::StringOr(int32_t table, int32_t row, uint32_t column) const
{
    YDBase::YDString value;
    return GetString(table, row, column, value) ? value : YDBase::YDString();
}
