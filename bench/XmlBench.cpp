// Ten XmlLocate paths over a 16 KiB device description and a SOAP response beside Expat parsing
// the same bytes with empty handlers, in the same run. The kit's reader scans in place and stops
// at what it looks for; Expat reads every byte. The table after the run gives the ratios.
#include "bench/FigureReporter.h"
#include "online/sdk/kit/KitXml.h"

#define XML_UNICODE
#include <expat.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{
const std::string& XmlBenchDescription()
{
    // The text is built on the first call and shared after that. Both benchmarks call this before
    // their timing loop, so building it is never part of a figure.
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
                        "<specVersion><major>1</major><minor>0</minor></specVersion>\n<device>\n";
        int n = 0;
        // The size is checked before each append, so services are added until the text has reached
        // 16384 - 400 = 15984 bytes. The margin leaves room for the closing block, and the total
        // lands near 16 KiB rather than exactly on it.
        while (t.size() < 16 * 1024 - 400)
        {
            const std::string i = std::to_string(n++);
            t += "<!-- service " + i + " -->\n<service kind=\"wan\"><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:" +
                 i + "</serviceType><serviceId>urn:upnp-org:serviceId:L3F" + i +
                 "</serviceId><controlURL>/ctl/L3F" + i + "</controlURL></service>\n";
        }
        // The nested device comes after all the services, so the paths through deviceList have
        // their targets at the far end of the text.
        t += "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
             "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
             "<controlURL>/ctl/IPConn</controlURL></service></serviceList></device></deviceList>\n</device>\n</root>\n";
        return t;
    }();
    return text;
}

const char* const XmlBenchSoap =
    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:GetExternalIPAddressResponse "
    "xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"><NewExternalIPAddress>10.20.30.40"
    "</NewExternalIPAddress></u:GetExternalIPAddressResponse></s:Body></s:Envelope>";

// Nine paths, which the SOAP lookup brings to ten. The last one names an element the description
// does not have, so a search that fails is measured too.
const char* const XmlBenchPaths[] = {
    "root.specVersion.major",
    "root.specVersion.minor",
    "root.device.service",
    "root.device.service.serviceType",
    "root.device.service.controlURL",
    "root.device.deviceList.device.deviceType",
    "root.device.deviceList.device.serviceList.service.serviceType",
    "root.device.deviceList.device.serviceList.service.controlURL",
    "root.device.missing",
};

void BM_XmlLocatePaths(benchmark::State& state)
{
    const std::string& description = XmlBenchDescription();
    char buffer[128];
    for (auto _ : state)
    {
        for (const char* path : XmlBenchPaths)
            benchmark::DoNotOptimize(XmlText(XmlLocate(description.c_str(), path), buffer, sizeof buffer, ""));
        // The wildcards stand where the reply has its namespace prefixes, s and u.
        benchmark::DoNotOptimize(XmlText(
            XmlLocate(XmlBenchSoap, "%*:Envelope.%*:Body.%*:GetExternalIPAddressResponse.NewExternalIPAddress"), buffer,
            sizeof buffer, ""));
    }
}

void XmlBenchParse(const char* bytes, size_t length)
{
    // A parser that has taken its final piece cannot start another document as it is, so each call
    // makes and frees its own, and that cost is part of the figure.
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    // The final 1 marks these bytes as the last piece, so the whole document is parsed in this one
    // call.
    benchmark::DoNotOptimize(XML_Parse(parser, bytes, static_cast<int>(length), 1));
    XML_ParserFree(parser);
}

void BM_ExpatEmptyHandlers(benchmark::State& state)
{
    const std::string& description = XmlBenchDescription();
    const std::string soap = XmlBenchSoap;
    for (auto _ : state)
    {
        XmlBenchParse(description.data(), description.size());
        XmlBenchParse(soap.data(), soap.size());
    }
}
}

BENCHMARK(BM_ExpatEmptyHandlers);
BENCHMARK(BM_XmlLocatePaths);

int main(int argc, char** argv)
{
    // These strings repeat the benchmark function names, so a renamed function must be renamed
    // here as well.
    BenchSupport::PairReporter reporter({{"BM_XmlLocatePaths", "BM_ExpatEmptyHandlers"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
