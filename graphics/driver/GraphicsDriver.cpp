/*
 * The base class's shared steps: gamma settings become one ramp handed to the virtual
 * SetGammaRamp, and present results go to the graphics front end.
 */
#include "graphics/driver/GraphicsDriver.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/DriverTables.h"

namespace Graphics
{
void GraphicsDriver::SetGamma(float brightness, float contrast, float gamma)
{
    const GammaRamp ramp = BuildGammaRamp(brightness, contrast, gamma);
    SetGammaRamp(ramp.data(), ramp.data(), ramp.data());
}

void GraphicsDriver::ReportPresentResult(bool presented)
{
    Ydrin::GetGraphics().SetDeviceValid(presented);
}
}
