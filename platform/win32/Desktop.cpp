/*
 * Mirrors the window layer's windows and cursor onto real SDL windows and feeds the user's input
 * back. The Desktop functions at the bottom may be called from any thread: they record a change
 * under g_lock or leave it in the window layer, then set g_dirty. The thread stored in g_thread
 * makes the SDL calls: SyncAll compares the wanted state with what was last applied and passes on
 * the differences. PumpDesktop runs SyncAll, collects SDL's events, delivers them without the lock
 * and then redraws. The first application window opens the video and the last one to go closes it.
 */
#include "platform/win32/Desktop.h"

#include "platform/win32/Cursor.h"
#include "platform/win32/DesktopEvents.h"
#include "platform/win32/DesktopLink.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Trace.h"
#include "platform/win32/WideText.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Win32
{
namespace DesktopLocal
{
// One window of the window layer shown on the display.
struct ScreenWindow
{
    // Records are removed by CloseGone on the desktop's thread alone, so that thread may use a
    // pointer to one after letting go of g_lock.
    WindowHandle window = nullptr;
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    // What the real window shows now (the desktop's thread only).
    std::u16string title;
    // The client rectangle in screen coordinates as last applied or as last reported by the
    // display; Sync calls SDL only where the window layer differs from it.
    Rect client;
    bool visible = false;
    bool framed = true;
    // The frame being displayed, kept so that an exposed window can be redrawn without a new one
    // from the caller.
    std::vector<uint32_t> shown;
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    bool redraw = false;
    // Handed in by any thread, under g_lock.
    bool raise = false;
    // Destroyed by a thread that is not the desktop's: the desktop's thread closes it.
    bool destroyed = false;
    // The newest frame handed in. Sync swaps it with `shown` when frameNew is set, so a frame that
    // arrives before the pump replaces the one still waiting.
    std::vector<uint32_t> frame;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    bool frameNew = false;
};

// How the pointer is held: free, grabbed inside the window, or turned to relative motion.
enum class PointerMode : uint8_t
{
    Free,
    Grabbed,
    Relative,
};

// Guards g_screens, g_warp, g_deadCursors and the handed-in fields of each record. It is not
// recursive: code that holds it must not call Sync, SyncCursor or CloseDesktop, which take it
// themselves.
std::mutex g_lock;
std::vector<std::unique_ptr<ScreenWindow>> g_screens;
// The thread that owns SDL's video; 0 while it is closed.
std::atomic<uint32_t> g_thread{0};
// Something a caller changed waits to be applied at the next pump.
std::atomic<bool> g_dirty{false};
// The last requested pointer position in screen coordinates; several moves between two pumps
// collapse into one.
std::optional<Point> g_warp;
std::vector<CursorHandle> g_deadCursors;

// The desktop's thread only.
std::map<CursorHandle, SDL_Cursor*> g_sdlCursors;
// What SDL was last told about the pointer. The separate flag tells "no cursor applied yet" from
// "the null cursor was applied".
CursorHandle g_appliedCursor = nullptr;
bool g_appliedCursorKnown = false;
bool g_appliedShown = true;
PointerMode g_appliedMode = PointerMode::Free;
bool g_reportedFailure = false;
// Set while the desktop itself moves the cursor, whose position it already has.
thread_local bool t_delivering = false;
// Set during PumpDesktop. A nested pump then returns at once, and change functions such as
// DesktopFrame only mark the state dirty, leaving the work to a later pump.
thread_local bool t_pumping = false;

bool OnDesktopThread()
{
    // The test for 0 keeps a closed desktop from matching any thread.
    const uint32_t thread = g_thread.load(std::memory_order_acquire);
    return thread != 0 && thread == GetCurrentThreadId();
}

bool DisplayWanted()
{
    // Only the exact text "1" turns the display off, and a display variable that is set but empty
    // counts as not set.
    const char* headless = std::getenv("QM_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void ReportUnavailable(const std::string& reason)
{
    // The flag is never reset, so a program that keeps failing to open windows reports the first
    // reason only.
    if (g_reportedFailure)
        return;
    g_reportedFailure = true;
    std::fprintf(stderr, "Desktop: no window is shown (%s)\n", reason.c_str());
    std::fflush(stderr);
    TraceEvent("desktop", "unavailable (" + reason + ")");
}

bool OpenDesktop()
{
    // The window layer's own handlers take SIGINT and SIGTERM to the close message.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that gives the window the focus is a click in the game too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The frames come drawn by the graphics device's own GL context: the window puts them on the
    // display through the display's plain framebuffer, so that SDL neither makes nor probes a GL
    // context of another kind beside it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ReportUnavailable(SDL_GetError());
        return false;
    }
    // Characters come from the key messages: no input method is wanted.
    SDL_StopTextInput();
    SDL_Rect bounds{0, 0, 0, 0};
    // If the bounds cannot be read, the window layer keeps the desktop size it had.
    if (SDL_GetDisplayBounds(0, &bounds) == 0)
        SetDesktopArea(bounds.w, bounds.h);
    Rect desktop;
    GetDesktopWorkArea(desktop);
    const char* driver = SDL_GetCurrentVideoDriver();
    TraceEvent("desktop", std::string(driver ? driver : "unknown") + ", " + std::to_string(desktop.right) + " x " +
                              std::to_string(desktop.bottom));
    // Stored last, with release order: a thread that sees a nonzero value also sees the finished
    // set-up.
    g_thread.store(GetCurrentThreadId(), std::memory_order_release);
    return true;
}

// On the desktop's thread, with no window left.
void CloseDesktop()
{
    // The cursors are freed while SDL's video is still up. The applied state then goes back to its
    // starting values, because a video opened later begins with a free, visible pointer and no
    // cursor applied.
    for (auto& [handle, cursor] : g_sdlCursors)
        SDL_FreeCursor(cursor);
    g_sdlCursors.clear();
    g_appliedCursor = nullptr;
    g_appliedCursorKnown = false;
    g_appliedShown = true;
    g_appliedMode = PointerMode::Free;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_warp.reset();
        g_deadCursors.clear();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    g_thread.store(0, std::memory_order_release);
}

// Under g_lock.
ScreenWindow* FindScreen(WindowHandle window)
{
    for (auto& screen : g_screens)
    {
        // A destroyed record stays in the list until CloseGone runs, but must take no more frames
        // or raises.
        if (screen->window == window && !screen->destroyed)
            return screen.get();
    }
    return nullptr;
}

// Called under g_lock. An id that matches no live record falls back to the first live one, so that
// events without a window still reach a window; null means that none is left.
ScreenWindow* FindScreenById(uint32_t sdlId)
{
    ScreenWindow* first = nullptr;
    for (auto& screen : g_screens)
    {
        if (screen->destroyed)
            continue;
        if (screen->sdlId == sdlId)
            return screen.get();
        first = first ? first : screen.get();
    }
    return first;
}

// Closes the real windows of the windows that are gone, and SDL's video with the last (the
// desktop's thread). Only this thread removes records, so the others may hold on to theirs.
void CloseGone(WindowHandle window)
{
    // The records are moved out under the lock and their SDL windows destroyed after it is
    // released. CloseDesktop has to wait for that too, since it locks g_lock again. A null window
    // sweeps up just the records marked destroyed.
    std::vector<std::unique_ptr<ScreenWindow>> gone;
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto it = g_screens.begin(); it != g_screens.end();)
        {
            if ((*it)->window == window || (*it)->destroyed)
            {
                gone.push_back(std::move(*it));
                it = g_screens.erase(it);
            }
            else
            {
                ++it;
            }
        }
        last = g_screens.empty();
    }
    for (const auto& screen : gone)
        SDL_DestroyWindow(screen->sdl);
    // Without the test on `gone`, a call that removed nothing from an empty list would close the
    // video.
    if (!gone.empty() && last)
        CloseDesktop();
}

bool ClientOnScreen(WindowHandle window, Rect& client)
{
    WindowInfo info;
    if (!GetWindowInfo(window, info))
        return false;
    client = info.client;
    return true;
}

// Shows the window's latest frame (black before the first), scaled to its client area.
void Show(ScreenWindow& screen)
{
    // Clearing this for a hidden window loses nothing, because Sync asks for a redraw when the
    // window becomes visible.
    screen.redraw = false;
    if (!screen.visible)
        return;
    SDL_Surface* target = SDL_GetWindowSurface(screen.sdl);
    if (!target)
        return;
    if (screen.shown.empty() || screen.shownWidth < 1 || screen.shownHeight < 1)
    {
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    }
    else
    {
        // The surface borrows the pixels of `shown` instead of copying them, so that vector must
        // not change until the surface is freed. Rows are tightly packed: a width of 640 gives a
        // pitch of 2560 bytes.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(screen.shown.data(), screen.shownWidth,
                                                                 screen.shownHeight, 32, screen.shownWidth * 4,
                                                                 SDL_PIXELFORMAT_RGB888);
        if (!source)
            return;
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        // Equal sizes take the plain copy; otherwise the frame is stretched to the window, without
        // keeping its proportions.
        if (source->w == target->w && source->h == target->h)
            SDL_BlitSurface(source, nullptr, target, nullptr);
        else
            SDL_BlitScaled(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(screen.sdl);
}

// A style with a border or a caption has a frame on the display; a bare pop-up (a full-screen
// device's window) has none.
bool Framed(uint32_t style)
{
    return (style & (kWsBorder | kWsDlgFrame)) != 0;
}

// Applies the window layer's state to the real window (the desktop's thread).
void Sync(ScreenWindow& screen)
{
    // Each property is compared with the copy in the record first, so a sync after an unrelated
    // change does not resend the title, frame or geometry to the display.
    const std::u16string title = GetWindowText(screen.window);
    if (title != screen.title)
    {
        SDL_SetWindowTitle(screen.sdl, ToUtf8(title).c_str());
        screen.title = title;
    }
    const bool framed = Framed(GetWindowLong(screen.window, kGwlStyle));
    if (framed != screen.framed)
    {
        SDL_SetWindowBordered(screen.sdl, framed ? SDL_TRUE : SDL_FALSE);
        screen.framed = framed;
    }
    Rect client;
    if (ClientOnScreen(screen.window, client))
    {
        // SDL refuses sizes below 1, so an empty client area, say left and right both 100, becomes
        // one pixel wide.
        const int32_t width = std::max(client.right - client.left, 1);
        const int32_t height = std::max(client.bottom - client.top, 1);
        if (width != screen.client.right - screen.client.left || height != screen.client.bottom - screen.client.top)
        {
            SDL_SetWindowSize(screen.sdl, width, height);
            screen.redraw = true;
        }
        if (client.left != screen.client.left || client.top != screen.client.top)
            SDL_SetWindowPosition(screen.sdl, client.left, client.top);
        // Stores the clamped size, not the raw one; otherwise an empty client area would look
        // changed at each sync.
        screen.client = Rect{client.left, client.top, client.left + width, client.top + height};
    }
    const bool visible = IsWindowVisible(screen.window);
    if (visible != screen.visible)
    {
        if (visible)
            SDL_ShowWindow(screen.sdl);
        else
            SDL_HideWindow(screen.sdl);
        screen.visible = visible;
        // A window just shown needs its contents drawn; one just hidden needs no drawing.
        screen.redraw = visible;
    }
    bool raise = false;
    {
        // The lock is held just long enough to take the requests. Swapping the vectors costs the
        // same for any frame size and hands the old buffer back for DesktopFrame to refill.
        std::lock_guard<std::mutex> guard(g_lock);
        raise = screen.raise;
        screen.raise = false;
        if (screen.frameNew)
        {
            screen.shown.swap(screen.frame);
            screen.shownWidth = screen.frameWidth;
            screen.shownHeight = screen.frameHeight;
            screen.frameNew = false;
            screen.redraw = true;
        }
    }
    if (raise)
        SDL_RaiseWindow(screen.sdl);
    if (screen.redraw)
        Show(screen);
}

// Makes the SDL cursor on first use and keeps it under its handle until SyncCursor finds that
// handle among the dead ones. The result is null if even the system arrow cannot be made.
SDL_Cursor* SdlCursorOf(CursorHandle cursor)
{
    auto it = g_sdlCursors.find(cursor);
    if (it != g_sdlCursors.end())
        return it->second;
    SDL_Cursor* made = nullptr;
    CursorImage image;
    if (GetCursorImage(cursor, image))
    {
        // The surface only points into `image`, which therefore has to outlive it.
        if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height,
                                                                      32, image.width * 4, SDL_PIXELFORMAT_ARGB8888))
        {
            made = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
            SDL_FreeSurface(surface);
        }
    }
    // An image that cannot be shown keeps the system's arrow rather than no pointer at all.
    if (!made)
        made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    g_sdlCursors[cursor] = made;
    return made;
}

