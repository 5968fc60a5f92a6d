#pragma once
// Stands in for the Win32 window manager, headless: window classes (RegisterClassExW,
// UnregisterClassW), top-level windows and their state (CreateWindowExW, DestroyWindow,
// ShowWindow, SetWindowTextW, window and client rectangles, AdjustWindowRectEx, SetWindowPos,
// GetWindowInfo, the desktop window), activation and
// the foreground window, coordinates, the desktop's work area and display changes, system-wide
// hot keys (RegisterHotKey), and the pixels a window last showed.
// Windows keep every state that callers can observe; with a display, the game's main window also
// shows on it (Desktop.h), and without one nothing is drawn. Events that a test of the
// program can watch go to the trace (Trace.h): "window created", "window shown", "window hidden"
// and "window destroyed", each with the window's class and title (Quellmoor "Quellmoor").
// The desktop is 1920 x 1080 pixels until a display change; a window's frame is 3 pixels on
// each side plus a caption of 23 pixels with the caption style, 1 pixel with a thin border alone.
// Activation follows the calls, not a user: SetForegroundWindow activates the application and
// the window; DeactivateApplication stands for the user switching to another program.
// The keyboard's and the mouse's messages come from UserInput.h, fed by the desktop or by tests.
// Left out: child windows, menus, painting and device contexts, z-order, monitors, non-client
// areas beyond the frame sizes above.

#include "platform/win32/MessageQueue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Win32
{
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Point
{
    int32_t x = 0;
    int32_t y = 0;
};

struct WindowClass
{
    uint32_t style = 0;
    WindowProc procedure = nullptr;
    void* instance = nullptr;
    void* icon = nullptr;
    void* cursor = nullptr;
    void* background = nullptr;
    std::u16string name;
};

// Class styles, window styles and extended styles with their Win32 values.
constexpr uint32_t kCsVRedraw = 0x0001;
constexpr uint32_t kCsHRedraw = 0x0002;
constexpr uint32_t kCsDblClks = 0x0008;
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsDisabled = 0x08000000u;
constexpr uint32_t kWsBorder = 0x00800000u;
constexpr uint32_t kWsDlgFrame = 0x00400000u;
constexpr uint32_t kWsCaption = kWsBorder | kWsDlgFrame;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsMinimizeBox = 0x00020000u;
constexpr uint32_t kWsExAppWindow = 0x00040000u;

// Show commands.
constexpr int32_t kSwHide = 0;
constexpr int32_t kSwShowNormal = 1;
constexpr int32_t kSwShow = 5;

// Copy-data record of WM_COPYDATA (the l-parameter points at it).
struct CopyData
{
    uintptr_t kind = 0;
    uint32_t byteCount = 0;
    const void* data = nullptr;
};

// False when a class of that name (ASCII case ignored) exists or the record has no procedure or name.
bool RegisterClass(const WindowClass& windowClass);
bool UnregisterClass(const char16_t* name);

// Creates a top-level window owned by the calling thread and sends it WM_CREATE; null when the
// class is unknown. The window starts hidden unless the style says otherwise (not supported:
// every window starts hidden).
WindowHandle CreateWindow(uint32_t exStyle, const char16_t* className, const char16_t* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent, void* instance);
// Sends WM_DESTROY, then the window is gone; its posted messages are dropped when taken.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// kSwHide hides, any other command shows. A window that becomes visible gets WM_SHOWWINDOW and
// WM_ERASEBKGND. Returns whether it was visible before.
bool ShowWindow(WindowHandle window, int32_t showCommand);
bool IsWindowVisible(WindowHandle window);
// The window's style word (GetWindowLongW / SetWindowLongW with GWL_STYLE): the word as created or
// last set, which changes only the word (the frame sizes follow it; visibility does not). The
// setter returns the previous word; both answer 0 for a window that does not exist.
constexpr int32_t kGwlStyle = -16;
uint32_t GetWindowLong(WindowHandle window, int32_t index);
uint32_t SetWindowLong(WindowHandle window, int32_t index, uint32_t value);
// Nothing to paint headless: true for a window that exists.
bool UpdateWindow(WindowHandle window);
bool SetWindowText(WindowHandle window, const char16_t* text);
std::u16string GetWindowText(WindowHandle window);
std::u16string GetClassName(WindowHandle window);
uint32_t GetWindowThreadId(WindowHandle window);
// The calling thread's top-level windows in creation order.
std::vector<WindowHandle> GetThreadWindows(uint32_t threadId);

bool GetWindowRect(WindowHandle window, Rect& rect);
bool GetClientRect(WindowHandle window, Rect& rect);
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
// Grows a client rectangle to the window rectangle of that style.
bool AdjustWindowRectEx(Rect& rect, uint32_t style, bool menu, uint32_t exStyle);

// SetWindowPos: moves and sizes the window (a size below 0 counts as 0) unless the flags keep
// either; the z-order is not kept. Every call is recorded (LastWindowPos) so that callers' rectangles
// and flags can be seen. No messages are sent.
constexpr uint32_t kSwpNoSize = 0x0001;
constexpr uint32_t kSwpNoMove = 0x0002;
constexpr uint32_t kSwpNoZOrder = 0x0004;
constexpr uint32_t kSwpAsyncWindowPos = 0x4000;
// The insert-after handles of the z-order; only recorded.
inline WindowHandle const kHwndTop = nullptr;
inline WindowHandle const kHwndNoTopmost = reinterpret_cast<WindowHandle>(intptr_t(-2));
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags);
struct WindowPosCall
{
    WindowHandle insertAfter = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
};
// The last SetWindowPos of the window; false when it had none.
bool LastWindowPos(WindowHandle window, WindowPosCall& call);

