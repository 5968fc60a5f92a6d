/*
 * Keeps an in-process model of the Win32 window manager: classes, windows, the desktop's size,
 * foreground, capture and hot keys, all guarded by g_windowsLock. A call typically changes or
 * copies state under the lock, lets it go, and only then tells the desktop link, writes the trace
 * or delivers messages. The lock is not recursive and window procedures call back into these
 * functions, so that order must be kept. Messages end in CallWindowProcedure, which looks the
 * procedure up by handle. Calls made by the program send activation messages, while those
 * reporting the user's actions post them.
 */
#include "platform/win32/Window.h"

#include "platform/win32/DesktopLink.h"
#include "platform/win32/Trace.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <map>
#include <mutex>

// Handles are never dereferenced: a handle is a window's id cast to this pointer type. A stale
// handle therefore simply fails its lookup.
struct Win32::WindowObject
{
};

namespace Win32
{
namespace
{
struct WindowState
{
    std::u16string className;
    std::u16string title;
    // Copied from the class at creation, so delivering a message needs no class lookup.
    WindowProc procedure = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    // The outer rectangle in screen coordinates, frame included. The client area is always derived
    // from it and the style through FrameOf.
    Rect rect;
    // The thread that created the window, which GetThreadWindows filters by.
    uint32_t threadId = 0;
    bool visible = false;
    bool trackingLeave = false;
    size_t presentedPixels = 0;
    // Tells whether lastPos holds a real call. Only PlaceWindow sets it; MoveWindow does not.
    bool positioned = false;
    WindowPosCall lastPos;
};

struct HotKey
{
    uintptr_t window;
    int32_t id;
    uint32_t modifiers;
    uint32_t virtualKey;
};

// One lock for the whole window manager; window procedures are never called under it.
std::mutex g_windowsLock;
std::vector<WindowClass> g_classes;
// Ordered by id, and ids only grow, so walking the map visits the windows in order of creation.
std::map<uintptr_t, WindowState> g_windows;
// Starts at 1 because 0 stands for no window, in handles as well as in g_foreground and g_capture.
uintptr_t g_nextWindowId = 1;
Rect g_desktop{0, 0, 1920, 1080};
uintptr_t g_foreground = 0;
uintptr_t g_capture = 0;
// Kept apart from g_foreground because destroying the foreground window clears only that one.
// While a window is in the foreground this is true.
bool g_applicationActive = false;
std::vector<HotKey> g_hotKeys;

// The desktop window's handle: an id that no created window gets.
constexpr uintptr_t kDesktopWindowId = ~uintptr_t(0) - 15;

uintptr_t IdOf(WindowHandle window)
{
    return reinterpret_cast<uintptr_t>(window);
}

WindowHandle WindowHandleOf(uintptr_t id)
{
    return reinterpret_cast<WindowHandle>(id);
}

// Under g_windowsLock.
WindowState* Find(WindowHandle window)
{
    // The pointer is good only while the lock is held, since another thread may erase the window
    // afterwards. Null and the desktop handle are not in the map.
    auto it = g_windows.find(IdOf(window));
    return it == g_windows.end() ? nullptr : &it->second;
}

// Widths of the frame on each side for a style.
Rect FrameOf(uint32_t style)
{
    // In Win32 the caption style is the border and dialog-frame bits together, so all its bits
    // must match, and this test must come before those for the single bits.
    if ((style & kWsCaption) == kWsCaption)
        return Rect{3, 26, 3, 3};
    if (style & kWsDlgFrame)
        return Rect{3, 3, 3, 3};
    if (style & kWsBorder)
        return Rect{1, 1, 1, 1};
    return Rect{};
}

// How a window is named in the trace: its class and its title, "Quellmoor \"Quellmoor\"".
std::u16string TraceName(const std::u16string& className, const std::u16string& title)
{
    return className + u" \"" + title + u"\"";
}

bool PlaceWindow(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t flags);

// Returns a copy, so the text stays valid after the lock is released. An unknown window reads as
// an empty title.
std::u16string TitleOf(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    return state ? state->title : std::u16string();
}
}

bool RegisterClass(const WindowClass& windowClass)
{
    if (!windowClass.procedure || windowClass.name.empty())
        return false;
    std::lock_guard<std::mutex> guard(g_windowsLock);
    // Names differing only in ASCII case count as the same class, so a second registration fails
    // and leaves the first as it was.
    for (const WindowClass& c : g_classes)
    {
        if (EqualsNoCase(c.name, windowClass.name))
            return false;
    }
    g_classes.push_back(windowClass);
    return true;
}

bool UnregisterClass(const char16_t* name)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> guard(g_windowsLock);
    // Windows hold the class name and not a link to the class, so use is found by comparing names.
    for (const auto& [id, state] : g_windows)
    {
        if (EqualsNoCase(state.className, name))
            return false; // a class in use stays, as in Win32
    }
    auto it = std::find_if(g_classes.begin(), g_classes.end(),
                           [&](const WindowClass& c) { return EqualsNoCase(c.name, name); });
    if (it == g_classes.end())
        return false;
    g_classes.erase(it);
    return true;
}