// Applies the cursor's state (the desktop's thread).
void SyncCursor(ScreenWindow& first)
{
    std::vector<CursorHandle> dead;
    std::optional<Point> warp;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Both requests are taken out under the lock, so that one arriving during the work below
        // waits for the next sync.
        dead.swap(g_deadCursors);
        warp = g_warp;
        g_warp.reset();
    }
    const CursorHandle current = GetCursor();
    if (!g_appliedCursorKnown || current != g_appliedCursor)
    {
        // A null cursor leaves SDL's shape alone; the pointer is hidden further down instead.
        if (current)
        {
            if (SDL_Cursor* cursor = SdlCursorOf(current))
                SDL_SetCursor(cursor);
        }
        g_appliedCursor = current;
        g_appliedCursorKnown = true;
    }
    for (CursorHandle cursor : dead)
    {
        auto it = g_sdlCursors.find(cursor);
        if (it == g_sdlCursors.end())
            continue;
        // Dead cursors are handled after the current one is applied, so this case arises when the
        // destroyed cursor is still the current one. SDL is moved to its default before the cursor
        // is freed.
        if (cursor == g_appliedCursor)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(it->second);
        g_sdlCursors.erase(it);
    }

    PointerMode mode = PointerMode::Free;
    if (IsCursorClipped())
    {
        Rect clip;
        GetClipCursor(clip);
        // A clip from (400, 300) to (401, 301) is 1 by 1 and gives Relative; one from (0, 0) to
        // (800, 600) gives Grabbed.
        mode = clip.right - clip.left <= 1 && clip.bottom - clip.top <= 1 ? PointerMode::Relative : PointerMode::Grabbed;
    }
    if (mode != g_appliedMode)
    {
        // Relative motion is switched off before the grab changes and switched on after it, so the
        // two are not requested together.
        if (g_appliedMode == PointerMode::Relative)
            SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(first.sdl, mode == PointerMode::Grabbed ? SDL_TRUE : SDL_FALSE);
        if (mode == PointerMode::Relative)
            SDL_SetRelativeMouseMode(SDL_TRUE);
        g_appliedMode = mode;
    }
    // Relative mode counts as hidden, so leaving it shows the pointer again if the window layer
    // still wants it shown.
    const bool shown = IsCursorShown() && current != nullptr && mode != PointerMode::Relative;
    if (shown != g_appliedShown)
    {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        g_appliedShown = shown;
    }
    // Turns screen into client coordinates: a warp to (500, 400) with the client area at (300,
    // 200) goes to (200, 200). Sync has already run for this window, so `client` is current. In
    // relative mode the request is dropped, not kept for later.
    if (warp && mode != PointerMode::Relative)
        SDL_WarpMouseInWindow(first.sdl, warp->x - first.client.left, warp->y - first.client.top);
}

