/*
 * Keeps a process-wide journal of named calls and counts of allocations. Record appends under a
 * lock, and readers get copies, so they can go through the result while other threads record. The
 * switch and the two counters are atomics outside that lock.
 */
#include "platform/speedtree/StandIn.h"

#include "platform/speedtree/SpeedTreeRT.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace SpeedTreeStandIn
{
namespace
{
std::mutex g_journalLock;
std::vector<Call> g_journal;
std::atomic<bool> g_journalOn{false};
std::atomic<int64_t> g_outstanding{0};
std::atomic<uint64_t> g_total{0};
}

namespace Control
{
void SetJournalEnabled(bool on) { g_journalOn = on; }

void ClearJournal()
{
    std::lock_guard<std::mutex> lock(g_journalLock);
    g_journal.clear();
}

std::vector<Call> Journal()
{
    std::lock_guard<std::mutex> lock(g_journalLock);
    return g_journal;
}

std::vector<Call> Calls(const std::string& name)
{
    std::vector<Call> found;
    std::lock_guard<std::mutex> lock(g_journalLock);
    for (const Call& call : g_journal)
        if (call.name == name)
            found.push_back(call);
    return found;
}

int64_t OutstandingAllocations() { return g_outstanding; }
uint64_t TotalAllocations() { return g_total; }

void Record(const char* name, std::vector<double> arguments)
{
    if (!g_journalOn)
        return;
    std::lock_guard<std::mutex> lock(g_journalLock);
    g_journal.push_back({name, std::move(arguments)});
}

// Negative deltas lower only the outstanding count: +1, +1, -1 leaves 1 outstanding and a total of
// 2.
void CountAllocation(int delta)
{
    g_outstanding += delta;
    if (delta > 0)
        g_total += static_cast<uint64_t>(delta);
}

// The journal switch and the allocation counters keep their values.
void ResetAll()
{
    ClearJournal();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float forward[3] = {0.0f, 1.0f, 0.0f};
    CSpeedTreeRT::SetCamera(origin, forward);
    CSpeedTreeRT::SetTextureFlip(false);
    CSpeedTreeRT::SetNumWindMatrices(1);
    CSpeedTreeRT::SetDropToBillboard(false);
    // Refused while trees exist, which keeps their blocks with the allocator that made them.
    CSpeedTreeRT::SetAllocator(nullptr);
    // The journal is cleared again so that nothing recorded during the setters above remains in
    // it.
    ClearJournal();
}
}
}
