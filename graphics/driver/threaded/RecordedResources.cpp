#include "graphics/driver/threaded/RecordedResources.h"

#include <atomic>

namespace Renderer
{
namespace
{
RecordedResources g_noRecordedResources;
std::atomic<RecordedResources*> g_recordedResources{nullptr};
}

RecordedResources& GetRecordedResources()
{
    RecordedResources* installed = g_recordedResources.load(std::memory_order_acquire);
    return installed ? *installed : g_noRecordedResources;
}

void SetRecordedResources(RecordedResources* resources)
{
    g_recordedResources.store(resources, std::memory_order_release);
}
}