// The window is stored before WM_CREATE goes out, because its procedure is found through the map
// and may already query the handle. The desktop link hears of the window only once WM_CREATE has
// succeeded. A null class name or an unregistered class gives a null handle.
WindowHandle CreateWindow(uint32_t exStyle, const char16_t* className, const char16_t* title, uint32_t style,
                          int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle /*parent*/,
                          void* /*instance*/)
{
    if (!className)
        return nullptr;
    EnsureThreadQueue();
    uintptr_t id = 0;
    std::u16string traceName;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        auto it = std::find_if(g_classes.begin(), g_classes.end(),
                               [&](const WindowClass& c) { return EqualsNoCase(c.name, className); });
        if (it == g_classes.end())
            return nullptr;
        id = g_nextWindowId++;
        WindowState& state = g_windows[id];
        // Takes the spelling used at registration, not the caller's, so GetClassName returns that
        // one.
        state.className = it->name;
        state.title = title ? title : u"";
        state.procedure = it->procedure;
        state.style = style;
        state.exStyle = exStyle;
        // Negative sizes count as zero, so right and bottom never lie before left and top.
        state.rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        state.threadId = GetCurrentThreadId();
        traceName = TraceName(state.className, state.title);
    }
    TraceEvent("window created", std::u16string_view(traceName));
    // A result of -1 refuses the creation. The window is then taken down by the normal path, so
    // its procedure still receives WM_DESTROY and the trace shows both events.
    if (CallWindowProcedure(WindowHandleOf(id), kWmCreate, 0, 0) == -1)
    {
        DestroyWindow(WindowHandleOf(id));
        return nullptr;
    }
    DesktopWindowCreated(WindowHandleOf(id), exStyle);
    return WindowHandleOf(id);
}

bool DestroyWindow(WindowHandle window)
{
    if (!IsWindow(window))
        return false;
    // Sent while the window is still in the map, since CallWindowProcedure could not find its
    // procedure afterwards. The handler may destroy the window itself, hence the second lookup
    // below.
    SendMessage(window, kWmDestroy, 0, 0);
    std::u16string name;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        auto it = g_windows.find(IdOf(window));
        if (it == g_windows.end())
            return false; // destroyed by its own WM_DESTROY handling
        name = TraceName(it->second.className, it->second.title);
        g_windows.erase(it);
        // Foreground, capture and hot keys must not outlive the window. g_applicationActive stays
        // as it is, so the next window to come to the foreground gets no WM_ACTIVATEAPP if the
        // application was still active.
        if (g_foreground == IdOf(window))
            g_foreground = 0;
        if (g_capture == IdOf(window))
            g_capture = 0;
        std::erase_if(g_hotKeys, [&](const HotKey& k) { return k.window == IdOf(window); });
    }
    DesktopWindowDestroyed(window);
    TraceEvent("window destroyed", std::u16string_view(name));
    return true;
}

bool IsWindow(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    // The desktop counts as a window here though it has no WindowState, so a true result does not
    // mean that Find will succeed.
    return Find(window) != nullptr || IdOf(window) == kDesktopWindowId;
}

// Returns whether the window was visible before, not whether the call worked: showing a hidden
// window gives false, as does an unknown handle. Every command except kSwHide shows the window.
bool ShowWindow(WindowHandle window, int32_t showCommand)
{
    bool wasVisible = false;
    const bool show = showCommand != kSwHide;
    std::u16string name;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        WindowState* state = Find(window);
        if (!state)
            return false;
        wasVisible = state->visible;
        state->visible = show;
        name = TraceName(state->className, state->title);
    }
    // Repeating the current state tells nobody. On a change, WM_SHOWWINDOW comes first, and a
    // window being shown is then asked to erase its background.
    if (wasVisible != show)
    {
        DesktopWindowChanged(window);
        TraceEvent(show ? "window shown" : "window hidden", std::u16string_view(name));
        SendMessage(window, kWmShowWindow, show ? 1 : 0, 0);
        if (show)
            SendMessage(window, kWmEraseBackground, 0, 0);
    }
    return wasVisible;
}

