#include "online/sdk/kit/PortMapper.h"

#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/KitXml.h"
#include "online/sdk/kit/UdpPort.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t PortMapperTag = KitCode("upnp");
constexpr uint32_t PortMapperSsdpAddress = 0xEFFFFFFAu;  // 239.255.255.250
constexpr uint16_t PortMapperSsdpPort = 1900;
constexpr uint32_t PortMapperSearchPeriod = 15000;
constexpr int32_t PortMapperMaxServices = 4;
constexpr int32_t PortMapperDatagram = 1024;
// Devices visited while looking for the WAN connection device: far more than any gateway nests.
constexpr int32_t PortMapperMaxDevices = 256;
constexpr const char* PortMapperDescription = "Zarvo Tunnel";

enum PortMapperCommand : int32_t
{
    MapperIdle = 0,
    MapperSearching = 1,
    MapperDeviceDescription = 2,
    MapperServiceDescription = 3,
    MapperStateVariable = 4,
    MapperExternalAddress = 5,
    MapperGetMapping = 6,
    MapperDeleteMapping = 7,
    MapperAddMapping = 8,
};

enum PortMapperStatusBit : uint32_t
{
    MapperReplyArrived = 1,
    MapperDescriptionRead = 2,
    MapperExternalKnown = 4,
    MapperMappingAdded = 8,
    MapperMappingDeleted = 16,
};

const char PortMapperSearch[] = "M-SEARCH * HTTP/1.1\r\nHost:239.255.255.250:1900\r\n"
                                "ST:urn:schemas-upnp-org:device:WANConnectionDevice:1\r\n"
                                "Man:\"ssdp:discover\"\r\nMX:3\r\n\r\n";
static_assert(sizeof PortMapperSearch == 132, "the search goes with its terminating zero");

const PortMapperScriptEntry PortMapperScriptDiscover[] = {
    {KitCode("disc"), 0}, {KitCode("desc"), 0}, {KitCode("gadr"), 0}, {0, 0}};
const PortMapperScriptEntry PortMapperScriptAdd[] = {{KitCode("gprt"), 0}, {KitCode("aprt"), 0}, {0, 0}};
const PortMapperScriptEntry PortMapperScriptTest[] = {
    {KitCode("disc"), 0}, {KitCode("desc"), 0}, {KitCode("sdsc"), 0}, {KitCode("gadr"), 0}, {KitCode("gprt"), 0},
    {KitCode("aprt"), 0}, {KitCode("dprt"), 0}, {KitCode("host"), 0}, {KitCode("aprt"), 0}, {KitCode("gprt"), 0},
    {KitCode("dprt"), 0}, {KitCode("host"), -1}, {KitCode("extp"), 0}, {KitCode("aprt"), 0}, {KitCode("gprt"), 0},
    {KitCode("dprt"), 0}, {KitCode("extp"), 3000}, {KitCode("aprt"), 0}, {KitCode("gprt"), 0}, {KitCode("dprt"), 0},
    {0, 0}};

struct PortMapperService
{
    char type[64] = {};
    char description[128] = {};
    char control[128] = {};
};

// Cleared as one block by 'disc'.
struct PortMapperDiscovery
{
    char location[128] = {};
    char urlBase[64] = {};
    char udn[64] = {};
    char device[127] = {};
    bool discovered = false;
    uint32_t external = 0;
    uint32_t mappedClient = 0;
    int32_t mappedPort = 0;
    char mappedDescription[31] = {};
    uint8_t mappedEnabled = 0;
    int32_t serviceCount = 0;
    PortMapperService services[PortMapperMaxServices];
    // The address the search reply came from: the one host this gateway may name.
    uint32_t gateway = 0;
};
}

