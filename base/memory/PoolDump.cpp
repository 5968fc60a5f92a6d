// The diagnostic dumps of the pools: block listings, usage, the memory map, snapshots for leak
// hunting and the size histogram. They print piece by piece through DumpPrint and do not allocate
// (only the Strings pool's listing sorted by contents needs a table), since they run under the
// pool's lock, often when memory is short.
#include "base/memory/DumpPrint.h"
#include "base/memory/Pool.h"
#include "base/threads/ScopedLock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace YDPrivate
{
namespace
{
void WriteToStandardError(const char16_t* text)
{
    // UTF-8 through a stack buffer; unpaired surrogates come out as '?'.
    char buffer[512];
    size_t n = 0;
    const auto flush = [&] {
        std::fwrite(buffer, 1, n, stderr);
        n = 0;
    };
    for (size_t i = 0; text[i]; ++i)
    {
        // Four bytes is the longest sequence one character can need, so flushing once 509 or more
        // are held means no branch below has to check the buffer's end.
        if (n + 4 > sizeof(buffer))
            flush();
        uint32_t c = text[i];
        // Reading text[i + 1] stays inside the string: text[i] is not the terminator, so the next
        // unit is at worst the terminator, which fails the low-surrogate test.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        {
            // For the pair D83D DE00, 0x3D << 10 gives 0xF400 and the low half adds 0x200, so c
            // becomes 0x1F600. The extra step of i then skips the low half, which would otherwise
            // come out as a '?'.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c < 0xE000)
        {
            c = '?';
        }
        if (c < 0x80)
        {
            buffer[n++] = static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            buffer[n++] = static_cast<char>(0xC0 | (c >> 6));
            buffer[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            buffer[n++] = static_cast<char>(0xE0 | (c >> 12));
            buffer[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            buffer[n++] = static_cast<char>(0xF0 | (c >> 18));
            buffer[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            buffer[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            buffer[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    flush();
}

// Never null: it starts with the default, and SetDumpOutput turns null back into it, so DumpText
// can call it unchecked.
std::atomic<DumpOutput> g_dumpOutput{&WriteToStandardError};

void DumpText(const char16_t* text)
{
    // Loaded anew for each piece, so a redirect during a dump takes effect from the next piece.
    // DumpPool gets here with the pool's lock held, so the output function runs under that lock.
    g_dumpOutput.load(std::memory_order_acquire)(text);
}

// One map unit: bit 0 holds used memory, bit 1 free memory.
char MapCharacter(uint32_t bits)
{
    // Both bits set (3) means that used and free memory share the unit, shown as '-'.
    return bits == 1 ? '*' : bits == 2 ? '.' : '-';
}
}

void SetDumpOutput(DumpOutput output)
{
    // Null restores the default output. The release store pairs with the acquire loads, so
    // whatever the caller prepared for its output function is visible to a thread that dumps
    // through it.
    g_dumpOutput.store(output ? output : &WriteToStandardError, std::memory_order_release);
}

DumpOutput GetDumpOutput()
{
    return g_dumpOutput.load(std::memory_order_acquire);
}

void DumpPrintPacked(const char16_t* format, const YDBase::FormatArg* args, size_t count)
{
    char16_t buffer[DumpBufferLength];
    // A negative result drops this piece alone; the dump goes on with the next.
    if (YDBase::FormatWide(buffer, DumpBufferLength, format, args, count) < 0)
        return;
    DumpText(buffer);
}

// Collects the runs of at least three printable ASCII characters stored as 16-bit units, joined by
// spaces. A space is itself outside the readable range, so "Main Pool" is found as two runs and
// joined again, while a word such as "of" is dropped. Narrow text does not show up: the bytes of
// "ab" read as 0x6261, which is not readable.
void ExtractReadableText(const void* payload, uint32_t bytes, char16_t* out, size_t outLength)
{
    if (outLength == 0)
        return;
    // One unit is kept back for the terminator; the check for a zero outLength above keeps this
    // subtraction from wrapping.
    const size_t limit = std::min<size_t>(253, outLength - 1);
    const unsigned char* data = static_cast<const unsigned char*>(payload);
    // Puts the unit together from bytes, low byte first, because `at` may be odd and a char16_t
    // read there would be misaligned.
    const auto unitAt = [data](uint32_t at) { return static_cast<char16_t>(data[at] | (data[at + 1] << 8)); };
    const auto readable = [](char16_t c) { return c >= 0x21 && c <= 0x7E; };
    size_t n = 0;
    for (uint32_t at = 0; at + 2 <= bytes && n < limit;)
    {
        uint32_t end = at;
        while (end + 2 <= bytes && readable(unitAt(end)))
            end += 2;
        if ((end - at) / 2 < 3)
        {
            // Moves on by one byte, not two, so that text starting at an odd offset in the payload
            // is found too.
            ++at;
            continue;
        }
        if (n > 0 && n < limit)
            out[n++] = u' ';
        for (uint32_t i = at; i < end && n < limit; i += 2)
            out[n++] = unitAt(i);
        at = end;
    }
    out[n] = 0;
}

void Pool::Dump(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key)
{
    DumpPool(type, minimumSize, category, key);
}

void Pool::DumpBlockLine(const char16_t* label, const BlockInfo& block)
{
    if (!block.used)
    {
        DumpPrint(u"%ls, %p, size %d, FREE\n", label, block.payload, block.size);
        return;
    }
    char16_t text[254];
    // Only the requested bytes are read, not the whole payload: the rest does not belong to the
    // caller and is not addressable in an AddressSanitizer build. Free blocks have returned above
    // for the same reason.
    ExtractReadableText(block.payload, block.requested, text, std::size(text));
    // Allocation tracking is not built in: the tracking fields hold their empty values.
    if (text[0])
        DumpPrint(u"%ls, %p, requested %d, size %d, %ls, %ls, %s, File:%ls[%d] (%d), Text: \"%ls\"\n", label,
                  block.payload, block.requested, block.size, m_name, u"", u"", u"?", -1, -1, text);
    else
        DumpPrint(u"%ls, %p, requested %d, size %d, %ls, %ls, %s, File:%ls[%d] (%d)\n", label, block.payload,
                  block.requested, block.size, m_name, u"", u"", u"?", -1, -1);
}

void Pool::DumpPool(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key)
{
    // The lock comes first because CachesHeld must be taken under it, and destruction in reverse
    // order reopens the caches before the lock is given back. Walk and the figures called below
    // take the lock again, which works because it is recursive.
    Multithreading::ScopedLock lock(m_lock);
    CachesHeld held(*this);
    DumpPrint(u"\nPool: %ls\n", m_name);

    // The visitors capture nothing, as a BlockVisitor is a plain function pointer, so what they
    // need travels through the context pointer.
    struct Listing
    {
        Pool* pool;
        int32_t type;
        uint32_t minimumSize;
        uint32_t category;
        uint32_t key;
    };
    switch (type)
    {
    case DumpBlocks:
    case DumpUsedBlocks:
    {
        Listing listing{this, type, minimumSize, category, key};
        Walk([](const BlockInfo& block, void* context) {
                const Listing& l = *static_cast<Listing*>(context);
                // The minimum is compared with the whole block, header and footer included: a
                // request of 100 bytes has a block of at least 124 and so passes a minimum of 120.
                if (block.size < l.minimumSize || (l.type == DumpUsedBlocks && !block.used))
                    return;
                if ((l.category != AnyTag && block.category != l.category) ||
                    (l.key != AnyTag && block.key != l.key))
                    return;
                l.pool->DumpBlockLine(u"Block", block);
                // Lets other threads run during a long listing. The pool's lock stays held, so
                // those waiting for this pool keep waiting.
                std::this_thread::yield();
            }, &listing);
        break;
    }
    case DumpLargestFree:
        DumpPrint(u"Largest Free Block: %d bytes\n\n", GetLargestFreeBlock());
        break;
    case DumpTracking:
        DumpPrint(u"Please enable allocation tracking with MEMMAN_TRACK_ALLOCS.\n\n");
        break;
    case DumpUsage:
    {
        const uint32_t used = GetUsedBytes();
        // The percentage is of the whole size given to Init, not of the usable size; a pool
        // without memory prints 0.0 instead of dividing by zero.
        DumpPrint(u"Memory Used: %d / %d (%.1f%%)\n\n", used, m_size,
                  m_size ? 100.0 * used / m_size : 0.0);
        break;
    }
    case DumpMap:
    {
        // Builds the map one unit per character. `current` is the unit being gathered, all ones
        // before the first block. A line holds 80 characters, a newline and the terminator.
        struct Map
        {
            char* first;
            uint64_t unit;
            uint64_t current = ~uint64_t(0);
            uint32_t bits = 0;
            char16_t line[82];
            uint32_t length = 0;

            void Emit()
            {
                line[length++] = static_cast<char16_t>(MapCharacter(bits));
                if (length == 80)
                {
                    line[length++] = u'\n';
                    line[length] = 0;
                    DumpText(line);
                    length = 0;
                }
            }
        };
        Map map;
        map.first = m_firstBlock;
        map.unit = std::max(minimumSize, m_minimumBlockSize);
        Walk([](const BlockInfo& block, void* context) {
                Map& m = *static_cast<Map*>(context);
                const uint64_t start = static_cast<uint64_t>(reinterpret_cast<char*>(block.header) - m.first);
                // With a unit of 40, a block of 100 bytes at offset 80 covers units 2 to 4 (179 /
                // 40). The next block starts at 180, in unit 4 again, and adds its bit to the same
                // character.
                const uint64_t last = (start + block.size - 1) / m.unit;
                for (uint64_t u = start / m.unit; u <= last; ++u)
                {
                    // A unit is emitted only when a later one begins, since the next block may
                    // still add to it. This relies on Walk going in address order.
                    if (u != m.current)
                    {
                        if (m.current != ~uint64_t(0))
                            m.Emit();
                        m.current = u;
                        m.bits = 0;
                    }
                    m.bits |= block.used ? 1u : 2u;
                }
            }, &map);
        // The last unit is still pending after the walk. Emit leaves fewer than 80 characters in
        // the line, so the terminator below fits, and an empty line prints as nothing.
        if (map.current != ~uint64_t(0))
            map.Emit();
        map.line[map.length] = 0;
        DumpText(map.line);
        DumpText(u"\n\n");
        break;
    }
    case DumpMark:
    case DumpClearMarks:
        Walk([](const BlockInfo& block, void* context) {
                // Free blocks are skipped because their flags must stay 0; this is also why a
                // block allocated after the mark comes up unmarked.
                if (block.used)
                    SetMarked(block.header, *static_cast<int32_t*>(context) == DumpMark);
            }, &type);
        break;
    case DumpSinceMark:
    case DumpSinceMarkToo:
        Walk([](const BlockInfo& block, void* context) {
                if (block.used && !(block.flags & FlagMarked))
                    static_cast<Pool*>(context)->DumpBlockLine(u"BLOCK", block);
            }, this);
        break;
    case DumpFragmentation:
        DumpPrint(u"Fragmentation: %.1f%%\n\n", static_cast<double>(GetFragmentation()));
        break;
    case DumpHistogram:
    {
        struct Histogram
        {
            uint32_t free[SizeClassCount] = {};
            uint32_t used[SizeClassCount] = {};
        };
        Histogram histogram;
        Walk([](const BlockInfo& block, void* context) {
                Histogram& h = *static_cast<Histogram*>(context);
                (block.used ? h.used : h.free)[SizeClass(block.size)]++;
                // The histogram also takes a snapshot: a later DumpSinceMark lists only the used
                // blocks that were not there at this point.
                if (block.used)
                    SetMarked(block.header, true);
            }, &histogram);
        uint32_t total = 0;
        DumpPrint(u"Free Blocks:\n");
        for (uint32_t i = 0; i < SizeClassCount; ++i)
        {
            // The label is the power of two above the sizes counted: a block of 40 bytes has a bit
            // width of 6 and counts under 64. The last row also takes everything larger.
            DumpPrint(u"%d : %d\n", 1u << i, histogram.free[i]);
            total += histogram.free[i];
        }
        DumpPrint(u"\n\n%d free blocks. \n\nAllocated Blocks:\n", total);
        total = 0;
        for (uint32_t i = 0; i < SizeClassCount; ++i)
        {
            DumpPrint(u"%d : %d\n", 1u << i, histogram.used[i]);
            total += histogram.used[i];
        }
        DumpPrint(u"\n\n%d allocated blocks. \n\n", total);
        break;
    }
    // DumpStringsSorted and unknown types end here, with only the pool's name printed.
    default:
        break;
    }
}
}
