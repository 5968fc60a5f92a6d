#pragma once
// Stands in for the keyboard display kit's page-and-control class, CEzLcd, as the keyboard LCD
// page calls it, headless.
//
// Default profile: no keyboard with a display is found, so OpenDisplay opens nothing,
// IsDisplayOpen answers 0 and the platform trace gets one line ("keyboard display: none found").
// Test profile (LcdStandIn::Control::UseVirtualDisplay): a virtual 160 x 43 monochrome display
// that keeps the pages and their controls, cuts text at its control's width (small cells 5
// pixels wide, large 8), takes soft buttons held by the test, counts updates and writes the page
// last sent as a PBM image. Each kit object's end is traced ("keyboard display: kit object
// destroyed").
// Left out: the connection to the keyboard's display manager, real fonts and drawing, colour
// displays, the configuration callback (never called) and every call the page does not make.

#include "platform/win32/Bitmaps.h"

#include <cstdint>
#include <memory>

namespace Lcd
{
inline constexpr int32_t DisplayWidth = 160;
inline constexpr int32_t DisplayHeight = 43;
// The device type of the monochrome display.
inline constexpr int32_t MonochromeDisplay = 1;
inline constexpr int32_t SoftButtonCount = 4;
// Initialize's answers.
inline constexpr int32_t Ok = 0;
inline constexpr int32_t ErrorNotConnected = -1;
inline constexpr int32_t ErrorInvalidArgument = -2;

enum class TextKind : int32_t
{
    Static = 0,
};
enum class TextSize : int32_t
{
    Small = 0,
    Large = 1,
};
enum class Alignment : int32_t
{
    Left = 0,
    Centre = 1,
    Right = 2,
};

// A control on a page; 0 is none.
using ControlHandle = int32_t;
using ConfigureCallback = void (*)(void* context);
}

class CEzLcd
{
public:
    CEzLcd();
    // Disconnects and frees the object.
    ~CEzLcd();
    CEzLcd(const CEzLcd&) = delete;
    CEzLcd& operator=(const CEzLcd&) = delete;

    // Lcd::Ok, an injected error, or Lcd::ErrorInvalidArgument for a null name or a size other
    // than the display's.
    int32_t Initialize(const char16_t* appletName, bool autoStart, bool persistent, Lcd::ConfigureCallback callback,
                       int32_t width, int32_t height);
    void OpenDisplay(int32_t deviceType);
    int32_t IsDisplayOpen() const;
    void SetAsForeground(int32_t foreground);
    // Page 0 exists from the start; AddPage appends the next.
    void SelectPageForEditing(int32_t page);
    void AddPage();
    // Controls are added to the page selected for editing; 0 when there is no open display.
    Lcd::ControlHandle AddText(Lcd::TextKind kind, Lcd::TextSize size, Lcd::Alignment alignment, int32_t width);
    // A bitmap control the size of the display.
    Lcd::ControlHandle AddBitmap();
    // The pixels are copied: the handle may be deleted afterwards.
    void SetBitmap(Lcd::ControlHandle control, Win32::BitmapHandle bitmap);
    // A text control placed outside the display is refused and stays where it was.
    void SetPosition(Lcd::ControlHandle control, int32_t x, int32_t y);
    void SetText(Lcd::ControlHandle control, const char16_t* text);
    void SetVisible(Lcd::ControlHandle control, bool visible);
    // Non-zero while the button (0 to 3) is held.
    int32_t IsSoftButtonPressed(int32_t button) const;
    void ShowPage(int32_t page);
    // Sends the shown page to the device.
    void Update();

    struct State;

private:
    std::unique_ptr<State> m_state;
};