// GetWindowInfo: the window and client rectangles in screen coordinates and the styles.
struct WindowInfo
{
    Rect window;
    Rect client;
    uint32_t style = 0;
    uint32_t exStyle = 0;
};
bool GetWindowInfo(WindowHandle window, WindowInfo& info);
// The desktop window: its window and client rectangles are the desktop (0, 0, width, height).
WindowHandle GetDesktopWindow();
bool ScreenToClient(WindowHandle window, Point& point);
bool ClientToScreen(WindowHandle window, Point& point);

// The desktop's work area.
bool GetDesktopWorkArea(Rect& rect);
// Changes the desktop's size and posts WM_DISPLAYCHANGE (bits per pixel 32, width and height in
// the l-parameter) to every window. False for a size below 1.
bool ChangeDisplaySize(int32_t width, int32_t height);

// Activates the application when it was not active (WM_ACTIVATEAPP with 1) and the window (WM_ACTIVATE
// with kWaActive, then WM_SETFOCUS); the window before it is deactivated.
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
// The user switched to another program: the foreground window gets WM_ACTIVATE with kWaInactive,
// WM_KILLFOCUS and WM_ACTIVATEAPP with 0. False when no window was in the foreground.
bool DeactivateApplication();

// The desktop's side of activation (Desktop.h): the user gave the window the focus, or took it
// to another program. The same messages as SetForegroundWindow and DeactivateApplication, posted
// rather than sent, since the user's action reaches the window at its next pump. False when
// nothing changed.
bool UserActivated(WindowHandle window, bool active);
// The desktop's side of a move or resize by the user: the window's client area is now at
// (clientX, clientY) on the desktop, `clientWidth` x `clientHeight` pixels (below 0: the size
// stays). No message: the caller posts WM_MOVE or WM_SIZE. False when nothing changed.
bool UserPlacedWindow(WindowHandle window, int32_t clientX, int32_t clientY, int32_t clientWidth, int32_t clientHeight);

// Hot keys are system-wide: a (modifiers, key) pair belongs to one window and id at a time.
bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t virtualKey);
bool UnregisterHotKey(WindowHandle window, int32_t id);
// The desktop's side of a hot key: posts WM_HOTKEY (w: the id; l: modifiers in the low word,
// the key in the high word) to the window that registered the pair. False when none did.
bool PressHotKey(uint32_t modifiers, uint32_t virtualKey);

// Mouse capture: the window that gets the mouse messages while a button is held.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
// Asks for WM_MOUSELEAVE when the mouse leaves the window (TrackMouseEvent with TME_LEAVE).
bool TrackMouseLeave(WindowHandle window);
bool IsTrackingMouseLeave(WindowHandle window);

// The pixels a window shows: `width` x `height` pixels, rows from the top, each 0xXXRRGGBB (the
// top byte is not shown), as an X8R8G8B8 surface holds them. Any thread may hand a frame in; the
// window keeps its pixel count, and a window on a real display (Desktop.h) shows the frame,
// scaled to its client area.
bool PresentPixels(WindowHandle window, const uint32_t* pixels, int32_t width, int32_t height);
size_t GetPresentedPixelCount(WindowHandle window);

// The window's procedure, called on the calling thread: the message layer's way to deliver.
intptr_t CallWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// WM_CLOSE destroys the window; WM_NCHITTEST answers the client area; WM_ERASEBKGND answers 1;
// WM_SYSCOMMAND and every other message answer 0.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
}
