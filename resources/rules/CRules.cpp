#include "resources/rules/CRules.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/PlaceableStateTable.h"

#include <atomic>

namespace
{
std::atomic<CRules*> g_rules{nullptr};
}

CRules::CRules() : m_stateTables(std::make_unique<PlaceableStateTableCache>())
{
}

CRules::~CRules()
{
    CRules* self = this;
    g_rules.compare_exchange_strong(self, nullptr);
}

CRules* CRules::GetInstance()
{
    return g_rules.load(std::memory_order_acquire);
}

void CRules::SetInstance(CRules* rules)
{
    g_rules.store(rules, std::memory_order_release);
}

void CRules::LoadTables()
{
    if (!m_manager)
        m_manager = std::make_unique<C2DAManager>();
    m_manager->LoadSingleTables();
    m_manager->LoadAll();
}

bool CRules::Get2DAString(int32_t tableId, int32_t rowId, uint32_t columnHash, YDBase::YDString& out) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    return table && table->GetString(rowId, columnHash, out);
}

bool CRules::Get2DAFloat(int32_t tableId, int32_t rowId, uint32_t columnHash, float& out) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    return table && table->GetFloat(rowId, columnHash, out);
}

bool CRules::Get2DAInt(int32_t tableId, int32_t rowId, uint32_t columnHash, int32_t& out) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    return table && table->GetInt(rowId, columnHash, out);
}

bool CRules::Get2DABool(int32_t tableId, int32_t rowId, uint32_t columnHash, bool& out) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    return table && table->GetBool(rowId, columnHash, out);
}

int32_t CRules::Get2DARowIndex(int32_t tableId, int32_t rowId) const
{
    const M2DA* table = m_manager ? m_manager->GetTable(tableId) : nullptr;
    return table ? table->GetRowIndex(rowId) : -1;
}

float CRules::GetFloatFromTable105(int32_t rowId, uint32_t columnHash, float fallback) const
{
    float value = fallback;
    return Get2DAFloat(FloatTableId, rowId, columnHash, value) ? value : fallback;
}

void CRules::PurgeStateTables()
{
    m_stateTables->PurgeUnused();
}
