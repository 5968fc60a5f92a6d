// Loads a RIM module archive through the real source: header, table, the whole data region in
// one read and the assignment of every entry into the block, then reads each entry's data.
#include "FuzzScratchFile.h"

#include "resources/archives/RIMSource.h"
#include "resources/manager/Resource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = QmFuzz::ScratchPath(".rim");
    if (!QmFuzz::WriteInput(path, data, size))
        return 0;
    auto* source = new YDResMan::RIMSource(QmFuzz::Wide(path), 0, 0);
    uint32_t count = 0;
    if (source->OpenArchive(count) && count != 0)
    {
        // Without a thread manager the load's steps run here, one after the other.
        source->StartLoadTask(nullptr, nullptr);
        source->Lock(false);
        const uint32_t bound = count < 64 ? count : 64;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < bound; ++i)
        {
            YDResMan::Resource* entry = source->GetTableEntry(i);
            if (!entry || entry->GetStoredState() != YDResMan::Resource::StateLoaded)
                continue;
            const uint8_t* bytes = entry->GetData();
            for (uint32_t b = 0; bytes && b < entry->GetLoadedSize(); ++b)
                sum += bytes[b];
        }
        source->Unlock();
        (void)sum;
    }
    delete source;
    return 0;
}
