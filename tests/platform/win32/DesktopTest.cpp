// The desktop behind the window layer: each kind of the desktop's events becomes the window
// messages and device calls the system would make (one table, headless); cursor files decode into
// the pictures the desktop shows; and on a display of the test's own (Xvfb) the application
// window opens there, follows its title and shows the frames handed to it, scaled to its client
// area.

#include "platform/win32/Cursor.h"
#include "platform/win32/Desktop.h"
#include "platform/win32/DesktopEvents.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Trace.h"
#include "platform/win32/UserInput.h"
#include "platform/win32/Window.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/xvfb/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace DesktopTestLocal
{
// One window message without its window. The defaulted equality lets a whole list of messages be
// checked against an expected list in one comparison, so order, count and all three values must
// match.
struct Posted
{
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Posted&) const = default;
};

// GoogleTest finds this through the namespace of Posted and uses it to print a failed comparison.
// Hex matches the way the expected values are written below, and the closing std::dec keeps later
// numbers on the same stream decimal.
std::ostream& operator<<(std::ostream& out, const Posted& p)
{
    return out << std::hex << "{0x" << p.message << ", 0x" << p.wParam << ", 0x" << p.lParam << "}" << std::dec;
}

// Joins the calls into one text, such as "key 63 down, key 63 up", so a single comparison checks
// their kind, values, order and number. An empty text means that no device was called.
class RecordingDevices final : public Win32::InputDevices
{
public:
    void Key(uint32_t scanCode, bool down) override { Note("key " + std::to_string(scanCode) + (down ? " down" : " up")); }
    void Motion(int32_t dx, int32_t dy) override { Note("move " + std::to_string(dx) + " " + std::to_string(dy)); }
    void Button(uint32_t button, bool down) override { Note("button " + std::to_string(button) + (down ? " down" : " up")); }
    void Wheel(int32_t delta) override { Note("wheel " + std::to_string(delta)); }
    void Foreground(bool active) override { Note(active ? "foreground" : "background"); }
    void Note(const std::string& call) { calls += (calls.empty() ? "" : ", ") + call; }
    std::string calls;
};

// The messages sent to the window (the window procedure ran at once), in order.
std::vector<Posted> g_sent;

// Only messages that reach the procedure directly are noted here. Drain takes posted messages from
// the queue without dispatching them, so they don't pass through here and are not counted twice.
intptr_t QuietProc(Win32::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    g_sent.push_back(Posted{message, wParam, lParam});
    return Win32::DefWindowProc(window, message, wParam, lParam);
}

uint32_t Pack(int32_t x, int32_t y)
{
    return Win32::PackMessagePoint(x, y);
}

