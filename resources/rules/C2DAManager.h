#pragma once
// C2DAManager: knows every rule table of the loaded content. The master tables (every GDA resource
// whose name begins with "M2DA_") list each table's numeric id and worksheet name; each listed
// table is the merge of all GDA resources whose names begin with the worksheet name, or, for the
// ids 10001 to 10999, the single resource named after it. Every GDA resource outside the "ENV:"
// sources is also kept as a single table, reachable by name.
//
// Which of two rows or tables with one id wins is decided by the order of the names: sources in
// search order, then names in code-unit order within each source. A table reference handed out
// stays valid until the next Clear, LoadAll or LoadSingleTables. Loads and lookups run on the
// update thread; nothing here is locked.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"
#include "resources/rules/M2DA.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class C2DASource;
class G2DA;
class M2DA;

class C2DAManager
{
public:
    static constexpr uint32_t WorksheetColumnHash = 0xABD5A48Du;
    static constexpr int32_t FirstSingleFileId = 10001;
    static constexpr int32_t LastSingleFileId = 10999;

    // The pause before each reload, which lets the file thread settle after the content changed.
    // Tests replace it so that nothing sleeps.
    using SleepFunction = void (*)(uint32_t milliseconds);
    static void SetSleepFunction(SleepFunction sleep);
    static constexpr uint32_t ReloadPauseMs = 100;

    C2DAManager();
    ~C2DAManager();
    C2DAManager(const C2DAManager&) = delete;
    C2DAManager& operator=(const C2DAManager&) = delete;

    // (Re)loads the single tables; returns 1.
    int32_t LoadSingleTables();
    // Rebuilds the master table, the worksheet tables and the registry.
    void LoadAll();
    void Clear();

    // The table of a numeric id, or null.
    M2DA* GetTable(int32_t tableId) const
    {
        if (!m_master)
            return nullptr;
        const int32_t index = m_master->GetRowIndex(tableId);
        if (index < 0 || index >= static_cast<int32_t>(m_registry.size()))
            return nullptr;
        return m_registry[static_cast<size_t>(index)];
    }
    // The worksheet table of the name, else the single table of the name, else null. Spaces and
    // tabs around the name and the case of A-Z do not matter.
    C2DASource* GetTableByName(const YDBase::YDString& name) const;

    bool ReadTableId(int32_t masterRowIndex, int32_t& id) const;
    bool ReadWorksheet(int32_t masterRowIndex, YDBase::YDString& name) const;

    const M2DA* GetMasterTable() const { return m_master.get(); }
    // Changes whenever what GetTable answers may change (every load and clear), and is never the
    // same for two managers: a caller that keeps a table it found may keep it while this stays.
    uint64_t GetGeneration() const { return m_generation; }
    int32_t GetRegistrySize() const { return static_cast<int32_t>(m_registry.size()); }

    // The key of a table name: the CRC-32 of the name trimmed of spaces and tabs, A-Z folded.
    static uint32_t MakeNameKey(const YDBase::YDString& name);
    // The GDA resource names of the enabled sources in the order described above; sources whose
    // name contains `excludedSubstring` are passed over.
    static YDBase::YDDynArray<YDBase::YDString> ListTableNames(const YDBase::YDString& excludedSubstring);

private:
    static void Pause();
    void NextGeneration();

    uint64_t m_generation = 0;
    std::unordered_map<uint32_t, std::unique_ptr<G2DA>> m_singleTables;
    // Every worksheet table built, owned here: two master rows may name one worksheet, and the
    // registry keeps the table of each row while the name map keeps the last.
    std::vector<std::unique_ptr<M2DA>> m_worksheetTables;
    std::unordered_map<uint32_t, M2DA*> m_worksheets;
    std::vector<M2DA*> m_registry;
    std::unique_ptr<M2DA> m_master;
};
