/*
 * Turns the GDA resource names of the enabled sources into rule tables. LoadAll merges the master
 * table first, then builds one table for each usable master row and files it under the row's index
 * and under its worksheet name; GetTable depends on registry positions matching master rows.
 * LoadSingleTables fills a separate map that lookups by name fall back to. Both loads destroy the
 * tables they replace, and each change takes a new generation so that callers can drop pointers
 * they kept.
 */
#include "resources/rules/C2DAManager.h"

#include "base/containers/YDHashMap.h"
#include "base/log/Log.h"
#include "base/threads/Thread.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/M2DA.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<C2DAManager::SleepFunction> g_sleep{&Multithreading::Sleep};

const char16_t* const MasterPrefix = u"M2DA_";
const char16_t* const EnvironmentSources = u"ENV:";
const char16_t* const TableType = u"GDA";
constexpr uint32_t ExtensionLength = 4;
}

void C2DAManager::SetSleepFunction(SleepFunction sleep)
{
    // Null restores the real sleep, so Pause always has a function to call.
    g_sleep.store(sleep ? sleep : &Multithreading::Sleep);
}

void C2DAManager::Pause()
{
    g_sleep.load()(ReloadPauseMs);
}

C2DAManager::C2DAManager()
{
    NextGeneration();
}