// The rest of the event stays zero, the window id too, since the target window is passed to
// DeliverDesktopEvent separately. What a and b mean depends on the kind: a position for a move, a
// size for a resize, nothing for the others.
SDL_Event WindowEvent(uint8_t kind, int32_t a = 0, int32_t b = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// Only the physical key is filled in and the key symbol stays zero, so the virtual keys expected
// below have to come from the scancode.
SDL_Event KeyEvent(bool down, SDL_Scancode scancode, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// The position and the relative counts are independent here. The clip test depends on that: it
// repeats a position with new counts.
SDL_Event MotionEvent(int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// The event carries no position (x and y stay 0). The point (40, 30) expected with the button
// messages is therefore the cursor's, as each row places it, and not the event's.
SDL_Event ButtonEvent(bool down, uint8_t button)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    return e;
}

// Positive notches turn away from the user, and a flipped wheel reverses the sign. One notch is
// 120: -1 gives -120, which is 0xFF88 in the upper half of wParam, and -2 flipped gives +240.
SDL_Event WheelEvent(int32_t notches, bool flipped = false)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// The window sits at (100, 50) with a caption: its client area starts at (103, 76).
constexpr int32_t kClientLeft = 103;
// The frame takes 3 pixels at the left, right and bottom and 26 at the top: 100 + 3 = 103 and 50 +
// 26 = 76. The outer 406 x 329 thus leaves a client area of 400 x 300.
constexpr int32_t kClientTop = 76;

// Gives each test a fresh window and recorder. The message list, the key state, the cursor and the
// device hook are shared by the whole process, so SetUp and TearDown both bring them back to a
// known state.
class DesktopEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Win32::WindowClass windowClass;
        windowClass.procedure = &QuietProc;
        windowClass.name = u"DesktopEventsWindow";
        ASSERT_TRUE(Win32::RegisterClass(windowClass));
        window = Win32::CreateWindow(0, windowClass.name.c_str(), u"Events", Win32::kWsPopup | Win32::kWsCaption,
                                     100, 50, 406, 329, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The recorder is a member of the fixture, so TearDown has to unhook it before the fixture
        // is destroyed.
        Win32::SetInputDevices(&devices);
        Win32::ReleaseAllKeys();
        Win32::SetCursorPos(kClientLeft + 40, kClientTop + 30);
        // Creating the window and moving the cursor may leave messages of their own, which must
        // not show up in the first check of a test.
        Drain();
    }
    void TearDown() override
    {
        Win32::SetInputDevices(nullptr);
        Win32::ReleaseAllKeys();
        Win32::DeactivateApplication();
        // The window goes before its class, because a class can't be unregistered while a window
        // still uses it.
        Win32::DestroyWindow(window);
        Win32::UnregisterClass(u"DesktopEventsWindow");
        // g_sent outlives the fixture, so whatever the teardown sent is dropped here and doesn't
        // reach the next test.
        Drain();
    }
    // What the window got: the messages sent to it, then those posted, which are taken.
    std::vector<Posted> Drain()
    {
        std::vector<Posted> posted;
        // The swap empties g_sent in the same step. Anything sent while the loop below runs lands
        // in the emptied list and appears in the next Drain. How sent and posted messages
        // interleaved is lost: the sent ones come first.
        posted.swap(g_sent);
        Win32::Message m;
        while (Win32::PeekMessage(m, window, true))
            posted.push_back(Posted{m.message, m.wParam, m.lParam});
        return posted;
    }

    Win32::WindowHandle window = nullptr;
    RecordingDevices devices;
};

TEST_F(DesktopEvents, EachEventBecomesTheSystemsMessagesAndTheDevicesCalls)
{
    using namespace Win32;
    // The state a row needs before its event arrives. The loop sets it up before it clears the
    // records, so the set-up itself is never part of what is compared.
    enum Before : uint8_t
    {
        Nothing,
        Foreground,
        Tracking,
        F5Held,
        AltHeld,
    };
    struct Row
    {
        const char* what;
        Before before;
        SDL_Event event;
        // Everything Drain returns, so messages sent to the procedure are listed here as well as
        // posted ones.
        std::vector<Posted> posted;
        // Messages and device calls are checked apart because they can differ. An auto-repeat
        // posts a message without a device call, releasing a key that was not down does the
        // reverse, and PrintScreen reaches the window only.
        std::string devices;
    };
    // In a key message's lParam the low word is the repeat count, bits 16 to 23 the scan code, bit
    // 24 the extended flag, bit 29 Alt held, bit 30 down before and bit 31 released. F5 has scan
    // code 0x3F (63): 0x3F0001 when pressed, 0x403F0001 when repeated, 0xC03F0001 when released.
    // The up arrow is 0x48 with the extended flag, so 0x1480001, and the devices see 0x48 + 0x80 =
    // 200.
    const Row rows[] = {
        {"the close button", Nothing, WindowEvent(SDL_WINDOWEVENT_CLOSE), {{kWmClose, 0, 0}}, ""},
        {"moved by the user", Nothing, WindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200), {{kWmMove, 0, Pack(300, 200)}}, ""},
        {"moved where it is", Nothing, WindowEvent(SDL_WINDOWEVENT_MOVED, kClientLeft, kClientTop), {}, ""},
        {"resized", Nothing, WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
         {{kWmSize, kSizeRestored, Pack(800, 600)}}, ""},
        {"resized to its size", Nothing, WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300), {}, ""},
        {"minimised", Nothing, WindowEvent(SDL_WINDOWEVENT_MINIMIZED), {{kWmSize, kSizeMinimized, 0}}, ""},
        {"restored", Nothing, WindowEvent(SDL_WINDOWEVENT_RESTORED), {{kWmSize, kSizeRestored, Pack(400, 300)}}, ""},
        {"focus to another program", Foreground, WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
         {{kWmActivate, kWaInactive, 0}, {kWmKillFocus, 0, 0}, {kWmActivateApp, 0, 0}}, "background"},
        {"focus given to the window", Nothing, WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         {{kWmActivateApp, 1, 0}, {kWmActivate, kWaActive, 0}, {kWmSetFocus, 0, 0}}, "foreground"},
        {"focus given back to the foreground window", Foreground, WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {},
         "foreground"},
        {"the pointer comes in", Nothing, WindowEvent(SDL_WINDOWEVENT_ENTER), {{kWmNcHitTest, 0, 0}}, ""},
        {"the pointer goes, unasked", Nothing, WindowEvent(SDL_WINDOWEVENT_LEAVE), {}, ""},
        {"the pointer goes, asked", Tracking, WindowEvent(SDL_WINDOWEVENT_LEAVE), {{kWmMouseLeave, 0, 0}}, ""},
        {"F5 down", Nothing, KeyEvent(true, SDL_SCANCODE_F5), {{kWmKeyDown, 0x74, 0x3F0001}}, "key 63 down"},
        {"F5 held: auto-repeat", F5Held, KeyEvent(true, SDL_SCANCODE_F5, true), {{kWmKeyDown, 0x74, 0x403F0001}}, ""},
        {"F5 up", F5Held, KeyEvent(false, SDL_SCANCODE_F5), {{kWmKeyUp, 0x74, static_cast<intptr_t>(0xC03F0001u)}},
         "key 63 up"},
        {"up of a key not down", Nothing, KeyEvent(false, SDL_SCANCODE_A), {}, "key 30 up"},
        {"an extended key", Nothing, KeyEvent(true, SDL_SCANCODE_UP), {{kWmKeyDown, kVkUp, 0x1480001}}, "key 200 down"},
        {"Return with Alt held", AltHeld, KeyEvent(true, SDL_SCANCODE_RETURN), {{kWmSysKeyDown, kVkReturn, 0x201C0001}},
         "key 28 down"},
        {"F10, the system's key", Nothing, KeyEvent(true, SDL_SCANCODE_F10), {{kWmSysKeyDown, 0x79, 0x440001}},
         "key 68 down"},
        {"a key the keyboard lacks", Nothing, KeyEvent(true, SDL_SCANCODE_F16), {}, ""},
        {"PrintScreen down", Nothing, KeyEvent(true, SDL_SCANCODE_PRINTSCREEN), {{kWmHotKey, 0, kVkSnapshot << 16}}, ""},
        {"PrintScreen up", Nothing, KeyEvent(false, SDL_SCANCODE_PRINTSCREEN),
         {{kWmKeyUp, kVkSnapshot, static_cast<intptr_t>(0xC1370001u)}}, ""},
        {"motion", Nothing, MotionEvent(10, 20, 3, -4), {{kWmNcHitTest, 0, 0}, {kWmMouseMove, 0, Pack(10, 20)}}, "move 3 -4"},
        {"motion while asked about leaving", Tracking, MotionEvent(11, 21, 1, 1), {{kWmMouseMove, 0, Pack(11, 21)}},
         "move 1 1"},
        {"left button down", Nothing, ButtonEvent(true, SDL_BUTTON_LEFT), {{kWmLButtonDown, 0, Pack(40, 30)}},
         "button 0 down"},
        {"right button up", Nothing, ButtonEvent(false, SDL_BUTTON_RIGHT), {{kWmRButtonUp, 0, Pack(40, 30)}}, "button 1 up"},
        {"middle button down", Nothing, ButtonEvent(true, SDL_BUTTON_MIDDLE), {{kWmMButtonDown, 0, Pack(40, 30)}},
         "button 2 down"},
        {"second extra button up", Nothing, ButtonEvent(false, SDL_BUTTON_X2), {{kWmXButtonUp, 2 << 16, Pack(40, 30)}},
         "button 4 up"},
        {"a notch toward the user", Nothing, WheelEvent(-1),
         {{kWmMouseWheel, 0xFF880000u, Pack(kClientLeft + 40, kClientTop + 30)}}, "wheel -120"},
        {"two notches away, flipped", Nothing, WheelEvent(-2, true),
         {{kWmMouseWheel, 240u << 16, Pack(kClientLeft + 40, kClientTop + 30)}}, "wheel 240"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Earlier rows move and resize the window. Without this the rows "moved where it is" and
        // "resized to its size" would be real changes and would post messages.
        UserPlacedWindow(window, kClientLeft, kClientTop, 400, 300);
        // The motion rows move the cursor, and the button and wheel rows expect it 40 right and 30
        // down from the client corner.
        SetCursorPos(kClientLeft + 40, kClientTop + 30);
        if (row.before == Foreground)
            SetForegroundWindow(window);
        if (row.before == Tracking)
            TrackMouseLeave(window);
        if (row.before == F5Held)
            UserKey(nullptr, 0x3F, true);
        if (row.before == AltHeld)
            UserKey(nullptr, 0x38, true);
        // Clears the messages of the set-up above and of the previous row's clean-up, so that only
        // the event's own effects are left to compare.
        Drain();
        devices.calls.clear();

        DeliverDesktopEvent(row.event, window);
        EXPECT_EQ(Drain(), row.posted);
        EXPECT_EQ(devices.calls, row.devices);

        // Undoes what the row may have left behind: the foreground window, held keys and a pending
        // request for a leave message.
        DeactivateApplication();
        ReleaseAllKeys();
        // Delivering the leave message ends the request. Were it still pending, the next motion
        // row would lack its hit test, and an unasked leave would post a message.
        if (row.before == Tracking || IsTrackingMouseLeave(window))
            CallWindowProcedure(window, kWmMouseLeave, 0, 0);
    }
}

