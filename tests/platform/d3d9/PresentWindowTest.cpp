// What a drawing device presents reaches its window: on a display of the test's own the game's
// window shows the back buffer, scaled to its client area, whether the device's window or a
// window handed to Present shows it; a window that is not on a display gets no frame, so that
// nothing is read back for it.

#include "tests/platform/d3d9/D3D9Fixture.h"
#include "platform/win32/Desktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/xvfb/XvfbDisplay.h"

namespace PresentWindowTestLocal
{
constexpr UINT kWidth = 80;
constexpr UINT kHeight = 60;

// The back buffer in one colour with its upper-left quarter in the other (so that a frame shown
// upside down or mirrored is told apart); presented.
void PresentQuarter(IDirect3DDevice9* device, HWND window, D3DCOLOR rest, D3DCOLOR quarter)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, rest, 1.0f, 0), D3D_OK);
    const D3DRECT corner{0, 0, LONG(kWidth / 2), LONG(kHeight / 2)};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, quarter, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, window, nullptr), D3D_OK);
    D3D9StandIn::Control::FinishDrawing(device);
}

class PresentWindow : public D3D9Test::DeviceFixture
{
protected:
    void SetUp() override
    {
        D3D9Test::DeviceFixture::SetUp();
        D3D9StandIn::Control::SetDrawing(true);
        if (!D3D9StandIn::Control::DrawingAvailable())
            GTEST_SKIP() << "no OpenGL 4.5 context on this machine";
    }

    IDirect3DDevice9* DeviceOf(HWND deviceWindow)
    {
        D3DPRESENT_PARAMETERS p = D3D9Test::WindowedParameters(deviceWindow, kWidth, kHeight);
        IDirect3DDevice9* made = nullptr;
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, deviceWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p, &made),
                  D3D_OK);
        return made;
    }
};

TEST_F(PresentWindow, AWindowOffTheDisplayGetsNoFrame)
{
    const QmTest::ScopedEnv headless("QM_HEADLESS", "1");
    HWND game = Win32::CreateWindow(Win32::kWsExAppWindow, u"D3D9TestWindow", u"Game", Win32::kWsPopup, 0, 0, 160,
                                    120, nullptr, nullptr);
    ASSERT_FALSE(Win32::IsWindowOnScreen(game));
    IDirect3DDevice9* device = DeviceOf(game);
    ASSERT_NE(device, nullptr);
    PresentQuarter(device, nullptr, 0xFFFF0000, 0xFF0000FF);
    PresentQuarter(device, window, 0xFFFF0000, 0xFF0000FF);
    EXPECT_EQ(Win32::GetPresentedPixelCount(game), 0u);
    EXPECT_EQ(Win32::GetPresentedPixelCount(window), 0u);
    EXPECT_EQ(device->Release(), 0u);
    Win32::DestroyWindow(game);
}

TEST_F(PresentWindow, TheGamesWindowOnTheDisplayShowsTheBackBuffer)
{
    QmTest::XvfbDisplay display(640, 480);
    if (!display.Started())
        GTEST_SKIP() << "no display of the test's own: " << display.Problem();
    const QmTest::ScopedEnv x11("DISPLAY", display.Name());
    const QmTest::ScopedEnv bus(QmTest::XvfbDisplay::kSessionBus, QmTest::XvfbDisplay::kNoSessionBus);
    const QmTest::ScopedEnv headless("QM_HEADLESS", "0");
    HWND game = Win32::CreateWindow(Win32::kWsExAppWindow, u"D3D9TestWindow", u"Game", Win32::kWsPopup, 0, 0, 160,
                                    120, nullptr, nullptr);
    ASSERT_TRUE(Win32::IsWindowOnScreen(game));
    Win32::ShowWindow(game, Win32::kSwShow);
    // The device's window is a headless one: the frame goes where Present sends it.
    IDirect3DDevice9* device = DeviceOf(window);
    ASSERT_NE(device, nullptr);

    struct Frame
    {
        D3DCOLOR rest, quarter;
        uint32_t shownRest, shownQuarter;
    };
    // Each present replaces what the window shows; the back buffer's format has no alpha to show.
    const Frame frames[] = {
        {0xFFFF0000, 0xFF0000FF, 0xFF0000, 0x0000FF},
        {0x8000FF00, 0x00FFFFFF, 0x00FF00, 0xFFFFFF},
    };
    for (const Frame& f : frames)
    {
        PresentQuarter(device, game, f.rest, f.quarter);
        EXPECT_EQ(Win32::GetPresentedPixelCount(game), size_t(kWidth) * kHeight);
        Win32::PumpDesktop();
        const unsigned long shown = display.FindWindow("Game");
        ASSERT_NE(shown, 0u);
        int32_t left = 0, top = 0, width = 0, height = 0;
        ASSERT_TRUE(display.WindowArea(shown, left, top, width, height));
        ASSERT_EQ(width, 160);
        ASSERT_EQ(height, 120);
        QmTest::ScreenPicture picture;
        ASSERT_TRUE(display.Capture(picture));
        // The quarter is scaled from 40 x 30 to 80 x 60: its corners and the rest's corners.
        EXPECT_EQ(picture.At(left + 2, top + 2), f.shownQuarter);
        EXPECT_EQ(picture.At(left + 77, top + 57), f.shownQuarter);
        EXPECT_EQ(picture.At(left + 82, top + 2), f.shownRest);
        EXPECT_EQ(picture.At(left + 2, top + 62), f.shownRest);
        EXPECT_EQ(picture.At(left + 157, top + 117), f.shownRest);
    }
    EXPECT_EQ(device->Release(), 0u);
    Win32::DestroyWindow(game);
    Win32::PumpDesktop();
    // The desktop set the window layer's desktop to the display's size; the next test has its own.
    Win32::ChangeDisplaySize(1920, 1080);
    Win32::Message m;
    while (Win32::PeekMessage(m, nullptr, true))
    {
    }
}
}