struct PortMapper
{
    int32_t references = 0;
    void* group = nullptr;
    UdpPort* udp = nullptr;
    HttpClient* http = nullptr;
    uint32_t localAddress = 0;
    uint32_t lastSearch = 0;
    KitSockAddr ssdp;
    uint32_t status = 0;
    int32_t service = 0;
    PortMapperDiscovery discovery;
    int32_t command = MapperIdle;
    int32_t bodyLength = 0;
    int32_t error = 0;
    int32_t remoteHost = 0;
    int32_t externalPort = 3658;
    int32_t internalPort = 3658;
    int32_t lease = 14400;
    const PortMapperScriptEntry* script = nullptr;
    int32_t scriptIndex = 0;
    bool busy = false;
    bool enabled = true;
    bool mappingExists = false;
    int32_t verbosity = 0;
    bool bound = false;
    char action[64] = {};
    char body[2048] = {};
    char response[16384] = {};
};

namespace
{
PortMapper* g_portMapper = nullptr;

void PortMapperLinkPump(void* reference, uint32_t) { PortMapperPump(static_cast<PortMapper*>(reference)); }

// The host of "scheme://host[:port]/..." as an address (host order); 0 when it is not dotted.
uint32_t PortMapperUrlHost(const char* url)
{
    const char* p = std::strstr(url, "//");
    if (!p)
        return 0;
    p += 2;
    char host[32] = {};
    int32_t length = 0;
    while (p[length] && p[length] != ':' && p[length] != '/' && length < 31)
    {
        host[length] = p[length];
        ++length;
    }
    KitSockAddr address;
    return SockTextAddress(host, &address) == 0 ? SockAddressHost(address) : 0;
}

// The gateway speaks plain http; a URL of any other scheme is none of its own, whatever host it names.
bool PortMapperIsHttp(const char* url)
{
    return KitCompareNoCaseN(url, "http://", 7) == 0;
}

bool PortMapperOnGateway(const PortMapper* m, const char* url)
{
    return m->discovery.gateway != 0 && PortMapperIsHttp(url) && PortMapperUrlHost(url) == m->discovery.gateway;
}

bool PortMapperHasService(const PortMapper* m)
{
    return m->discovery.discovered && m->discovery.serviceCount > 0;
}

const PortMapperService& PortMapperCurrent(const PortMapper* m)
{
    const int32_t index = m->service >= 0 && m->service < m->discovery.serviceCount ? m->service : 0;
    return m->discovery.services[index];
}

// Appends a formatted part into the body's remaining room; a part that does not fit is left out.
template <typename... Arguments>
void PortMapperBodyAppend(PortMapper* m, const char* format, Arguments... arguments)
{
    const int32_t room = static_cast<int32_t>(sizeof m->body) - m->bodyLength;
    m->bodyLength += KitFormat(m->body + m->bodyLength, room, format, arguments...);
}

void PortMapperBegin(PortMapper* m, const char* action)
{
    KitCopy(m->action, action, sizeof m->action);
    m->bodyLength = 0;
    m->body[0] = 0;
    PortMapperBodyAppend(m, "%s",
                         "<?xml version=\"1.0\"?>\r\n"
                         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n <s:Body>\r\n");
    PortMapperBodyAppend(m, "  <u:%s xmlns:u=\"%s\">\r\n", action, PortMapperCurrent(m).type);
}

void PortMapperArgument(PortMapper* m, const char* name, const char* value)
{
    PortMapperBodyAppend(m, "   <%s>%s</%s>\r\n", name, value, name);
}

void PortMapperNumberArgument(PortMapper* m, const char* name, int32_t value)
{
    char text[16];
    KitFormat(text, sizeof text, "%d", value);
    PortMapperArgument(m, name, text);
}

void PortMapperMappingArguments(PortMapper* m)
{
    const bool anyHost = m->remoteHost == 0 || m->remoteHost == -1;
    PortMapperArgument(m, "NewRemoteHost", anyHost ? "" : SockHostText(static_cast<uint32_t>(m->remoteHost)));
    PortMapperNumberArgument(m, "NewExternalPort", m->externalPort);
    PortMapperArgument(m, "NewProtocol", "UDP");
}

void PortMapperSend(PortMapper* m, int32_t command)
{
    PortMapperBodyAppend(m, "  </u:%s>\r\n </s:Body>\r\n</s:Envelope>\r\n\r\n", m->action);
    if (m->busy)
    {
        m->command = MapperIdle;
        return;
    }
    m->busy = true;
    m->error = 0;
    m->response[0] = 0;
    const PortMapperService& service = PortMapperCurrent(m);
    char header[512];
    KitFormat(header, sizeof header,
              "User-Agent: Custom/1.0\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"%s#%s\"\r\n"
              "Cache-Control: no-cache\r\n",
              service.type, m->action);
    HttpClientSetting(m->http, KitCode("apnd"), 0, header);
    HttpClientSetting(m->http, KitCode("keep"), 0, nullptr);
    HttpClientSubmit(m->http, service.control, m->body, m->bodyLength, 0);
    m->command = command;
}

void PortMapperGet(PortMapper* m, const char* action, const char* url, int32_t command)
{
    KitCopy(m->action, action, sizeof m->action);
    m->busy = true;
    m->error = 0;
    m->response[0] = 0;
    HttpClientSetting(m->http, KitCode("apnd"), 0, "");
    HttpClientSetting(m->http, KitCode("keep"), 0, nullptr);
    HttpClientRequest(m->http, url, 0);
    m->command = command;
}

void PortMapperDelete(PortMapper* m)
{
    PortMapperBegin(m, "DeletePortMapping");
    PortMapperMappingArguments(m);
    PortMapperSend(m, MapperDeleteMapping);
}

void PortMapperAdd(PortMapper* m)
{
    if (m->localAddress == 0)
        m->localAddress = static_cast<uint32_t>(LinkQuery(KitCode("addr"), 0, nullptr, 0));
    if (m->mappingExists)
    {
        // Deleted first; the script comes back to this entry once the delete is answered.
        PortMapperDelete(m);
        if (m->script)
            --m->scriptIndex;
        return;
    }
    // The socket layer's text is per thread and taken again below: keep a copy.
    char client[16];
    KitCopy(client, SockHostText(m->localAddress), sizeof client);
    PortMapperBegin(m, "AddPortMapping");
    PortMapperMappingArguments(m);
    PortMapperNumberArgument(m, "NewInternalPort", m->internalPort);
    PortMapperArgument(m, "NewInternalClient", client);
    PortMapperArgument(m, "NewPortMappingDescription", PortMapperDescription);
    PortMapperNumberArgument(m, "NewLeaseDuration", m->lease);
    PortMapperNumberArgument(m, "NewEnabled", m->enabled ? 1 : 0);
    PortMapperSend(m, MapperAddMapping);
}

int32_t PortMapperRunCommand(PortMapper* m, uint32_t selector, int32_t value, void* pointer)
{
    switch (selector)
    {
    case KitCode("macr"):
        if (value == static_cast<int32_t>(KitCode("dscg")))
            m->script = PortMapperScriptDiscover;
        else if (value == static_cast<int32_t>(KitCode("addp")))
            m->script = PortMapperScriptAdd;
        else if (value == static_cast<int32_t>(KitCode("test")))
            m->script = PortMapperScriptTest;
        else
            m->script = static_cast<const PortMapperScriptEntry*>(pointer);
        m->scriptIndex = 0;
        if (m->script && m->script[0].selector != 0)
            PortMapperControl(m, m->script[0].selector, m->script[0].value, 0, nullptr);
        else
            m->script = nullptr;
        return 0;
    case KitCode("disc"):
        m->discovery = PortMapperDiscovery();
        m->status = 0;
        m->service = 0;
        m->lastSearch = KitTick() - PortMapperSearchPeriod;
        m->command = MapperSearching;
        return 0;
    default:
        break;
    }
    if (!m->discovery.discovered)
        return -1;
    if (selector == KitCode("desc"))
    {
        PortMapperGet(m, "Description", m->discovery.location, MapperDeviceDescription);
        return 0;
    }
    if (!PortMapperHasService(m))
        return -1;
    switch (selector)
    {
    case KitCode("aprt"):
        PortMapperAdd(m);
        return 0;
    case KitCode("dprt"):
        PortMapperDelete(m);
        return 0;
    case KitCode("gadr"):
        PortMapperBegin(m, "GetExternalIPAddress");
        PortMapperSend(m, MapperExternalAddress);
        return 0;
    case KitCode("ggpt"):
        PortMapperBegin(m, "GetGenericPortMappingEntry");
        PortMapperNumberArgument(m, "NewPortMappingIndex", value);
        PortMapperSend(m, MapperGetMapping);
        return 0;
    case KitCode("gprt"):
        PortMapperBegin(m, "GetSpecificPortMappingEntry");
        PortMapperMappingArguments(m);
        PortMapperSend(m, MapperGetMapping);
        return 0;
    case KitCode("gvar"):
        PortMapperBegin(m, "QueryStateVariable");
        PortMapperArgument(m, "varName", pointer ? static_cast<const char*>(pointer) : "");
        PortMapperSend(m, MapperStateVariable);
        return 0;
    case KitCode("sdsc"):
        PortMapperGet(m, "ServiceDesc", PortMapperCurrent(m).description, MapperServiceDescription);
        return 0;
    default:
        return -1;
    }
}

void PortMapperSearchStep(PortMapper* m)
{
    if (KitTick() - m->lastSearch > PortMapperSearchPeriod - 1)
    {
        if (!m->bound)
            m->bound = UdpPortBind(m->udp, 0) == 0;
        UdpPortSend(m->udp, PortMapperSearch, static_cast<int32_t>(sizeof PortMapperSearch), &m->ssdp);
        m->lastSearch += PortMapperSearchPeriod;
    }
    UdpPortPump(m->udp);
    char datagram[PortMapperDatagram + 1];
    KitSockAddr source;
    const int32_t n = UdpPortRecv(m->udp, datagram, PortMapperDatagram, &source);
    if (n <= 0)
        return;
    datagram[n] = 0;
    m->status |= MapperReplyArrived;
    if (PortMapperReadSearchReply(m, datagram, SockAddressHost(source)) == 1)
        m->command = MapperIdle;
}

// The UPnP error of a 500 answer.
int32_t PortMapperFaultCode(const char* text)
{
    const char* fault = XmlLocate(text, "%*:Envelope.%*:Body.%*:Fault.detail.UPnPError");
    return fault ? XmlNumber(XmlLocate(fault, ".errorCode"), 0) : 0;
}

void PortMapperAnswered(PortMapper* m, int32_t command, bool read, int32_t code)
{
    const bool ok = read && code == 200;
    if (read && code == 500)
        m->error = PortMapperFaultCode(m->response);
    switch (command)
    {
    case MapperDeviceDescription:
        if (ok && PortMapperReadDescription(m, m->response) == 1)
            m->status |= MapperDescriptionRead;
        break;
    case MapperExternalAddress:
        if (ok)
        {
            const char* answer = XmlLocate(m->response, "%*:Envelope.%*:Body.%*:GetExternalIPAddressResponse");
            uint32_t address = XmlAddress(answer, 0);
            if (address == 0)
                address = XmlAddress(XmlLocate(answer, ".NewExternalIPAddress"), 0);
            m->discovery.external = address;
            if (address != 0)
                m->status |= MapperExternalKnown;
            else if (m->service + 1 < m->discovery.serviceCount)
            {
                ++m->service;
                PortMapperBegin(m, "GetExternalIPAddress");
                PortMapperSend(m, MapperExternalAddress);
            }
        }
        break;
    case MapperGetMapping:
        if (ok)
        {
            const char* entry = XmlLocate(m->response, "%*:Envelope.%*:Body.%*:GetSpecificPortMappingEntryResponse");
            m->discovery.mappedClient = XmlAddress(XmlLocate(entry, ".NewInternalClient"), 0);
            m->discovery.mappedPort = XmlNumber(XmlLocate(entry, ".NewInternalPort"), 0);
            m->discovery.mappedEnabled = static_cast<uint8_t>(XmlNumber(XmlLocate(entry, ".NewEnabled"), 0));
            XmlText(XmlLocate(entry, ".NewPortMappingDescription"), m->discovery.mappedDescription,
                    sizeof m->discovery.mappedDescription, "");
            m->mappingExists = true;
        }
        else if (m->error == 714 || m->error == 501)
            m->mappingExists = false;
        break;
    case MapperDeleteMapping:
        if (ok)
        {
            m->status |= MapperMappingDeleted;
            m->mappingExists = false;
        }
        else if (m->error == 714)
            m->mappingExists = false;
        break;
    case MapperAddMapping:
        if (ok)
            m->status |= MapperMappingAdded;
        else if (m->error != 716)
        {
            bool changed = true;
            if (m->error == 725)
                m->lease = 0;
            else if (m->error == 726)
                m->remoteHost = 0;
            else if (m->lease != 0)
                m->lease = 0;
            else if (m->remoteHost != 0)
                m->remoteHost = 0;
            else
                changed = false;
            if (changed)
                PortMapperAdd(m);
        }
        break;
    default:
        break;
    }
}

void PortMapperReceive(PortMapper* m)
{
    HttpClientPump(m->http);
    const int32_t n = HttpClientReadAll(m->http, m->response, static_cast<int32_t>(sizeof m->response));
    const int32_t done = HttpClientQuery(m->http, KitCode("done"), nullptr, 0);
    // An empty body reads as 0 too: only the request's end tells it from "not yet".
    if (n == 0 && done == 0)
        return;
    const bool read = n >= 0 && done == 1;
    if (!read)
        m->response[0] = 0;
    const int32_t code = HttpClientQuery(m->http, KitCode("code"), nullptr, 0);
    const int32_t command = m->command;
    m->busy = false;
    m->command = MapperIdle;
    PortMapperAnswered(m, command, read, code);
}

// A URL of the gateway's: relative ones get the base in front, absolute ones must name the
// gateway. False when it does not.
bool PortMapperGatewayUrl(const PortMapper* m, const char* value, char* url, int32_t size)
{
    if (KitCompareNoCaseN(value, "http", 4) == 0)
    {
        if (!PortMapperOnGateway(m, value))
            return false;
        KitCopy(url, value, size);
        return true;
    }
    // A path that does not begin with '/' would run on into the base's host name.
    url[0] = 0;
    KitAppend(url, m->discovery.urlBase, size);
    if (value[0] != '/')
        KitAppend(url, "/", size);
    KitAppend(url, value, size);
    return true;
}
}

PortMapper* PortMapperAcquire()
{
    if (g_portMapper)
    {
        ++g_portMapper->references;
        return g_portMapper;
    }
    void* memory = KitAlloc(PortMapperTag, sizeof(PortMapper));
    if (!memory)
        return nullptr;
    PortMapper* m = new (memory) PortMapper();
    m->group = KitMemGroupCurrent();
    m->udp = UdpPortCreate(PortMapperDatagram, 4);
    m->http = HttpClientCreate(1024);
    if (!m->udp || !m->http)
    {
        if (m->udp)
            UdpPortDestroy(m->udp);
        if (m->http)
            HttpClientDestroy(m->http);
        m->~PortMapper();
        KitFree(PortMapperTag, memory);
        return nullptr;
    }
    HttpClientSetting(m->http, KitCode("spam"), 0, nullptr);
    m->ssdp = SockAddress(PortMapperSsdpAddress, PortMapperSsdpPort);
    LinkPumpAdd(&PortMapperLinkPump, m);
    m->references = 1;
    g_portMapper = m;
    return m;
}

void PortMapperRelease(PortMapper* mapper)
{
    if (!mapper || --mapper->references > 0)
        return;
    LinkPumpRemove(&PortMapperLinkPump, mapper);
    HttpClientDestroy(mapper->http);
    UdpPortDestroy(mapper->udp);
    if (g_portMapper == mapper)
        g_portMapper = nullptr;
    mapper->~PortMapper();
    KitFree(PortMapperTag, mapper);
}

int32_t PortMapperControl(PortMapper* mapper, uint32_t selector, int32_t value, int32_t, void* pointer)
{
    if (!mapper)
        return -1;
    PortMapper* m = mapper;
    switch (selector)
    {
    case KitCode("abrt"):
        m->command = MapperIdle;
        m->busy = false;
        return 0;
    case KitCode("extp"):
        m->externalPort = value;
        return 0;
    case KitCode("intp"):
        m->internalPort = value;
        return 0;
    case KitCode("port"):
        m->externalPort = value;
        m->internalPort = value;
        return 0;
    case KitCode("ldur"):
        m->lease = value;
        return 0;
    case KitCode("host"):
        m->remoteHost = value;
        return 0;
    case KitCode("spam"):
        m->verbosity = value;
        HttpClientSetting(m->http, KitCode("spam"), value, nullptr);
        return 0;
    default:
        break;
    }
    if (m->command != MapperIdle || m->busy)
        return -1;
    return PortMapperRunCommand(m, selector, value, pointer);
}

void PortMapperPump(PortMapper* mapper)
{
    if (!mapper)
        return;
    PortMapper* m = mapper;
    if (m->command == MapperIdle && m->script)
    {
        const PortMapperScriptEntry& next = m->script[++m->scriptIndex];
        if (next.selector == 0)
            m->script = nullptr;
        else
            PortMapperControl(m, next.selector, next.value, 0, nullptr);
    }
    if (m->command == MapperSearching)
        PortMapperSearchStep(m);
    else if (m->command >= MapperDeviceDescription && m->command <= MapperAddMapping)
        PortMapperReceive(m);
}

int32_t PortMapperRedirectSearch(uint32_t address, uint16_t port)
{
    KitAddressMapEntry entry;
    entry.matchAddress = PortMapperSsdpAddress;
    entry.matchMask = 0xFFFFFFFFu;
    entry.newAddress = address;
    entry.ports = (uint32_t(port) << 16) | PortMapperSsdpPort;
    return SockSetting(nullptr, KitCode("max+"), 0, &entry, nullptr) >= 0 ? 0 : -1;
}

int32_t PortMapperReadSearchReply(PortMapper* mapper, const char* text, uint32_t source)
{
    if (!mapper || !text || std::strncmp(text, "HTTP", 4) != 0 ||
        !KitFindNoCase(text, "urn:schemas-upnp-org:device:wanconnectiondevice"))
        return 0;
    const char* line = KitFindNoCase(text, "Location:");
    if (!line)
        return 0;
    const char* p = line + 9;
    while (*p == ' ' || *p == '\t')
        ++p;
    char location[128] = {};
    int32_t length = 0;
    while (p[length] && p[length] != '\r' && p[length] != '\n' && length < 127)
    {
        location[length] = p[length];
        ++length;
    }
    // Only the replying host may be named, over http: a reply pointing elsewhere is not this
    // gateway's.
    if (source == 0 || !PortMapperIsHttp(location) || PortMapperUrlHost(location) != source)
        return 0;
    PortMapperDiscovery& d = mapper->discovery;
    KitCopy(d.location, location, sizeof d.location);
    const char* slashes = std::strstr(d.location, "//");
    const char* path = slashes ? std::strchr(slashes + 2, '/') : nullptr;
    const int32_t baseLength = path ? static_cast<int32_t>(path - d.location) : length;
    KitCopyPart(d.urlBase, sizeof d.urlBase, d.location, baseLength);
    d.gateway = source;
    d.discovered = true;
    return 1;
}

int32_t PortMapperReadDescription(PortMapper* mapper, const char* text)
{
    if (!mapper || !text)
        return 0;
    PortMapper* m = mapper;
    PortMapperDiscovery& d = m->discovery;
    char value[128];
    if (XmlText(XmlLocate(text, "root.URLBase"), value, sizeof value, nullptr) > 0 && PortMapperOnGateway(m, value))
        KitCopy(d.urlBase, value, sizeof d.urlBase);

    const char* device = XmlLocate(text, "root.device");
    const char* taken = nullptr;
    for (int32_t visited = 0; device && !taken && visited < PortMapperMaxDevices; ++visited)
    {
        char type[128] = {};
        XmlText(XmlLocate(device, ".deviceType"), type, sizeof type, "");
        if (KitFindNoCase(type, "WANConnectionDevice"))
            taken = device;
        else if (const char* child = XmlLocate(device, ".deviceList.device"))
            device = child;
        else
            device = XmlNextSame(device);
    }
    if (!taken)
        return 0;
    XmlText(XmlLocate(taken, ".UDN"), d.udn, sizeof d.udn, "");
    char manufacturer[80] = {};
    char model[80] = {};
    char number[80] = {};
    XmlText(XmlLocate(taken, ".manufacturer"), manufacturer, sizeof manufacturer, "");
    XmlText(XmlLocate(taken, ".modelName"), model, sizeof model, "");
    XmlText(XmlLocate(taken, ".modelNumber"), number, sizeof number, "");
    KitFormat(d.device, sizeof d.device, "%s %s %s", manufacturer, model, number);
    if (!d.device[0])
    {
        // Three texts too long together: each cut to a third.
        char parts[3][42];
        KitCopy(parts[0], manufacturer, sizeof parts[0]);
        KitCopy(parts[1], model, sizeof parts[1]);
        KitCopy(parts[2], number, sizeof parts[2]);
        KitFormat(d.device, sizeof d.device, "%s %s %s", parts[0], parts[1], parts[2]);
    }

    d.serviceCount = 0;
    for (const char* service = XmlLocate(taken, ".serviceList.service");
         service && d.serviceCount < PortMapperMaxServices; service = XmlNextSame(service))
    {
        char type[64] = {};
        char control[128] = {};
        XmlText(XmlLocate(service, ".serviceType"), type, sizeof type, "");
        if (!KitFindNoCase(type, "connection") || XmlText(XmlLocate(service, ".controlURL"), control, sizeof control, nullptr) <= 0)
            continue;
        PortMapperService& entry = d.services[d.serviceCount];
        if (!PortMapperGatewayUrl(m, control, entry.control, sizeof entry.control))
            continue;
        char scpd[128] = {};
        XmlText(XmlLocate(service, ".SCPDURL"), scpd, sizeof scpd, "");
        if (!PortMapperGatewayUrl(m, scpd, entry.description, sizeof entry.description))
            entry.description[0] = 0;
        KitCopy(entry.type, type, sizeof entry.type);
        ++d.serviceCount;
    }
    return d.serviceCount > 0 ? 1 : 0;
}

int32_t PortMapperQuery(PortMapper* mapper, uint32_t selector, int32_t value, char* buffer, int32_t size)
{
    if (!mapper)
        return -1;
    const PortMapper* m = mapper;
    const auto copy = [&](const char* text) {
        if (buffer && size > 0)
            KitCopy(buffer, text, size);
        return 0;
    };
    switch (selector)
    {
    case KitCode("stat"):
        return static_cast<int32_t>(m->status);
    case KitCode("cmnd"):
        return m->command;
    case KitCode("xadr"):
        return static_cast<int32_t>(m->discovery.external);
    case KitCode("errc"):
        return m->error;
    case KitCode("mapx"):
        return m->mappingExists ? 1 : 0;
    case KitCode("nsvc"):
        return m->discovery.serviceCount;
    case KitCode("ldur"):
        return m->lease;
    case KitCode("rhst"):
        return m->remoteHost;
    case KitCode("lurl"):
        return copy(m->discovery.location);
    case KitCode("ubas"):
        return copy(m->discovery.urlBase);
    case KitCode("udn "):
        return copy(m->discovery.udn);
    case KitCode("dtxt"):
        return copy(m->discovery.device);
    case KitCode("madr"):
        return copy(m->discovery.mappedDescription);
    case KitCode("ctrl"):
        if (value < 0 || value >= m->discovery.serviceCount)
            return -1;
        return copy(m->discovery.services[value].control);
    default:
        return -1;
    }
}
