/*
 * Exercises the Win32 layer from the caller's side: windows and their messages, cursors, message
 * boxes, bitmap resources, the failure switch and close signals. The window tests share a fixture
 * whose class procedure records each call in a locked global list, which tests then compare with
 * the expected sequence. Posted messages are pulled with PeekMessage on the test's own thread,
 * while sent ones run the procedure on the thread that owns the window. Queue, display size and
 * trace settings outlive a single test, so setup, teardown and scope objects put them back.
 */
#include "platform/win32/Bitmaps.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/FailureSwitch.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Signals.h"
#include "platform/win32/Trace.h"
#include "platform/win32/Window.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One call of the procedure. The thread id lets a test prove whose thread served a sent message.
struct Received
{
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t threadId;
};

// Messages of the test windows, per test; the procedures run on the windows' threads.
std::mutex g_receivedLock;
std::vector<Received> g_received;

// Records first, then answers kWmUser with twice wParam, so a sender can tell a real answer from a
// default one. The lock is released before DefWindowProc because default handling can call back in
// here: a close message destroys the window, which delivers kWmDestroy on the same thread, and the
// mutex is not recursive.
intptr_t RecordingProc(Win32::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> guard(g_receivedLock);
        g_received.push_back(Received{message, wParam, lParam, Win32::GetCurrentThreadId()});
    }
    if (message == Win32::kWmUser)
        return static_cast<intptr_t>(wParam) * 2;
    return Win32::DefWindowProc(window, message, wParam, lParam);
}

// Copies the message numbers out under the lock, so a comparison never reads the list while
// another thread appends to it.
std::vector<uint32_t> ReceivedMessages()
{
    std::lock_guard<std::mutex> guard(g_receivedLock);
    std::vector<uint32_t> messages;
    for (const Received& r : g_received)
        messages.push_back(r.message);
    return messages;
}

// Points the trace at a file for one scope. ResetTrace follows both the set and the unset, so a
// path does not linger into the next test. Declare it after the scratch folder, so that tracing
// ends before the folder is removed.
class TraceScope
{
public:
    explicit TraceScope(const std::string& path)
    {
        ::setenv("QM_PLATFORM_TRACE", path.c_str(), 1);
        Win32::ResetTrace();
    }
    ~TraceScope()
    {
        ::unsetenv("QM_PLATFORM_TRACE");
        Win32::ResetTrace();
    }
};

class Win32Windows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> guard(g_receivedLock);
            g_received.clear();
        }
        Win32::WindowClass windowClass;
        windowClass.procedure = &RecordingProc;
        windowClass.name = u"TestWindow";
        ASSERT_TRUE(Win32::RegisterClass(windowClass));
        // Drain what earlier tests left on this thread's queue.
        Win32::Message m;
        while (Win32::PeekMessage(m, nullptr, true))
        {
        }
        // A close signal still pending here would otherwise surface in a later unfiltered peek as
        // a close or quit message.
        Win32::TakeCloseSignal();
    }
    // Windows go before their class, since UnregisterClass refuses a class that is in use. Only
    // windows of the test's own thread are covered; the final drain drops whatever their messages
    // left behind.
    void TearDown() override
    {
        for (Win32::WindowHandle w : Win32::GetThreadWindows(Win32::GetCurrentThreadId()))
            Win32::DestroyWindow(w);
        Win32::UnregisterClass(u"TestWindow");
        Win32::Message m;
        while (Win32::PeekMessage(m, nullptr, true))
        {
        }
    }
    // The class name is spelled in lower case on purpose, so each creation also checks that class
    // lookup ignores case. Tests of placement rely on the position (100, 100) and the size 300 x
    // 200.
    Win32::WindowHandle Create(const char16_t* title = u"Test", uint32_t style = Win32::kWsPopup)
    {
        return Win32::CreateWindow(0, u"testwindow", title, style, 100, 100, 300, 200, nullptr, nullptr);
    }
    QmTest::ScratchFolder m_dir;
};
}

