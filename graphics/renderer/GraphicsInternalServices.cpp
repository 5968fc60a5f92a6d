#include "graphics/renderer/GraphicsInternal.h"

namespace Ydrin
{
void GraphicsInternal::BuildInterfaceMeshes() {}

void GraphicsInternal::ReleaseInterfaceMeshes() {}

void GraphicsInternal::DrawVignette() {}

bool GraphicsInternal::RunPendingCapture()
{
    return false;
}

void GraphicsInternal::DrawInterfaceMoviesToTextures() {}

void GraphicsInternal::DrawInterfaceMoviesToScreen(Graphics::GraphicsDriver& /*driver*/) {}

void GraphicsInternal::DrawOverlay() {}

void GraphicsInternal::TakeScreenshot() {}
}
