/*
 * Drives the main and splash windows and turns their messages into calls on input, console,
 * options and online features. Window messages reach the registered platform through a static
 * procedure and one switch, whose cases either answer the message themselves or leave it to
 * default handling. Cursor clipping and cursor locking share the saved rectangle and two flags, so
 * each consults the other's state before it touches the system clip. A display change is first
 * recorded as a request and carried out later by a separate call. The main window must exist
 * before cursors are found by name, since creating it also loads them.
 */
#include "base/app/PlatformWin32.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"
#include "platform/win32/Bitmaps.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Processor.h"
#include "platform/win32/Window.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Ydrin
{
// The array bound comes from kCursorCount, so a new name needs that count raised too. Too many
// names do not compile; too few leave null pointers at the end, which LoadCursors would turn into
// strings. Upper case here is harmless, because names are lowered before use:
// target_creatureLock.cur is loaded and stored as target_creaturelock.cur.
const char16_t* const PlatformWin32::kCursorNames[PlatformWin32::kCursorCount] = {
    u"area_transition.cur", u"area_transition_pressed.cur", u"attack.cur", u"attack_pressed.cur", u"chest.cur",
    u"chest_pressed.cur", u"close.cur", u"close_pressed.cur", u"converse.cur", u"converse_pressed.cur",
    u"destroy.cur", u"destroy_pressed.cur", u"dialog.cur", u"dialog_pressed.cur", u"disabled_unlock.cur",
    u"disabled_unlock_pressed.cur", u"disarm.cur", u"disarm_pressed.cur", u"door.cur", u"door_pressed.cur",
    u"dragging.cur", u"examine.cur", u"examine_pressed.cur", u"flip_cover.cur", u"flip_cover_pressed.cur",
    u"hand.cur", u"hand2.cur", u"ibeam.cur", u"ibeam_pressed.cur", u"invalid.cur", u"invalid_pressed.cur",
    u"invalid_move.cur", u"open.cur", u"open_inventory.cur", u"open_inventory_pressed.cur", u"open_pressed.cur",
    u"panning.cur", u"panning1.cur", u"panning1_h.cur", u"panning1_v.cur", u"panning_h.cur", u"panning_v.cur",
    u"party_member.cur", u"standard.cur", u"standard_pressed.cur", u"standard_targeting.cur",
    u"standard_targeting_pressed.cur", u"target_circle.cur", u"target_circle_invalid.cur",
    u"target_circle_pressed.cur", u"target_cone.cur", u"target_cone_invalid.cur", u"target_cone_pressed.cur",
    u"target_creature.cur", u"target_creatureLock.cur", u"target_creatureLock_pressed.cur",
    u"target_creature_invalid.cur", u"target_creature_pressed.cur", u"target_inactive.cur", u"target_pressed.cur",
    u"topple.cur", u"topple_pressed.cur", u"trigger_trap.cur", u"trigger_trap_pressed.cur", u"unlock.cur",
    u"unlock_pressed.cur", u"use.cur", u"use_pressed.cur", u"hidden_cursor.cur"};

namespace
{
constexpr const char16_t* kMainClass = u"Quellmoor";
constexpr const char16_t* kSplashClass = u"QMSplash";
constexpr const char16_t* kTitle = u"Quellmoor";
// Has no sizing frame, so the user cannot drag the window to another size.
constexpr uint32_t kMainStyle =
    Win32::kWsPopup | Win32::kWsBorder | Win32::kWsDlgFrame | Win32::kWsSysMenu | Win32::kWsMinimizeBox;
// Registering and unregistering must use the same id, or the hot key would stay taken.
constexpr int32_t kPrintScreenHotKey = 0;
// The kinds of copy-data message this window understands.
constexpr uintptr_t kCopyDataInstallerComplete = 1;

// May be null, so callers test the result before use.
IRawInput* RawInput()
{
    return GetInput().GetRawInput();
}

// Changes A to Z and nothing else, so the result does not depend on the locale. Names are stored
// and looked up through this same function and therefore match.
YDBase::YDString LowerAscii(const YDBase::YDString& text)
{
    YDBase::YDString lower = text;
    for (char16_t& c : lower)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 0x20);
    }
    return lower;
}

