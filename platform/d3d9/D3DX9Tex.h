#pragma once
// The D3DX texture function the graphics driver calls for volumes larger than the device takes,
// headless: D3DXCreateVolumeTextureFromFileInMemoryEx reads DDS volume files only.
//  - The pixel formats read are DXT1, DXT3, DXT5, ATI2, A16B16G16R16F (FourCC 113), A8R8G8B8,
//    X8R8G8B8, R8G8B8, A4R4G4B4 and L8. The texture gets the asked format, which must be the
//    file's, except that R8G8B8 texels are widened to an asked X8R8G8B8; D3DFMT_UNKNOWN takes the
//    file's (X8R8G8B8 for R8G8B8).
//  - Sizes are limited to the asked ones (0 or D3DX_DEFAULT: the file's) by leaving out the file's
//    top levels until a level fits; a file without a level that fits is refused. The level count
//    is the asked one (0 or D3DX_DEFAULT: every level left), never more than the file has left.
//  - Filters, the colour key, the image information and the palette are not used.
//  - Anything else (no DDS, no volume, a refused format, a file shorter than its levels) answers
//    D3DXERR_INVALIDDATA; the device's own refusal of the volume is passed on.

#include "platform/d3d9/D3DX9Mesh.h"

inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr DWORD D3DX_FILTER_NONE = 1;

// D3DXCreateTextureFromFileInMemoryEx, headless, reads PNG (8-bit grey, RGB, RGBA; not
// interlaced) and JPEG files into an A8R8G8B8 texture (the asked format must be that or
// D3DFMT_UNKNOWN). The image is scaled by point sampling to the asked size (0 or D3DX_DEFAULT:
// the file's); every level of the asked count (0 or D3DX_DEFAULT: the full chain) is point-sampled
// from the image. A DDS file is recognised but not read: D3DXERR_INVALIDDATA, like anything else.
struct D3DXIMAGE_INFO;
struct PALETTEENTRY;

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                  UINT width, UINT height, UINT depth, UINT mipLevels, DWORD usage,
                                                  D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                  D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                  PALETTEENTRY* palette, IDirect3DVolumeTexture9** volumeTexture);

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);