TEST_F(Win32Windows, LifetimeReachesTheProcedureAndTheTrace)
{
    TraceScope trace(m_dir / "trace.txt");
    // A name that differs only in case counts as a duplicate of the class registered in SetUp.
    EXPECT_FALSE(Win32::RegisterClass(Win32::WindowClass{0, &RecordingProc, nullptr, nullptr, nullptr, nullptr,
                                                         u"TESTWINDOW"}));
    EXPECT_EQ(Win32::CreateWindow(0, u"NoSuchClass", u"x", 0, 0, 0, 1, 1, nullptr, nullptr), nullptr);

    Win32::WindowHandle window = Create(u"Main");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Win32::IsWindowVisible(window));
    // ShowWindow returns the previous visibility, hence false for the first call and true for the
    // second.
    EXPECT_FALSE(Win32::ShowWindow(window, Win32::kSwShow));
    EXPECT_TRUE(Win32::ShowWindow(window, Win32::kSwShow)); // no second event when already shown
    EXPECT_FALSE(Win32::UnregisterClass(u"TestWindow"));    // in use
    EXPECT_TRUE(Win32::DestroyWindow(window));
    EXPECT_FALSE(Win32::IsWindow(window));
    EXPECT_FALSE(Win32::DestroyWindow(window));

    // Two ShowWindow calls leave one show and one erase message, and the failed second
    // DestroyWindow adds no second destroy.
    EXPECT_EQ(ReceivedMessages(), (std::vector<uint32_t>{Win32::kWmCreate, Win32::kWmShowWindow,
                                                         Win32::kWmEraseBackground, Win32::kWmDestroy}));
    EXPECT_EQ(m_dir.ReadBytes("trace.txt"), "window created: TestWindow \"Main\"\n"
                                            "window shown: TestWindow \"Main\"\n"
                                            "window destroyed: TestWindow \"Main\"\n");
}

