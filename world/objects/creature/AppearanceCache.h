#pragma once
// AppearanceCache: the rows of rules table 2 that appearances have looked up, decoded once into
// `AppearanceTypeRecord`s and kept in one process-wide cache of 20 entries, recycled as every
// `TwoDimArrayCache` is. The tables of a module replace those of the last one: `Clear` forgets
// what was decoded from them.
//
// Update thread only.

#include "resources/rules/TwoDimArrayCache.h"
#include "world/objects/creature/Appearance.h"

class AppearanceCache final : public TwoDimArrayCache
{
public:
    static constexpr uint32_t Capacity = 20;

    // One row of the appearance table, read by row index and column hash.
    class AppearanceEntry final : public TwoDimArrayCache::Entry
    {
    public:
        void Load() override;
        const AppearanceTypeRecord& GetRecord() const { return m_record; }

    private:
        AppearanceTypeRecord m_record;
    };

    AppearanceCache() : TwoDimArrayCache(Capacity) {}

    static AppearanceCache& Instance();
    // The decoded row of the type; a record of initial values when none can be made.
    const AppearanceTypeRecord& GetRecord(int32_t type);

protected:
    std::unique_ptr<Entry> CreateEntry() override;
};