void C2DAManager::NextGeneration()
{
    // Shared by every manager, so that a manager made where another was never repeats its value.
    static std::atomic<uint64_t> counter{0};
    // fetch_add returns the old count, so the first call stores 1 and 0 is left free to mean no
    // generation. Relaxed order is enough because only the uniqueness of the value matters.
    m_generation = counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

C2DAManager::~C2DAManager()
{
    Clear();
}

uint32_t C2DAManager::MakeNameKey(const YDBase::YDString& name)
{
    // Loads and lookups must both build their keys here: " Abc\t" and "abc" then reach the same
    // table.
    YDBase::YDString key = name.Trim(u" \t");
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return key.GetHash();
}

YDBase::YDDynArray<YDBase::YDString> C2DAManager::ListTableNames(const YDBase::YDString& excludedSubstring)
{
    YDBase::YDDynArray<YDBase::YDString> out;
    YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
    // When the lock is not obtained the list is empty, which LoadAll takes as nothing to load.
    if (!manager.LockSources(false))
        return out;
    // The manager's own listing gives each source's names in the order of its entry map, which
    // would let the winner of two equal ids change from one run to the next.
    YDBase::YDHashMap<YDBase::YDString, bool> seen;
    for (YDResMan::ResourceSource* source : manager.GetSources())
    {
        if (source->IsDisabled())
            continue;
        if (!excludedSubstring.IsEmpty() && source->GetName().Find(excludedSubstring) >= 0)
            continue;
        YDBase::YDDynArray<YDBase::YDString> names;
        if (!source->ListEntries(names, TableType, 0, false))
            continue;
        // Sorted within the source only, so search order still comes first: a source with b and c
        // followed by one with a and b gives b, c, a.
        std::sort(names.Data(), names.Data() + names.Size());
        for (int32_t i = 0; i < names.Size(); ++i)
            if (seen.Insert(names[i], true))
                out.Add(names[i]);
    }
    manager.UnlockSources();
    return out;
}

int32_t C2DAManager::LoadSingleTables()
{
    Pause();
    YDBase::YDDynArray<YDBase::YDString> names = ListTableNames(EnvironmentSources);
    // Here the names are sorted across all sources. When two of them fold to one key, the later
    // one replaces the earlier in the map.
    std::sort(names.Data(), names.Data() + names.Size());

    m_singleTables.clear();
    NextGeneration();
    for (int32_t i = 0; i < names.Size(); ++i)
    {
        const YDBase::YDString& name = names[i];
        auto table = std::make_unique<G2DA>(name);
        if (!table->Load())
        {
            QM_LOG(TwoDASystem, u"2DA: single table '%s' failed to load", name.c_str());
            continue;
        }
        const uint32_t length = name.Length();
        // Cuts the dot and the three-letter extension: "abc.gda" has 7 characters and keeps the
        // first 3. A name of 4 or fewer leaves an empty base.
        const YDBase::YDString base = length > ExtensionLength ? name.Left(length - ExtensionLength) : YDBase::YDString();
        m_singleTables[MakeNameKey(base)] = std::move(table);
    }
    return 1;
}

void C2DAManager::LoadAll()
{
    Pause();
    // Runs before the listing, so if no names are found every registry slot is already null and
    // GetTable answers null for any id.
    Clear();

    const YDBase::YDDynArray<YDBase::YDString> names = ListTableNames(YDBase::YDString());
    if (names.IsEmpty())
        return;

    m_master = std::make_unique<M2DA>(MasterPrefix);
    m_master->AddMatchingTables(&names, false);
    // One slot for each master row. Rows skipped in the loop below keep their null, which GetTable
    // passes on.
    m_registry.assign(static_cast<size_t>(m_master->GetRowCount()), nullptr);

    for (int32_t i = 0; i < m_master->GetRowCount(); ++i)
    {
        YDBase::YDString worksheet;
        // An empty worksheet name would be a prefix of every resource name, so such a row gets no
        // table.
        if (!ReadWorksheet(i, worksheet) || worksheet.IsEmpty())
            continue;
        int32_t id = 0;
        if (!ReadTableId(i, id))
            continue;

        auto table = std::make_unique<M2DA>(worksheet);
        int32_t added = 0;
        // With worksheet "abc", an id in this range takes "abc.gda" alone, while any other id also
        // merges names such as "abc_extra.gda".
        if (id >= FirstSingleFileId && id <= LastSingleFileId)
        {
            YDBase::YDDynArray<YDBase::YDString> single;
            single.Add(worksheet + u".gda");
            added = table->AddMatchingTables(&single, false);
        }
        else
            added = table->AddMatchingTables(&names, false);
        // Only a negative result drops the row; a table for which 0 comes back is still
        // registered.
        if (added < 0)
            continue;

        // The raw pointers are taken before ownership moves into the vector. They stay good when
        // the vector grows, because only the unique_ptr moves, not the table.
        m_registry[static_cast<size_t>(i)] = table.get();
        m_worksheets[MakeNameKey(worksheet)] = table.get();
        m_worksheetTables.push_back(std::move(table));
    }
    NextGeneration();
}

void C2DAManager::Clear()
{
    // The maps of raw pointers are emptied before their owner, so none is left pointing at a
    // deleted table. The registry keeps its size, and the master and single tables stay.
    m_worksheets.clear();
    std::fill(m_registry.begin(), m_registry.end(), nullptr);
    m_worksheetTables.clear();
    NextGeneration();
}

C2DASource* C2DAManager::GetTableByName(const YDBase::YDString& name) const
{
    if (name.IsEmpty())
        return nullptr;
    const uint32_t key = MakeNameKey(name);
    if (const auto it = m_worksheets.find(key); it != m_worksheets.end())
        return it->second;
    if (const auto it = m_singleTables.find(key); it != m_singleTables.end())
        return it->second.get();
    return nullptr;
}

bool C2DAManager::ReadTableId(int32_t masterRowIndex, int32_t& id) const
{
    // A master table without the column reads nothing: a negative column would read a default.
    const int32_t column = m_master ? m_master->GetColumnIndex(M2DA::IdColumnHash) : -1;
    // With no master the column is -1, so the test on the left also keeps the null pointer from
    // being used.
    return column >= 0 && m_master->GetIntByIndex(masterRowIndex, column, id);
}

bool C2DAManager::ReadWorksheet(int32_t masterRowIndex, YDBase::YDString& name) const
{
    const int32_t column = m_master ? m_master->GetColumnIndex(WorksheetColumnHash) : -1;
    return column >= 0 && m_master->GetStringByIndex(masterRowIndex, column, name);
}