TEST_F(Win32Windows, FrameAndCoordinates)
{
    constexpr uint32_t style = Win32::kWsPopup | Win32::kWsCaption;
    Win32::Rect rect{0, 0, 640, 480};
    // Grows the wanted client rectangle by the frame. Its left and top may become negative, so the
    // outer size must be taken as differences, not as right and bottom alone.
    ASSERT_TRUE(Win32::AdjustWindowRectEx(rect, style, false, 0));
    Win32::WindowHandle window = Create(u"Framed", style);
    ASSERT_TRUE(Win32::MoveWindow(window, 10, 20, rect.right - rect.left, rect.bottom - rect.top));
    Win32::Rect client;
    ASSERT_TRUE(Win32::GetClientRect(window, client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    Win32::Point p{0, 0};
    // Only the round trip is checked, so the test does not depend on where the frame puts the
    // client origin.
    ASSERT_TRUE(Win32::ClientToScreen(window, p));
    ASSERT_TRUE(Win32::ScreenToClient(window, p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(Win32Windows, SetWindowPosMovesAndSizesAsItsFlagsSayAndIsRecorded)
{
    constexpr uint32_t style = Win32::kWsCaption;
    Win32::WindowHandle window = Create(u"Placed", style);
    Win32::WindowPosCall call;
    // Creation places the window but does not count as a SetWindowPos call, so nothing is recorded
    // yet.
    EXPECT_FALSE(Win32::LastWindowPos(window, call));
    struct Case
    {
        int32_t x, y, width, height;
        uint32_t flags;
        Win32::Rect expected;
    };
    // Created at (100, 100), 300 x 200.
    const Case cases[] = {
        {10, 20, 0, 0, Win32::kSwpNoSize, {10, 20, 310, 220}},
        {0, 0, 500, 400, Win32::kSwpNoMove | Win32::kSwpAsyncWindowPos, {10, 20, 510, 420}},
        {5, 6, -3, 50, 0, {5, 6, 5, 56}},
    };
    // The cases build on each other and must keep their order. The second has no move, so it keeps
    // (10, 20) from the first and ends at 10 + 500 = 510 and 20 + 400 = 420. The third asks for a
    // width of -3, which is held at 0: left and right are both 5, and the bottom is 6 + 50 = 56.
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Win32::SetWindowPos(window, Win32::kHwndNoTopmost, c.x, c.y, c.width, c.height, c.flags));
        Win32::WindowInfo info;
        ASSERT_TRUE(Win32::GetWindowInfo(window, info));
        EXPECT_EQ(info.window.left, c.expected.left);
        EXPECT_EQ(info.window.top, c.expected.top);
        EXPECT_EQ(info.window.right, c.expected.right);
        EXPECT_EQ(info.window.bottom, c.expected.bottom);
        ASSERT_TRUE(Win32::LastWindowPos(window, call));
        EXPECT_EQ(call.flags, c.flags);
        EXPECT_EQ(call.insertAfter, Win32::kHwndNoTopmost);
    }
    // The client area in screen coordinates, inside the frame (never inverted).
    ASSERT_TRUE(Win32::SetWindowPos(window, Win32::kHwndTop, 10, 20, 300, 200, 0));
    Win32::WindowInfo info;
    ASSERT_TRUE(Win32::GetWindowInfo(window, info));
    // Adjusting an empty rectangle yields the bare frame, with left and top at or below zero.
    // Subtracting them moves inward: a frame.left of -4 would put the client's left edge at 10 + 4
    // = 14.
    Win32::Rect frame{0, 0, 0, 0};
    Win32::AdjustWindowRectEx(frame, style, false, 0);
    EXPECT_EQ(info.client.left, 10 - frame.left);
    EXPECT_EQ(info.client.top, 20 - frame.top);
    EXPECT_EQ(info.client.right, 310 - frame.right);
    EXPECT_EQ(info.style, style);
    EXPECT_FALSE(Win32::SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(Win32::GetWindowInfo(nullptr, info));
}

TEST_F(Win32Windows, TheDesktopWindowIsTheDesktop)
{
    Win32::WindowHandle desktop = Win32::GetDesktopWindow();
    EXPECT_TRUE(Win32::IsWindow(desktop));
    Win32::Rect work;
    Win32::GetDesktopWorkArea(work);
    Win32::Rect client;
    ASSERT_TRUE(Win32::GetClientRect(desktop, client));
    EXPECT_EQ(client.right, work.right);
    EXPECT_EQ(client.bottom, work.bottom);
    // The handle obtained before the change must report the new size, without being fetched again.
    ASSERT_TRUE(Win32::ChangeDisplaySize(1280, 1024));
    ASSERT_TRUE(Win32::GetClientRect(desktop, client));
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);
    // Restores the size read at the start, so later tests do not begin at 1280 x 1024.
    Win32::ChangeDisplaySize(work.right - work.left, work.bottom - work.top);
}

TEST_F(Win32Windows, PostedMessagesComeInOrderAndQuitComesLast)
{
    Win32::WindowHandle a = Create(u"A");
    Win32::WindowHandle b = Create(u"B");
    // Quit is posted before the other messages, yet must be delivered after them.
    Win32::PostQuitMessage(3);
    ASSERT_TRUE(Win32::PostMessage(a, Win32::kWmUser, 1, 0));
    ASSERT_TRUE(Win32::PostMessage(b, Win32::kWmUser, 2, 0));
    ASSERT_TRUE(Win32::PostMessage(a, Win32::kWmUser, 3, 0));

    Win32::Message m;
    // A filter takes only that window's messages and never the quit message.
    ASSERT_TRUE(Win32::PeekMessage(m, b, false));
    EXPECT_EQ(m.wParam, 2u);
    // The peek before this one passed false and left the message queued, so the same one is still
    // here to take. With it removed, the filter finds nothing more for this window.
    ASSERT_TRUE(Win32::PeekMessage(m, b, true));
    EXPECT_FALSE(Win32::PeekMessage(m, b, true));

    std::vector<uintptr_t> order;
    while (Win32::PeekMessage(m, nullptr, true))
    {
        if (m.message == Win32::kWmQuit)
        {
            // The offset of 1000 marks the quit message in the list: exit code 3 becomes 1003 and
            // cannot be confused with a wParam from the posts.
            order.push_back(1000 + m.wParam);
            break;
        }
        order.push_back(m.wParam);
    }
    EXPECT_EQ(order, (std::vector<uintptr_t>{1, 3, 1003}));
    EXPECT_FALSE(Win32::PostMessage(reinterpret_cast<Win32::WindowHandle>(uintptr_t{999999}), Win32::kWmUser, 0, 0));
}

TEST_F(Win32Windows, SendRunsOnTheOwnersThreadAndWaitsForTheResult)
{
    Win32::WindowHandle window = Create(u"Owner");
    // On the owner's own thread the send needs no message pump: the procedure answers 21 * 2 at
    // once.
    EXPECT_EQ(Win32::SendMessage(window, Win32::kWmUser, 21, 0), 42);

    intptr_t answer = 0;
    // This thread blocks in SendMessage until the owner serves it, so the owner has to enter
    // WaitMessage before it can join.
    std::thread sender([&] { answer = Win32::SendMessage(window, Win32::kWmUser, 5, 0); });
    // The owner runs the sent message while it waits for its own messages; the wait ends with it.
    EXPECT_FALSE(Win32::WaitMessage(-1));
    // Joining before the read makes the sender's write to answer visible here.
    sender.join();
    EXPECT_EQ(answer, 10);
    std::lock_guard<std::mutex> guard(g_receivedLock);
    EXPECT_EQ(g_received.back().threadId, Win32::GetCurrentThreadId());
}

TEST_F(Win32Windows, SendToAThreadThatEndsAnswersZero)
{
    // The first promise hands over the handle of a window owned by the other thread; the second
    // holds that thread alive until the sender has been started.
    std::promise<Win32::WindowHandle> created;
    std::promise<void> release;
    std::thread owner([&] {
        created.set_value(Create(u"Short-lived"));
        // The owner waits on the future and never pumps messages, so the procedure cannot answer.
        // An answer from it would be 1 * 2 = 2, which is why 0 shows that the thread's end
        // released the sender.
        release.get_future().wait();
    });
    Win32::WindowHandle window = created.get_future().get();
    std::thread sender([&] { EXPECT_EQ(Win32::SendMessage(window, Win32::kWmUser, 1, 0), 0); });
    // Whether the sender queued before or after the owner ended, it is answered.
    release.set_value();
    owner.join();
    sender.join();
}

TEST_F(Win32Windows, WaitEndsWhenAnotherThreadPosts)
{
    Win32::WindowHandle window = Create(u"Waiting");
    // A timeout of 0 only polls, and an empty queue gives false.
    EXPECT_FALSE(Win32::WaitMessage(0));
    std::thread poster([&] { Win32::PostMessage(window, Win32::kWmUser, 9, 0); });
    // With -1 the wait has no time limit. It returns true whether the post arrived before or
    // during it, so the test does not depend on thread timing.
    EXPECT_TRUE(Win32::WaitMessage(-1));
    poster.join();
    Win32::Message m;
    ASSERT_TRUE(Win32::PeekMessage(m, nullptr, true));
    EXPECT_EQ(m.wParam, 9u);
}

TEST_F(Win32Windows, TranslateGivesCharactersOfKeys)
{
    Win32::WindowHandle window = Create(u"Keys");
    struct Case
    {
        uint32_t message;
        uint32_t key;
        uint32_t expectedMessage; // 0: nothing posted
        char16_t expected;
    };
    // Letters come out in lower case, since no shift key is down. A system key gives the system
    // character message, while arrows and key releases give no character.
    const Case cases[] = {
        {Win32::kWmKeyDown, 'A', Win32::kWmChar, u'a'},
        {Win32::kWmKeyDown, '7', Win32::kWmChar, u'7'},
        {Win32::kWmKeyDown, Win32::kVkOem3, Win32::kWmChar, u'`'},
        {Win32::kWmKeyDown, Win32::kVkReturn, Win32::kWmChar, u'\r'},
        {Win32::kWmSysKeyDown, 'X', Win32::kWmSysChar, u'x'},
        {Win32::kWmKeyDown, Win32::kVkUp, 0, 0},
        {Win32::kWmKeyUp, 'A', 0, 0},
    };
    for (const Case& c : cases)
    {
        const bool posted = Win32::TranslateMessage(Win32::Message{window, c.message, c.key, 0});
        Win32::Message m;
        // Takes the posted character off again, so each case starts with an empty queue and the
        // return value can be checked against what was really posted.
        const bool got = Win32::PeekMessage(m, nullptr, true);
        EXPECT_EQ(posted, c.expectedMessage != 0) << c.key;
        ASSERT_EQ(got, posted) << c.key;
        if (got)
        {
            EXPECT_EQ(m.message, c.expectedMessage);
            EXPECT_EQ(m.wParam, c.expected);
        }
    }
}

TEST_F(Win32Windows, CloseSignalClosesTheFirstWindowOrQuits)
{
    // No window: the quit message with code 0.
    Win32::RaiseCloseSignal();
    Win32::Message m;
    ASSERT_TRUE(Win32::PeekMessage(m, nullptr, true));
    EXPECT_EQ(m.message, Win32::kWmQuit);
    EXPECT_EQ(m.wParam, 0u);

    // A window: its close message, which the default procedure turns into its destruction.
    Win32::WindowHandle window = Create(u"Main");
    Win32::RaiseCloseSignal();
    Win32::RaiseCloseSignal(); // a second signal before delivery changes nothing
    // A filtered peek (the splash pump) never takes the signal.
    EXPECT_FALSE(Win32::PeekMessage(m, window, true));
    ASSERT_TRUE(Win32::PeekMessage(m, nullptr, true));
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.message, Win32::kWmClose);
    Win32::DispatchMessage(m);
    EXPECT_FALSE(Win32::IsWindow(window));
    // An empty queue shows two things: both raises were merged into one close message, and
    // destroying the window did not post a quit.
    EXPECT_FALSE(Win32::PeekMessage(m, nullptr, true));
}

TEST_F(Win32Windows, ActivationHotKeysAndDisplayChanges)
{
    Win32::WindowHandle window = Create(u"Main");
    ASSERT_TRUE(Win32::SetForegroundWindow(window));
    EXPECT_EQ(Win32::GetForegroundWindow(), window);
    ASSERT_TRUE(Win32::DeactivateApplication());
    // Activation goes application, window, focus. Deactivation starts with the window, then takes
    // the focus away, and tells the application last.
    EXPECT_EQ(ReceivedMessages(),
              (std::vector<uint32_t>{Win32::kWmCreate, Win32::kWmActivateApp, Win32::kWmActivate, Win32::kWmSetFocus,
                                     Win32::kWmActivate, Win32::kWmKillFocus, Win32::kWmActivateApp}));

    // A key pair belongs to one registration at a time.
    ASSERT_TRUE(Win32::RegisterHotKey(window, 0, 0, Win32::kVkSnapshot));
    // The first refusal is for a key already taken under id 0, the second for id 0 being reused
    // with another key.
    EXPECT_FALSE(Win32::RegisterHotKey(window, 1, 0, Win32::kVkSnapshot));
    EXPECT_FALSE(Win32::RegisterHotKey(window, 0, 0, 'P'));
    ASSERT_TRUE(Win32::PressHotKey(0, Win32::kVkSnapshot));
    Win32::Message m;
    ASSERT_TRUE(Win32::PeekMessage(m, nullptr, true));
    EXPECT_EQ(m.message, Win32::kWmHotKey);
    EXPECT_EQ(m.wParam, 0u);
    // The high word of lParam carries the key, while wParam carries the registration's id.
    EXPECT_EQ((m.lParam >> 16) & 0xFFFF, static_cast<intptr_t>(Win32::kVkSnapshot));
    ASSERT_TRUE(Win32::UnregisterHotKey(window, 0));
    EXPECT_FALSE(Win32::PressHotKey(0, Win32::kVkSnapshot));

    ASSERT_TRUE(Win32::ChangeDisplaySize(1280, 720));
    ASSERT_TRUE(Win32::PeekMessage(m, nullptr, true));
    EXPECT_EQ(m.message, Win32::kWmDisplayChange);
    // The new size is packed with the height in the high word and the width in the low word.
    EXPECT_EQ(m.lParam, static_cast<intptr_t>((720 << 16) | 1280));
    Win32::Rect desktop;
    Win32::GetDesktopWorkArea(desktop);
    EXPECT_EQ(desktop.right, 1280);
    // A zero width is refused and leaves the display as it was.
    EXPECT_FALSE(Win32::ChangeDisplaySize(0, 720));
    Win32::ChangeDisplaySize(1920, 1080);
    while (Win32::PeekMessage(m, nullptr, true))
    {
    }
}

namespace
{
// Builds a cursor file with a 6-byte header and one 16-byte directory entry, all other bytes zero.
// Within the entry only the image size, at byte 14, and the image offset, at byte 18, are filled
// in. For one image the directory ends at 6 + 16 = 22, the lowest valid image offset.
std::string CursorFile(uint16_t reserved, uint16_t type, uint16_t count, uint32_t imageSize, uint32_t imageOffset,
                       size_t totalSize)
{
    std::string bytes(totalSize, '\0');
    auto put16 = [&](size_t at, uint16_t v) {
        // Fields beyond totalSize are dropped rather than written, which lets the same helper make
        // cut-off files such as the one with only 6 bytes.
        if (at + 2 <= bytes.size())
        {
            bytes[at] = static_cast<char>(v & 0xFF);
            bytes[at + 1] = static_cast<char>(v >> 8);
        }
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, static_cast<uint16_t>(v & 0xFFFF));
        put16(at + 2, static_cast<uint16_t>(v >> 16));
    };
    put16(0, reserved);
    put16(2, type);
    put16(4, count);
    put32(6 + 8, imageSize);
    put32(6 + 12, imageOffset);
    return bytes;
}
}

TEST(Win32Cursor, ChecksTheFileHeader)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // The valid case fits exactly: 22 + 10 = 32. One more byte gives 33 and fails. Three entries
    // need 6 + 3 * 16 = 54 bytes, more than the 40 present. In 32 bits 0xFFFFFFFF + 22 wraps to
    // 21, which would seem to fit, so the check must not add that way.
    const Case cases[] = {
        {"one image after the directory", CursorFile(0, 2, 1, 10, 22, 32), true},
        {"empty", std::string(), false},
        {"header only", CursorFile(0, 2, 1, 10, 22, 6), false},
        {"icon, not cursor", CursorFile(0, 1, 1, 10, 22, 32), false},
        {"reserved set", CursorFile(1, 2, 1, 10, 22, 32), false},
        {"no images", CursorFile(0, 2, 0, 10, 22, 32), false},
        {"directory past the end", CursorFile(0, 2, 3, 10, 22, 40), false},
        {"image past the end", CursorFile(0, 2, 1, 11, 22, 32), false},
        {"image inside the directory", CursorFile(0, 2, 1, 10, 8, 32), false},
        {"empty image", CursorFile(0, 2, 1, 0, 22, 32), false},
        {"huge size that wraps", CursorFile(0, 2, 1, 0xFFFFFFFFu, 22, 32), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32::IsValidCursorFile(c.bytes.data(), c.bytes.size()), c.valid) << c.what;
}

TEST(Win32Cursor, LoadsSetsAndClips)
{
    QmTest::ScratchFolder dir;
    dir.Write("attack.cur", CursorFile(0, 2, 1, 10, 22, 32));
    dir.Write("broken.cur", "not a cursor");
    TraceScope trace(dir / "trace.txt");

    const std::u16string folder(dir.Path().begin(), dir.Path().end());
    Win32::CursorHandle cursor = Win32::LoadCursorFromFile((folder + u"/ATTACK.CUR").c_str());
    ASSERT_NE(cursor, nullptr); // found without regard to letter case
    EXPECT_EQ(Win32::LoadCursorFromFile((folder + u"/broken.cur").c_str()), nullptr);
    EXPECT_EQ(Win32::LoadCursorFromFile((folder + u"/missing.cur").c_str()), nullptr);

    // Starts from no cursor, so that setting the new one is a change whatever an earlier test left
    // behind.
    Win32::SetCursor(nullptr);
    Win32::SetCursor(cursor);
    Win32::SetCursor(cursor);
    EXPECT_EQ(Win32::GetCursor(), cursor);
    EXPECT_TRUE(Win32::DestroyCursor(cursor));
    // Destroying the current cursor also clears it, so no dead handle is returned.
    EXPECT_EQ(Win32::GetCursor(), nullptr);
    // The trace names the file as the caller spelled it, not as it is stored on disk.
    EXPECT_EQ(dir.ReadBytes("trace.txt").find("cursor changed: ATTACK.CUR\n") != std::string::npos, true);

    const Win32::Rect clip{100, 100, 200, 150};
    ASSERT_TRUE(Win32::ClipCursor(&clip));
    Win32::SetCursorPos(0, 1000);
    Win32::Point p;
    Win32::GetCursorPos(p);
    // The clip's right and bottom edges are exclusive: x rises from 0 to 100, and y falls from
    // 1000 to 150 - 1 = 149.
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 149);
    ASSERT_TRUE(Win32::ClipCursor(nullptr));
    EXPECT_FALSE(Win32::IsCursorClipped());
}

