/*
 * Saves Direct3D images to disk in two ways that share the same helpers. WriteSurfaceImage works
 * at once on the calling thread and reports success to its caller. D3DSaveSurfaceTask holds an
 * image until Run writes it, and its outcome goes only to the log. Both take the D3DX format from
 * ImageFileFormat and, once the file is written, let FinishImageFile open it again to complete it.
 */
#include "graphics/driver/D3DSaveSurfaceTask.h"

#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "resources/images/JPGFileAccess.h"
#include "resources/images/PNGFileAccess.h"

#include <algorithm>

namespace D3DDriver
{
// The type alone picks the format: the file name's extension is never looked at, and an unknown
// type still gives a writable format.
D3DXIMAGE_FILEFORMAT ImageFileFormat(int32_t imageType)
{
    switch (imageType)
    {
    case Graphics::ImageTypeTga: return D3DXIFF_TGA;
    case Graphics::ImageTypeDds: return D3DXIFF_DDS;
    case Graphics::ImageTypePng: return D3DXIFF_PNG;
    case Graphics::ImageTypeJpeg: return D3DXIFF_JPG;
    default: return D3DXIFF_BMP;
    }
}

bool ClipImageRegion(const Graphics::ImageRegion& region, uint32_t width, uint32_t height, RECT& clipped)
{
    if (!region.IsGiven())
    {
        clipped = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        return width > 0 && height > 0;
    }
    // 64-bit sums: a region near the int32 limits must not wrap round into the image.
    const int64_t left = std::max<int64_t>(region.x, 0), top = std::max<int64_t>(region.y, 0);
    // Right and bottom are exclusive. In an image 100 wide, x = -10 with width 50 gives 0 to 40,
    // and x = 90 with width 50 gives 90 to 100. A region starting at 100 has left >= right and is
    // refused, with clipped left untouched.
    const int64_t right = std::min<int64_t>(int64_t(region.x) + region.width, width);
    const int64_t bottom = std::min<int64_t>(int64_t(region.y) + region.height, height);
    if (left >= right || top >= bottom)
        return false;
    clipped = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    return true;
}

bool FinishImageFile(const YDBase::YDString& fileName, int32_t imageType, const YDFileAccess::ImageMetadata* metadata)
{
    const uint32_t access = YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite;
    if (imageType == Graphics::ImageTypePng)
    {
        YDFileAccess::PNGFileAccess file(fileName, access, YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
        if (file.IsOpen())
            file.AddMarker();
        // AddMarker's own result is not used; asking IsOwnFile afterwards decides whether the
        // marking worked.
        if (!file.IsOpen() || !file.IsOwnFile())
        {
            QM_LOG(Graphics, u"Image %ls: the program's marker could not be added", fileName.c_str());
            return false;
        }
    }
    else if (imageType == Graphics::ImageTypeJpeg && metadata)
    {
        YDFileAccess::JPGFileAccess file(fileName, access, YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
        if (!file.IsOpen() || !file.WriteMetadata(metadata))
        {
            QM_LOG(Graphics, u"Image %ls: its metadata could not be written", fileName.c_str());
            return false;
        }
    }
    return true;
}

bool WriteSurfaceImage(const YDBase::YDString& fileName, int32_t imageType, IDirect3DSurface9* surface,
                       const RECT* rect, const YDFileAccess::ImageMetadata* metadata)
{
    const HRESULT written = D3DXSaveSurfaceToFileW(fileName.c_str(), ImageFileFormat(imageType), surface, nullptr, rect);
    if (FAILED(written))
    {
        QM_LOG(Graphics, u"Image %ls could not be written (0x%08X)", fileName.c_str(), static_cast<uint32_t>(written));
        return false;
    }
    return FinishImageFile(fileName, imageType, metadata);
}

D3DSaveSurfaceTask::D3DSaveSurfaceTask() : Multithreading::Task(Multithreading::TaskKindFileIO)
{
}

D3DSaveSurfaceTask::~D3DSaveSurfaceTask()
{
    if (m_surface)
        m_surface->Release();
    if (m_texture)
        m_texture->Release();
}

// The pointer is stored without AddRef, so the caller must not release the texture afterwards.
// Images from an earlier call are released here first.
void D3DSaveSurfaceTask::SetImage(const YDBase::YDString& fileName, int32_t imageType, IDirect3DTexture9* texture)
{
    m_fileName = fileName;
    m_imageType = imageType;
    if (m_surface)
        m_surface->Release();
    m_surface = nullptr;
    if (m_texture)
        m_texture->Release();
    m_texture = texture;
}

Multithreading::TaskResult D3DSaveSurfaceTask::Run(float)
{
    const D3DXIMAGE_FILEFORMAT format = ImageFileFormat(m_imageType);
    // A task that was given no image keeps this error and so ends in the failure log line.
    HRESULT written = D3DERR_INVALIDCALL;
    if (m_surface)
        written = D3DXSaveSurfaceToFileW(m_fileName.c_str(), format, m_surface, nullptr, nullptr);
    else if (m_texture)
        written = D3DXSaveTextureToFileW(m_fileName.c_str(), format, m_texture, nullptr);
    if (FAILED(written))
        QM_LOG(Graphics, u"Screenshot %ls could not be written (0x%08X)", m_fileName.c_str(),
               static_cast<uint32_t>(written));
    else if (FinishImageFile(m_fileName, m_imageType, m_metadata.get()))
        QM_LOG(Graphics, u"Screenshot %ls written", m_fileName.c_str());
    // Finish deletes the task, so nothing after it may touch a member. The task must therefore
    // have been allocated with new, and the result returned is a constant, even after a failed
    // write.
    Finish();
    return Multithreading::TaskResultSucceeded;
}

void D3DSaveSurfaceTask::Finish()
{
    // The destructor releases the image and destroys the metadata; nothing refers to the task now.
    delete this;
}
}
