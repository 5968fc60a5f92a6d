#pragma once
// CRules: the process-wide rules object through which all rule data is reached. It owns the
// rule-table manager (created by the first load) and the cache of placeable state tables, and
// offers typed cell getters that take a numeric table id. The game layer creates the one
// instance, publishes it with SetInstance and loads the tables at once.

#include <cstdint>
#include <memory>

namespace YDBase
{
class YDString;
}

class C2DAManager;
class PlaceableStateTableCache;

class CRules
{
public:
    // The table whose float cells GetFloatFromTable105 reads.
    static constexpr int32_t FloatTableId = 105;

    CRules();
    virtual ~CRules();
    CRules(const CRules&) = delete;
    CRules& operator=(const CRules&) = delete;

    // The rules object of the game, or null before the game layer has made one.
    static CRules* GetInstance();
    static void SetInstance(CRules* rules);

    // Creates the manager if needed, then loads the single tables and everything else.
    void LoadTables();

    // False (the output unchanged) when the table is absent or the read fails.
    bool Get2DAString(int32_t tableId, int32_t rowId, uint32_t columnHash, YDBase::YDString& out) const;
    bool Get2DAFloat(int32_t tableId, int32_t rowId, uint32_t columnHash, float& out) const;
    bool Get2DAInt(int32_t tableId, int32_t rowId, uint32_t columnHash, int32_t& out) const;
    bool Get2DABool(int32_t tableId, int32_t rowId, uint32_t columnHash, bool& out) const;
    // -1 when the table or the row is absent.
    int32_t Get2DARowIndex(int32_t tableId, int32_t rowId) const;
    float GetFloatFromTable105(int32_t rowId, uint32_t columnHash, float fallback) const;

    // Destroys the cached placeable state tables that nobody references any more.
    void PurgeStateTables();

    // Null before the first load.
    C2DAManager* GetManager() const { return m_manager.get(); }
    PlaceableStateTableCache* GetStateTableCache() const { return m_stateTables.get(); }

private:
    std::unique_ptr<C2DAManager> m_manager;
    std::unique_ptr<PlaceableStateTableCache> m_stateTables;
};
