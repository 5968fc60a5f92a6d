#include "base/threads/AsymmetricFence.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Multithreading
{
bool AsymmetricFence::Available()
{
#if QM_THREAD_SANITIZER
    return false;
#else
    // Registration is once per process; the pool asks for it during static initialisation.
    static const bool registered =
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return registered;
#endif
}

void AsymmetricFence::Heavy()
{
    if (Available())
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}
}
