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
class M2DA;
class PlaceableStateTableCache;

// One column of a numbered table, for a caller that reads it again and again: the table and the
// column's index are found at its first read and found again only after the tables have been
// loaded or cleared since. A read through it answers as the read by table id and column hash.
// It caches as it reads: each thread keeps its own.
class RulesColumn
{
public:
    constexpr RulesColumn(int32_t tableId, uint32_t columnHash) : m_tableId(tableId), m_columnHash(columnHash) {}

    int32_t GetTableId() const { return m_tableId; }
    uint32_t GetColumnHash() const { return m_columnHash; }

private:
    friend class CRules;

    int32_t m_tableId;
    uint32_t m_columnHash;
    // Good while the manager's generation is m_generation; 0 is no manager's.
    mutable const M2DA* m_table = nullptr;
    mutable int32_t m_columnIndex = -1;
    mutable uint64_t m_generation = 0;
};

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
    // The same reads through a kept column.
    bool Get2DAString(const RulesColumn& column, int32_t rowId, YDBase::YDString& out) const;
    bool Get2DAFloat(const RulesColumn& column, int32_t rowId, float& out) const;
    bool Get2DAInt(const RulesColumn& column, int32_t rowId, int32_t& out) const;
    bool Get2DABool(const RulesColumn& column, int32_t rowId, bool& out) const;
    // -1 when the table or the row is absent.
    int32_t Get2DARowIndex(int32_t tableId, int32_t rowId) const;
    float GetFloatFromTable105(int32_t rowId, uint32_t columnHash, float fallback) const;

    // Destroys the cached placeable state tables that nobody references any more.
    void PurgeStateTables();

    // Null before the first load.
    C2DAManager* GetManager() const { return m_manager.get(); }
    PlaceableStateTableCache* GetStateTableCache() const { return m_stateTables.get(); }

private:
    // The table's row index of the id and the column's index, or null when either is absent.
    const M2DA* Resolve(int32_t tableId, int32_t rowId, uint32_t columnHash, int32_t& rowIndex,
                        int32_t& columnIndex) const;
    const M2DA* Resolve(const RulesColumn& column, int32_t rowId, int32_t& rowIndex, int32_t& columnIndex) const;

    std::unique_ptr<C2DAManager> m_manager;
    std::unique_ptr<PlaceableStateTableCache> m_stateTables;
};
