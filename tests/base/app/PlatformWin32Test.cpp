#include "AppTestSupport.h"

#include "base/app/PlatformWin32.h"
#include "base/app/QMThreadManager.h"
#include "base/app/YDWinApp.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Signals.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

using YDBase::YDString;

namespace
{
std::string ValidCursor()
{
    std::string bytes(32, '\0');
    bytes[2] = 2;  // type: cursor
    bytes[4] = 1;  // one image
    bytes[14] = 10; // image size
    bytes[18] = 22; // image offset
    return bytes;
}

class Platform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        YDBase::CoreServices::Create();
        m_world.Write("cursors/attack.cur", ValidCursor());
        m_world.Write("cursors/standard.cur", ValidCursor());
        YDBase::GetPathCategories()->Add(YDString(u"CURSORS"), YDString((m_world.Path() + "/cursors/").c_str()));
        m_platform = std::make_unique<Ydrin::PlatformWin32>(nullptr, nullptr, 1);
        ASSERT_TRUE(m_platform->CreateMainWindow());
        m_window = m_platform->GetWindowHandle();
    }
    void TearDown() override
    {
        m_platform.reset();
        YDWinApp::Destroy();
        YDBase::CoreServices::Destroy();
    }
    intptr_t Send(uint32_t message, uintptr_t w = 0, intptr_t l = 0)
    {
        return Win32::SendMessage(m_window, message, w, l);
    }
    // Runs the frame's pump and reports whether the quit message came.
    bool Pump()
    {
        int32_t code = 0;
        return m_platform->PumpMessages(code);
    }

    static std::vector<std::string> EventsWith(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& e : AppTest::Events().Events())
        {
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        }
        return found;
    }

    AppTest::World m_world;
    AppTest::Services m_services;
    std::unique_ptr<Ydrin::PlatformWin32> m_platform;
    Win32::WindowObject* m_window = nullptr;
};

std::vector<uint8_t> InstallerResult(int32_t code, const std::u16string& text, size_t extraBytes = 0)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * i)));
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.insert(bytes.end(), extraBytes, 'Z');
    return bytes;
}
}