// Message parameters carry two 16-bit values in one word: for 0x0005FFFF this gives 0xFFFF and
// HighWord gives 5.
uint16_t LowWord(uintptr_t value)
{
    return static_cast<uint16_t>(value & 0xFFFF);
}

uint16_t HighWord(uintptr_t value)
{
    return static_cast<uint16_t>((value >> 16) & 0xFFFF);
}
}

// The splash window's state, kept for its window procedure.
struct PlatformWin32::Splash
{
    Win32::WindowObject* window = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Kept as long as the window, because the picture is drawn again at every background erase.
    std::vector<uint32_t> pixels;
};

namespace
{
// Does not own the splash; m_splash does. It is set after the splash is complete and cleared
// before it is freed.
std::atomic<PlatformWin32::Splash*> g_splash{nullptr};

// Paints the picture as the window's background. Messages sent while the window is still being
// created find no published splash and draw nothing.
intptr_t SplashProc(Win32::WindowObject* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == Win32::kWmEraseBackground)
    {
        if (PlatformWin32::Splash* splash = g_splash.load(std::memory_order_acquire); splash && splash->window == window)
            Win32::PresentPixels(window, splash->pixels.data(), splash->width, splash->height);
        // Nonzero tells the system that the background is done, so it does not fill over the
        // picture.
        return 1;
    }
    return Win32::DefWindowProc(window, message, wParam, lParam);
}
}

PlatformWin32::PlatformWin32(void* instance, void* icon, int32_t showCommand)
    : m_instance(instance), m_icon(icon), m_showCommand(showCommand)
{
}

// Windows go first, then the cursors they may show, then the class, which cannot be unregistered
// while a window of it exists. During this body the object is still registered and still a
// PlatformWin32, so messages sent by the window's destruction reach HandleMessage.
PlatformWin32::~PlatformWin32()
{
    DestroySplash();
    if (m_window)
        DestroyMainWindow();
    for (auto& [name, cursor] : m_cursors)
    {
        if (cursor)
            Win32::DestroyCursor(cursor);
    }
    m_cursors.clear();
    if (m_classRegistered)
        Win32::UnregisterClass(kMainClass);
}

bool PlatformWin32::IsActive()
{
    return m_applicationActive;
}

// Returns false when the class or the window cannot be created. The class stays registered until
// the destructor, so a second call after DestroyMainWindow skips that step.
bool PlatformWin32::CreateMainWindow()
{
    if (!m_classRegistered)
    {
        Win32::WindowClass windowClass;
        windowClass.style = Win32::kCsDblClks | Win32::kCsHRedraw | Win32::kCsVRedraw;
        windowClass.procedure = &PlatformWin32::WindowProc;
        windowClass.instance = m_instance;
        windowClass.icon = m_icon;
        windowClass.name = kMainClass;
        if (!Win32::RegisterClass(windowClass))
            return false;
        m_classRegistered = true;
    }

    IClientOptions& options = GetOptions();
    const int32_t width = options.GetInt(u"ResolutionWidth");
    const int32_t height = options.GetInt(u"ResolutionHeight");
    // The options give the size of the client area. The adjusted rectangle adds border and title,
    // and its left and top can become negative, which is why the outer size is taken as a
    // difference.
    Win32::Rect rect{0, 0, width, height};
    Win32::AdjustWindowRectEx(rect, kMainStyle, false, Win32::kWsExAppWindow);
    Win32::Rect desktop;
    Win32::GetDesktopWorkArea(desktop);
    const int32_t windowWidth = rect.right - rect.left;
    const int32_t windowHeight = rect.bottom - rect.top;
    // Centres the window in the work area: a 1030 wide window in a work area from 0 to 1920 starts
    // at 445. A window wider than the work area starts left of it: 2000 wide gives -40.
    const int32_t x = desktop.left + (desktop.right - desktop.left - windowWidth) / 2;
    const int32_t y = desktop.top + (desktop.bottom - desktop.top - windowHeight) / 2;
    Win32::WindowObject* window = Win32::CreateWindow(Win32::kWsExAppWindow, kMainClass, kTitle, kMainStyle, x, y,
                                                      windowWidth, windowHeight, nullptr, m_instance);
    // Stored after creation returns, so messages handled during creation still see the earlier
    // m_window and m_fullScreen.
    m_window = window;
    m_width = width;
    m_height = height;
    m_fullScreen = options.GetBool(u"FullScreen");
    if (!window)
        return false;
    Win32::SetWindowText(window, YDBase::YDString("Quellmoor").c_str());
    LoadCursors();
    return true;
}

