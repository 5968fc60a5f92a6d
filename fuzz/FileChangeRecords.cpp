// Walks a buffer of folder-change records the way a directory source drains its watch: record
// after record from offset 0 until a read fails. Every record read must lie inside the buffer and
// every step must move forward, or a corrupt chain could make the walk read outside the buffer
// or never end.
#include "base/files/FileAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The watch hands out at most a 32-bit count of bytes.
    const uint32_t byteCount = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);

    uint32_t offset = 0;
    YDFileAccess::FileChange change;
    while (true)
    {
        const uint32_t before = offset;
        if (!YDFileAccess::ReadFileChange(data, byteCount, offset, change))
        {
            if (offset != before)
                std::abort(); // a failed read must leave the position alone
            break;
        }
        // 12 bytes of header, then two bytes for each name unit.
        if (uint64_t(before) + 12 + 2 * uint64_t(change.name.Length()) > byteCount)
            std::abort();
        if (offset <= before || offset > byteCount)
            std::abort();
    }

    // A null buffer and a start past the end are refused without touching anything.
    uint32_t past = byteCount;
    if (YDFileAccess::ReadFileChange(nullptr, byteCount, offset, change) ||
        YDFileAccess::ReadFileChange(data, byteCount, past, change))
        std::abort();
    return 0;
}
