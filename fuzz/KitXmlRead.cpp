// Reads a gateway's XML text as the port mapper does: the SOAP and description paths, every
// element's text, number, address and attributes along the sibling chain. Nothing may read past
// the terminator.
#include "online/sdk/kit/KitXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    char buffer[64];
    const char* paths[] = {"%*:Envelope.%*:Body.%*:GetExternalIPAddressResponse.NewExternalIPAddress",
                           "root.device.serviceList.service", "a.b", "%*"};
    for (const char* path : paths)
    {
        const char* found = XmlLocate(text.c_str(), path);
        for (int steps = 0; found && steps < 200; ++steps)
        {
            XmlText(found, buffer, sizeof buffer, "");
            XmlNumber(found, 0);
            XmlAddress(found, 0);
            XmlAttribute(found, "a", buffer, sizeof buffer, nullptr);
            XmlAttributeNumber(found, "b", 0);
            XmlLocate(found, ".%*");
            found = XmlNextSame(found);
        }
    }
    int32_t items = 0;
    for (const char* p = text.c_str(); p && items < 10000; p = XmlNext(p), ++items)
        XmlText(p, buffer, sizeof buffer, nullptr);
    return 0;
}
