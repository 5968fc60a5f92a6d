#include "base/app/IPlatform.h"

#include <atomic>

namespace Ydrin
{
namespace
{
std::atomic<IPlatform*> g_platform{nullptr};
}

IPlatform::IPlatform()
{
    g_platform.store(this, std::memory_order_release);
}

IPlatform::~IPlatform()
{
    // Only when still the registered one: a newer platform keeps its registration.
    IPlatform* self = this;
    g_platform.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

IPlatform* IPlatform::Get()
{
    return g_platform.load(std::memory_order_acquire);
}
}
