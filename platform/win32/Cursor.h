#pragma once
// Stands in for the Win32 mouse cursor: cursor files (LoadImageW with LR_LOADFROMFILE for
// IMAGE_CURSOR, DestroyCursor), the current cursor (SetCursor), its display counter
// (ShowCursor), its position on the desktop (GetCursorPos, SetCursorPos) and its clip rectangle
// (ClipCursor, GetClipCursor). A cursor file is checked before it is accepted: the icon-directory
// header (reserved 0, type 2, at least one image), every 16-byte directory entry present, and
// every image's size and offset inside the file; anything else is refused, as the system refuses
// a file it cannot read. Changes of the current cursor go to the trace as "cursor changed" with
// the cursor's file name (or "none").
// A cursor's image (DecodeCursorImage: the first image of the file, a device-independent bitmap of
// 1, 4, 8, 24 or 32 bits with its mask) is what the desktop shows (Desktop.h); headless nothing
// is drawn.
// Left out: images stored as PNG (the desktop shows its arrow for them), animated cursors, system
// cursors, shared cursors.

#include "platform/win32/Window.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Win32
{
struct CursorObject;
using CursorHandle = CursorObject*;

// The largest cursor file accepted.
constexpr size_t kMaxCursorFileSize = 1u << 20;

// Whether the bytes are a cursor file that can be loaded (see above).
bool IsValidCursorFile(const void* bytes, size_t size);
// `path` is an engine path (Files.h). Null when the file is missing, unreadable or not a cursor.
CursorHandle LoadCursorFromFile(const char16_t* path);
bool DestroyCursor(CursorHandle cursor);
// The file name the cursor was loaded from; empty for an unknown handle.
std::u16string GetCursorFileName(CursorHandle cursor);

// A cursor's picture: `width` x `height` pixels, rows from the top, each 0xAARRGGBB (alpha 0 is
// transparent), and the hot spot.
struct CursorImage
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> pixels;
};
// The largest image side read.
constexpr int32_t kMaxCursorSide = 256;
// The first image of a cursor file; false for a file IsValidCursorFile refuses, an image stored
// as PNG, a header or a palette it cannot read, or bitmap rows beyond the image.
bool DecodeCursorImage(const void* bytes, size_t size, CursorImage& image);
// The image of a loaded cursor; false for an unknown handle or an image that cannot be read.
bool GetCursorImage(CursorHandle cursor, CursorImage& image);

// Returns the cursor before.
CursorHandle SetCursor(CursorHandle cursor);
CursorHandle GetCursor();
// Counts up (show) or down (hide) and returns the new count; the cursor shows at 0 and above.
int32_t ShowCursor(bool show);
// Whether the display count is at 0 or above.
bool IsCursorShown();

bool GetCursorPos(Point& point);
// Moves the cursor, kept inside the clip rectangle.
bool SetCursorPos(int32_t x, int32_t y);
// Null removes the clip (the whole desktop).
bool ClipCursor(const Rect* rect);
// The clip rectangle, or the desktop when there is none.
bool GetClipCursor(Rect& rect);
bool IsCursorClipped();
}
