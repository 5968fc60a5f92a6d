#pragma once
// A drawing device (through OpenGL) with a 64 x 64 lockable A8R8G8B8 target and a D24S8 depth
// surface bound, and the helpers the drawing tests share: quads in pixel coordinates through a
// pass-through vertex shader, pixels read back from the target. Tests skip where no GL context
// can be made.

#include "tests/platform/d3d9/D3D9Fixture.h"
#include "tests/platform/d3d9/ShaderTokens.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace D3D9Test
{
// One vertex of the tests' quads: clip position, diffuse colour, two texture coordinates.
struct DrawVertex
{
    float x, y, z, w;
    DWORD colour;
    float u, v;
};

inline std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Whether two A8R8G8B8 colours differ by at most `tolerance` in every channel.
inline bool Near(DWORD a, DWORD b, int tolerance = 1)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

class DrawingFixture : public DeviceFixture
{
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override
    {
        DeviceFixture::SetUp();
        D3D9StandIn::Control::SetDrawing(true);
        if (!D3D9StandIn::Control::DrawingAvailable())
            GTEST_SKIP() << "no OpenGL 4.5 context on this machine";
        D3DPRESENT_PARAMETERS p = WindowedParameters(window, kSize, kSize);
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &device),
                  D3D_OK);
        ASSERT_TRUE(D3D9StandIn::Control::Draws(device));
        ASSERT_EQ(device->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target,
                                             nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                    nullptr),
                  D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END_ELEMENT,
        };
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        passThrough = VertexShader(PassThroughCode());
        colourShader = PixelShader(ColourCode());
        ASSERT_NE(passThrough, nullptr);
        ASSERT_NE(colourShader, nullptr);
        Reset();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    void TearDown() override
    {
        if (device)
        {
            device->EndScene();
            for (IUnknown* object : made)
                object->Release();
            if (declaration)
                declaration->Release();
            if (depth)
                depth->Release();
            if (target)
                target->Release();
            EXPECT_EQ(device->Release(), 0u);
        }
        DeviceFixture::TearDown();
    }

    // vs_3_0: position, colour and texture coordinate 0 passed through.
    static std::vector<DWORD> PassThroughCode()
    {
        using namespace ShaderTokens;
        return Code(D3DVS_VERSION(3, 0))
            .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
            .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 1))
            .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 2))
            .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kOutput, 0))
            .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kOutput, 1))
            .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kOutput, 2))
            .Op(kMov, {Dst(kOutput, 0), Src(kInput, 0)})
            .Op(kMov, {Dst(kOutput, 1), Src(kInput, 1)})
            .Op(kMov, {Dst(kOutput, 2), Src(kInput, 2)})
            .End();
    }

    // ps_3_0: the interpolated colour.
    static std::vector<DWORD> ColourCode()
    {
        using namespace ShaderTokens;
        return Code(D3DPS_VERSION(3, 0))
            .Dcl(D3DDECLUSAGE_COLOR, 0, Dst(kInput, 0))
            .Op(kMov, {Dst(kColorOut, 0), Src(kInput, 0)})
            .End();
    }

    IDirect3DVertexShader9* VertexShader(const std::vector<DWORD>& code)
    {
        IDirect3DVertexShader9* shader = nullptr;
        if (device->CreateVertexShader(code.data(), &shader) != D3D_OK)
            return nullptr;
        made.push_back(shader);
        return shader;
    }

    IDirect3DPixelShader9* PixelShader(const std::vector<DWORD>& code)
    {
        IDirect3DPixelShader9* shader = nullptr;
        if (device->CreatePixelShader(code.data(), &shader) != D3D_OK)
            return nullptr;
        made.push_back(shader);
        return shader;
    }

    // The tests' starting state: both shaders, the declaration, no depth test, cleared target.
    void Reset()
    {
        device->SetVertexShader(passThrough);
        device->SetPixelShader(colourShader);
        device->SetVertexDeclaration(declaration);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    }

    // The clip position of a pixel edge: pixels [a, b) lie between Edge(a) and Edge(b). Pixel
    // centres lie on whole screen coordinates, so the edges lie half a pixel before them.
    static float EdgeX(float x) { return (x - 0.5f) / float(kSize) * 2.0f - 1.0f; }
    static float EdgeY(float y) { return 1.0f - (y - 0.5f) / float(kSize) * 2.0f; }

    // A quad over the pixels [x0, x1) x [y0, y1), clockwise on the screen, with texture
    // coordinates (u0, v0) at the top left and (u1, v1) at the bottom right.
    void Quad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f, float u0 = 0.0f, float v0 = 0.0f,
              float u1 = 1.0f, float v1 = 1.0f)
    {
        const DrawVertex v[4] = {
            {EdgeX(x0), EdgeY(y0), z, 1.0f, colour, u0, v0},
            {EdgeX(x1), EdgeY(y0), z, 1.0f, colour, u1, v0},
            {EdgeX(x0), EdgeY(y1), z, 1.0f, colour, u0, v1},
            {EdgeX(x1), EdgeY(y1), z, 1.0f, colour, u1, v1},
        };
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(DrawVertex)), D3D_OK);
    }

    void FullQuad(DWORD colour = 0xFFFFFFFF, float z = 0.5f) { Quad(0, 0, kSize, kSize, colour, z); }

    // The texel of the target at (x, y), read back from what GL drew.
    DWORD Pixel(UINT x, UINT y) { return PixelOf(target, x, y); }

    static DWORD PixelOf(IDirect3DSurface9* surface, UINT x, UINT y)
    {
        D3DLOCKED_RECT locked{};
        const RECT one{LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)};
        if (surface->LockRect(&locked, &one, D3DLOCK_READONLY) != D3D_OK)
            return 0xDEADBEEF;
        DWORD value = 0;
        std::memcpy(&value, locked.pBits, 4);
        surface->UnlockRect();
        return value;
    }

    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexShader9* passThrough = nullptr;
    IDirect3DPixelShader9* colourShader = nullptr;
    std::vector<IUnknown*> made;
};
}