TEST_F(DesktopEvents, TheUsersMovesPlaceTheWindowAndTheCursorFollowsThePointer)
{
    // The event gives the place of the client area, not of the outer frame. That is why the
    // client's left edge becomes 500 and the window's 500 - 3 = 497.
    Win32::DeliverDesktopEvent(WindowEvent(SDL_WINDOWEVENT_MOVED, 500, 400), window);
    Win32::DeliverDesktopEvent(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480), window);
    Win32::WindowInfo info;
    ASSERT_TRUE(Win32::GetWindowInfo(window, info));
    EXPECT_EQ(info.client.left, 500);
    EXPECT_EQ(info.client.top, 400);
    EXPECT_EQ(info.client.right - info.client.left, 640);
    EXPECT_EQ(info.client.bottom - info.client.top, 480);
    EXPECT_EQ(info.window.left, 497) << "the frame stays around the client area";

    // The pointer's place in the window is the cursor's; a clip holds the cursor, not the counts.
    Win32::DeliverDesktopEvent(MotionEvent(20, 10, 5, 5), window);
    Win32::Point cursor;
    ASSERT_TRUE(Win32::GetCursorPos(cursor));
    // The event's point is relative to the client area, now at (500, 400): 500 + 20 = 520 and 400
    // + 10 = 410.
    EXPECT_EQ(cursor.x, 520);
    EXPECT_EQ(cursor.y, 410);
    // The right and bottom edges are exclusive, so this rectangle holds the single pixel (520,
    // 410).
    const Win32::Rect pixel{520, 410, 521, 411};
    Win32::ClipCursor(&pixel);
    devices.calls.clear();
    Win32::DeliverDesktopEvent(MotionEvent(20, 10, 7, -2), window);
    EXPECT_EQ(devices.calls, "move 7 -2");
    ASSERT_TRUE(Win32::GetCursorPos(cursor));
    EXPECT_EQ(cursor.x, 520);
    // The clip applies to the one shared cursor and would hold it in later tests too.
    Win32::ClipCursor(nullptr);
}

