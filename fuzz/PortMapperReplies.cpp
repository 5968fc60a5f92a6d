// Feeds the port mapper's two readers of what a gateway sends: the first byte chooses the search
// reply (from a fixed source address) or the device description; the rest is the text. Any bytes
// must be read within the text, and every URL a description leaves behind must stay on the
// replying host.
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/PortMapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    PortMapper* mapper = PortMapperAcquire();
    if (!mapper)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr uint32_t source = 0xC0A80101u;  // 192.168.1.1
    if (data[0] & 1)
        PortMapperReadSearchReply(mapper, text.c_str(), source);
    else
    {
        PortMapperReadSearchReply(mapper,
                                  "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:WANConnectionDevice:1\r\n"
                                  "Location: http://192.168.1.1:5000/d.xml\r\n\r\n",
                                  source);
        PortMapperReadDescription(mapper, text.c_str());
        const int32_t services = PortMapperQuery(mapper, KitCode("nsvc"), 0, nullptr, 0);
        if (services < 0 || services > 4)
            std::abort();
        for (int32_t i = 0; i < services; ++i)
        {
            char url[256] = {};
            PortMapperQuery(mapper, KitCode("ctrl"), i, url, sizeof url);
            // A scheme is the same in any letter case ("Http://" from a base is the gateway's).
            if (strncasecmp(url, "http://192.168.1.1", 18) != 0)
                std::abort();
        }
    }
    PortMapperRelease(mapper);
    return 0;
}
