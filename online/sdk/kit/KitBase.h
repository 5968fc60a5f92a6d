#pragma once
// The network kit's base: its start and stop with the idle thread, the recursive locks every kit
// module uses, the millisecond tick, the kit-wide idle list, the memory-group stack, the one
// allocation function, and the small text, date, base64 and sorting helpers.
//
// Kit modules are procedural: a create call returns a state record, every operation takes it
// first, a destroy call releases it. Pumps never block and every time-out compares differences
// of KitTick, which wrap. Failures are negative results; nothing throws.
//
// One clock: KitTick reads the game layer's tick clock (Client::GetTickCount), which tests
// replace with Client::SetTickClock. Every wait goes through KitSleep, which tests replace with
// KitSetSleepFunction so that a sleep advances their clock instead of sleeping.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// A four-character selector or tag: the first character in the most significant byte.
constexpr uint32_t KitCode(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Start and stop. KitStart answers -1 when the kit is already started.
int32_t KitStart(int32_t threadPriority);
void KitStop();
bool KitIsStarted();
// -1 from KitStart until the idle thread runs, 1 while it runs, 0 once it has left its loop.
int32_t KitIdleThreadState();

uint32_t KitTick();
using KitSleepFunction = void (*)(uint32_t milliseconds);
void KitSleep(uint32_t milliseconds);
// Null restores the system's sleep.
void KitSetSleepFunction(KitSleepFunction function);

// A recursive lock with a try that never waits. A null lock means the kit's global lock.
struct KitLock
{
    std::atomic<uint32_t> owner{0};
    uint32_t count = 0;
    std::atomic<int32_t> busy{0};
    std::mutex section;
    const char* name = "";
};
void KitLockInit(KitLock* lock, const char* name);
void KitLockDestroy(KitLock* lock);
// 1 when the caller now holds the lock (a matching leave is due), 0 at once when another holds it.
int32_t KitLockTry(KitLock* lock);
void KitLockEnter(KitLock* lock);
void KitLockLeave(KitLock* lock);
// The kit's own id of the calling thread (never 0).
uint32_t KitThreadId();

// The idle list: at most 32 entries, run in order on the idle thread every 50 ms.
using KitIdleFunction = void (*)(void* reference);
constexpr int32_t KitIdleCapacity = 32;
// The index the pair took, or -1 when the list is full.
int32_t KitIdleAdd(KitIdleFunction function, void* reference);
// Clears the first equal entry; the index where the search stopped.
int32_t KitIdleRemove(KitIdleFunction function, void* reference);
// Returns once no idle pass is running.
void KitIdleSync();
// One idle pass as the idle thread runs it (a busy idle lock skips it).
void KitIdleRunPass();
int32_t KitIdleCount();

// The memory-group stack: slot 0 the default group, depth 0 to 16.
void KitMemGroupPush(void* group);
void KitMemGroupPop();
void* KitMemGroupCurrent();

// Every kit allocation: a four-character tag of the module and the current memory group go to
// the allocation function, which the framework's hook replaces; the default is the C library.
using KitAllocFunction = void* (*)(void* group, uint32_t tag, size_t size);
using KitFreeFunction = void (*)(void* group, uint32_t tag, void* block);
void KitSetAllocator(KitAllocFunction allocate, KitFreeFunction release);
void* KitAlloc(uint32_t tag, size_t size);
void KitFree(uint32_t tag, void* block);

// Text helpers (ASCII; only A to Z fold, to lower case).
int32_t KitFormat(char* buffer, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
const char* KitFindNoCase(const char* text, const char* pattern);
int32_t KitCompareNoCase(const char* a, const char* b);
int32_t KitCompareNoCaseN(const char* a, const char* b, int32_t n);
void KitCopy(char* destination, const char* source, int32_t size);
int32_t KitCopyPart(char* destination, int32_t size, const char* source, int32_t count);
int32_t KitAppend(char* destination, const char* source, int32_t size);

// Dates: seconds since 1 January 1970 UTC as unsigned 32-bit values; fields as the C library's tm.
struct KitDate
{
    int32_t second = 0;
    int32_t minute = 0;
    int32_t hour = 0;
    int32_t day = 0;   // 1-31
    int32_t month = 0; // 0-11
    int32_t year = 0;  // less 1900
    int32_t dayOfYear = 0;
    int32_t daylight = 0;
};
void KitTimeToDate(KitDate* date, uint32_t seconds);
// The exact second of the fields, 0 when none matches.
uint32_t KitDateToTime(const KitDate* date);
// The HTTP date forms (RFC 1123, RFC 850, asctime, numeric month/day); 0 when a field is missing.
uint32_t KitParseDate(const char* text);

// Base64 (RFC 4648 alphabet, '=' padding). Encode writes 4 * ceil(length / 3) + 1 bytes.
void KitBase64Encode(int32_t length, const void* data, char* output);
// 1 on success, 0 on failure; writes at most length / 4 * 3 bytes, unterminated.
int32_t KitBase64Decode(int32_t length, const char* text, void* output);

// A stable sort; compare answers a positive value when a sorts after b.
using KitCompareFunction = int32_t (*)(void* context, const void* a, const void* b);
void KitSort(void* context, void* base, int32_t count, int32_t elementSize, KitCompareFunction compare);
