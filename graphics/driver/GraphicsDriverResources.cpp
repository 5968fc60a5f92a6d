// The abstract driver's operations on one resource. Each calls the resource's own operation. Font
// renderers are not part of the build yet, so no driver can hand one out: their creation answers
// "none". The swap-chain presents pass their result to ReportPresentResult.
//
// The save operations' words: a swap chain's are the image type, the thumbnail flag, the region
// (x, y, width, height), the metadata ticket (ImageSave.h) and the in-background flag, and the
// chain is asked for the back buffer's own format; a render target's are the image type, the region
// and the metadata ticket. A rectangle present's fifth word would be a window, which a 32-bit word
// cannot name in a 64-bit program: the chain presents into its own window.

#include "base/log/Log.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/FontRenderer.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Shader.h"
#include "graphics/driver/SwapChain.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/Viewport.h"
#include "platform/d3d9/D3D9.h"

namespace Graphics
{
FontRenderer* GraphicsDriver::CreateFontRenderer(const char16_t* fontName, uint32_t first, uint32_t, uint32_t)
{
    return new FontRenderer(*this, fontName, static_cast<int32_t>(first));
}
void GraphicsDriver::DestroyFontRenderer(FontRenderer* renderer)
{
    delete renderer;
}
void GraphicsDriver::SetSwapChainTarget(SwapChain* swapChain)
{
    if (swapChain)
        swapChain->MakeCurrent();
}
void GraphicsDriver::PresentSwapChainRect(SwapChain* swapChain, uint32_t first, uint32_t second, uint32_t third,
                                          uint32_t fourth, uint32_t)
{
    if (swapChain)
        ReportPresentResult(swapChain->PresentRect(static_cast<int32_t>(first), static_cast<int32_t>(second),
                                                   static_cast<int32_t>(third), static_cast<int32_t>(fourth), nullptr));
}
void GraphicsDriver::PresentSwapChain(SwapChain* swapChain)
{
    if (swapChain)
        ReportPresentResult(swapChain->Present());
}
void GraphicsDriver::SetRenderTarget(RenderTarget* target, uint32_t index, bool colour, bool depth)
{
    if (!target)
        return;
    BindRenderTarget(target, index, colour, depth);
    target->MarkBound();
}
void GraphicsDriver::BindRenderTarget(RenderTarget* target, uint32_t index, bool colour, bool depth)
{
    if (target)
        target->Bind(index, colour, depth);
}
void GraphicsDriver::SetViewport(IViewport* viewport)
{
    if (viewport)
        viewport->Apply();
}
int32_t GraphicsDriver::GetShaderSamplerIndex(Shader* shader, const char* parameterName)
{
    return shader ? shader->GetRegisterIndex(parameterName) : -1;
}
ShaderParameter GraphicsDriver::GetShaderParameter(Shader* shader, const char* parameterName)
{
    return shader ? shader->FindParameter(parameterName) : nullptr;
}
void GraphicsDriver::SetTexture(TextureInternal* texture, uint32_t stage)
{
    if (texture)
        texture->BindToStage(static_cast<int32_t>(stage));
}
void GraphicsDriver::SetTextureIfValidStage(TextureInternal* texture, int32_t stage)
{
    // The texture's bind leaves a negative stage alone.
    if (texture)
        texture->BindToStage(stage);
}
void GraphicsDriver::SetShaderBool(Shader* shader, ShaderParameter parameter, bool value)
{
    if (shader)
        shader->SetBool(parameter, value);
}
void GraphicsDriver::SetShaderMatrix(Shader* shader, ShaderParameter parameter, const void* matrix)
{
    if (shader)
        shader->SetMatrix(parameter, matrix);
}
void GraphicsDriver::SetShaderVector(Shader* shader, ShaderParameter parameter, const void* vector)
{
    if (shader)
        shader->SetVector(parameter, vector);
}
void GraphicsDriver::SetShaderFloat4(Shader* shader, ShaderParameter parameter, float x, float y, float z, float w)
{
    const float vector[4] = {x, y, z, w};
    if (shader)
        shader->SetVector(parameter, vector);
}
void GraphicsDriver::SetShaderFloat(Shader* shader, ShaderParameter parameter, float value)
{
    if (shader)
        shader->SetFloat(parameter, &value);
}
void GraphicsDriver::SetShaderValue(Shader* shader, ShaderParameter parameter, const void* data, uint32_t size)
{
    if (shader)
        shader->SetParameter(parameter, data, size);
}
namespace
{
// x, y, width, height as the save words carry them.
ImageRegion GraphicsDriverSaveRegion(const uint32_t* words)
{
    return ImageRegion{static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]), static_cast<int32_t>(words[2]),
                       static_cast<int32_t>(words[3])};
}
}