// Fills the map from lower-case file name to cursor. A file that fails to load leaves a null
// entry, which FindCursor reports just like an unknown name.
void PlatformWin32::LoadCursors()
{
    PathCategories* categories = YDBase::GetPathCategories();
    for (const char16_t* name : kCursorNames)
    {
        const YDBase::YDString lower = LowerAscii(YDBase::YDString(name));
        const YDBase::YDString path = YDBase::YDString(u"CURSORS:") + lower;
        const YDBase::YDString file = categories ? categories->ExpandPath(path) : lower;
        Win32::CursorObject* cursor = Win32::LoadCursorFromFile(file.c_str());
        // emplace leaves an existing entry alone, so a name that is already present needs the
        // explicit replacement below.
        auto [it, inserted] = m_cursors.emplace(lower, cursor);
        if (!inserted)
        {
            if (it->second)
                Win32::DestroyCursor(it->second);
            it->second = cursor;
        }
    }
}

// The name must already be lower case and end in its extension; SetCursorByName brings it into
// that form.
Win32::CursorObject* PlatformWin32::FindCursor(const YDBase::YDString& lowerCaseName) const
{
    auto it = m_cursors.find(lowerCaseName);
    return it == m_cursors.end() ? nullptr : it->second;
}

bool PlatformWin32::DestroyMainWindow()
{
    Win32::UnregisterHotKey(m_window, kPrintScreenHotKey);
    Win32::DestroyWindow(m_window);
    m_window = nullptr;
    return true;
}

// Does nothing when a splash is already up. Failure is not reported: start-up simply continues
// without a splash, and the early exits undo the class registration.
void PlatformWin32::ShowSplash()
{
    if (m_splash)
        return;
    Win32::WindowClass windowClass;
    windowClass.style = Win32::kCsHRedraw | Win32::kCsVRedraw;
    windowClass.procedure = &SplashProc;
    windowClass.instance = m_instance;
    windowClass.icon = m_icon;
    windowClass.name = kSplashClass;
    if (!Win32::RegisterClass(windowClass))
        return;
    Win32::Bitmap bitmap;
    if (!Win32::LoadBitmapResource(kSplashBitmap, bitmap))
    {
        Win32::UnregisterClass(kSplashClass);
        return;
    }

    constexpr uint32_t style = Win32::kWsPopup | Win32::kWsDisabled;
    Win32::Rect rect{0, 0, bitmap.width, bitmap.height};
    Win32::AdjustWindowRectEx(rect, style, false, 0);
    Win32::Rect desktop;
    Win32::GetDesktopWorkArea(desktop);
    const int32_t windowWidth = rect.right - rect.left;
    const int32_t windowHeight = rect.bottom - rect.top;
    auto splash = std::make_unique<Splash>();
    splash->x = desktop.left + (desktop.right - desktop.left - windowWidth) / 2;
    splash->y = desktop.top + (desktop.bottom - desktop.top - windowHeight) / 2;
    splash->width = bitmap.width;
    splash->height = bitmap.height;
    splash->window = Win32::CreateWindow(0, kSplashClass, kTitle, style, splash->x, splash->y, windowWidth,
                                         windowHeight, nullptr, m_instance);
    if (!splash->window)
    {
        Win32::UnregisterClass(kSplashClass);
        return;
    }
    // Takes the pixels over without copying; width and height were read from the bitmap before
    // this.
    splash->pixels = std::move(bitmap.pixels);
    m_splash = std::move(splash);
    // Published last, with release order, so the window procedure sees either no splash or a fully
    // filled one. Showing the window comes after it, so that the first erase already finds the
    // picture.
    g_splash.store(m_splash.get(), std::memory_order_release);
    Win32::ShowWindow(m_splash->window, Win32::kSwShow);
}