TEST_F(Platform, MainWindowIsMadeFromTheOptionsAndLoadsTheCursors)
{
    EXPECT_EQ(Win32::GetClassName(m_window), u"Quellmoor");
    EXPECT_EQ(Win32::GetWindowText(m_window), u"Quellmoor");
    int32_t left = 0, top = 0, width = 0, height = 0;
    m_platform->GetClientArea(left, top, width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // Present files give cursors; missing ones leave a null entry.
    EXPECT_NE(m_platform->FindCursor(YDString(u"attack.cur")), nullptr);
    EXPECT_EQ(m_platform->FindCursor(YDString(u"door.cur")), nullptr);
}

TEST_F(Platform, CursorNamesMatchWithOrWithoutTheirExtension)
{
    m_platform->SetCursorByName(YDString(u"Attack"));
    EXPECT_EQ(m_platform->GetCurrentCursor(), nullptr); // the mouse is not inside yet

    Send(Win32::kWmNcHitTest); // the mouse enters: the standard cursor
    EXPECT_TRUE(m_platform->IsMouseInside());
    EXPECT_TRUE(m_services.input.mouseInside);
    EXPECT_EQ(m_platform->GetCurrentCursor(), m_platform->FindCursor(YDString(u"standard.cur")));
    m_platform->SetCursorByName(YDString(u"Attack"));
    Win32::CursorObject* attack = m_platform->GetCurrentCursor();
    EXPECT_EQ(attack, m_platform->FindCursor(YDString(u"attack.cur")));
    m_platform->SetCursorByName(YDString(u"attack.cur"));
    EXPECT_EQ(m_platform->GetCurrentCursor(), attack);
    m_platform->SetCursorByName(YDString(u"door")); // failed to load: the cursor stays
    EXPECT_EQ(m_platform->GetCurrentCursor(), attack);

    Send(Win32::kWmMouseLeave);
    EXPECT_FALSE(m_platform->IsMouseInside());
    EXPECT_EQ(m_services.input.mouseX, -1);
}

TEST_F(Platform, InstallerResultsAreReadWithinTheirByteCount)
{
    struct Case
    {
        const char* what;
        uintptr_t kind;
        std::vector<uint8_t> bytes;
        uint32_t byteCount; // as the sender claims it
        bool delivered;
        std::u16string id;
    };
    const std::vector<uint8_t> whole = InstallerResult(-3, u"addin7");
    const Case cases[] = {
        {"id without terminator", 1, whole, static_cast<uint32_t>(whole.size()), true, u"addin7"},
        {"count cuts the id", 1, whole, 8, true, u"ad"},
        {"odd last byte dropped", 1, InstallerResult(5, u"ab", 1), 9, true, u"ab"},
        {"terminator ends the id", 1, InstallerResult(5, std::u16string(u"ab\0cd", 5)), 14, true, u"ab"},
        {"code only", 1, InstallerResult(9, u""), 4, true, u""},
        {"shorter than a code", 1, InstallerResult(9, u""), 3, false, u""},
        {"another kind", 2, whole, static_cast<uint32_t>(whole.size()), false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_services.online.installerResults.clear();
        Win32::CopyData data{c.kind, c.byteCount, c.bytes.data()};
        EXPECT_EQ(Send(Win32::kWmCopyData, 0, reinterpret_cast<intptr_t>(&data)), 0);
        ASSERT_EQ(m_services.online.installerResults.size(), c.delivered ? 1u : 0u);
        if (c.delivered)
        {
            EXPECT_EQ(m_services.online.installerResults[0].first, c.id);
        }
    }
    Win32::CopyData empty{1, 100, nullptr};
    Send(Win32::kWmCopyData, 0, reinterpret_cast<intptr_t>(&empty));
    EXPECT_TRUE(m_services.online.installerResults.empty());
}

TEST_F(Platform, BackQuoteOpensTheConsoleOnlyWhenAllowed)
{
    YDWinApp* app = YDWinApp::Create(m_platform.get());
    Send(Win32::kWmChar, u'`');
    EXPECT_TRUE(m_services.console.typed.empty());
    EXPECT_EQ(m_services.input.typed, u"`"); // typed text for the interface instead
    EXPECT_FALSE(app->IsConsoleOpen());

    app->ParseCommandLine(YDString(u"-enabledeveloperconsole"), false);
    Send(Win32::kWmChar, u'`');
    EXPECT_TRUE(app->IsConsoleOpen());
    Send(Win32::kWmChar, u'x');
    EXPECT_EQ(m_services.input.typed, u"`"); // the console has the keyboard
    Send(Win32::kWmChar, u'\r');
    EXPECT_FALSE(app->IsConsoleOpen());
    EXPECT_EQ(m_services.console.typed, u"`x\r");
    EXPECT_EQ(AppTest::Events().Count("input:console-on"), 1u);
    EXPECT_EQ(AppTest::Events().Count("input:console-off"), 1u);
}

TEST_F(Platform, AltReturnTogglesFullScreenAndTheAltKeyOpensNoMenu)
{
    Send(Win32::kWmSysKeyUp, Win32::kVkReturn);
    EXPECT_TRUE(m_services.options.GetBool(u"FullScreen"));
    EXPECT_EQ(AppTest::Events().Count("options:commit"), 1u);
    Send(Win32::kWmSysKeyUp, Win32::kVkMenu);
    EXPECT_EQ(AppTest::Events().Count("options:commit"), 1u);
    EXPECT_EQ(Send(Win32::kWmSysCommand, Win32::kScKeyMenu), 0);
}

TEST_F(Platform, PrintScreenReachesTheInputOnlyWhileActive)
{
    Win32::SetForegroundWindow(m_window); // activates: the hot key is ours
    EXPECT_TRUE(m_platform->IsActive());
    ASSERT_TRUE(Win32::PressHotKey(0, Win32::kVkSnapshot));
    Pump();
    Send(Win32::kWmKeyUp, Win32::kVkSnapshot);
    EXPECT_EQ(AppTest::Events().Count("input:printscreen-down"), 1u);
    EXPECT_EQ(AppTest::Events().Count("input:printscreen-up"), 1u);

    Win32::DeactivateApplication();
    EXPECT_FALSE(m_platform->IsActive());
    EXPECT_FALSE(Win32::PressHotKey(0, Win32::kVkSnapshot));
}

TEST_F(Platform, KeysGoToTheInputWithTheirCharacters)
{
    Win32::PostMessage(m_window, Win32::kWmKeyDown, 'A', 0);
    Win32::PostMessage(m_window, Win32::kWmKeyDown, Win32::kVkUp, 0);
    Pump();
    EXPECT_TRUE(AppTest::Events().Has("input:key 65 down 97"));
    EXPECT_TRUE(AppTest::Events().Has("console:history-back"));
    EXPECT_EQ(m_services.input.typed, u"a"); // the translated character message
}

TEST_F(Platform, TheCloseSignalEndsThePumpWithExitCodeZero)
{
    Win32::RaiseCloseSignal();
    int32_t code = -1;
    EXPECT_TRUE(m_platform->PumpMessages(code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(Win32::IsWindow(m_window));
    EXPECT_TRUE(m_platform->DestroyMainWindow());
}

TEST_F(Platform, CursorEdgesAndLocking)
{
    m_services.graphics.width = 800;
    m_services.graphics.height = 600;
    struct Case
    {
        int32_t x, y, edgeX, edgeY;
    };
    for (const Case& c : {Case{0, 300, -1, 0}, Case{799, 599, 1, 1}, Case{400, 300, 0, 0}, Case{798, 1, 0, 0}})
    {
        m_platform->SetCursorPosition(c.x, c.y);
        int32_t x = 9, y = 9;
        ASSERT_TRUE(m_platform->GetCursorEdge(x, y));
        EXPECT_EQ(x, c.edgeX) << c.x;
        EXPECT_EQ(y, c.edgeY) << c.y;
    }

    m_services.input.mouseX = 10;
    m_services.input.mouseY = 20;
    m_platform->LockCursor();
    EXPECT_TRUE(m_platform->IsCursorLocked());
    Win32::Rect clip;
    Win32::GetClipCursor(clip);
    EXPECT_EQ(clip.right - clip.left, 1);
    EXPECT_EQ(m_services.input.mouseX, -1);
    Send(Win32::kWmMouseMove, 0, (25 << 16) | 15);
    EXPECT_EQ(m_services.input.mouseX, -1); // locked: no position
    m_platform->UnlockCursor();
    EXPECT_FALSE(m_platform->IsCursorLocked());
    EXPECT_FALSE(Win32::IsCursorClipped());
    EXPECT_EQ(m_services.input.mouseX, 15);
    EXPECT_EQ(m_services.input.mouseY, 25);
}

TEST_F(Platform, DisplayChangesApplyOnceAndFallBackToAWindow)
{
    ASSERT_TRUE(m_platform->RequestDisplayChange(1024, 768, 0));
    m_services.graphics.failModeChange = true;
    m_platform->ApplyDisplayChange();
    EXPECT_FALSE(m_platform->IsDisplayChangePending());
    EXPECT_EQ(EventsWith("graphics:mode"),
              (std::vector<std::string>{"graphics:mode 1024x768 full", "graphics:mode -1x-1 window"}));
    m_platform->ApplyDisplayChange(); // nothing pending
    EXPECT_EQ(EventsWith("graphics:mode").size(), 2u);
}

TEST_F(Platform, TheWaitForABusyRenderThreadEndsWhenItCannotDrain)
{
    m_services.driver.busy = true;
    // A single-threaded renderer has no render thread to wait for.
    m_platform->RequestDisplayChange(640, 480, 1);
    m_platform->ApplyDisplayChange();
    EXPECT_EQ(m_services.driver.busyQueries, 1);

    // A stopping manager will not drain the render thread either.
    m_services.graphics.multiThreaded = true;
    Ydrin::QMThreadManager manager;
    Multithreading::SetThreadManager(&manager);
    manager.StopAll();
    m_platform->RequestDisplayChange(640, 480, 1);
    m_platform->ApplyDisplayChange();
    Multithreading::SetThreadManager(nullptr);
    EXPECT_FALSE(m_platform->IsDisplayChangePending());
}
