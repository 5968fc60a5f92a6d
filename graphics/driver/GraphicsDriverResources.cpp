// The abstract driver's operations on one resource. Each calls the resource's own operation; the
// resource classes (font renderers, swap chains, render targets, viewports, shaders, textures,
// streams) are not part of the build yet, so no driver can hand one out and these bodies have
// nothing to reach: they do nothing and answer "none". Each resource replaces its bodies here when
// it is built; the swap-chain presents then pass their result to ReportPresentResult.

#include "graphics/driver/GraphicsDriver.h"

namespace Graphics
{
FontRenderer* GraphicsDriver::CreateFontRenderer(const char16_t*, uint32_t, uint32_t, uint32_t)
{
    return nullptr;
}
void GraphicsDriver::DestroyFontRenderer(FontRenderer*) {}
void GraphicsDriver::SetSwapChainTarget(SwapChain*) {}
void GraphicsDriver::PresentSwapChainRect(SwapChain*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void GraphicsDriver::PresentSwapChain(SwapChain*) {}
void GraphicsDriver::SetRenderTarget(RenderTarget*, uint32_t, bool, bool) {}
void GraphicsDriver::SetViewport(IViewport*) {}
int32_t GraphicsDriver::GetShaderSamplerIndex(Shader*, const char*)
{
    return -1;
}
ShaderParameter GraphicsDriver::GetShaderParameter(Shader*, const char*)
{
    return nullptr;
}
void GraphicsDriver::SetTexture(Texture*, uint32_t) {}
void GraphicsDriver::SetTextureIfValidStage(Texture*, int32_t) {}
void GraphicsDriver::SetShaderBool(Shader*, ShaderParameter, bool) {}
void GraphicsDriver::SetShaderMatrix(Shader*, ShaderParameter, const void*) {}
void GraphicsDriver::SetShaderVector(Shader*, ShaderParameter, const void*) {}
void GraphicsDriver::SetShaderFloat4(Shader*, ShaderParameter, float, float, float, float) {}
void GraphicsDriver::SetShaderFloat(Shader*, ShaderParameter, float) {}
void GraphicsDriver::SetShaderValue(Shader*, ShaderParameter, const void*, uint32_t) {}
void GraphicsDriver::SaveSwapChainImage(SwapChain*, const YDBase::YDString&, const uint32_t (&)[8]) {}
void GraphicsDriver::SaveRenderTargetImage(RenderTarget*, const YDBase::YDString&, const uint32_t (&)[6]) {}
void* GraphicsDriver::LockStream(RenderStream*, uint32_t, uint32_t, uint32_t)
{
    return nullptr;
}
void GraphicsDriver::UnlockStream(RenderStream*) {}
void GraphicsDriver::LockTextureRect(Texture*, uint32_t, const RECT*, LockedRect&, uint32_t) {}
void GraphicsDriver::UnlockTextureRect(Texture*, uint32_t, const RECT*, const LockedRect&, uint32_t) {}
}