uint32_t GetWindowLong(WindowHandle window, int32_t index)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    // Only the style index is answered. A result of 0 can mean a style of 0, an unknown window or
    // another index.
    return state && index == kGwlStyle ? state->style : 0;
}

uint32_t SetWindowLong(WindowHandle window, int32_t index, uint32_t value)
{
    uint32_t previous = 0;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        WindowState* state = Find(window);
        if (!state || index != kGwlStyle)
            return 0;
        previous = state->style;
        // The outer rectangle stays, so a new frame changes the client area. A 646 by 509 window
        // with a caption has a 640 by 480 client; without any frame bits the client becomes 646 by
        // 509.
        state->style = value;
    }
    DesktopWindowChanged(window);
    return previous;
}

bool IsWindowVisible(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    return state && state->visible;
}

bool UpdateWindow(WindowHandle window)
{
    // Nothing is painted here. The result only tells whether the handle is known.
    return IsWindow(window);
}

bool SetWindowText(WindowHandle window, const char16_t* text)
{
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        WindowState* state = Find(window);
        if (!state)
            return false;
        state->title = text ? text : u"";
    }
    // The desktop link is told after the lock is released, and even when the text is the same as
    // before.
    DesktopWindowChanged(window);
    return true;
}

std::u16string GetWindowText(WindowHandle window)
{
    return TitleOf(window);
}

std::u16string GetClassName(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    return state ? state->className : std::u16string();
}

uint32_t GetWindowThreadId(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    return state ? state->threadId : 0;
}

// Hidden windows are included and the desktop is not. The handles are a snapshot, so a window may
// be gone by the time the caller uses one.
std::vector<WindowHandle> GetThreadWindows(uint32_t threadId)
{
    std::vector<WindowHandle> windows;
    std::lock_guard<std::mutex> guard(g_windowsLock);
    for (const auto& [id, state] : g_windows)
    {
        if (state.threadId == threadId)
            windows.push_back(WindowHandleOf(id));
    }
    return windows;
}

bool GetWindowRect(WindowHandle window, Rect& rect)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    if (IdOf(window) == kDesktopWindowId)
    {
        rect = g_desktop;
        return true;
    }
    const WindowState* state = Find(window);
    if (!state)
        return false;
    rect = state->rect;
    return true;
}

bool GetClientRect(WindowHandle window, Rect& rect)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    if (IdOf(window) == kDesktopWindowId)
    {
        rect = g_desktop;
        return true;
    }
    const WindowState* state = Find(window);
    if (!state)
        return false;
    // The result starts at (0, 0) whatever the window's place on the screen. A window smaller than
    // its frame gives an empty area instead of a negative size.
    const Rect frame = FrameOf(state->style);
    const int32_t width = state->rect.right - state->rect.left - frame.left - frame.right;
    const int32_t height = state->rect.bottom - state->rect.top - frame.top - frame.bottom;
    rect = Rect{0, 0, std::max(width, 0), std::max(height, 0)};
    return true;
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        WindowState* state = Find(window);
        if (!state)
            return false;
        state->rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    }
    DesktopWindowChanged(window);
    // Both messages are sent even if nothing changed, and their parameters are zero, so a handler
    // has to ask for the new rectangle itself.
    SendMessage(window, kWmMove, 0, 0);
    SendMessage(window, kWmSize, 0, 0);
    return true;
}

bool AdjustWindowRectEx(Rect& rect, uint32_t style, bool /*menu*/, uint32_t /*exStyle*/)
{
    // The reverse of GetClientRect: it grows a wanted client area by the frame. With a caption,
    // {0, 0, 640, 480} becomes {-3, -26, 643, 483}.
    const Rect frame = FrameOf(style);
    rect.left -= frame.left;
    rect.top -= frame.top;
    rect.right += frame.right;
    rect.bottom += frame.bottom;
    return true;
}

bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags)
{
    // The state changes in PlaceWindow, whose lock is gone when it returns, so the desktop link is
    // called without it. Unlike MoveWindow, no WM_MOVE or WM_SIZE is sent.
    if (!PlaceWindow(window, insertAfter, x, y, width, height, flags))
        return false;
    DesktopWindowChanged(window);
    return true;
}