Win32::WindowObject* PlatformWin32::GetSplashWindow() const
{
    return m_splash ? m_splash->window : nullptr;
}

bool PlatformWin32::PumpSplashMessages()
{
    // Waiting here rather than returning at once keeps the splash task from spinning a core
    // while start-up runs on another thread, with or without a splash to show.
    Win32::WaitMessage(kSplashWaitMs);
    if (!m_splash)
        return true;
    // Takes messages of the splash window alone; those of other windows stay queued for
    // PumpMessages.
    Win32::Message message;
    while (Win32::PeekMessage(message, m_splash->window, true))
        Win32::DispatchMessage(message);
    return true;
}

// Undoes ShowSplash in reverse, and does nothing without a splash. The shared pointer is cleared
// first, so that messages sent while the window goes away no longer reach the pixels about to be
// freed.
void PlatformWin32::DestroySplash()
{
    if (!m_splash)
        return;
    g_splash.store(nullptr, std::memory_order_release);
    Win32::ShowWindow(m_splash->window, Win32::kSwHide);
    Win32::DestroyWindow(m_splash->window);
    m_splash.reset();
    Win32::UnregisterClass(kSplashClass);
}

void PlatformWin32::BringToFront()
{
    Win32::SetForegroundWindow(m_window);
}

void PlatformWin32::ShowMainWindow()
{
    Win32::ShowWindow(m_window, m_showCommand);
    // Has the window painted at once instead of when the queue next runs empty.
    Win32::UpdateWindow(m_window);
}

// Steps the raw input before dispatching, then renews or drops the clip, so a clip changed
// elsewhere lasts at most until the next call. In full screen with the cursor locked, this updates
// just the saved rectangle.
bool PlatformWin32::PumpMessages(int32_t& exitCode)
{
    if (IRawInput* input = RawInput())
        input->Step();
    if (m_fullScreen)
        ClipCursorToWindow();
    else
        ReleaseCursorClip();

    Win32::Message message;
    // The null window means every window of this thread. The loop ends when the queue is empty or
    // the quit message appears; messages behind the quit message are not handled.
    while (Win32::PeekMessage(message, nullptr, true))
    {
        if (message.message == Win32::kWmQuit)
        {
            // The worker threads are told to stop before the caller learns of the quit.
            if (Multithreading::ThreadManager* manager = Multithreading::GetThreadManager())
                manager->StopAll();
            exitCode = static_cast<int32_t>(message.wParam);
            return true;
        }
        Win32::TranslateMessage(message);
        Win32::DispatchMessage(message);
    }
    return false;
}

