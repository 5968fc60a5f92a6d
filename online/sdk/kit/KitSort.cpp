/*
 * Sorts an array of fixed-size elements in place, keeping equal elements in their original order.
 * The merge works on pointers: it finds the runs already in order, merges them pairwise between
 * two pointer arrays until one is left, and only then moves the elements, by following permutation
 * cycles. Work space is on the stack for small inputs and on the heap for larger ones; if an
 * allocation fails, an insertion sort takes over. Elements move as raw bytes, so they must not
 * depend on their own address.
 */
#include "online/sdk/kit/KitBase.h"

#include <cstring>

namespace
{
constexpr uint32_t KitSortTag = KitCode("sort");
constexpr int32_t KitSortStackElements = 512;
constexpr int32_t KitSortStackElementBytes = 1024;

void KitSortSwapBytes(uint8_t* a, uint8_t* b, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
    {
        const uint8_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// The fallback when the pointer arrays cannot be allocated: stable, in place, no memory at all.
void KitSortInsertion(void* context, uint8_t* base, int32_t count, int32_t size, KitCompareFunction compare)
{
    for (int32_t i = 1; i < count; ++i)
    {
        for (int32_t j = i; j > 0; --j)
        {
            uint8_t* right = base + size_t(j) * size_t(size);
            uint8_t* left = right - size;
            // Stopping on equality as well keeps equal elements in order.
            if (compare(context, left, right) <= 0)
                break;
            KitSortSwapBytes(left, right, size);
        }
    }
}

// Merges the runs of `from` (run starts in runs[0..runCount], the last entry the end) pairwise
// into `to`; the new run starts replace the old ones. Answers the new run count.
int32_t KitSortMergePass(void* context, uint8_t** from, uint8_t** to, int32_t* runs, int32_t runCount,
                         KitCompareFunction compare)
{
    // `merged` never overtakes the entries still to be read, so the run list can be rewritten in
    // place.
    int32_t merged = 0;
    for (int32_t r = 0; r < runCount; r += 2)
    {
        const int32_t begin = runs[r];
        if (r + 1 >= runCount)
        {
            // A last run without a partner must still be copied, because the next pass reads only
            // `to`.
            std::memcpy(to + begin, from + begin, size_t(runs[r + 1] - begin) * sizeof(uint8_t*));
            runs[merged++] = begin;
            continue;
        }
        const int32_t middle = runs[r + 1];
        const int32_t end = runs[r + 2];
        int32_t a = begin;
        int32_t b = middle;
        int32_t out = begin;
        while (a < middle && b < end)
            to[out++] = compare(context, from[a], from[b]) > 0 ? from[b++] : from[a++];
        while (a < middle)
            to[out++] = from[a++];
        while (b < end)
            to[out++] = from[b++];
        runs[merged++] = begin;
    }
    runs[merged] = runs[runCount];
    return merged;
}
}

void KitSort(void* context, void* base, int32_t count, int32_t elementSize, KitCompareFunction compare)
{
    if (count < 2 || elementSize < 1 || !base || !compare)
        return;
    auto* bytes = static_cast<uint8_t*>(base);
    uint8_t* stackPointers[2 * KitSortStackElements];
    int32_t stackRuns[KitSortStackElements + 1];
    uint8_t stackElement[KitSortStackElementBytes];
    uint8_t** pointers = stackPointers;
    int32_t* runs = stackRuns;
    void* heap = nullptr;
    if (count >= KitSortStackElements)
    {
        // Two pointer arrays, then up to `count` run starts plus the end entry. The pointers come
        // first so that they stay aligned.
        heap = KitAlloc(KitSortTag, size_t(count) * (2 * sizeof(uint8_t*) + sizeof(int32_t)) + sizeof(int32_t));
        if (!heap)
        {
            KitSortInsertion(context, bytes, count, elementSize, compare);
            return;
        }
        pointers = static_cast<uint8_t**>(heap);
        runs = reinterpret_cast<int32_t*>(pointers + 2 * size_t(count));
    }
    uint8_t* element = stackElement;
    void* heapElement = nullptr;
    if (elementSize > KitSortStackElementBytes)
    {
        heapElement = KitAlloc(KitSortTag, size_t(elementSize));
        if (!heapElement)
        {
            // No element has moved yet, so the fallback starts from the untouched array.
            KitFree(KitSortTag, heap);
            KitSortInsertion(context, bytes, count, elementSize, compare);
            return;
        }
        element = static_cast<uint8_t*>(heapElement);
    }

    uint8_t** from = pointers;
    uint8_t** to = pointers + count;
    for (int32_t i = 0; i < count; ++i)
        from[i] = bytes + size_t(i) * size_t(elementSize);
    // The runs already in order.
    int32_t runCount = 0;
    runs[runCount++] = 0;
    for (int32_t i = 1; i < count; ++i)
    {
        // Values 3 5 4 9 1 give the starts 0, 2, 4 and the end 5; the first pass leaves 0, 4 and
        // 5, the second a single run. Sorted input has one run and skips merging.
        if (compare(context, from[i - 1], from[i]) > 0)
            runs[runCount++] = i;
    }
    runs[runCount] = count;
    while (runCount > 1)
    {
        runCount = KitSortMergePass(context, from, to, runs, runCount, compare);
        uint8_t** swap = from;
        from = to;
        to = swap;
    }

    // from[i] is the element that belongs at place i: follow each cycle of that permutation with
    // one element set aside. A place once filled points at itself.
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t* const place = bytes + size_t(i) * size_t(elementSize);
        if (from[i] == place)
            continue;
        // With 30 10 20, 30 is set aside, 10 moves to place 0 and 20 to place 1; place 2 wants the
        // element from place 0, so it takes the saved 30 and the cycle closes.
        std::memcpy(element, place, size_t(elementSize));
        int32_t hole = i;
        for (;;)
        {
            uint8_t* const source = from[hole];
            uint8_t* const target = bytes + size_t(hole) * size_t(elementSize);
            // Marking the place as filled lets the outer loop skip it later.
            from[hole] = target;
            if (source == place)
            {
                std::memcpy(target, element, size_t(elementSize));
                break;
            }
            std::memcpy(target, source, size_t(elementSize));
            hole = static_cast<int32_t>((source - bytes) / elementSize);
        }
    }
    KitFree(KitSortTag, heapElement);
    KitFree(KitSortTag, heap);
}
