/*
 * Asks the graphics front end for a driver on every call and keeps none here; the Direct3D driver
 * is reached by unwrapping the calling thread's driver, with null passed through.
 */
#include "graphics/materials/MaterialDrivers.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/GraphicsDriver.h"

namespace Graphics
{
GraphicsDriver* GetMaterialDriverForCurrentThread()
{
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

GraphicsDriver* GetMaterialDirect3DDriver()
{
    GraphicsDriver* driver = GetMaterialDriverForCurrentThread();
    return driver ? driver->GetWrappedDriver() : nullptr;
}

GraphicsDriver* GetMaterialSubmissionDriver()
{
    return Ydrin::GetGraphics().GetSubmissionDriver();
}
}
