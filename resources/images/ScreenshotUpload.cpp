/*
 * Holds one process-wide pointer to the upload services; the release store pairs with the acquire
 * load, so a reader sees a finished object.
 */
#include "resources/images/ScreenshotUpload.h"

#include <atomic>

namespace YDFileAccess
{
namespace
{
std::atomic<IScreenshotUploadServices*> g_services{nullptr};
}

void SetScreenshotUploadServices(IScreenshotUploadServices* services)
{
    g_services.store(services, std::memory_order_release);
}

IScreenshotUploadServices* GetScreenshotUploadServices()
{
    return g_services.load(std::memory_order_acquire);
}
}
