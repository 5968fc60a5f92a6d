#pragma once
// Graphics::SwapChain: a chain of back buffers the driver presents into a window, either the
// device's own or an additional one for a further window. Made by the driver's CreateSwapChain or
// CreateDefaultSwapChain and ended by DestroySwapChain; used through the driver's
// SetSwapChainTarget, PresentSwapChain, PresentSwapChainRect and SaveSwapChainImage.

#include "graphics/driver/ImageSave.h"
#include "graphics/driver/Token.h"

#include <cstdint>

namespace Win32
{
struct WindowObject;
}
namespace YDBase
{
class YDString;
}

namespace Graphics
{
class SwapChain : public General::Token
{
public:
    // Presents the source rectangle (0, 0, right - left, bottom - top) into (left, top, right,
    // bottom) of the window (null: the chain's own). False exactly when the device is lost.
    virtual bool PresentRect(int32_t left, int32_t right, int32_t top, int32_t bottom,
                             Win32::WindowObject* windowOverride) = 0;
    // False exactly when the device is lost.
    virtual bool Present() = 0;
    // Makes the back buffer the current render target, and the chain's depth surface current when
    // it has one (without one the bound depth surface stays). False without a chain.
    virtual bool MakeCurrent() = 0;
    // Writes the chain's image: in the background (on the file thread, the frame does not wait) or
    // at once. A thumbnail is 436 x 256 from the largest centred band of that shape; a DDS image is
    // a DXT1 texture of power-of-two sides. The format index is an engine texture format, -1 for the
    // back buffer's own. Failures are logged; the metadata is destroyed either way.
    virtual void SaveScreenshot(const YDBase::YDString& fileName, int32_t imageType, int32_t thumbnail,
                                const ImageRegion& region, ImageMetadataPointer metadata, bool inBackground,
                                int32_t formatIndex) = 0;
};
}
