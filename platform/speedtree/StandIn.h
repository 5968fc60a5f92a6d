#pragma once
// The test control of the headless tree kit: the calls made with their numeric arguments (while
// the journal is on) and the kit's outstanding allocations. Tests steer and inspect the kit through
// it; engine code never uses it. Process-wide and safe to call from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace SpeedTreeStandIn
{
struct Call
{
    std::string name;
    std::vector<double> arguments;
};

namespace Control
{
// Off at start, so that a long-running program keeps no journal.
void SetJournalEnabled(bool on);
void ClearJournal();
std::vector<Call> Journal();
// The calls of that name, in order.
std::vector<Call> Calls(const std::string& name);
// Blocks taken through the kit's allocation and not yet given back.
int64_t OutstandingAllocations();
uint64_t TotalAllocations();
// Clears the journal and the class-wide settings (camera, texture flip, wind matrices, allocator).
void ResetAll();

// From the kit itself.
void Record(const char* name, std::vector<double> arguments = {});
void CountAllocation(int delta);
}
}