TEST_F(DesktopEvents, LosingTheFocusLetsEveryKeyGo)
{
    Win32::DeliverDesktopEvent(KeyEvent(true, SDL_SCANCODE_LALT), window);
    Win32::DeliverDesktopEvent(KeyEvent(true, SDL_SCANCODE_W), window);
    // The key state goes by scan code: 0x11 is W and 0x38 is the left Alt key.
    EXPECT_TRUE(Win32::IsKeyDown(0x11));
    Win32::SetForegroundWindow(window);
    Win32::DeliverDesktopEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), window);
    EXPECT_FALSE(Win32::IsKeyDown(0x11));
    EXPECT_FALSE(Win32::IsKeyDown(0x38));
    // Drops the key and focus messages so far, so that the next list holds the one key press
    // alone.
    Drain();
    // Alt no longer holds: the next key is a plain key again.
    Win32::DeliverDesktopEvent(KeyEvent(true, SDL_SCANCODE_W), window);
    const std::vector<Posted> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    // If Alt were still taken as held, this would be kWmSysKeyDown, as in the table's row for
    // Return with Alt.
    EXPECT_EQ(posted[0].message, Win32::kWmKeyDown);
}
}

// ---- cursor pictures

namespace DesktopTestLocal
{
// A cursor file of one image: the directory entry with the hot spot, then the bitmap header, the
// palette, the colour rows (from the bottom) and the mask rows.
std::string CursorWithImage(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                            const std::string& colourRows, const std::string& maskRows, uint16_t hotX, uint16_t hotY)
{
    // All numbers are written with the low byte first, whatever the machine's own order. Width and
    // height take one byte each in the directory entry, so pictures must stay under 256 pixels a
    // side.
    std::string out;
    auto u16 = [&out](uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); out.push_back(static_cast<char>((v >> 8) & 0xFF)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    // Counts the rows actually passed in, so a test that hands over too few still gets a directory
    // entry that agrees with the file. For the 2 x 2 picture below: 40 + 3 * 4 + 8 + 8 = 68.
    const uint32_t imageSize = 40 + static_cast<uint32_t>(palette.size() * 4 + colourRows.size() + maskRows.size());
    u16(0); u16(2); u16(1);
    out.push_back(static_cast<char>(width)); out.push_back(static_cast<char>(height)); out.push_back(0); out.push_back(0);
    // The image starts at 22, after the 6 bytes of the file header and the 16 of this one entry.
    u16(hotX); u16(hotY); u32(imageSize); u32(22);
    // The bitmap header gives twice the height because it counts the colour rows and the mask rows
    // together.
    u32(40); u32(static_cast<uint32_t>(width)); u32(static_cast<uint32_t>(2 * height)); u16(1); u16(bits);
    u32(0); u32(0); u32(0); u32(0); u32(static_cast<uint32_t>(palette.size())); u32(0);
    for (uint32_t colour : palette)
        u32(colour);
    return out + colourRows + maskRows;
}

TEST(DesktopCursor, TheFilesImageIsWhatTheDesktopShows)
{
    // 2 x 2, 8 bits: the bottom row (stored first) is palette 1 and 2, the top row 0 and 1; the
    // mask makes the top-left pixel transparent. Rows are padded to 4 bytes.
    const std::string colours = std::string("\x01\x02\0\0", 4) + std::string("\0\x01\0\0", 4);
    // The lengths are passed explicitly, as a string built from the literal alone would end at its
    // first zero byte. The top bit of a mask byte is the leftmost pixel, so 0x80 in the second
    // stored row hides the top-left one.
    const std::string mask = std::string("\0\0\0\0", 4) + std::string("\x80\0\0\0", 4);
    const std::string file = CursorWithImage(2, 2, 8, {0x000000, 0xFF0000, 0x00FF00}, colours, mask, 1, 5);
    Win32::CursorImage image;
    ASSERT_TRUE(Win32::DecodeCursorImage(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotX, 1);
    EXPECT_EQ(image.hotY, 1) << "a hot spot outside the picture is kept inside it";
    // The pixels come out top row first: index 0 is masked and becomes fully zero, then 1 is red,
    // and the bottom row 1, 2 is red and green. Visible pixels get an alpha of 0xFF.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x00000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u}));

    // 32 bits with alpha: the alpha says what shows, whatever the mask says.
    const std::string alpha = CursorWithImage(1, 1, 32, {}, std::string("\x10\x20\x30\x80", 4), std::string("\x80\0\0\0", 4), 0, 0);
    ASSERT_TRUE(Win32::DecodeCursorImage(alpha.data(), alpha.size(), image));
    // The bytes are stored as blue, green, red, alpha, so 10 20 30 80 reads as 0x80302010. The
    // mask bit is set here and still doesn't hide the pixel.
    EXPECT_EQ(image.pixels, std::vector<uint32_t>{0x80302010u});
    // 32 bits without any alpha: the mask does.
    const std::string opaque = CursorWithImage(1, 1, 32, {}, std::string("\x10\x20\x30\0", 4), std::string("\0\0\0\0", 4), 0, 0);
    ASSERT_TRUE(Win32::DecodeCursorImage(opaque.data(), opaque.size(), image));
    EXPECT_EQ(image.pixels, std::vector<uint32_t>{0xFF302010u});

    struct Refused
    {
        const char* what;
        std::string bytes;
    };
    std::string png = CursorWithImage(1, 1, 32, {}, std::string(4, '\0'), std::string(4, '\0'), 0, 0);
    // Offset 22 is where the image begins, so the PNG signature overwrites the bitmap header's
    // size and width while the directory stays valid.
    png.replace(22, 8, "\x89PNG\r\n\x1a\n", 8);
    std::string cut = file;
    // The entry still announces 68 bytes of image, but only 65 are left.
    cut.resize(cut.size() - 3);
    // Each entry breaks one thing. The short rows have 4 mask bytes where two padded rows need 8,
    // and the palette of two colours is used with pixels that ask for index 2.
    const Refused refused[] = {
        {"an image stored as PNG", png},
        {"rows cut short", CursorWithImage(2, 2, 8, {0, 0, 0}, colours, std::string(4, '\0'), 0, 0)},
        {"a palette index past the palette", CursorWithImage(2, 2, 8, {0, 0}, colours, mask, 0, 0)},
        {"16 bits a pixel", CursorWithImage(1, 1, 16, {}, std::string(4, '\0'), std::string(4, '\0'), 0, 0)},
        {"a file cut inside its image", cut},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(Win32::DecodeCursorImage(r.bytes.data(), r.bytes.size(), image)) << r.what;
}
}

// ---- on a display of the test's own

namespace DesktopTestLocal
{
TEST(DesktopDisplay, TheApplicationWindowShowsItsTitleAndTheFramesHandedToIt)
{
    // Locals are destroyed in reverse order, so the display, declared first, outlasts the
    // environment settings that point to it. In the same way the scratch folder outlasts the trace
    // setting.
    QmTest::XvfbDisplay display(640, 480);
    if (!display.Started())
        GTEST_SKIP() << "no display of the test's own: " << display.Problem();
    QmTest::ScratchFolder dir;
    const QmTest::ScopedEnv trace("QM_PLATFORM_TRACE", dir.Path() + "/trace.txt");
    const QmTest::ScopedEnv x11("DISPLAY", display.Name());
    const QmTest::ScopedEnv bus(QmTest::XvfbDisplay::kSessionBus, QmTest::XvfbDisplay::kNoSessionBus);
    const QmTest::ScopedEnv headless("QM_HEADLESS", "0");
    // Comes after the variables are set, so the lines checked at the end are written to the
    // scratch file.
    Win32::ResetTrace();

    Win32::WindowClass windowClass;
    windowClass.procedure = &QuietProc;
    windowClass.name = u"DesktopShown";
    ASSERT_TRUE(Win32::RegisterClass(windowClass));
    // A window without the application style stays headless.
    Win32::WindowHandle tool = Win32::CreateWindow(0, u"DesktopShown", u"Tool", Win32::kWsPopup, 0, 0, 50, 50, nullptr, nullptr);
    EXPECT_FALSE(Win32::IsWindowOnScreen(tool));
    // The margins are those of the event tests: 166 - 6 = 160 and 149 - 29 = 120, twice the
    // frame's size each way.
    Win32::WindowHandle window = Win32::CreateWindow(Win32::kWsExAppWindow, u"DesktopShown", u"Shown",
                                                     Win32::kWsPopup | Win32::kWsCaption, 0, 0, 166, 149, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Win32::IsWindowOnScreen(window));
    Win32::Rect desktop;
    Win32::GetDesktopWorkArea(desktop);
    EXPECT_EQ(desktop.right, 640) << "the desktop is the display's";

    // An 80 x 60 frame in four colours, shown in the 160 x 120 client area.
    std::vector<uint32_t> frame(80 * 60);
    // Each quarter gets its own colour, so a picture that is mirrored, upside down or with red and
    // blue swapped would fail. Only the white quarter has its top byte set.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x)
            frame[static_cast<size_t>(y * 80 + x)] = y < 30 ? (x < 40 ? 0x00FF0000u : 0x0000FF00u)
                                                            : (x < 40 ? 0x000000FFu : 0xFFFFFFFFu);
    Win32::ShowWindow(window, Win32::kSwShow);
    ASSERT_TRUE(Win32::PresentPixels(window, frame.data(), 80, 60));
    // Renamed after opening: the display must know the window by its new title, while the trace
    // line written at opening still says "Shown".
    Win32::SetWindowText(window, u"Renamed");
    Win32::PumpDesktop();

    Win32::WindowInfo info;
    ASSERT_TRUE(Win32::GetWindowInfo(window, info));
    const unsigned long shown = display.FindWindow("Renamed");
    ASSERT_NE(shown, 0u) << "the title follows the window's text";
    int32_t left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(display.WindowArea(shown, left, top, width, height));
    EXPECT_EQ(left, info.client.left);
    EXPECT_EQ(top, info.client.top);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    QmTest::ScreenPicture picture;
    ASSERT_TRUE(display.Capture(picture));
    // The points are the middles of the quarters: (40, 30) on screen is (20, 15) in the frame.
    // That far from the edges, smoothing during scaling can't mix two colours.
    EXPECT_EQ(picture.At(left + 40, top + 30), 0xFF0000u);
    EXPECT_EQ(picture.At(left + 120, top + 30), 0x00FF00u);
    EXPECT_EQ(picture.At(left + 40, top + 90), 0x0000FFu);
    EXPECT_EQ(picture.At(left + 120, top + 90), 0xFFFFFFu) << "the top byte is not shown";

    Win32::DestroyWindow(window);
    Win32::DestroyWindow(tool);
    EXPECT_FALSE(Win32::IsWindowOnScreen(window));
    EXPECT_EQ(display.FindWindow("Renamed"), 0u);
    Win32::UnregisterClass(u"DesktopShown");
    const std::string lines = dir.ReadBytes("trace.txt");
    EXPECT_NE(lines.find("desktop: x11, 640 x 480\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("window on screen: DesktopShown \"Shown\"\n"), std::string::npos) << lines;
    Win32::ResetTrace();
    // What the desktop set stays the layer's until a display change.
    Win32::ChangeDisplaySize(1920, 1080);
    Win32::Message m;
    // Takes the messages of all windows, so nothing from this test stays in the queue for the next
    // one.
    while (Win32::PeekMessage(m, nullptr, true))
    {
    }
}
}
