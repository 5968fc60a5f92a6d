// Opens an ERF archive (V2.0 or V2.2) through the real source and reads every entry it lists
// (up to a bound) synchronously, as a lookup would.
#include "FuzzScratchFile.h"

#include "resources/archives/ErfSource.h"
#include "resources/manager/Resource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = QmFuzz::ScratchPath(".erf");
    if (!QmFuzz::WriteInput(path, data, size))
        return 0;
    YDResMan::ErfSource source(QmFuzz::Wide(path), 0, 0);
    if (!source.Open())
        return 0;
    source.Lock(false);
    const uint32_t count = source.GetTableEntryCount() < 64 ? source.GetTableEntryCount() : 64;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDResMan::Resource* entry = source.GetTableEntry(i);
        if (!entry || entry->GetName().IsEmpty() || source.FindEntry(entry->GetName()) != entry)
            continue;
        entry->StartLoad(1, nullptr, true);
        if (entry->GetState() == YDResMan::Resource::StateLoaded)
            entry->GetData();
    }
    source.Unlock();
    return 0;
}
