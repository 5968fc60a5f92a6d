#pragma once
// What the image saves of swap chains and render targets share: the image types, the region, and
// the metadata that goes with a save.
//
// A save reaches its resource through the driver's SaveSwapChainImage / SaveRenderTargetImage,
// whose arguments are 32-bit words because the recording driver carries them in its commands. The
// metadata object cannot travel as a word in a 64-bit program, so the caller parks it here and
// passes the ticket; the save operation takes it back and owns it from then on. Ticket 0 is "no
// metadata". A parked object whose ticket is never taken (a command the recording driver had to
// drop) stays parked until DropParkedImageMetadata.

#include "resources/images/ImageMetadata.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
// Image types of the saves; any other value writes a BMP.
enum ImageType : int32_t
{
    ImageTypeTga = 1,
    ImageTypeDds = 2,
    ImageTypePng = 3,
    ImageTypeJpeg = 4,
};

// {x, y, width, height}: given when width and height are both above 0, else the whole image.
struct ImageRegion
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool IsGiven() const { return width > 0 && height > 0; }
};

using ImageMetadataPointer = std::unique_ptr<YDFileAccess::ImageMetadata>;

// Safe from any thread. Null parks nothing and answers 0.
uint32_t ParkImageMetadata(ImageMetadataPointer metadata);
// Null for 0 or a ticket not parked (or already taken).
ImageMetadataPointer TakeImageMetadata(uint32_t ticket);
void DropParkedImageMetadata();
}