void GraphicsDriver::SaveSwapChainImage(SwapChain* swapChain, const YDBase::YDString& fileName,
                                        const uint32_t (&words)[8])
{
    // Taken also without a chain, so that the metadata does not stay parked.
    ImageMetadataPointer metadata = TakeImageMetadata(words[6]);
    if (!swapChain)
        return;
    swapChain->SaveScreenshot(fileName, static_cast<int32_t>(words[0]), static_cast<int32_t>(words[1]),
                              GraphicsDriverSaveRegion(words + 2), std::move(metadata), words[7] != 0, -1);
}
void GraphicsDriver::SaveRenderTargetImage(RenderTarget* target, const YDBase::YDString& fileName,
                                           const uint32_t (&words)[6])
{
    ImageMetadataPointer metadata = TakeImageMetadata(words[5]);
    if (!target)
        return;
    target->SaveToFile(fileName, static_cast<int32_t>(words[0]), GraphicsDriverSaveRegion(words + 1), std::move(metadata));
}
void* GraphicsDriver::LockStream(RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags)
{
    if (!stream)
        return nullptr;
    uint8_t* copy = stream->GetCpuCopy();
    // A read-only lock of a current copy needs no device buffer.
    if ((flags & LockReadOnly) && copy && !stream->cpuCopyStale)
    {
        uint32_t rangeSize = 0;
        if (!StreamRangeFits(offset, size, stream->GetLength(), rangeSize))
        {
            QM_LOG(Graphics, u"A stream lock of %u bytes at %u lies outside its %u bytes", size, offset,
                   stream->GetLength());
            return nullptr;
        }
        stream->lockFields = Renderer::StreamLockFields{size, offset, flags};
        return copy + offset;
    }
    return stream->Lock(offset, size, flags);
}

void GraphicsDriver::UnlockStream(RenderStream* stream)
{
    if (!stream)
        return;
    if (stream->lockFields.flags & LockReadOnly)
    {
        stream->lockFields = Renderer::StreamLockFields{};
        return;
    }
    stream->Unlock();
}

void GraphicsDriver::UnlockStreamWritten(RenderStream* stream, uint32_t)
{
    // A lock of the device buffer itself has nothing to upload.
    UnlockStream(stream);
}
namespace
{
Texture2D* GraphicsDriverTexture2D(TextureInternal* texture)
{
    if (!texture)
        return nullptr;
    if (texture->GetType() != TextureKind2D)
    {
        QM_LOG(Graphics, u"A texture rectangle lock of a texture of kind %d (only 2D textures keep a CPU copy)",
               texture->GetType());
        return nullptr;
    }
    return static_cast<Texture2D*>(texture);
}
}

void GraphicsDriver::LockTextureRect(TextureInternal* texture, uint32_t level, const RECT* rect, LockedRect& locked,
                                     uint32_t)
{
    locked = LockedRect{};
    if (Texture2D* texture2D = GraphicsDriverTexture2D(texture))
        texture2D->LockCopyRect(level, rect, locked);
}

void GraphicsDriver::UnlockTextureRect(TextureInternal* texture, uint32_t level, const RECT*, const LockedRect& locked,
                                       uint32_t flags)
{
    // A refused lock holds nothing: there is nothing to upload or give back.
    if (!texture || !locked.bits || texture->GetType() != TextureKind2D)
        return;
    auto* texture2D = static_cast<Texture2D*>(texture);
    RECT area{};
    uint32_t span = 0;
    // The rectangle the lock handed out, written row by row at the level's own pitch.
    if (texture2D->TakeLockedCopyRect(area, span))
        texture2D->UploadCopyRect(level, area, flags);
    texture2D->UnlockCopy();
}
}