namespace
{
bool PlaceWindow(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t flags)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    WindowState* state = Find(window);
    if (!state)
        return false;
    // The call is recorded as given, before the flags are applied. `insertAfter` has no other
    // effect here.
    state->positioned = true;
    state->lastPos = WindowPosCall{insertAfter, x, y, width, height, flags};
    Rect rect = state->rect;
    if (!(flags & kSwpNoMove))
    {
        // Right and bottom shift by the distance moved while left and top still hold the old
        // place, which keeps the size. Moving {10, 10, 110, 60} to x = 30 first makes right 130,
        // then left 30.
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    if (!(flags & kSwpNoSize))
    {
        // Runs after the move, so the size is measured from the new corner.
        rect.right = rect.left + std::max(width, 0);
        rect.bottom = rect.top + std::max(height, 0);
    }
    state->rect = rect;
    return true;
}
}

bool LastWindowPos(WindowHandle window, WindowPosCall& call)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    // Before the first SetWindowPos on this window the result is false and `call` is left
    // untouched.
    if (!state || !state->positioned)
        return false;
    call = state->lastPos;
    return true;
}

bool GetWindowInfo(WindowHandle window, WindowInfo& info)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    if (!state)
        return false;
    const Rect frame = FrameOf(state->style);
    info.window = state->rect;
    // This client rectangle is in screen coordinates, unlike the one from GetClientRect.
    info.client = Rect{state->rect.left + frame.left, state->rect.top + frame.top, state->rect.right - frame.right,
                       state->rect.bottom - frame.bottom};
    // Keeps a window narrower than its frame from having a negative client width. At x = 0 with
    // width 2 and a caption, left is 3 and right would be -1, so right becomes 3.
    info.client.right = std::max(info.client.right, info.client.left);
    info.client.bottom = std::max(info.client.bottom, info.client.top);
    info.style = state->style;
    info.exStyle = state->exStyle;
    return true;
}

WindowHandle GetDesktopWindow()
{
    return WindowHandleOf(kDesktopWindowId);
}

bool ScreenToClient(WindowHandle window, Point& point)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    if (!state)
        return false;
    const Rect frame = FrameOf(state->style);
    // Subtracts the client area's corner, which is the window's corner plus the frame. The result
    // may be negative or beyond the client size, because nothing is clipped. The desktop handle
    // fails here.
    point.x -= state->rect.left + frame.left;
    point.y -= state->rect.top + frame.top;
    return true;
}

bool ClientToScreen(WindowHandle window, Point& point)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    if (!state)
        return false;
    const Rect frame = FrameOf(state->style);
    // Undoes ScreenToClient exactly, as long as the window is not moved or restyled in between.
    point.x += state->rect.left + frame.left;
    point.y += state->rect.top + frame.top;
    return true;
}

bool GetDesktopWorkArea(Rect& rect)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    // The work area is the whole desktop, with nothing set aside for a task bar.
    rect = g_desktop;
    return true;
}

bool ChangeDisplaySize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return false;
    std::vector<uintptr_t> windows;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        g_desktop = Rect{0, 0, width, height};
        // The ids are gathered under the lock and the messages posted after it. A window created
        // in between gets no message, though it already sees the new size.
        for (const auto& [id, state] : g_windows)
            windows.push_back(id);
    }
    // Width goes in the low word and height in the high word, so 1024 by 768 gives 0x03000400. The
    // 32 passed below is the colour depth in bits per pixel.
    const intptr_t size = static_cast<intptr_t>((static_cast<uint32_t>(height) << 16) | (static_cast<uint32_t>(width) & 0xFFFF));
    for (uintptr_t id : windows)
        PostMessage(WindowHandleOf(id), kWmDisplayChange, 32, size);
    return true;
}

