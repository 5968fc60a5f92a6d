#include "resources/manager/LookupGate.h"

#include "base/threads/AsymmetricFence.h"
#include "base/threads/Thread.h"

namespace YDResMan
{
namespace
{
// The claimed slot again, in variables without a destructor: every lookup reads them, and they
// need no initialisation check. A thread whose claim has ended (a lookup from a later destructor
// of the thread) reads under the writer lock rather than through a slot given back.
thread_local LookupGate* t_slotGate = nullptr;
thread_local int32_t t_slot = -1;
thread_local bool t_claimEnded = false;
}

// A thread's claim on a slot. One claim per thread: a thread that meets a second gate reads that
// one under its writer lock (there is one manager, so in practice one gate).
struct LookupGateSlotClaim
{
    LookupGate* gate = nullptr;
    int32_t slot = -1;
    bool tried = false;

    ~LookupGateSlotClaim()
    {
        t_slotGate = nullptr;
        t_claimEnded = true;
        if (gate && slot >= 0)
            gate->m_slots[slot].taken.store(false, std::memory_order_release);
    }
};

namespace
{
thread_local LookupGateSlotClaim t_claim;
}

LookupGate::LookupGate() : m_asymmetric(Multithreading::AsymmetricFence::Available())
{
}

LookupGate::~LookupGate()
{
    // Claims of threads still running would point at a gate that is gone.
    if (t_claim.gate == this)
        t_claim.gate = nullptr;
    if (t_slotGate == this)
        t_slotGate = nullptr;
}

int32_t LookupGate::ThreadSlot()
{
    if (t_slotGate == this)
        return t_slot;
    if (t_claimEnded)
        return -1;
    LookupGateSlotClaim& claim = t_claim;
    if (claim.gate == this)
        return claim.slot;
    if (claim.tried)
        return -1;
    claim.tried = true;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        bool expected = false;
        if (!m_slots[i].taken.load(std::memory_order_relaxed) &&
            m_slots[i].taken.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        {
            claim.gate = this;
            claim.slot = i;
            t_slotGate = this;
            t_slot = i;
            return i;
        }
    }
    return -1;
}

LookupGate::ReadScope::ReadScope(LookupGate& gate) : m_gate(gate)
{
    const int32_t slot = gate.ThreadSlot();
    if (slot >= 0)
    {
        // Only the owning thread writes its slot, so plain stores do. Either the writer sees
        // this slot inside, or this reader sees the writer: the store that enters and the load of
        // the flag are sequentially consistent, or, where the writer fences every thread at once,
        // a compiler barrier keeps them in order and the lookup pays for no fence.
        std::atomic<uint64_t>& sequence = gate.m_slots[slot].sequence;
        const uint64_t outside = sequence.load(std::memory_order_relaxed);
        bool writerAway;
        if (gate.m_asymmetric) [[likely]]
        {
            sequence.store(outside + 1, std::memory_order_relaxed);
            Multithreading::AsymmetricFence::Light();
            writerAway = gate.m_writerActive.load(std::memory_order_acquire) == 0;
        }
        else
        {
            sequence.store(outside + 1, std::memory_order_seq_cst);
            writerAway = gate.m_writerActive.load(std::memory_order_seq_cst) == 0;
        }
        if (writerAway)
        {
            m_sequence = &sequence;
            return;
        }
        sequence.store(outside + 2, std::memory_order_release);
    }
    gate.m_writerLock.Lock(-1);
}

LookupGate::ReadScope::~ReadScope()
{
    if (m_sequence)
        m_sequence->store(m_sequence->load(std::memory_order_relaxed) + 1, std::memory_order_release);
    else
        m_gate.m_writerLock.Unlock();
}

LookupGate::WriteScope::WriteScope(LookupGate& gate) : m_gate(gate)
{
    gate.m_writerLock.Lock(-1);
    if (gate.m_writeDepth++ == 0)
    {
        gate.m_writerActive.store(1, std::memory_order_seq_cst);
        gate.WaitForSlots();
    }
}

LookupGate::WriteScope::~WriteScope()
{
    if (--m_gate.m_writeDepth == 0)
        m_gate.m_writerActive.store(0, std::memory_order_release);
    m_gate.m_writerLock.Unlock();
}

void LookupGate::WaitForSlots()
{
    // The caller's flag (the writer's, or what it hid) is stored; every reader now sees it or
    // shows up inside below.
    if (m_asymmetric)
        Multithreading::AsymmetricFence::Heavy();
    for (Slot& slot : m_slots)
    {
        const uint64_t seen = slot.sequence.load(std::memory_order_seq_cst);
        if ((seen & 1) == 0)
            continue;
        // A reader inside only reads and counts a reference: it leaves soon.
        while (slot.sequence.load(std::memory_order_acquire) == seen)
            Multithreading::Yield();
    }
}

void LookupGate::WaitForReaders()
{
    WaitForSlots();
    // Readers without a slot, and those that met a writer, read under the writer lock.
    m_writerLock.Lock(-1);
    m_writerLock.Unlock();
}
}
