// D3DXCreateVolumeTextureFromFileInMemoryEx over DDS volume files and
// D3DXCreateTextureFromFileInMemoryEx over PNG and JPEG files (D3DX9Tex.h).

#include "platform/d3d9/D3DX9Tex.h"
#include "platform/d3d9/D3DXImageDecode.h"

#include <algorithm>
#include <cstring>

namespace
{
// Describes one accepted texel layout. fileBytes and deviceBytes differ for one case, 24-bit
// colour: 3 bytes in the file become 4 on the device. block is the side of a compressed block in
// texels, 4 for the block formats and 1 for the rest, so the same rounding arithmetic serves both.
struct D3DXVolumeFormat
{
    D3DFORMAT format;
    // Texels (blocks for the block formats) in the file and on the device.
    uint32_t fileBytes;
    uint32_t deviceBytes;
    uint32_t block;
};

// Copies four bytes out instead of casting the pointer, because the file data may sit at an odd
// address. There is no bounds check, so the caller must know that offset + 4 lies inside the data.
uint32_t D3DXFileWord(const uint8_t* bytes, uint32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Reads header fields up to byte 107, so the caller must have checked for the full 128-byte header
// first. False means the layout has no matching entry here.
bool D3DXReadVolumeFormat(const uint8_t* file, D3DXVolumeFormat& out)
{
    const uint32_t flags = D3DXFileWord(file, 80), fourCC = D3DXFileWord(file, 84), bits = D3DXFileWord(file, 88);
    const uint32_t r = D3DXFileWord(file, 92), g = D3DXFileWord(file, 96), b = D3DXFileWord(file, 100),
                   a = D3DXFileWord(file, 104);
    // With the fourCC flag set, the code alone names the format and the bit masks are not looked
    // at. The half-float format is stored there as its plain D3DFORMAT number.
    if (flags & 0x4)
    {
        switch (fourCC)
        {
        case D3DFMT_DXT1:
            out = {D3DFMT_DXT1, 8, 8, 4};
            return true;
        case D3DFMT_DXT3:
        case D3DFMT_DXT5:
        case D3DFMT_ATI2:
            out = {static_cast<D3DFORMAT>(fourCC), 16, 16, 4};
            return true;
        case D3DFMT_A16B16G16R16F:
            out = {D3DFMT_A16B16G16R16F, 8, 8, 1};
            return true;
        default:
            return false;
        }
    }
    const bool alpha = (flags & 0x1) != 0, rgb = (flags & 0x40) != 0;
    const bool colour = r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    // Uncompressed layouts are recognised by exact channel masks, so a file with red and blue
    // swapped is refused. The 24-bit case maps to X8R8G8B8 because the device format has a fourth,
    // unused byte.
    if (rgb && colour && bits == 32)
        out = alpha ? D3DXVolumeFormat{D3DFMT_A8R8G8B8, 4, 4, 1} : D3DXVolumeFormat{D3DFMT_X8R8G8B8, 4, 4, 1};
    else if (rgb && colour && bits == 24 && !alpha)
        out = {D3DFMT_X8R8G8B8, 3, 4, 1};
    else if (rgb && alpha && bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF && a == 0xF000)
        out = {D3DFMT_A4R4G4B4, 2, 2, 1};
    else if (bits == 8 && r == 0xFF && g == 0 && b == 0)
        out = {D3DFMT_L8, 1, 1, 1};
    else
        return false;
    return true;
}

// Partial blocks count as whole ones: a 5 x 5 x 1 level of DXT1 takes 2 x 2 blocks of 8 bytes, 32
// in all. Depth is not rounded, since blocks are flat.
uint64_t D3DXVolumeLevelBytes(const D3DXVolumeFormat& format, UINT width, UINT height, UINT depth)
{
    return uint64_t((width + format.block - 1) / format.block) * ((height + format.block - 1) / format.block) * depth *
           format.fileBytes;
}

// A side stops at 1 while the others go on shrinking: 5, 2, 1, 1.
UINT D3DXHalf(UINT side)
{
    return std::max(1u, side / 2);
}

UINT D3DXAsked(UINT asked, UINT file)
{
    return asked == 0 || asked == D3DX_DEFAULT ? file : asked;
}
}

// Loads a DDS volume by copying its stored levels; nothing is scaled or converted. The unnamed
// parameters (filters, colour key, image info, palette) have no effect, and nothing is written
// through their pointers.
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                  UINT width, UINT height, UINT depth, UINT mipLevels, DWORD usage,
                                                  D3DFORMAT format, D3DPOOL pool, DWORD, DWORD, D3DCOLOR,
                                                  D3DXIMAGE_INFO*, PALETTEENTRY*, IDirect3DVolumeTexture9** volumeTexture)
{
    if (!volumeTexture)
        return D3DERR_INVALIDCALL;
    *volumeTexture = nullptr;
    if (!device || !data)
        return D3DERR_INVALIDCALL;
    const auto* file = static_cast<const uint8_t*>(data);
    D3DXVolumeFormat fileFormat{};
    // The size test must stay first: the header reads after it depend on the short-circuit. The
    // last test also fills fileFormat.
    if (dataSize < 128 || D3DXFileWord(file, 0) != 0x20534444 || D3DXFileWord(file, 4) != 124 ||
        !(D3DXFileWord(file, 112) & 0x200000) || !D3DXReadVolumeFormat(file, fileFormat))
        return D3DXERR_INVALIDDATA;
    if (format != D3DFMT_UNKNOWN && format != fileFormat.format)
        return D3DXERR_INVALIDDATA;
    // A depth of 0 in the header counts as 1, and a file without the mip count flag has one level.
    UINT w = D3DXFileWord(file, 16), h = D3DXFileWord(file, 12), d = std::max(1u, D3DXFileWord(file, 24));
    UINT levels = (D3DXFileWord(file, 8) & 0x20000) ? std::max(1u, D3DXFileWord(file, 28)) : 1u;
    if (w == 0 || h == 0)
        return D3DXERR_INVALIDDATA;
    const UINT wantW = D3DXAsked(width, w), wantH = D3DXAsked(height, h), wantD = D3DXAsked(depth, d);
    uint64_t offset = 128;
    // A smaller size is met by skipping the file's larger levels. The three sides halve together,
    // so a side can end below what was asked: a 64 x 64 x 16 file asked for depth 8 starts at 32 x
    // 32 x 8.
    while (levels > 0 && (w > wantW || h > wantH || d > wantD))
    {
        offset += D3DXVolumeLevelBytes(fileFormat, w, h, d);
        w = D3DXHalf(w);
        h = D3DXHalf(h);
        d = D3DXHalf(d);
        --levels;
    }
    // The file ran out of levels before one was small enough.
    if (levels == 0)
        return D3DXERR_INVALIDDATA;
    levels = std::min(levels, D3DXAsked(mipLevels, levels));
    uint64_t end = offset;
    {
        UINT lw = w, lh = h, ld = d;
        for (UINT level = 0; level < levels; ++level, lw = D3DXHalf(lw), lh = D3DXHalf(lh), ld = D3DXHalf(ld))
            end += D3DXVolumeLevelBytes(fileFormat, lw, lh, ld);
    }
    // The copy loop below makes no size check of its own and relies on this one.
    if (end > dataSize)
        return D3DXERR_INVALIDDATA;
    IDirect3DVolumeTexture9* texture = nullptr;
    const HRESULT made = device->CreateVolumeTexture(w, h, d, levels, usage, fileFormat.format, pool, &texture, nullptr);
    if (FAILED(made) || !texture)
        return FAILED(made) ? made : D3DERR_INVALIDCALL;
    const uint8_t* source = file + offset;
    for (UINT level = 0; level < levels; ++level, w = D3DXHalf(w), h = D3DXHalf(h), d = D3DXHalf(d))
    {
        D3DLOCKED_BOX locked{};
        // On a failed lock the half-filled texture is released, and the caller's pointer is still
        // null from the start of the call.
        if (FAILED(texture->LockBox(level, &locked, nullptr, 0)))
        {
            texture->Release();
            return D3DERR_INVALIDCALL;
        }
        const UINT across = (w + fileFormat.block - 1) / fileFormat.block, rows = (h + fileFormat.block - 1) / fileFormat.block;
        for (UINT slice = 0; slice < d; ++slice)
            for (UINT row = 0; row < rows; ++row)
            {
                // Device rows and slices are placed by the locked pitches, which may include
                // padding, while file rows follow each other without gaps.
                auto* target = static_cast<uint8_t*>(locked.pBits) + size_t(slice) * locked.SlicePitch +
                               size_t(row) * locked.RowPitch;
                // Copies unit by unit because the two strides can differ: for 24-bit colour, texel
                // 2 goes from byte 6 to byte 8.
                for (UINT x = 0; x < across; ++x)
                    std::memcpy(target + size_t(x) * fileFormat.deviceBytes, source + size_t(x) * fileFormat.fileBytes,
                                fileFormat.fileBytes);
                source += size_t(across) * fileFormat.fileBytes;
            }
        texture->UnlockBox(level);
    }
    *volumeTexture = texture;
    return D3D_OK;
}

