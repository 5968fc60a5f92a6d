#include "resources/console/ConsoleResourceFiles.h"

#include "base/console/Console.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <cstring>

namespace YDResMan
{
namespace
{
// Console files are small and read on the update thread; the usual wait priority is enough.
constexpr uint32_t ConsoleFilePriority = 3;

bool ReadConsoleFile(const YDBase::YDString& name, YDBase::YDDynArray<uint8_t>& data)
{
    ResourceHandle handle = RequestResourceAndWait(name, ConsoleFilePriority);
    const uint8_t* bytes = handle.GetData();
    const uint32_t size = handle.GetSize();
    if (!bytes || size == 0 || size > static_cast<uint32_t>(INT32_MAX))
        return false;
    data.Resize(static_cast<int32_t>(size));
    std::memcpy(data.Data(), bytes, size);
    return true;
}
}

void InstallConsoleFileReader()
{
    Console::SetConsoleFileReader(&ReadConsoleFile);
}
}
