// Parses an interface image address as a movie would hand it to the image loader, and asks whether
// a "FILE:" path of it may be shown; neither may fail on any text.
#include "gui/framework/ScaleformManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const std::string address(reinterpret_cast<const char*>(data), size);
    const GUI::ImageAddress image = GUI::ParseImageAddress(address.c_str());
    if (image.name.Length() > address.size())
        std::abort();
    GUI::IsImageFileAllowed(image.name);
    return 0;
}
