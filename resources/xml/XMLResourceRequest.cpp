/*
 * Holds the installed request function and forwards resource requests to it.
 */
#include "resources/xml/XMLResourceRequest.h"

#include <atomic>

namespace XMLParser2
{
namespace
{
std::atomic<ResourceRequestFunction> g_requestFunction{nullptr};
}

void SetResourceRequestFunction(ResourceRequestFunction function)
{
    g_requestFunction.store(function, std::memory_order_release);
}

std::unique_ptr<IResourceHold> RequestResourceAndWait(const YDBase::YDString& name, int priority)
{
    // One load serves both the check and the call, so a concurrent removal cannot make the call
    // null.
    const ResourceRequestFunction function = g_requestFunction.load(std::memory_order_acquire);
    if (!function)
        return nullptr;
    return function(name, priority);
}
}
