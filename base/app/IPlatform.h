#pragma once
// Ydrin::IPlatform: the engine's interface to the operating system's windowing: the splash window
// of start-up, the main window and its messages, the per-frame message pump, the mouse cursor,
// display changes, the processor check, the start of physics and the program's file version.
// One platform object exists (the program entry creates it); it registers itself as the
// process-wide platform while it lives, which is how the window procedure finds it. The base
// class answers as a program without a window would.

#include "base/text/YDString.h"

#include <cstdint>

namespace Win32
{
struct WindowObject;
}

namespace Ydrin
{
class IPlatform
{
public:
    IPlatform();
    virtual ~IPlatform();
    IPlatform(const IPlatform&) = delete;
    IPlatform& operator=(const IPlatform&) = delete;

    // The registered platform, or null.
    static IPlatform* Get();

    virtual bool IsActive() { return true; }
    virtual bool CreateMainWindow() { return true; }
    virtual bool DestroyMainWindow() { return true; }
    virtual Win32::WindowObject* GetWindowHandle() { return nullptr; }
    virtual void ShowSplash() {}
    virtual bool PumpSplashMessages() { return true; }
    virtual void DestroySplash() {}
    virtual void BringToFront() {}
    virtual void ShowMainWindow() {}
    // Runs the frame's messages; true when the quit message arrived, its code then in exitCode.
    virtual bool PumpMessages(int32_t& /*exitCode*/) { return false; }
    virtual void ClipCursorToWindow() {}
    virtual void ReleaseCursorClip() {}
    virtual void LockCursor() {}
    virtual void UnlockCursor() {}
    virtual void SetCursorByName(const YDBase::YDString& /*name*/) {}
    // -1, 0 or 1 on each axis: the cursor at the left/top edge, inside, at the right/bottom edge.
    virtual bool GetCursorEdge(int32_t& /*x*/, int32_t& /*y*/) { return false; }
    virtual void SetCursorPosition(int32_t /*x*/, int32_t /*y*/) {}
    virtual void ApplyDisplayChange() {}
    virtual void GetClientArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height) = 0;
    virtual bool RequestDisplayChange(int32_t /*width*/, int32_t /*height*/, int32_t /*windowed*/) { return false; }
    virtual bool VerifyCapabilities() { return true; }
    virtual bool InitializePhysics() = 0;
    virtual YDBase::YDString GetFileVersion() { return {}; }

    // The show command the main window is shown with.
    virtual void SetShowCommand(int32_t /*showCommand*/) {}
};
}
