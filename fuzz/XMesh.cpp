// Reads a ".x" mesh file through the headless Direct3D 9's mesh loader and, when it loads, reads
// it back through the Direct3D driver's LoadXMesh: every index must lie inside the vertex lists.
#include "FuzzScratchFile.h"

#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DeviceSettings.h"
#include "graphics/driver/XMeshLists.h"
#include "platform/d3d9/D3DX9Mesh.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Window.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
D3DDriver::D3DGraphicsDriver& FuzzDriver()
{
    static D3DDriver::D3DGraphicsDriver* driver = [] {
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"XMeshFuzzWindow";
        Win32::RegisterClass(windowClass);
        Win32::WindowObject* window =
            Win32::CreateWindow(0, u"XMeshFuzzWindow", u"Fuzz", Win32::kWsPopup, 0, 0, 64, 64, nullptr, nullptr);
        D3DDriver::DeviceSettings settings;
        settings.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        D3DPRESENT_PARAMETERS& p = settings.presentParameters;
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        IDirect3DDevice9* device = nullptr;
        if (!direct3D || direct3D->CreateDevice(0, D3DDEVTYPE_HAL, window, settings.behaviorFlags,
                                                &settings.presentParameters, &device) != D3D_OK)
            std::abort();
        auto* made = new D3DDriver::D3DGraphicsDriver(settings, true, nullptr, window);
        made->SetDevice(device);
        return made;
    }();
    return *driver;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = QmFuzz::ScratchPath(".x");
    if (!QmFuzz::WriteInput(path, data, size))
        return 0;
    Graphics::XMeshLists lists;
    if (!FuzzDriver().LoadXMesh(path.c_str(), lists))
    {
        if (!lists.positions.empty() || !lists.indices.empty())
            std::abort();
        return 0;
    }
    for (uint32_t index : lists.indices)
        if (index >= lists.positions.size())
            std::abort();
    if (lists.indices.size() % 3 != 0 || lists.indices.empty())
        std::abort();
    return 0;
}
