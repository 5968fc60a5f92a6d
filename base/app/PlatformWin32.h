#pragma once
// Ydrin::PlatformWin32: the platform over the Win32 window layer (platform/win32): the splash
// window, the main window class "Quellmoor" and its message handler, which turns window messages
// into calls on the input layer, the developer console, the online features and the options; the
// cursors named after their files in "CURSORS:"; clipping and locking of the cursor; display
// changes, applied once a frame.

#include "base/app/IPlatform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Win32
{
struct CursorObject;
}

namespace Ydrin
{
class PlatformWin32 : public IPlatform
{
public:
    // The number of cursor files loaded with the main window.
    static constexpr int kCursorCount = 69;
    static const char16_t* const kCursorNames[kCursorCount];
    static constexpr int32_t kSplashBitmap = 110;

    PlatformWin32(void* instance, void* icon, int32_t showCommand);
    ~PlatformWin32() override;

    bool IsActive() override;
    bool CreateMainWindow() override;
    bool DestroyMainWindow() override;
    Win32::WindowObject* GetWindowHandle() override { return m_window; }
    void ShowSplash() override;
    bool PumpSplashMessages() override;
    void DestroySplash() override;
    void BringToFront() override;
    void ShowMainWindow() override;
    bool PumpMessages(int32_t& exitCode) override;
    void ClipCursorToWindow() override;
    void ReleaseCursorClip() override;
    void LockCursor() override;
    void UnlockCursor() override;
    void SetCursorByName(const YDBase::YDString& name) override;
    bool GetCursorEdge(int32_t& x, int32_t& y) override;
    void SetCursorPosition(int32_t x, int32_t y) override;
    void ApplyDisplayChange() override;
    void GetClientArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override;
    bool RequestDisplayChange(int32_t width, int32_t height, int32_t windowed) override;
    bool VerifyCapabilities() override;
    bool InitializePhysics() override;
    YDBase::YDString GetFileVersion() override;
    void SetShowCommand(int32_t showCommand) override { m_showCommand = showCommand; }

    // The procedure of the main window class: forwards to the registered platform's handler.
    static intptr_t WindowProc(Win32::WindowObject* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t HandleMessage(Win32::WindowObject* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    // Observable state, for the application and for tests.
    bool IsCursorLocked() const { return m_cursorLocked; }
    bool IsClipOn() const { return m_clipOn; }
    bool IsFullScreen() const { return m_fullScreen; }
    bool IsDisplayChangePending() const { return m_displayChangePending; }
    bool IsMouseInside() const { return m_mouseInside; }
    Win32::CursorObject* GetCurrentCursor() const { return m_currentCursor; }
    Win32::CursorObject* FindCursor(const YDBase::YDString& lowerCaseName) const;
    Win32::WindowObject* GetSplashWindow() const;

    // How long the splash pump waits for a message before it looks at the splash flag again.
    static constexpr int kSplashWaitMs = 5;

    // The splash window's state, shared with its window procedure.
    struct Splash;

private:
    void LoadCursors();
    void KeyEvent(uintptr_t virtualKey, intptr_t lParam, bool down);
    void OnCharacter(char16_t character);
    void OnCopyData(intptr_t lParam);
    // The client area in screen coordinates, with the side border taken as half the difference
    // of the window and client widths.
    bool ClientAreaOnScreen(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;

    // Saved clip rectangle: where the cursor is clipped again when it is unlocked.
    int32_t m_savedClip[4] = {0, 0, 0, 0};
    void* m_instance = nullptr;
    void* m_icon = nullptr;
    Win32::WindowObject* m_window = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_showCommand = 0;
    bool m_classRegistered = false;
    bool m_clipOn = false;
    bool m_cursorLocked = false;
    bool m_fullScreen = false;
    bool m_displayChangePending = false;
    bool m_applicationActive = true;
    std::map<YDBase::YDString, Win32::CursorObject*> m_cursors;
    Win32::CursorObject* m_currentCursor = nullptr;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    bool m_mouseInside = false;
    std::unique_ptr<Splash> m_splash;
};
}
