#include "graphics/renderer/GraphicsInternal.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "resources/images/BlackJpeg.h"
#include "resources/images/JPGFileAccess.h"
#include "platform/win32/FailureSwitch.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <thread>

namespace Ydrin
{
namespace
{
constexpr auto kPresentInterval = std::chrono::microseconds(16667);
}

GraphicsInternal::~GraphicsInternal()
{
    Shutdown();
}

bool GraphicsInternal::OpenDevice(Win32::WindowObject* window, int32_t width, int32_t height, bool fullScreen, bool)
{
    if (Win32::IsServiceFailing("graphics"))
    {
        QM_LOG(Graphics, u"No graphics device could be created");
        return false;
    }
    if (m_drivers)
    {
        D3DDriver::D3DGraphicsDriver* driver = m_drivers->CreateDriver(window, width, height, !fullScreen);
        if (!driver)
        {
            QM_LOG(Graphics, u"No graphics device could be created");
            return false;
        }
        if (!driver->GetCapabilitiesDriver()->SupportsShaderModel(2))
        {
            QM_LOG(Graphics, u"The graphics device does not support shader model 2.0");
            m_drivers->DestroyDriver();
            return false;
        }
    }
    m_window = window;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;
    m_deviceOpen = true;
    m_nextPresent = std::chrono::steady_clock::now();
    // The machine's video defaults follow from the adapter once there is one.
    GetOptions().SetVideoDefaults(m_videoMemory);
    return true;
}

bool GraphicsInternal::SupportsMultisampleCount(int32_t count) const
{
    return std::find(m_multisampleCounts.begin(), m_multisampleCounts.end(), count) != m_multisampleCounts.end();
}

bool GraphicsInternal::SetMovieSound(bool on)
{
    if (!m_hasMoviePlayer)
        return false;
    m_movieSound = on;
    return true;
}

void GraphicsInternal::SetAdapter(std::vector<DisplayMode> modes, std::vector<int32_t> multisampleCounts,
                                  uint32_t maxAnisotropy)
{
    m_modes = std::move(modes);
    m_multisampleCounts = std::move(multisampleCounts);
    m_maxAnisotropy = maxAnisotropy;
}

bool GraphicsInternal::ChangeDisplayMode(Win32::WindowObject* window, int32_t height, int32_t width, bool fullScreen)
{
    if (!m_deviceOpen)
        return false;
    if (width > 0 && height > 0)
    {
        m_width = width;
        m_height = height;
    }
    m_fullScreen = fullScreen;
    // The reset device shows its window again, which the platform hid for the change.
    Win32::ShowWindow(window, Win32::kSwShow);
    return true;
}

void GraphicsInternal::SetClearColor(float red, float green, float blue, float alpha)
{
    m_clear[0] = red;
    m_clear[1] = green;
    m_clear[2] = blue;
    m_clear[3] = alpha;
}

void GraphicsInternal::SetCaptureFolder(const YDBase::YDString& folder)
{
    m_captureFolder = folder;
    m_captureFrame = 0;
}

void GraphicsInternal::RenderFrame()
{
    // The last present found the device lost: recover it before this frame draws. A recovery that
    // cannot finish yet is tried again after the next present fails.
    D3DDriver::D3DGraphicsDriver* driver = m_drivers ? m_drivers->GetDriver() : nullptr;
    if (driver && !GetPresentResult())
    {
        if (!driver->RecoverLostDevice())
            QM_LOG(Graphics, u"The lost graphics device could not be recovered yet");
        SetPresentResult(true);
    }
    Ydrin::IGameClient& game = Ydrin::GetGame();
    game.UpdateGUI(std::min(m_frameTime, 0.1f), game.GetWorldFrameTime());
    ++m_framesRendered;
}

void GraphicsInternal::SetFrameTime(float frameSeconds, double totalSeconds)
{
    m_frameTime = frameSeconds;
    m_totalTime = totalSeconds;
}

bool GraphicsInternal::RequestScreenshot(const ScreenshotRequest& request)
{
    if (request.deferFirst || request.deferSecond)
    {
        m_deferredShots.push_back(request);
        return true;
    }
    return TakeScreenshot(request);
}

bool GraphicsInternal::TakeScreenshot(const ScreenshotRequest& request) const
{
    if (request.format != ScreenshotRequest::JpegFormat)
    {
        QM_LOG(Error, u"Screenshot %ls: picture format %d is not written", request.path.c_str(), request.format);
        return false;
    }
    const std::vector<uint8_t> picture = YDFileAccess::EncodeBlackJpeg(std::max(m_width, 1), std::max(m_height, 1));
    {
        YDFileAccess::FileAccess file(request.path, YDFileAccess::kGenericWrite, YDFileAccess::kCreateAlways,
                                      YDFileAccess::kHintSequential);
        if (picture.empty() || !file.IsOpen() || file.Write(picture.data(), 1, picture.size()) != picture.size())
        {
            QM_LOG(Error, u"Screenshot %ls could not be written", request.path.c_str());
            return false;
        }
    }
    YDFileAccess::ImageMetadata metadata;
    for (const auto& [name, value] : request.metadata)
        metadata[name] = value;
    YDFileAccess::JPGFileAccess image(request.path, YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                      YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
    if (!image.WriteMetadata(&metadata))
    {
        QM_LOG(Error, u"Screenshot %ls: its metadata could not be written", request.path.c_str());
        return false;
    }
    QM_LOG(General, u"Screenshot %ls written", request.path.c_str());
    return true;
}

void GraphicsInternal::EndFrame()
{
    for (const ScreenshotRequest& shot : m_deferredShots)
        TakeScreenshot(shot);
    m_deferredShots.clear();
    if (!m_deviceOpen)
        return;
    if (D3DDriver::D3DGraphicsDriver* driver = m_drivers ? m_drivers->GetDriver() : nullptr)
        SetPresentResult(driver->Present());
    ++m_framesEnded;
    // Presenting waits for the display's next refresh.
    const auto now = std::chrono::steady_clock::now();
    m_nextPresent = std::max(m_nextPresent + kPresentInterval, now);
    std::this_thread::sleep_until(m_nextPresent);
}

Graphics::ISceneInstance* GraphicsInternal::NewSceneInstance()
{
    if (!m_scenes)
        return nullptr;
    Graphics::ISceneInstance* scene = m_scenes->NewSceneInstance();
    if (scene)
        m_sceneInstances.push_back(scene);
    return scene;
}

void GraphicsInternal::DestroyScene(Graphics::ISceneInstance* scene)
{
    auto it = std::find(m_sceneInstances.begin(), m_sceneInstances.end(), scene);
    if (it == m_sceneInstances.end())
        return;
    m_sceneInstances.erase(it);
    if (m_currentScene == scene)
        m_currentScene = nullptr;
    m_scenes->DeleteSceneInstance(scene);
}

bool GraphicsInternal::Shutdown()
{
    // Also after a device that never opened.
    while (!m_sceneInstances.empty())
        DestroyScene(m_sceneInstances.back());
    m_deviceOpen = false;
    m_window = nullptr;
    if (m_drivers)
        m_drivers->DestroyDriver();
    return true;
}
}