namespace
{
// How activation messages reach the windows: sent, as the system does when the program itself
// changes the foreground, or posted, when the user did on the desktop (Desktop.h).
using Deliver = void (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

void Sent(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SendMessage(window, message, wParam, lParam);
}

void Posted(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    PostMessage(window, message, wParam, lParam);
}

// Separates a window already in front from a real change: SetForegroundWindow counts both as
// success, while UserActivated reports only a change.
enum class Activation : uint8_t
{
    NoWindow,
    Already,
    Changed,
};

// Activates the application when it was not active (WM_ACTIVATEAPP with 1) and the window
// (WM_ACTIVATE with kWaActive, then WM_SETFOCUS); the window before it is deactivated.
Activation TakeForeground(WindowHandle window, Deliver deliver)
{
    uintptr_t previous = 0;
    bool activateApplication = false;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        if (!Find(window))
            return Activation::NoWindow;
        if (g_foreground == IdOf(window) && g_applicationActive)
            return Activation::Already;
        previous = g_foreground;
        activateApplication = !g_applicationActive;
        // The new state is stored before any message goes out, so a procedure that asks for the
        // foreground window while handling one gets the new answer.
        g_foreground = IdOf(window);
        g_applicationActive = true;
    }
    // The old window hears first, with the new window's handle in the parameters. Then come the
    // application's activation, the window's own and the focus, which carry the old handle or
    // zero.
    if (previous && previous != IdOf(window))
    {
        deliver(WindowHandleOf(previous), kWmActivate, kWaInactive, static_cast<intptr_t>(IdOf(window)));
        deliver(WindowHandleOf(previous), kWmKillFocus, IdOf(window), 0);
    }
    if (activateApplication)
        deliver(window, kWmActivateApp, 1, 0);
    deliver(window, kWmActivate, kWaActive, static_cast<intptr_t>(previous));
    deliver(window, kWmSetFocus, previous, 0);
    return Activation::Changed;
}

// The foreground window (only `from`, unless null) gets WM_ACTIVATE with kWaInactive,
// WM_KILLFOCUS and WM_ACTIVATEAPP with 0; false when there was no such window in the foreground.
bool GiveUpForeground(WindowHandle from, Deliver deliver)
{
    uintptr_t previous = 0;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        // A report about a window that is no longer in front must not deactivate the one that has
        // taken its place.
        if (from && g_foreground != IdOf(from))
            return false;
        previous = g_foreground;
        g_foreground = 0;
        g_applicationActive = false;
    }
    // With no foreground window the application still becomes inactive, but there is nobody to
    // tell. This happens after the foreground window was destroyed.
    if (!previous)
        return false;
    deliver(WindowHandleOf(previous), kWmActivate, kWaInactive, 0);
    deliver(WindowHandleOf(previous), kWmKillFocus, 0, 0);
    deliver(WindowHandleOf(previous), kWmActivateApp, 0, 0);
    return true;
}
}

bool SetForegroundWindow(WindowHandle window)
{
    if (TakeForeground(window, &Sent) == Activation::NoWindow)
        return false;
    // Raised even when the window was already in the foreground. Here the messages have been sent,
    // so their handlers have run before the desktop link is called.
    DesktopWindowRaised(window);
    return true;
}

WindowHandle GetForegroundWindow()
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    return WindowHandleOf(g_foreground);
}

bool DeactivateApplication()
{
    return GiveUpForeground(nullptr, &Sent);
}

bool UserActivated(WindowHandle window, bool active)
{
    // The null test matters because GiveUpForeground takes null to mean whichever window is in
    // front.
    if (!active)
        return window && GiveUpForeground(window, &Posted);
    return TakeForeground(window, &Posted) == Activation::Changed;
}

// The desktop reports the client area, so the frame is added to get the outer rectangle. With a
// caption, a 640 by 480 client at (100, 100) gives {97, 74, 743, 583}. A negative width or height
// keeps the current outer size in that direction, while zero is a real size.
bool UserPlacedWindow(WindowHandle window, int32_t clientX, int32_t clientY, int32_t clientWidth, int32_t clientHeight)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    WindowState* state = Find(window);
    if (!state)
        return false;
    const Rect frame = FrameOf(state->style);
    const int32_t width =
        clientWidth >= 0 ? clientWidth + frame.left + frame.right : state->rect.right - state->rect.left;
    const int32_t height =
        clientHeight >= 0 ? clientHeight + frame.top + frame.bottom : state->rect.bottom - state->rect.top;
    const Rect rect{clientX - frame.left, clientY - frame.top, clientX - frame.left + width, clientY - frame.top + height};
    // False also means that nothing changed, which lets the caller leave out its move and size
    // messages. None are sent here.
    if (rect.left == state->rect.left && rect.top == state->rect.top && rect.right == state->rect.right &&
        rect.bottom == state->rect.bottom)
        return false;
    state->rect = rect;
    return true;
}

// Sets the same rectangle as ChangeDisplaySize but posts no WM_DISPLAYCHANGE. Sizes below 1 are
// ignored.
void SetDesktopArea(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return;
    std::lock_guard<std::mutex> guard(g_windowsLock);
    g_desktop = Rect{0, 0, width, height};
}