TEST(Win32Platform, MessageBoxesNeverBlockAndAreTraced)
{
    QmTest::ScratchFolder dir;
    TraceScope trace(dir / "trace.txt");
    EXPECT_EQ(Win32::MessageBox(nullptr, u"Text\nmore", u"Caption", Win32::kMbOk | Win32::kMbIconExclamation),
              Win32::kIdOk);
    // The line break in the text becomes a space, which keeps one box on one trace line.
    EXPECT_EQ(dir.ReadBytes("trace.txt"), "message box: Caption | Text more\n");
}

TEST(Win32Platform, FailureSwitchNamesServices)
{
    ::setenv("QM_PLATFORM_FAIL", " Physics , graphics", 1);
    // Names are separated by commas, trimmed and compared without regard to case, but only as a
    // whole, so "phys" does not match.
    EXPECT_TRUE(Win32::IsServiceFailing("physics"));
    EXPECT_TRUE(Win32::IsServiceFailing("GRAPHICS"));
    EXPECT_FALSE(Win32::IsServiceFailing("sound"));
    EXPECT_FALSE(Win32::IsServiceFailing("phys"));
    ::unsetenv("QM_PLATFORM_FAIL");
    // The same name was failing a moment ago, so the answer must follow the variable and not be
    // remembered from the first call.
    EXPECT_FALSE(Win32::IsServiceFailing("physics"));
}

