#pragma once
// A display of a test's own: an Xvfb server on a display number it picks itself (-displayfd), so
// that tests side by side never share one, ended with the object. Through Xlib it takes a picture
// of the whole screen, finds a window by its name and asks a window to close as a window manager
// does (WM_DELETE_WINDOW); xdotool types and clicks on it. Xlib's names stay inside the helper's
// own file (library qm_test_xvfb), so its users see none of its macros.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QmTest
{
// A picture of the screen: rows from the top, each pixel 0x00RRGGBB.
struct ScreenPicture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    // How many different colours the rectangle holds (counted up to `enough`).
    size_t ColoursIn(int32_t left, int32_t top, int32_t right, int32_t bottom, size_t enough = 16) const;
};

class XvfbDisplay
{
public:
    // Starts the server with one screen of the size, 24-bit colour; Started() says whether it runs.
    explicit XvfbDisplay(int32_t width = 1920, int32_t height = 1080);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False where Xvfb is not installed or did not start; `Problem()` says why.
    bool Started() const { return !m_name.empty(); }
    const std::string& Problem() const { return m_problem; }
    // ":<number>", for DISPLAY.
    const std::string& Name() const { return m_name; }
    // What a program shown on this display gets: DISPLAY, and no session bus (the display has
    // none; looking for one leaves the bus library's own allocations behind, which a leak check
    // would blame on the program). As "NAME=value" entries.
    std::vector<std::string> ClientSettings() const;
    static constexpr const char* kSessionBus = "DBUS_SESSION_BUS_ADDRESS";
    static constexpr const char* kNoSessionBus = "disabled:";

    bool Capture(ScreenPicture& picture) const;
    // The first top-level window whose name is `title`; 0 when none is there.
    unsigned long FindWindow(const std::string& title) const;
    // Where the window's contents are on the screen.
    bool WindowArea(unsigned long window, int32_t& left, int32_t& top, int32_t& width, int32_t& height) const;
    // The window manager's close request.
    bool RequestClose(unsigned long window) const;
    // Runs xdotool with the arguments on this display and answers its exit status (-1 when it
    // could not run); `Xdotool({"key", "F5"})`.
    int Xdotool(const std::vector<std::string>& arguments) const;

    // Whether a program is found on the search path.
    static bool HasProgram(const std::string& name);

private:
    pid_t m_server = -1;
    std::string m_name;
    std::string m_problem;
};
}
