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

// ---- Textures made to measure, surface copies and image files
// The file formats of the published header (d3dx9tex.h).
enum D3DXIMAGE_FILEFORMAT : int32_t
{
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

// D3DXCreateTexture: a side of 0 or D3DX_DEFAULT is 256; a device without non-power-of-two
// textures (D3DPTEXTURECAPS_POW2 without NONPOW2CONDITIONAL) gets each side raised to a power of
// two; block-compressed formats are raised to whole 4 x 4 blocks; sides are capped at the device's
// maximum. A level count of 0 or D3DX_DEFAULT is the full chain, never more than the chain has.
// D3DFMT_UNKNOWN is A8R8G8B8. The device's own refusal is passed on.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

// D3DXLoadSurfaceFromSurface: copies a rectangle (null: the whole surface) of any pool into a
// rectangle of another surface, converting the format, scaling by point sampling whatever the
// filter. Sources and destinations: A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8, R8G8B8, R5G6B5 and
// DXT1. DXT1 is written in whole blocks (the rectangle starts on a block and ends on one or at the
// surface's edge), each with the block's per-channel smallest and largest colour as end points and
// every texel on the nearest of the four-colour palette between them. Palettes and the
// colour key are not used. A rectangle outside its surface, a locked surface or another format
// answers D3DERR_INVALIDCALL.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* sourceSurface,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colorKey);

// D3DXSaveSurfaceToFileW and D3DXSaveTextureToFileW (level 0; DDS keeps every level) write through
// the platform's file layer, whole or not at all, so a failed save never leaves a cut file in place
// of an older one. The surface may be of any pool (a render target too) in a format that
// D3DXLoadSurfaceFromSurface reads. Formats: TGA (uncompressed, top-down, 24 bits or 32 with
// alpha), BMP (24 bits, bottom-up), PNG (8-bit RGB or RGBA), JPEG (baseline, quality 90) and DDS
// (DXT1 stays DXT1, other formats become A8R8G8B8, or X8R8G8B8 without alpha). The other file
// formats, a rectangle outside the surface and an unwritable file answer D3DERR_INVALIDCALL.
HRESULT D3DXSaveSurfaceToFileW(const char16_t* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DSurface9* sourceSurface, const PALETTEENTRY* sourcePalette,
                               const RECT* sourceRect);
HRESULT D3DXSaveTextureToFileW(const char16_t* destFile, D3DXIMAGE_FILEFORMAT destFormat,
                               IDirect3DBaseTexture9* sourceTexture, const PALETTEENTRY* sourcePalette);