void SyncAll()
{
    // The flag is cleared before the state is read. A change made during the sync sets it again
    // and is picked up next time; clearing it afterwards could lose that change.
    if (!g_dirty.exchange(false, std::memory_order_acq_rel))
        return;
    CloseGone(nullptr);
    if (!OnDesktopThread())
        return; // the last window went: the video is closed
    // The pointers are copied so that the lock can be released before Sync, which takes it itself.
    std::vector<ScreenWindow*> screens;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto& screen : g_screens)
            screens.push_back(screen.get());
    }
    for (ScreenWindow* screen : screens)
        Sync(*screen);
    // The pointer's grab and warp are tied to the first window in the list, after that window's
    // geometry has been applied.
    if (!screens.empty())
        SyncCursor(*screens.front());
}

void MarkDirty()
{
    // Call this after the change itself is in place, so that a pump that sees the flag also finds
    // the change.
    g_dirty.store(true, std::memory_order_release);
}

uint32_t WindowIdOf(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    // Events of other kinds, such as SDL_QUIT, give 0, which FindScreenById takes to the first
    // live window.
    default: return 0;
    }
}
}

using namespace DesktopLocal;

bool IsWindowOnScreen(WindowHandle window)
{
    // Without a display this answers from the atomic alone and skips the lock.
    if (g_thread.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    return FindScreen(window) != nullptr;
}

void PumpDesktop()
{
    if (!OnDesktopThread() || t_pumping)
        return;
    t_pumping = true;
    SyncAll();
    // SyncAll may have closed the last window and the video with it; polling SDL after that is not
    // allowed.
    if (!OnDesktopThread())
    {
        t_pumping = false;
        return;
    }
    struct Pending
    {
        SDL_Event event;
        WindowHandle window;
    };
    // Events are collected first and delivered after the lock is released, because their handling
    // may come back into functions here that take g_lock. The window's handle is kept, not its
    // record, since an earlier event may destroy the window.
    std::vector<Pending> pending;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ScreenWindow* screen = FindScreenById(WindowIdOf(event));
        if (!screen)
            continue;
        if (event.type == SDL_WINDOWEVENT)
        {
            // Where the user put the window is where it is now: nothing to apply back.
            const SDL_WindowEvent& w = event.window;
            // The size is kept and the origin replaced: a client area of (100, 100) to (740, 580)
            // moved to (300, 200) becomes (300, 200) to (940, 680).
            if (w.event == SDL_WINDOWEVENT_MOVED)
                screen->client = Rect{w.data1, w.data2, w.data1 + (screen->client.right - screen->client.left),
                                      w.data2 + (screen->client.bottom - screen->client.top)};
            else if (w.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                screen->client.right = screen->client.left + w.data1;
                screen->client.bottom = screen->client.top + w.data2;
                screen->redraw = true;
            }
            else if (w.event == SDL_WINDOWEVENT_EXPOSED)
                screen->redraw = true;
        }
        pending.push_back(Pending{event, screen->window});
    }
    t_delivering = true;
    for (const Pending& p : pending)
        DeliverDesktopEvent(p.event, p.window);
    t_delivering = false;
    // Redraws the display asked for.
    std::vector<ScreenWindow*> redraw;
    {
        // The list is read afresh, because delivery may have removed windows or closed the
        // desktop, which leaves nothing to draw.
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto& screen : g_screens)
            if (screen->redraw)
                redraw.push_back(screen.get());
    }
    for (ScreenWindow* screen : redraw)
        Show(*screen);
    t_pumping = false;
}

