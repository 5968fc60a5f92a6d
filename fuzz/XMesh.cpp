// Reads a ".x" mesh file through the headless Direct3D 9's mesh loader and, when it loads, reads
// it back through the Direct3D driver's LoadXMesh: every index must lie inside the vertex lists.
#include "FuzzScratchFile.h"

#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/XMeshLists.h"
#include "platform/d3d9/D3DX9Mesh.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Window.h"
#include "tests/graphics/driver/HeadlessDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
D3DDriver::D3DGraphicsDriver& FuzzDriver()
{
    static D3DDriver::D3DGraphicsDriver* driver =
        DriverTest::MakeHeadlessDriver(u"XMeshFuzzWindow", D3DCREATE_HARDWARE_VERTEXPROCESSING);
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