TEST(Win32Platform, BitmapResources)
{
    Win32::Bitmap bitmap;
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.pixels = {1, 2};
    // A 2 x 2 bitmap needs four pixels and has one. The refusal must also leave id 7 free, since
    // the next registration uses it.
    EXPECT_FALSE(Win32::RegisterBitmapResource(7, Win32::Bitmap{2, 2, {1}}));
    ASSERT_TRUE(Win32::RegisterBitmapResource(7, bitmap));
    Win32::Bitmap loaded;
    ASSERT_TRUE(Win32::LoadBitmapResource(7, loaded));
    EXPECT_EQ(loaded.pixels, bitmap.pixels);
    Win32::UnregisterBitmapResource(7);
    EXPECT_FALSE(Win32::LoadBitmapResource(7, loaded));
}

// A close signal whose orderly quit never ends (a frame that stalls for good) still ends the
// process once the quit's bound has passed, with status 1 and a line that says why; without a
// signal nothing is ended.
TEST(Win32CloseSignalsDeathTest, AQuitThatOutlastsItsBoundEndsTheProcess)
{
    // This style runs the test binary afresh for the child instead of only forking, which matters
    // once a process has had several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child never reads its messages, so the signal cannot lead to an orderly exit and only
    // the bound of 100 ms can end it. The loop is needed because pause returns after a handled
    // signal.
    EXPECT_EXIT(
        {
            Win32::InstallCloseSignals(std::chrono::milliseconds(100));
            ::raise(SIGTERM);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(1), "did not end within its bound after the close signal");
    // Sleeps five times the bound before leaving. Exit code 7 instead of 1 shows that the
    // countdown starts with a signal, not with the installation.
    EXPECT_EXIT(
        {
            Win32::InstallCloseSignals(std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
