/*
 * Answers reads of rule-table cells by table id, row id and column hash, and publishes one rules
 * object to the process through an atomic pointer. Each typed getter goes through a Resolve
 * overload, which turns the ids into a table and two indices, then asks that table for the cell.
 * LoadTables has to run first: until it has made the manager, Resolve gives null and the getters
 * return false.
 */
#include "resources/rules/CRules.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/PlaceableStateTable.h"

#include <atomic>

namespace
{
std::atomic<CRules*> g_rules{nullptr};
}

// Constructor and destructor are defined in this file because the header only forward-declares the
// types its two unique_ptr members own, and deleting them needs the complete types.
CRules::CRules() : m_stateTables(std::make_unique<PlaceableStateTableCache>())
{
}

CRules::~CRules()
{
    // compare_exchange_strong overwrites its expected value when it fails, so it is given a local
    // copy of this. The pointer is cleared only while it still names this object; another instance
    // published since then stays.
    CRules* self = this;
    g_rules.compare_exchange_strong(self, nullptr);
}

CRules* CRules::GetInstance()
{
    // The acquire load pairs with the release store in SetInstance: a thread that sees the pointer
    // also sees what was written to the object before it was published.
    return g_rules.load(std::memory_order_acquire);
}

void CRules::SetInstance(CRules* rules)
{
    g_rules.store(rules, std::memory_order_release);
}

void CRules::LoadTables()
{
    // A second call keeps the same manager and loads into it again, so a pointer taken from
    // GetManager survives a reload.
    if (!m_manager)
        m_manager = std::make_unique<C2DAManager>();
    m_manager->LoadSingleTables();
    m_manager->LoadAll();
}

const M2DA* CRules::Resolve(int32_t tableId, int32_t rowId, uint32_t columnHash, int32_t& rowIndex,
                           int32_t& columnIndex) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    if (!table)
        return nullptr;
    rowIndex = table->GetRowIndex(rowId);
    if (rowIndex == -1)
        return nullptr;
    columnIndex = table->GetColumnIndex(columnHash);
    // A non-null result means both indices were found, so callers can pass them on without testing
    // for -1.
    return columnIndex != -1 ? table : nullptr;
}

const M2DA* CRules::Resolve(const RulesColumn& column, int32_t rowId, int32_t& rowIndex, int32_t& columnIndex) const
{
    if (!m_manager)
        return nullptr;
    // A missing table or column is looked for again at the next read: a table filled since
    // answers then, as the read by hash would.
    if (column.m_generation != m_manager->GetGeneration() || column.m_columnIndex == -1)
    {
        column.m_table = m_manager->GetTable(column.m_tableId);
        column.m_columnIndex = column.m_table ? column.m_table->GetColumnIndex(column.m_columnHash) : -1;
        column.m_generation = m_manager->GetGeneration();
        if (column.m_columnIndex == -1)
            return nullptr;
    }
    // m_table cannot be null here, because an index other than -1 is only stored together with a
    // table. The row is searched at each read; only the column is kept.
    rowIndex = column.m_table->GetRowIndex(rowId);
    columnIndex = column.m_columnIndex;
    return rowIndex != -1 ? column.m_table : nullptr;
}

bool CRules::Get2DAString(int32_t tableId, int32_t rowId, uint32_t columnHash, YDBase::YDString& out) const
{
    int32_t row = 0, column = 0;
    const M2DA* table = Resolve(tableId, rowId, columnHash, row, column);
    // The && skips the cell read when Resolve fails, which leaves out untouched.
    return table && table->GetStringByIndex(row, column, out);
}

bool CRules::Get2DAFloat(int32_t tableId, int32_t rowId, uint32_t columnHash, float& out) const
{
    int32_t row = 0, column = 0;
    const M2DA* table = Resolve(tableId, rowId, columnHash, row, column);
    return table && table->GetFloatByIndex(row, column, out);
}

bool CRules::Get2DAInt(int32_t tableId, int32_t rowId, uint32_t columnHash, int32_t& out) const
{
    int32_t row = 0, column = 0;
    const M2DA* table = Resolve(tableId, rowId, columnHash, row, column);
    return table && table->GetIntByIndex(row, column, out);
}

bool CRules::Get2DABool(int32_t tableId, int32_t rowId, uint32_t columnHash, bool& out) const
{
    int32_t row = 0, column = 0;
    const M2DA* table = Resolve(tableId, rowId, columnHash, row, column);
    return table && table->GetBoolByIndex(row, column, out);
}

bool CRules::Get2DAString(const RulesColumn& column, int32_t rowId, YDBase::YDString& out) const
{
    int32_t rowIndex = 0, columnIndex = 0;
    const M2DA* table = Resolve(column, rowId, rowIndex, columnIndex);
    return table && table->GetStringByIndex(rowIndex, columnIndex, out);
}

bool CRules::Get2DAFloat(const RulesColumn& column, int32_t rowId, float& out) const
{
    int32_t rowIndex = 0, columnIndex = 0;
    const M2DA* table = Resolve(column, rowId, rowIndex, columnIndex);
    return table && table->GetFloatByIndex(rowIndex, columnIndex, out);
}

bool CRules::Get2DAInt(const RulesColumn& column, int32_t rowId, int32_t& out) const
{
    int32_t rowIndex = 0, columnIndex = 0;
    const M2DA* table = Resolve(column, rowId, rowIndex, columnIndex);
    return table && table->GetIntByIndex(rowIndex, columnIndex, out);
}

bool CRules::Get2DABool(const RulesColumn& column, int32_t rowId, bool& out) const
{
    int32_t rowIndex = 0, columnIndex = 0;
    const M2DA* table = Resolve(column, rowId, rowIndex, columnIndex);
    return table && table->GetBoolByIndex(rowIndex, columnIndex, out);
}

int32_t CRules::Get2DARowIndex(int32_t tableId, int32_t rowId) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    return table ? table->GetRowIndex(rowId) : -1;
}

float CRules::GetFloatFromTable105(int32_t rowId, uint32_t columnHash, float fallback) const
{
    float value = fallback;
    // The fallback stands for a failed read only. A cell that reads successfully as 0 gives 0, not
    // the fallback.
    return Get2DAFloat(FloatTableId, rowId, columnHash, value) ? value : fallback;
}

void CRules::PurgeStateTables()
{
    m_stateTables->PurgeUnused();
}
