#pragma once
// Stands in for the bitmaps a Win32 program carries as resources (LoadBitmapW by resource number,
// GetObject for the size, GetDIBits for 32-bit pixels). A Linux program has no resource section:
// the program's entry registers its bitmaps here before anything loads them.
// Left out: other resource types, palettes and bitmap formats other than 32-bit.

#include <cstdint>
#include <vector>

namespace Win32
{
struct Bitmap
{
    int32_t width = 0;
    int32_t height = 0;
    // Bottom-up rows, 32 bits a pixel, as GetDIBits gives them for a positive height.
    std::vector<uint32_t> pixels;
};

// False for a size below 1 or a pixel count that does not match the size. A later registration
// of the same number replaces the earlier one.
bool RegisterBitmapResource(int32_t id, const Bitmap& bitmap);
void UnregisterBitmapResource(int32_t id);
// False when no bitmap of that number exists.
bool LoadBitmapResource(int32_t id, Bitmap& bitmap);

// A bitmap resource held by handle, as LoadBitmapW hands one out; DeleteBitmap (DeleteObject)
// gives it back. Each load is its own copy, so a later registration leaves loaded handles as they
// were.
struct BitmapObject;
using BitmapHandle = BitmapObject*;
// Null when no bitmap of that number exists.
BitmapHandle LoadBitmapHandle(int32_t id);
// A null handle is ignored.
void DeleteBitmap(BitmapHandle handle);
// The pixels behind a live handle; null for a null handle.
const Bitmap* GetBitmap(BitmapHandle handle);
// Handles loaded and not yet deleted, for tests that count releases.
int32_t LiveBitmapHandles();
}
