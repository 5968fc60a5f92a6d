// Reads a transition table from the bytes as a model's shared table does: every element whose
// curve is eight whole floats inside the bytes becomes a transition, the others are skipped.
#include "animation/TransitionTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    Animation::TransitionTable::Map transitions;
    const uint32_t skipped = Animation::TransitionTable::Read(bytes, transitions);
    // The same bytes read again give the same table.
    Animation::TransitionTable::Map again;
    if (Animation::TransitionTable::Read(bytes, again) != skipped || again.size() != transitions.size())
        std::abort();
    for (const auto& [key, curve] : transitions)
    {
        const auto found = again.find(key);
        if (found == again.end() || found->second.GetDuration() != curve.GetDuration())
        {
            // A duration that is no number differs from itself.
            if (found == again.end() || curve.GetDuration() == curve.GetDuration())
                std::abort();
        }
    }
    return 0;
}
