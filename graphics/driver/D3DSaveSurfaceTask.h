#pragma once
// D3DDriver::D3DSaveSurfaceTask: writes a captured image to a file on the file thread, so that the
// frame does not wait for the disk, then deletes itself. The image is a system-memory texture (or a
// surface) that only the task holds, so a device reset between the capture and the write cannot
// touch it.
//
// The image-file helpers below are what every save of the driver shares: the D3DX file format of
// an image type, clipping a region to the image, and the finishing of PNG and JPEG files through
// the resource layer's PNG and JPEG file objects (the program's marker chunk, the metadata block).

#include "base/threads/Task.h"
#include "base/text/YDString.h"
#include "graphics/driver/ImageSave.h"
#include "platform/d3d9/D3DX9Tex.h"

namespace D3DDriver
{
// 1 TGA, 2 DDS, 3 PNG, 4 JPEG, anything else BMP.
D3DXIMAGE_FILEFORMAT ImageFileFormat(int32_t imageType);
// The part of the region inside a width x height image (the whole image when none is given);
// false when nothing of it is inside.
bool ClipImageRegion(const Graphics::ImageRegion& region, uint32_t width, uint32_t height, RECT& clipped);
// PNG: the program's marker chunk before IEND; JPEG: the metadata block. False (logged) when the
// file cannot be opened again or not be finished.
bool FinishImageFile(const YDBase::YDString& fileName, int32_t imageType,
                     const YDFileAccess::ImageMetadata* metadata);
// D3DXSaveSurfaceToFileW and the finishing; false (logged) when no file, or no finished one, was written.
bool WriteSurfaceImage(const YDBase::YDString& fileName, int32_t imageType, IDirect3DSurface9* surface,
                       const RECT* rect, const YDFileAccess::ImageMetadata* metadata);

class D3DSaveSurfaceTask final : public Multithreading::Task
{
public:
    D3DSaveSurfaceTask();
    ~D3DSaveSurfaceTask() override;

    // Takes over the caller's reference on the texture; any surface is let go.
    void SetImage(const YDBase::YDString& fileName, int32_t imageType, IDirect3DTexture9* texture);
    void SetMetadata(Graphics::ImageMetadataPointer metadata) { m_metadata = std::move(metadata); }
    // Writes the file, releases the image, destroys the metadata and deletes the task.
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    void Finish();

    int32_t m_imageType = 0;
    YDBase::YDString m_fileName;
    IDirect3DSurface9* m_surface = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    Graphics::ImageMetadataPointer m_metadata;
};
}
