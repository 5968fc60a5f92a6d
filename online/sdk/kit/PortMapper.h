#pragma once
// The UPnP port mapper: finds the local Internet gateway by SSDP (a multicast search through the
// kit's UDP module), reads its device description over HTTP and talks SOAP to its WAN connection
// service: the external address, and adding, querying and deleting a UDP mapping described as
// "Zarvo Tunnel". One reference-counted instance, pumped from the network link's pump list; the
// link runs its discovery script at every connect.
//
// A gateway is only believed about itself: a search reply's location, the description's URL base
// and every absolute service URL must name the host the reply came from, so that another machine
// of the network cannot steer the requests elsewhere.
//
// Commands run one at a time; scripts chain them, one entry per idle pump.

#include <cstdint>

struct PortMapper;

// A caller's script for 'macr': entries up to one whose selector is 0.
struct PortMapperScriptEntry
{
    uint32_t selector = 0;
    int32_t value = 0;
};

// Null when it cannot be made.
PortMapper* PortMapperAcquire();
void PortMapperRelease(PortMapper* mapper);
// Settings ('abrt', 'extp', 'intp', 'port', 'ldur', 'host', 'spam') answer 0 at any time. Commands
// ('macr' with 'dscg', 'addp', 'test' or a caller's script at pointer; 'disc', 'desc', 'aprt',
// 'dprt', 'gadr', 'ggpt', 'gprt', 'gvar', 'sdsc') answer -1 while one runs, without a discovered
// device or without a service as each needs, else 0.
int32_t PortMapperControl(PortMapper* mapper, uint32_t selector, int32_t value, int32_t reserved, void* pointer);
void PortMapperPump(PortMapper* mapper);

// What a caller can see: 'stat' the status bits (1 reply, 2 description, 4 external address,
// 8 mapping added, 16 mapping deleted), 'cmnd' the command state, 'xadr' the external address,
// 'errc' the last UPnP error, 'mapx' whether a mapping exists, 'nsvc' the services, 'ldur' the
// lease, 'rhst' the remote host; texts 'lurl' location, 'ubas' URL base, 'udn ' device, 'dtxt'
// device text, 'ctrl' the control URL of service `value`, 'madr' the queried mapping's
// description. -1 for an unknown selector.
int32_t PortMapperQuery(PortMapper* mapper, uint32_t selector, int32_t value, char* buffer, int32_t size);

// Sends the gateway search to `address`:`port` (host order) in place of the multicast group,
// through the socket layer's address map, until the socket layer stops (a developer's own
// gateway, the tests' loopback port): 0, or -1 when the socket layer is not started or its map
// is full.
int32_t PortMapperRedirectSearch(uint32_t address, uint16_t port);

// The two readers of what the network sends, for tests and the fuzz targets: a search reply from
// `source` (host order): 1 taken, 0 ignored. A description: 1 with at least one service, else 0.
int32_t PortMapperReadSearchReply(PortMapper* mapper, const char* text, uint32_t source);
int32_t PortMapperReadDescription(PortMapper* mapper, const char* text);