// Decodes a PNG or JPEG image and builds an A8R8G8B8 texture at the requested size, scaling up or
// down as needed. Unlike the volume loader, it makes the mip levels itself.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*,
                                            IDirect3DTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !data)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_UNKNOWN && format != D3DFMT_A8R8G8B8)
        return D3DXERR_INVALIDDATA;
    const auto* file = static_cast<const uint8_t*>(data);
    D3DXDecodedImage image;
    const bool decoded = D3DXIsPNG(file, dataSize)    ? D3DXDecodePNG(file, dataSize, image)
                         : D3DXIsJPEG(file, dataSize) ? D3DXDecodeJPEG(file, dataSize, image)
                                                      : false;
    if (!decoded)
        return D3DXERR_INVALIDDATA;
    const UINT w = D3DXAsked(width, image.width), h = D3DXAsked(height, image.height);
    // The requested size can be larger than the image, so the texel limit is applied to the
    // texture's own size, with the product taken in 64 bits.
    if (uint64_t(w) * h > kD3DXDecodeMaxTexels)
        return D3DXERR_INVALIDDATA;
    UINT chain = 1;
    // Counts the levels down to 1 x 1 from the longer side: 256 gives 9, and 5 gives 3 (5, 2, 1).
    for (UINT side = std::max(w, h); side > 1; side /= 2)
        ++chain;
    const UINT levels = std::min(chain, D3DXAsked(mipLevels, chain));
    IDirect3DTexture9* made = nullptr;
    const HRESULT result = device->CreateTexture(w, h, levels, usage, D3DFMT_A8R8G8B8, pool, &made, nullptr);
    if (FAILED(result) || !made)
        return FAILED(result) ? result : D3DERR_INVALIDCALL;
    UINT lw = w, lh = h;
    for (UINT level = 0; level < levels; ++level, lw = D3DXHalf(lw), lh = D3DXHalf(lh))
    {
        D3DLOCKED_RECT locked{};
        if (FAILED(made->LockRect(level, &locked, nullptr, 0)))
        {
            made->Release();
            return D3DERR_INVALIDCALL;
        }
        // Point sampling: each texel takes the image texel under its top-left corner.
        for (UINT y = 0; y < lh; ++y)
        {
            // Every level samples the full image, not the level above it. With 100 image rows and
            // 64 level rows, row 63 reads image row 98; since y is below lh, the result stays
            // below the image height.
            const uint32_t* source = image.texels.data() + size_t(uint64_t(y) * image.height / lh) * image.width;
            auto* target = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
            for (UINT x = 0; x < lw; ++x)
                target[x] = source[uint64_t(x) * image.width / lw];
        }
        made->UnlockRect(level);
    }
    *texture = made;
    return D3D_OK;
}
