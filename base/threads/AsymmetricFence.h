#pragma once
// Multithreading::AsymmetricFence: the two halves of a fence for a handshake where one side runs
// all the time (a lookup, an allocation) and the other rarely (a writer, a holder that shuts the
// caches). Where the system can fence every thread of the process at once, the frequent side
// pays only a compiler barrier and the rare side one system call; elsewhere both sides must use
// sequentially consistent operations, which callers choose by asking Available().
//
// The pattern, on each side: store your own flag, fence, then read the other side's flag.

#include <atomic>

#if defined(__SANITIZE_THREAD__)
#define QM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_THREAD_SANITIZER 1
#endif
#endif

namespace Multithreading
{
class AsymmetricFence
{
public:
    // Registers the process for the process-wide fence on first use. False where the system
    // lacks it, and always under ThreadSanitizer, which does not model that fence.
    static bool Available();

    // The frequent side: keeps the compiler from moving memory accesses across it; the rare
    // side's Heavy() supplies the processor fence.
    static void Light() { std::atomic_signal_fence(std::memory_order_seq_cst); }

    // The rare side: every running thread of the process passes a full fence before it returns.
    // Does nothing when Available() is false.
    static void Heavy();
};
}
