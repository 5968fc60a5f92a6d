/*
 * Stands in for a real graphics driver by implementing its virtual operations with empty bodies
 * and fixed answers, so calling code runs without a window or device. Creation calls hand back
 * null and the matching destroy calls ignore their argument, so no resource is ever owned here.
 * Two operations use the object's own state: setting a gamma ramp appends a copy to a public list,
 * and the anisotropy query returns a public field that a test may set beforehand. Present results
 * take a separate path, through a static forwarder that a test calls itself.
 */
#pragma once

// A graphics driver whose every operation answers "nothing": the driver tests record what they look
// at on it, and the benchmarks measure what lies in front of a driver without a device's cost.
// Kept free of the test framework so that benchmarks can use it.

#include "graphics/driver/GraphicsDriver.h"

#include <cstdint>
#include <vector>

namespace DriverTest
{
// Every pure operation answers "nothing"; what the tests look at is recorded.
class NullDriver : public Graphics::GraphicsDriver
{
public:
    // Null is the answer whatever the arguments, so code run over this driver must cope with a
    // failed creation before it dereferences the result.
    Graphics::SwapChain* CreateSwapChain(Win32::WindowObject*, int32_t, int32_t, bool, uint32_t, bool) override
    {
        return nullptr;
    }
    Graphics::SwapChain* CreateDefaultSwapChain(bool) override { return nullptr; }
    void DestroySwapChain(Graphics::SwapChain*) override {}
    // All three outputs are written on every call, so a caller may pass uninitialised variables.
    // The size is 0 by 0, so a caller that derives an aspect ratio from it has to handle a zero
    // height.
    void GetDisplaySize(int32_t& width, int32_t& height, bool& windowed) override
    {
        width = height = 0;
        windowed = true;
    }
    Win32::WindowObject* GetWindow() override { return nullptr; }
    // Answers success without reporting it: a test that needs the result reported calls Report as
    // well.
    bool Present() override { return true; }
    void Clear(uint32_t) override {}
    void SetClearColour(float, float, float, float) override {}
    void SetClearDepth(float) override {}
    void SetClearStencil(uint32_t) override {}
    Graphics::IViewport* CreateViewport() override { return nullptr; }
    void DestroyViewport(Graphics::IViewport*) override {}
    void SetScissorRect(const RECT&) override {}
    void BeginScene() override {}
    void EndScene() override {}
    // Never busy, so a loop that waits for the driver to become idle ends at its first check.
    bool IsBusy() override { return false; }
    Graphics::VertexRenderStream* CreateVertexStream(const void*, uint32_t, uint32_t, uint32_t, bool, bool) override
    {
        return nullptr;
    }
    Graphics::IndexRenderStream* CreateIndexStream(const void*, uint32_t, uint32_t, uint32_t) override
    {
        return nullptr;
    }
    void DestroyStream(Graphics::RenderStream*) override {}
    Graphics::Batch* CreateIndexedBatch(Graphics::IndexRenderStream*, const Graphics::StreamEntry*, uint32_t, uint32_t,
                                        int32_t, uint32_t, uint32_t, const Graphics::VertexElement*, uint32_t, uint32_t,
                                        bool) override
    {
        return nullptr;
    }
    Graphics::Batch* CreateBatch(const Graphics::StreamEntry*, uint32_t, uint32_t, uint32_t,
                                 const Graphics::VertexElement*, uint32_t) override
    {
        return nullptr;
    }
    Graphics::Batch* CreateDriverBatch(const Graphics::StreamEntry*, uint32_t, uint32_t, uint32_t, uint32_t,
                                       const Graphics::VertexElement*, uint32_t) override
    {
        return nullptr;
    }
    // Accepts the null that the batch creators return, as do the draw calls below, because the
    // pointer is never looked at.
    void DestroyBatch(Graphics::Batch*) override {}
    void DrawBatch(Graphics::Batch*, uint32_t, uint32_t, const Graphics::StreamEntry*, Graphics::IndexRenderStream*) override {}
    void DrawBatchPrimitives(Graphics::Batch*, uint32_t, uint32_t, uint32_t, uint32_t, const Graphics::StreamEntry*,
                             Graphics::IndexRenderStream*) override
    {
    }
    void DrawBatchIndexedPrimitives(Graphics::Batch*, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, const Graphics::StreamEntry*, Graphics::IndexRenderStream*) override
    {
    }
    Graphics::RenderFX* CreateRenderFX(const void*, uint32_t) override { return nullptr; }
    Graphics::PixelShader* CreatePixelShaderFromFile(const char16_t*, const char16_t*, const char16_t*) override
    {
        return nullptr;
    }
    Graphics::PixelShader* CreatePixelShader(const void*) override { return nullptr; }
    Graphics::VertexShader* CreateVertexShaderFromFile(const char16_t*, const char16_t*, const char16_t*) override
    {
        return nullptr;
    }
    Graphics::VertexShader* CreateVertexShader(const void*) override { return nullptr; }
    void DestroyShader(Graphics::Shader*) override {}
    void SetPixelShader(Graphics::PixelShader*) override {}
    void SetVertexShader(Graphics::VertexShader*) override {}
    // The value is dropped, not stored: a test that has to see states set must override this in a
    // derived class.
    void SetRenderState(uint32_t, uint32_t) override {}
    void SetSamplerStateUnchecked(int32_t, uint32_t, uint32_t) override {}
    void SetSamplerState(int32_t, uint32_t, uint32_t) override {}
    Graphics::GraphicsCapabilitiesDriver* GetCapabilitiesDriver() override { return nullptr; }
    Graphics::TextureInternal* CreateTexture2D(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        return nullptr;
    }
    Graphics::TextureInternal* CreateTextureCubeMap(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        return nullptr;
    }
    Graphics::TextureInternal* CreateTextureVolume(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        return nullptr;
    }
    // The source bytes are never read, so a null pointer or a size of zero gives the same answer
    // as real data.
    Graphics::TextureInternal* CreateTextureVolumeFromMemory(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                             const void*, uint32_t) override
    {
        return nullptr;
    }
    void SetTextureLoadSize(int32_t, int32_t) override {}
    Graphics::TextureInternal* CreateTextureFromMemory(const void*, uint32_t) override { return nullptr; }
    void DestroyTexture(Graphics::TextureInternal*) override {}
    void UpdateTexture(Graphics::TextureInternal*, Graphics::TextureInternal*) override {}
    void CopyBackBuffer(Graphics::RenderTarget*, uint32_t) override {}
    Graphics::RenderTarget* CreateBackBufferTarget(uint32_t, uint32_t) override { return nullptr; }
    Graphics::RenderTarget* CreateRenderTarget(Graphics::TextureInternal*, uint32_t, uint32_t) override { return nullptr; }
    void DestroyRenderTarget(Graphics::RenderTarget*) override {}
    void ResetRenderTarget(uint32_t) override {}
    void StretchRenderTarget(Graphics::RenderTarget*, Graphics::RenderTarget*, const RECT*, const RECT*,
                             uint32_t) override
    {
    }
    // Gives 0 without reading the components, so two different colours pack to the same value
    // here.
    uint32_t PackColour(const float*) override { return 0; }
    void SetShaderConstants(uint32_t, const void*, uint32_t, bool, bool) override {}
    void SetVertexShaderConstantF(uint32_t, const float*, uint32_t) override {}
    void SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override {}
    void SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override {}
    void SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override {}

    // Each pointer must refer to at least 256 readable values, since exactly entries 0 to 255 are
    // copied. The copies let the caller reuse its arrays afterwards. Calls are kept in order and
    // equal ramps are not merged: setting the same ramp twice leaves two entries, the later one at
    // ramps.back().
    void SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override
    {
        ramps.push_back({std::vector<uint16_t>(red, red + 256), std::vector<uint16_t>(green, green + 256),
                         std::vector<uint16_t>(blue, blue + 256)});
    }
    uint32_t GetMaxAnisotropy() override { return maxAnisotropy; }

    // Lets a test report a present as a swap chain's present does.
    static void Report(bool presented) { ReportPresentResult(presented); }

    // The braces in SetGammaRamp fill these members by position, so reordering them would swap
    // channels without a compile error.
    struct Ramps
    {
        std::vector<uint16_t> red, green, blue;
    };
    // Grows by one per SetGammaRamp call and is never emptied by the driver; a test that counts
    // from a certain point clears it or notes its size first.
    std::vector<Ramps> ramps;
    // Set it before the code under test asks: with 16 here, GetMaxAnisotropy answers 16,
    // unclamped.
    uint32_t maxAnisotropy = 1;
};
}