void DesktopWindowCreated(WindowHandle window, uint32_t exStyle)
{
    if (!(exStyle & kWsExAppWindow))
        return;
    const uint32_t thread = g_thread.load(std::memory_order_acquire);
    if (thread != 0 && thread != GetCurrentThreadId())
        return; // SDL's video belongs to another thread: this window stays headless
    // The video opens with the first window that needs it, which makes the calling thread the
    // desktop's thread.
    if (thread == 0 && (!DisplayWanted() || !OpenDesktop()))
        return;
    WindowInfo info;
    GetWindowInfo(window, info);
    const int32_t width = std::max(info.client.right - info.client.left, 1);
    const int32_t height = std::max(info.client.bottom - info.client.top, 1);
    // Created hidden to match the record's starting `visible` of false; the SyncAll at the end
    // shows it if the window layer has it visible.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (!Framed(info.style))
        flags |= SDL_WINDOW_BORDERLESS;
    const std::u16string title = GetWindowText(window);
    SDL_Window* sdl =
        SDL_CreateWindow(ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!sdl)
    {
        ReportUnavailable(SDL_GetError());
        bool none = false;
        {
            std::lock_guard<std::mutex> guard(g_lock);
            // The video is closed again only when no other real window is using it.
            none = g_screens.empty();
        }
        if (none)
            CloseDesktop();
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    // The display placed the window: the window layer's rectangle follows.
    UserPlacedWindow(window, x, y, width, height);
    // The record joins g_screens after the placement has been reported, so a change announced for
    // this window during that call finds no screen and is ignored.
    auto screen = std::make_unique<ScreenWindow>();
    screen->window = window;
    screen->sdl = sdl;
    screen->sdlId = SDL_GetWindowID(sdl);
    screen->title = title;
    screen->framed = Framed(info.style);
    // Holds the position the display chose, so the sync that follows sees no difference and does
    // not move the window again.
    screen->client = Rect{x, y, x + width, y + height};
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_screens.push_back(std::move(screen));
    }
    TraceEvent("window on screen", GetClassName(window) + u" \"" + title + u"\"");
    // SyncAll returns at once when nothing is marked, so this has to come first.
    MarkDirty();
    SyncAll();
}