bool PlatformWin32::ClientAreaOnScreen(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const
{
    Win32::Rect window;
    Win32::Rect client;
    if (!Win32::GetWindowRect(m_window, window) || !Win32::GetClientRect(m_window, client))
        return false;
    // A client rectangle starts at 0, so client.right is its width. Example: a window from 100 to
    // 1126 and from 50 to 844 with a 1024 by 768 client has a border of 1, giving left 101, right
    // 1125, bottom 843 and top 844 - 768 - 1 = 75. The title bar's height is thus never needed.
    const int32_t border = ((window.right - window.left) - client.right) / 2;
    left = window.left + border;
    right = window.right - border;
    bottom = window.bottom - border;
    top = window.bottom - client.bottom - border;
    return true;
}

// While the cursor is locked the system clip must stay on its single pixel, so the window's
// rectangle is merely saved and UnlockCursor applies it. Without a usable window nothing changes.
void PlatformWin32::ClipCursorToWindow()
{
    Win32::Rect clip;
    if (!ClientAreaOnScreen(clip.left, clip.top, clip.right, clip.bottom))
        return;
    if (m_cursorLocked)
    {
        m_savedClip[0] = clip.left;
        m_savedClip[1] = clip.top;
        m_savedClip[2] = clip.right;
        m_savedClip[3] = clip.bottom;
    }
    else
    {
        Win32::ClipCursor(&clip);
    }
    m_clipOn = true;
}

// With a locked cursor only the flag is dropped; UnlockCursor sees it and then frees the cursor
// entirely.
void PlatformWin32::ReleaseCursorClip()
{
    if (!m_clipOn)
        return;
    if (!m_cursorLocked)
        Win32::ClipCursor(nullptr);
    m_clipOn = false;
}

// Hides the cursor and pins it where it stands. The early return matters: a second lock would save
// the one-pixel clip as the one to restore and hide the cursor twice, while the system counts hide
// and show calls.
void PlatformWin32::LockCursor()
{
    if (m_cursorLocked)
        return;
    Win32::Rect saved;
    Win32::GetClipCursor(saved);
    m_savedClip[0] = saved.left;
    m_savedClip[1] = saved.top;
    m_savedClip[2] = saved.right;
    m_savedClip[3] = saved.bottom;

    int32_t x = 0;
    int32_t y = 0;
    IRawInput* input = RawInput();
    // Read before the position is set to -1, -1 below, or the pinning point would be lost.
    if (input)
        input->GetMousePosition(x, y);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ClientAreaOnScreen(left, top, right, bottom);
    // The rectangle excludes its right and bottom edges, so adding 1 leaves one pixel. With the
    // client area at 101, 75 and the mouse at 10, 20 it is 111, 95, 112, 96.
    const Win32::Rect point{left + x, top + y, left + x + 1, top + y + 1};
    Win32::ClipCursor(&point);
    if (input)
        input->SetMousePosition(-1, -1);
    Win32::ShowCursor(false);
    m_cursorLocked = true;
}

// Restores the clip according to m_clipOn as it is now, not as it was at the lock, since clipping
// may have been switched meanwhile.
void PlatformWin32::UnlockCursor()
{
    if (!m_cursorLocked)
        return;
    if (m_clipOn)
    {
        const Win32::Rect saved{m_savedClip[0], m_savedClip[1], m_savedClip[2], m_savedClip[3]};
        Win32::ClipCursor(&saved);
    }
    else
    {
        Win32::ClipCursor(nullptr);
    }
    // Mouse moves keep updating m_mouseX and m_mouseY during a lock while input is told -1, -1, so
    // the last real position is handed back here.
    if (IRawInput* input = RawInput())
        input->SetMousePosition(m_mouseX, m_mouseY);
    Win32::ShowCursor(true);
    m_cursorLocked = false;
}

// Ignored while the mouse is outside the client area or locked. An unknown name keeps the present
// cursor.
void PlatformWin32::SetCursorByName(const YDBase::YDString& name)
{
    if (!m_mouseInside || m_cursorLocked)
        return;
    // The extension is optional and case does not matter: "Standard" and "standard.CUR" both
    // become "standard.cur". The length test keeps TailEquals from being asked about a name
    // shorter than the extension.
    YDBase::YDString lower = LowerAscii(name);
    if (lower.Length() < 4 || !lower.TailEquals(u".cur", 4))
        lower += u".cur";
    Win32::CursorObject* cursor = FindCursor(lower);
    if (cursor && cursor != m_currentCursor)
    {
        Win32::SetCursor(cursor);
        m_currentCursor = cursor;
    }
}

bool PlatformWin32::GetCursorEdge(int32_t& x, int32_t& y)
{
    Win32::Point point;
    if (!Win32::GetCursorPos(point) || !Win32::ScreenToClient(m_window, point))
        return false;
    IGraphicsInternal& graphics = GetGraphics();
    const int32_t width = graphics.GetRenderWidth();
    const int32_t height = graphics.GetRenderHeight();
    // Positions beyond an edge count as on it. At a render width of 1024, x = 0 gives -1, x = 1022
    // gives 0 and x = 1023 gives 1.
    x = point.x <= 0 ? -1 : (point.x >= width - 1 ? 1 : 0);
    y = point.y <= 0 ? -1 : (point.y >= height - 1 ? 1 : 0);
    return true;
}

// Takes client coordinates. The system needs them converted to the screen, while raw input
// receives them unconverted.
void PlatformWin32::SetCursorPosition(int32_t x, int32_t y)
{
    Win32::Point point{x, y};
    Win32::ClientToScreen(m_window, point);
    Win32::SetCursorPos(point.x, point.y);
    if (IRawInput* input = RawInput())
        input->SetMousePosition(x, y);
}

// Carries out the latest request from RequestDisplayChange; several requests before this call
// collapse into one change. The in-progress mark set on the graphics spans the wait and the mode
// change.
void PlatformWin32::ApplyDisplayChange()
{
    if (!m_displayChangePending)
        return;
    IGraphicsInternal& graphics = GetGraphics();
    graphics.SetWindowChangeInProgress(true);
    // The device must be idle before its mode changes. A single-threaded renderer has no render
    // thread to wait for, and a stopping one will not drain: waiting then would never end.
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    // The driver is fetched anew on each round, so the wait also ends when there is no driver any
    // more.
    while (IGraphicsDriver* driver = GetGraphicsDriver())
    {
        if (!driver->IsRenderThreadBusy() || !graphics.IsMultiThreaded() || (manager && manager->IsStopping()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Win32::ShowWindow(m_window, Win32::kSwHide);
    // When the requested mode is refused, a second call asks with -1 for both sizes and without
    // full screen.
    if (!graphics.ChangeDisplayMode(m_window, m_height, m_width, m_fullScreen))
        graphics.ChangeDisplayMode(m_window, -1, -1, false);
    m_displayChangePending = false;
    graphics.SetWindowChangeInProgress(false);
    // The window may have a new place and size, so the old clip rectangle no longer fits.
    if (m_fullScreen)
        ClipCursorToWindow();
    else
        ReleaseCursorClip();
}

void PlatformWin32::GetClientArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height)
{
    // Cleared first because ClientAreaOnScreen writes nothing when it fails; the caller then gets
    // an empty area.
    left = top = width = height = 0;
    int32_t right = 0, bottom = 0;
    if (!ClientAreaOnScreen(left, top, right, bottom))
        return;
    width = right - left;
    height = bottom - top;
}

// Records the wish and returns true at once; ApplyDisplayChange does the work. Note that the
// parameter is the opposite of the flag: windowed 0 means full screen.
bool PlatformWin32::RequestDisplayChange(int32_t width, int32_t height, int32_t windowed)
{
    m_width = width;
    m_height = height;
    m_fullScreen = windowed == 0;
    m_displayChangePending = true;
    return true;
}

bool PlatformWin32::VerifyCapabilities()
{
    static const bool sse = Win32::IsProcessorFeaturePresent(Win32::ProcessorFeature::Sse);
    return sse;
}

bool PlatformWin32::InitializePhysics()
{
    return GetPhysics().Initialize(1, 1);
}

YDBase::YDString PlatformWin32::GetFileVersion()
{
    // A Linux program carries no version resource: the version stays at its default.
    static const YDBase::YDString version(u"1.0");
    return version;
}

// A static function has no object, so the platform is looked up for each message. With none
// registered, or one of another type, the message gets default handling.
intptr_t PlatformWin32::WindowProc(Win32::WindowObject* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    auto* platform = dynamic_cast<PlatformWin32*>(IPlatform::Get());
    if (!platform)
        return Win32::DefWindowProc(window, message, wParam, lParam);
    return platform->HandleMessage(window, message, wParam, lParam);
}

// Bits 16 to 23 of lParam hold the key's scan code, which the translation to a character needs
// along with the virtual key.
void PlatformWin32::KeyEvent(uintptr_t virtualKey, intptr_t lParam, bool down)
{
    IRawInput* input = RawInput();
    if (!input)
        return;
    const uint32_t modifiers = input->GetModifierState();
    const char16_t character =
        Win32::TranslateKey(static_cast<uint32_t>(virtualKey), static_cast<uint32_t>((lParam >> 16) & 0xFF));
    input->KeyEvent(static_cast<uint32_t>(virtualKey), down ? 0x20000u : 0x10000u, modifiers, character);
}

// Routes a typed character. A backquote opens the console, and an open console keeps the character
// from the game's input. With the console allowed but closed, both the console and raw input
// receive it.
void PlatformWin32::OnCharacter(char16_t character)
{
    YDWinApp* app = YDWinApp::Get();
    const bool consoleAllowed = !app || app->IsDeveloperConsoleEnabled();
    if (consoleAllowed)
    {
        if (character == u'`')
        {
            GetInput().ActivateConsoleContext();
            if (app)
                app->SetConsoleOpen(true);
        }
        // Comes before the test for Enter, so the console gets the line end while it is still
        // open.
        GetConsole().OnChar(character);
    }
    if (consoleAllowed && app && app->IsConsoleOpen())
    {
        if (character == u'\n' || character == u'\r')
        {
            GetInput().RemoveConsoleContext();
            app->SetConsoleOpen(false);
        }
        return;
    }
    if (character != 0)
    {
        if (IRawInput* input = RawInput())
            input->TypedCharacter(character);
    }
}

// Reads an installer result: a four-byte number, low byte first, then an id in 16-bit characters.
// The bytes 05 00 00 00 41 00 42 00 00 00 give result 5, three characters to look at and the id
// "AB".
void PlatformWin32::OnCopyData(intptr_t lParam)
{
    const auto* copy = reinterpret_cast<const Win32::CopyData*>(lParam);
    if (!copy || copy->kind != kCopyDataInstallerComplete)
        return;
    // The record comes from another process: believe nothing it says beyond its byte count.
    if (!copy->data || copy->byteCount < 4)
    {
        QM_LOG(Warning, u"Ignored an installer result of %d bytes", static_cast<int32_t>(copy->byteCount));
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(copy->data);
    // Put together byte by byte, so neither the alignment of the data nor the machine's byte order
    // matters.
    const int32_t result = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                                (static_cast<uint32_t>(bytes[2]) << 16) |
                                                (static_cast<uint32_t>(bytes[3]) << 24));
    // An odd last byte is half a character: dropped. The text ends at its terminator or the data.
    const uint32_t characters = (copy->byteCount - 4) / 2;
    YDBase::YDString id;
    for (uint32_t i = 0; i < characters; ++i)
    {
        const char16_t c = static_cast<char16_t>(bytes[4 + 2 * i] | (bytes[5 + 2 * i] << 8));
        if (c == 0)
            break;
        id += c;
    }
    GetOnline().HandleContentInstallerComplete(id, result);
}

// A case that returns has fully answered its message; one that breaks goes on to the default
// procedure at the end.
intptr_t PlatformWin32::HandleMessage(Win32::WindowObject* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message)
    {
    case Win32::kWmCreate:
    case Win32::kWmMove:
    case Win32::kWmSize:
    case Win32::kWmSetFocus:
        // The clip is in screen coordinates, so it must follow when the window moves or changes
        // size.
        if (m_fullScreen)
            ClipCursorToWindow();
        return 0;
    case Win32::kWmMouseHover:
        return 0;
    case Win32::kWmClose:
        // Closing the window (Ctrl+C and SIGTERM arrive as this too) quits the running game: its
        // automatic save is written before the window goes.
        if (GetGame().IsGameRunning())
            GetGame().SaveBeforeExit();
        break;
    case Win32::kWmDestroy:
        // Puts the quit message in the queue, where PumpMessages finds it and ends the loop with
        // code 0.
        Win32::PostQuitMessage(0);
        break;
    case Win32::kWmActivate:
        if (LowWord(wParam) != Win32::kWaInactive)
        {
            if (IRawInput* input = RawInput())
                input->SetFocusReturned();
            if (GetOptions().Exists() && m_fullScreen)
                ClipCursorToWindow();
        }
        else
        {
            // Unlocking may put the window's clip back, so the release follows it to leave the
            // cursor free for other programs.
            UnlockCursor();
            ReleaseCursorClip();
        }
        break;
    case Win32::kWmKillFocus:
        ReleaseCursorClip();
        return 0;
    case Win32::kWmEraseBackground:
        // Once the application is initialized the default erase is skipped and the background left
        // as it is; until then the default procedure handles it.
        if (YDWinApp* app = YDWinApp::Get(); app && app->IsInitialized())
            return 0;
        break;
    case Win32::kWmActivateApp:
        if (wParam != 0)
        {
            // A hot key is system-wide, so it is held only while this application is active and
            // given back on deactivation.
            Win32::RegisterHotKey(window, kPrintScreenHotKey, 0, Win32::kVkSnapshot);
            m_applicationActive = true;
        }
        else
        {
            Win32::UnregisterHotKey(window, kPrintScreenHotKey);
            m_applicationActive = false;
        }
        return 0;
    case Win32::kWmCopyData:
        OnCopyData(lParam);
        return 0;
    case Win32::kWmNcHitTest:
    {
        // The default procedure decides which part of the window was hit. The first client hit
        // after the mouse was away serves as the missing "mouse entered" message.
        const intptr_t hit = Win32::DefWindowProc(window, message, wParam, lParam);
        if (hit == Win32::kHtClient && !m_mouseInside)
        {
            Win32::SetCursor(m_currentCursor);
            // Must be set before SetCursorByName, which ignores calls while the mouse is outside.
            m_mouseInside = true;
            if (IRawInput* input = RawInput())
                input->SetMouseInside(true);
            SetCursorByName(YDBase::YDString(u"standard"));
            // Asks for the mouse-leave message, which clears m_mouseInside again, so the next
            // entry runs this block once more.
            Win32::TrackMouseLeave(window);
        }
        return hit;
    }
    case Win32::kWmKeyDown:
        if (wParam == Win32::kVkUp)
            GetConsole().StepHistory(true);
        else if (wParam == Win32::kVkDown)
            GetConsole().StepHistory(false);
        KeyEvent(wParam, lParam, true);
        break;
    case Win32::kWmKeyUp:
        // Print Screen takes its press from the hot key message and its release from here, so it
        // bypasses KeyEvent.
        if (wParam == Win32::kVkSnapshot)
        {
            if (IRawInput* input = RawInput())
                input->InjectPrintScreen(false);
        }
        else
        {
            KeyEvent(wParam, lParam, false);
        }
        break;
    case Win32::kWmChar:
        OnCharacter(static_cast<char16_t>(wParam));
        break;
    case Win32::kWmSysKeyUp:
        // Alt+Enter flips the stored option and commits it; m_fullScreen is not touched here but
        // changes through RequestDisplayChange.
        if (wParam == Win32::kVkReturn)
        {
            IClientOptions& options = GetOptions();
            options.SetBool(u"FullScreen", !options.GetBool(u"FullScreen"));
            options.CommitOptions();
        }
        break;
    case Win32::kWmSysCommand:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing. Answering 0 keeps the Alt key from opening the window menu.
        if ((wParam & 0xFFF0) == Win32::kScKeyMenu)
            return 0;
        break;
    case Win32::kWmMouseMove:
    {
        // The halves are signed: with the button held, capture also reports positions left of or
        // above the window, and 0xFFFF must become -1, not 65535.
        m_mouseX = static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lParam)));
        m_mouseY = static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lParam)));
        if (IRawInput* input = RawInput())
        {
            if (m_cursorLocked)
                input->SetMousePosition(-1, -1);
            else
                input->SetMousePosition(m_mouseX, m_mouseY);
        }
        return 0;
    }
    case Win32::kWmLButtonDown:
        // Keeps mouse messages coming to this window during a drag beyond its edge, until the
        // button is released.
        Win32::SetCapture(window);
        return 0;
    case Win32::kWmLButtonUp:
        Win32::ReleaseCapture();
        return 0;
    case Win32::kWmMouseLeave:
        m_mouseInside = false;
        if (IRawInput* input = RawInput())
        {
            input->SetMousePosition(-1, -1);
            input->SetMouseInside(false);
        }
        return 0;
    case Win32::kWmHotKey:
    {
        const int32_t id = static_cast<int32_t>(wParam);
        // The ids -1 and -2 belong to the system's own snapshot hot keys. The high half of lParam
        // names the key that was pressed.
        if (id != -1 && id != -2 && HighWord(static_cast<uintptr_t>(lParam)) == Win32::kVkSnapshot)
        {
            if (IRawInput* input = RawInput())
                input->InjectPrintScreen(true);
        }
        break;
    }
    default:
        break;
    }
    return Win32::DefWindowProc(window, message, wParam, lParam);
}
}