bool RegisterHotKey(WindowHandle window, int32_t id, uint32_t modifiers, uint32_t virtualKey)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    if (!Find(window))
        return false;
    for (const HotKey& k : g_hotKeys)
    {
        // A key combination belongs to one window at a time, and an id names one hot key within
        // its window. Two windows may use the same id.
        if ((k.modifiers == modifiers && k.virtualKey == virtualKey) || (k.window == IdOf(window) && k.id == id))
            return false;
    }
    g_hotKeys.push_back(HotKey{IdOf(window), id, modifiers, virtualKey});
    return true;
}

bool UnregisterHotKey(WindowHandle window, int32_t id)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const size_t removed =
        std::erase_if(g_hotKeys, [&](const HotKey& k) { return k.window == IdOf(window) && k.id == id; });
    return removed != 0;
}

bool PressHotKey(uint32_t modifiers, uint32_t virtualKey)
{
    HotKey found{};
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(), [&](const HotKey& k) {
            // Modifiers must match exactly, so a hot key registered without any does not fire
            // while one is held.
            return k.modifiers == modifiers && k.virtualKey == virtualKey;
        });
        if (it == g_hotKeys.end())
            return false;
        // Copied because the entry may be removed by another thread once the lock is released.
        found = *it;
    }
    // Modifiers go in the low word and the virtual key in the high word: modifiers 2 with key 0x41
    // give 0x00410002.
    const intptr_t keys = static_cast<intptr_t>(((virtualKey & 0xFFFF) << 16) | (modifiers & 0xFFFF));
    return PostMessage(WindowHandleOf(found.window), kWmHotKey, static_cast<uintptr_t>(found.id), keys);
}

WindowHandle SetCapture(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const uintptr_t previous = g_capture;
    // An unknown or null window leaves the capture where it was, so only ReleaseCapture or the
    // window's destruction ends it. The previous holder is returned in either case.
    if (Find(window))
        g_capture = IdOf(window);
    return WindowHandleOf(previous);
}

bool ReleaseCapture()
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    g_capture = 0;
    return true;
}

WindowHandle GetCapture()
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    return WindowHandleOf(g_capture);
}

bool TrackMouseLeave(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    WindowState* state = Find(window);
    if (!state)
        return false;
    // Lasts for one leave: CallWindowProcedure clears it when it delivers WM_MOUSELEAVE, and the
    // window has to ask again.
    state->trackingLeave = true;
    return true;
}

bool IsTrackingMouseLeave(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    return state && state->trackingLeave;
}

bool PresentPixels(WindowHandle window, const uint32_t* pixels, int32_t width, int32_t height)
{
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        WindowState* state = Find(window);
        if (!state || !pixels || width < 0 || height < 0)
            return false;
        // Only the count is kept, not the pixels. The casts come before the multiplication so that
        // the product is not computed in int32_t. An empty frame is accepted and counts as 0.
        state->presentedPixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    }
    // The caller's buffer is handed on without a copy being made here, and with the lock released.
    DesktopFrame(window, pixels, width, height);
    return true;
}

size_t GetPresentedPixelCount(WindowHandle window)
{
    std::lock_guard<std::mutex> guard(g_windowsLock);
    const WindowState* state = Find(window);
    return state ? state->presentedPixels : 0;
}

// Runs the procedure on the calling thread. A window destroyed before its message is delivered
// simply yields 0.
intptr_t CallWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WindowProc procedure = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_windowsLock);
        WindowState* state = Find(window);
        if (!state)
            return 0;
        procedure = state->procedure;
        // Cleared before the procedure runs, so a handler that asks for tracking again during
        // WM_MOUSELEAVE keeps it.
        if (message == kWmMouseLeave)
            state->trackingLeave = false; // a leave report ends the tracking, as in Win32
    }
    // The lock is free here, so the procedure may call any function above, even one that destroys
    // its own window.
    return procedure(window, message, wParam, lParam);
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t /*wParam*/, intptr_t /*lParam*/)
{
    switch (message)
    {
    case kWmClose:
        // Closing destroys the window unless the procedure handles WM_CLOSE itself and does not
        // pass it on.
        DestroyWindow(window);
        return 0;
    case kWmNcHitTest:
        return kHtClient;
    case kWmEraseBackground:
        // Nonzero reports the background as erased, although nothing is drawn.
        return 1;
    default:
        return 0;
    }
}
}