void DesktopWindowDestroyed(WindowHandle window)
{
    if (g_thread.load(std::memory_order_acquire) == 0)
        return;
    if (OnDesktopThread())
    {
        CloseGone(window);
        return;
    }
    // SDL's video is called on its own thread only: the real window closes at its next pump.
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ScreenWindow* screen = FindScreen(window);
        if (!screen)
            return;
        // From here on FindScreen skips the record, while its SDL window stays alive until the
        // desktop's thread sweeps it up.
        screen->destroyed = true;
    }
    MarkDirty();
}

void DesktopWindowChanged(WindowHandle window)
{
    if (!IsWindowOnScreen(window))
        return;
    MarkDirty();
    // On the desktop's thread the change shows at once; on another thread, or inside a pump, it
    // waits for the next one.
    if (OnDesktopThread() && !t_pumping)
        SyncAll();
}

void DesktopWindowRaised(WindowHandle window)
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ScreenWindow* screen = FindScreen(window);
        if (!screen)
            return;
        // Kept as a flag because raising is a one-time request that Sync could not find by
        // comparing states.
        screen->raise = true;
    }
    MarkDirty();
    if (OnDesktopThread() && !t_pumping)
        SyncAll();
}

void DesktopFrame(WindowHandle window, const uint32_t* pixels, int32_t width, int32_t height)
{
    if (g_thread.load(std::memory_order_acquire) == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ScreenWindow* screen = FindScreen(window);
        if (!screen)
            return;
        // The pixels are copied, so the caller may reuse its buffer after the return. It must hold
        // width times height values without gaps between rows, 2,073,600 for 1920 by 1080.
        screen->frame.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        screen->frameWidth = width;
        screen->frameHeight = height;
        screen->frameNew = true;
    }
    MarkDirty();
    if (OnDesktopThread() && !t_pumping)
        SyncAll();
}

void DesktopCursorChanged()
{
    if (g_thread.load(std::memory_order_acquire) == 0)
        return;
    MarkDirty();
    if (OnDesktopThread() && !t_pumping)
        SyncAll();
}

void DesktopCursorMoved(int32_t x, int32_t y)
{
    // While a user's motion is being delivered the pointer is already in place; warping it would
    // push it back to an older position as the user moves on.
    if (g_thread.load(std::memory_order_acquire) == 0 || t_delivering)
        return;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_warp = Point{x, y};
    }
    MarkDirty();
    if (OnDesktopThread() && !t_pumping)
        SyncAll();
}

void DesktopCursorDestroyed(CursorHandle cursor)
{
    if (g_thread.load(std::memory_order_acquire) == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Queued by handle, because the SDL cursor may be in use and is freed on the desktop's
        // thread. A handle that never got an SDL cursor is skipped there.
        g_deadCursors.push_back(cursor);
    }
    MarkDirty();
    if (OnDesktopThread() && !t_pumping)
        SyncAll();
}
}
