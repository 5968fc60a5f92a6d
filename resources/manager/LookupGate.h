#pragma once
// YDResMan::LookupGate: the read-mostly guard of the resource manager's name index. Lookups run on
// every thread all the time and must not contend; the index changes only when sources come, go or
// are rescanned. So a reader writes nothing shared: it marks a slot of its own (one cache line per
// thread) as inside, checks that no writer holds the gate, reads, and marks its slot outside again.
// A writer takes the writer lock, raises the writer flag and waits until every reader that came in
// before the flag has left; readers that meet the flag step out and queue on the writer lock.
//
// The same slots give a grace period (WaitForReaders) to code that hides something from lookups
// by a flag (a source disabled, an entry removed) and must know that no lookup still looks at it
// before it frees it or trusts its reference count.
//
// A thread that finds no free slot (more live threads than slots) reads under the writer lock.
// Readers never take another lock inside the gate and never nest a writer in a reader, so the
// writer lock is the innermost lock of the resource layer.

#include "base/threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace YDResMan
{
class LookupGate
{
public:
    static constexpr int32_t kSlotCount = 128;

    LookupGate();
    ~LookupGate();
    LookupGate(const LookupGate&) = delete;
    LookupGate& operator=(const LookupGate&) = delete;

    class ReadScope
    {
    public:
        explicit ReadScope(LookupGate& gate);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        LookupGate& m_gate;
        std::atomic<uint64_t>* m_sequence = nullptr;
    };

    // Recursive: a writer may open further write scopes.
    class WriteScope
    {
    public:
        explicit WriteScope(LookupGate& gate);
        ~WriteScope();
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        LookupGate& m_gate;
    };

    // Returns once every lookup that was inside the gate when it was called has left. What the
    // caller hid before the call (with a sequentially consistent store) is seen by every later
    // lookup.
    void WaitForReaders();

private:
    struct alignas(64) Slot
    {
        // Odd while the owning thread is inside a read scope.
        std::atomic<uint64_t> sequence{0};
        std::atomic<bool> taken{false};
    };

    // This thread's slot of this gate, claimed on first use and given back when the thread ends;
    // -1 when none is free.
    int32_t ThreadSlot();
    void WaitForSlots();
    friend struct LookupGateSlotClaim;

    Slot m_slots[kSlotCount];
    Multithreading::Mutex m_writerLock{true};
    std::atomic<uint32_t> m_writerActive{0};
    // Under the writer lock.
    uint32_t m_writeDepth = 0;
    // Whether writers fence every thread at once, so that readers need no fence of their own.
    const bool m_asymmetric;
};
}
