// The UPnP port mapper against the fake gateway of tests/online/peers: the search datagram mapped
// to it with the socket layer's address map, the description read over HTTP, the SOAP actions and
// their retry rules, and the replies and URLs that name another host left alone.
#include "online/sdk/kit/PortMapper.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/KitSocket.h"

#include "client/GameLayerServices.h"
#include "platform/sockets/StandIn.h"
#include "tests/online/peers/GatewayPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
namespace Control = SocketsStandIn::Control;
using TestPeers::GatewayPeer;

constexpr uint32_t MapperTestLoopback = 0x7F000001u;
// Time for the mapper moves only when a case adds to this value. SetUp does not reset it, so cases
// step it forward and never rely on an absolute reading.
std::atomic<uint32_t> g_mapperTestClock{50000};
uint32_t MapperTestTick() { return g_mapperTestClock.load(); }

// The device type in ST and the host in LOCATION are the two things the search judges. %HTTP% ends
// up as the gateway's HTTP port, as the 'lurl' check of the discovery case shows.
const char* const MapperTestReply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\n"
                                    "ST: urn:schemas-upnp-org:device:WANConnectionDevice:1\r\n"
                                    "LOCATION: http://127.0.0.1:%HTTP%/desc.xml\r\n\r\n";

// A gateway nesting its WAN connection device two levels down, with a relative control URL, an
// absolute one on itself and one on another host.
const char* const MapperTestDescription =
    "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
    "<specVersion><major>1</major></specVersion><device>"
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
    "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
    "<manufacturer>Fenwick</manufacturer><modelName>Gate</modelName><modelNumber>7</modelNumber>"
    "<UDN>uuid:gate-1</UDN><serviceList>"
    "<service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
    "<SCPDURL>/cic.xml</SCPDURL><controlURL>/ctl/cic</controlURL></service>"
    "<service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<SCPDURL>/ipc.xml</SCPDURL><controlURL>/ctl/ipc</controlURL></service>"
    "<service><serviceType>urn:schemas-upnp-org:service:WANPPPConnection:1</serviceType>"
    "<SCPDURL>http://127.0.0.1:%HTTP%/ppp.xml</SCPDURL><controlURL>http://127.0.0.1:%HTTP%/ctl/ppp</controlURL></service>"
    "<service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:2</serviceType>"
    "<SCPDURL>/x.xml</SCPDURL><controlURL>http://10.9.9.9/ctl</controlURL></service>"
    "</serviceList></device></deviceList></device></deviceList></device></root>";

// Drops the query's return code: the zeroed buffer reads back as an empty string if nothing is
// written, so a failed query shows up as a text mismatch. The value is an index for selectors such
// as 'ctrl'.
std::string MapperTestText(PortMapper* mapper, uint32_t selector, int32_t value = 0)
{
    char text[256] = {};
    PortMapperQuery(mapper, selector, value, text, sizeof text);
    return text;
}

class PortMapperTest : public ::testing::Test
{
protected:
    // Ends with a mapper that is ready but idle. Nothing is searched until a case calls
    // LinkConnect or issues 'disc', which leaves room to script the gateway first.
    void SetUp() override
    {
        Control::ResetAll();
        Client::SetTickClock(&MapperTestTick);
        ASSERT_EQ(LinkStart(), 0);
        m_mapper = PortMapperAcquire();
        ASSERT_NE(m_mapper, nullptr);
        // The search goes to the fake gateway; the local address is loopback.
        ASSERT_EQ(PortMapperRedirectSearch(MapperTestLoopback, m_gateway.SsdpPort()), 0);
        SockSetting(nullptr, KitCode("ladr"), static_cast<int32_t>(MapperTestLoopback), nullptr, nullptr);
        m_gateway.SetSearchReply(MapperTestReply);
        m_gateway.SetDescription(MapperTestDescription);
        m_port = std::to_string(m_gateway.HttpPort());
    }
    void TearDown() override
    {
        EXPECT_EQ(Control::Refusals(), 0);
        // Undone in the reverse order of SetUp: the mapper goes before the link it was acquired
        // under, and the test clock is taken away only when both are finished.
        PortMapperRelease(m_mapper);
        LinkStop();
        Client::SetTickClock(nullptr);
        Control::ResetAll();
    }
    // Pumps until `done` holds.
    template <typename Condition>
    bool PumpUntil(Condition done)
    {
        // The bound is real time, not the test clock. Waiting therefore never brings the next
        // search closer, and a stuck mapper gives false after 10 s instead of hanging the run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the first pump, so one that already holds returns without
        // advancing the mapper.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            PortMapperPump(m_mapper);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Discovered()
    {
        // Bit 4 joins the mask when the external address is known, the last step of the chain
        // LinkConnect starts. Search and description alone leave 1 | 2 = 3; the full chain gives
        // 7.
        return PumpUntil([&] { return (PortMapperQuery(m_mapper, KitCode("stat"), 0, nullptr, 0) & 4) != 0; });
    }
    // As a fixture member the gateway is listening before SetUp asks for its ports, and it
    // outlives the mapper released in TearDown.
    GatewayPeer m_gateway;
    PortMapper* m_mapper = nullptr;
    std::string m_port;
};

// One LinkConnect drives the whole chain: search datagram, GET of the description, then one POST
// for each connection service until an address arrives. The case compares what the mapper stored
// and the exact bytes it sent.
TEST_F(PortMapperTest, LinkConnectDiscoversTheGatewayAndAsksItsExternalAddress)
{
    // The first connection service answers without an address; the second is asked next.
    m_gateway.Answer("GetExternalIPAddress", 200,
                     "<u:GetExternalIPAddressResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                     "</u:GetExternalIPAddressResponse>");
    // Answers queued for the same action are used in order, so this one meets the second POST, the
    // one to /ctl/ppp.
    m_gateway.Answer("GetExternalIPAddress", 200,
                     "<u:GetExternalIPAddressResponse xmlns:u=\"urn:schemas-upnp-org:service:WANPPPConnection:1\">"
                     "<NewExternalIPAddress>203.0.113.7</NewExternalIPAddress></u:GetExternalIPAddressResponse>");
    ASSERT_EQ(LinkConnect(), 0);
    ASSERT_TRUE(Discovered());

    const std::vector<std::string> datagrams = m_gateway.Datagrams();
    // Exactly one, because the test clock stands still and the repeat interval cannot pass.
    ASSERT_EQ(datagrams.size(), 1u);
    // The datagram carries its terminating zero. It is appended as a one-character string because
    // a zero inside the literal would end the expected text there.
    EXPECT_EQ(datagrams[0], std::string("M-SEARCH * HTTP/1.1\r\nHost:239.255.255.250:1900\r\n"
                                        "ST:urn:schemas-upnp-org:device:WANConnectionDevice:1\r\n"
                                        "Man:\"ssdp:discover\"\r\nMX:3\r\n\r\n") +
                                std::string(1, '\0'));
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("lurl")), "http://127.0.0.1:" + m_port + "/desc.xml");
    // The description has no URLBase, so the base is the LOCATION without its path.
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("ubas")), "http://127.0.0.1:" + m_port);
    // Manufacturer, model name and model number joined by single spaces.
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("dtxt")), "Fenwick Gate 7");
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("udn ")), "uuid:gate-1");
    // The relative URL gets the base, the absolute one on the gateway stays, the one naming
    // another host is not taken.
    ASSERT_EQ(PortMapperQuery(m_mapper, KitCode("nsvc"), 0, nullptr, 0), 2);
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("ctrl"), 0), "http://127.0.0.1:" + m_port + "/ctl/ipc");
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("ctrl"), 1), "http://127.0.0.1:" + m_port + "/ctl/ppp");
    EXPECT_EQ(static_cast<uint32_t>(PortMapperQuery(m_mapper, KitCode("xadr"), 0, nullptr, 0)), 0xCB007107u);
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("stat"), 0, nullptr, 0), 1 | 2 | 4);

    const std::vector<std::string> requests = m_gateway.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // rfind with position 0 can only match at the start, so this is a prefix test; the headers
    // after Host are left open.
    EXPECT_EQ(requests[0].rfind("GET /desc.xml HTTP/1.1\r\nHost: 127.0.0.1:" + m_port + "\r\n", 0), 0u);
    // Compared byte for byte, indentation and the closing blank line included, since
    // Content-Length counts all of it.
    const std::string body =
        "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n <s:Body>\r\n"
        "  <u:GetExternalIPAddress xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">\r\n"
        "  </u:GetExternalIPAddress>\r\n </s:Body>\r\n</s:Envelope>\r\n\r\n";
    const std::string soap = "POST /ctl/ipc HTTP/1.1\r\nHost: 127.0.0.1:" + m_port + "\r\nContent-Length: " +
                             std::to_string(body.size()) +
                             "\r\nConnection: Close\r\nUser-Agent: Custom/1.0\r\n"
                             "Content-Type: text/xml; charset=\"utf-8\"\r\n"
                             "SOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:1#GetExternalIPAddress\"\r\n"
                             "Cache-Control: no-cache\r\n\r\n" +
                             body;
    EXPECT_EQ(requests[1], soap);
    // The absolute control URL is reduced to its path in the request line.
    EXPECT_EQ(requests[2].rfind("POST /ctl/ppp HTTP/1.1\r\n", 0), 0u);
}

// The 'addp' macro runs four steps on its own: look up the port, delete the entry found, add with
// a lease, and add again without one when the gateway answers 725.
TEST_F(PortMapperTest, AddingDeletesAnExistingMappingFirstAndDropsTheLeaseAfterError725)
{
    // The first service gives an address at once, so the second is not asked and
    // GetExternalIPAddress appears once in the action list.
    m_gateway.Answer("GetExternalIPAddress", 200,
                     "<u:GetExternalIPAddressResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                     "<NewExternalIPAddress>203.0.113.7</NewExternalIPAddress></u:GetExternalIPAddressResponse>");
    ASSERT_EQ(LinkConnect(), 0);
    ASSERT_TRUE(Discovered());
    m_gateway.Answer("GetSpecificPortMappingEntry", 200,
                     "<u:GetSpecificPortMappingEntryResponse xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                     "<NewInternalPort>3658</NewInternalPort><NewInternalClient>192.168.1.20</NewInternalClient>"
                     "<NewEnabled>1</NewEnabled><NewPortMappingDescription>Zarvo Tunnel</NewPortMappingDescription>"
                     "<NewLeaseDuration>0</NewLeaseDuration></u:GetSpecificPortMappingEntryResponse>");
    // In UPnP, 725 means that only permanent leases are supported. Only one fault is queued, so it
    // meets the first add and the retry goes through.
    m_gateway.Answer("AddPortMapping", 500, GatewayPeer::Fault(725));

    // A return of 0 means the macro was accepted. Its requests are made by the pumps that follow.
    ASSERT_EQ(PortMapperControl(m_mapper, KitCode("macr"), static_cast<int32_t>(KitCode("addp")), 0, nullptr), 0);
    // Bit 8 appears once a mapping stands. On a time-out the message lists the actions that did
    // reach the gateway.
    ASSERT_TRUE(PumpUntil([&] { return (PortMapperQuery(m_mapper, KitCode("stat"), 0, nullptr, 0) & 8) != 0; }))
        << ::testing::PrintToString(m_gateway.Actions());
    EXPECT_EQ(MapperTestText(m_mapper, KitCode("madr")), "Zarvo Tunnel");
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("mapx"), 0, nullptr, 0), 0);
    // The lease of the add that succeeded, not the 14400 asked for first.
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("ldur"), 0, nullptr, 0), 0);
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("stat"), 0, nullptr, 0) & 16, 16);

    const std::vector<std::string> actions = m_gateway.Actions();
    EXPECT_EQ(actions, (std::vector<std::string>{"GetExternalIPAddress", "GetSpecificPortMappingEntry", "DeletePortMapping",
                                                 "AddPortMapping", "AddPortMapping"}));
    const std::vector<std::string> requests = m_gateway.Requests();
    // The description GET comes first, so requests[n] belongs to actions[n - 1]: 3 is the delete,
    // 4 and 5 are the two adds.
    ASSERT_EQ(requests.size(), 6u);
    // These three arguments open both the delete and the add, so the same text is searched for in
    // each.
    const std::string mapping = "   <NewRemoteHost></NewRemoteHost>\r\n   <NewExternalPort>3658</NewExternalPort>\r\n"
                                "   <NewProtocol>UDP</NewProtocol>\r\n";
    EXPECT_NE(requests[3].find(mapping), std::string::npos);
    const std::string add = mapping + "   <NewInternalPort>3658</NewInternalPort>\r\n"
                                      "   <NewInternalClient>127.0.0.1</NewInternalClient>\r\n"
                                      "   <NewPortMappingDescription>Zarvo Tunnel</NewPortMappingDescription>\r\n";
    // 14400 seconds is four hours. The retry below must differ from this request in the lease
    // alone.
    EXPECT_NE(requests[4].find(add + "   <NewLeaseDuration>14400</NewLeaseDuration>\r\n   <NewEnabled>1</NewEnabled>\r\n"),
              std::string::npos);
    EXPECT_NE(requests[5].find(add + "   <NewLeaseDuration>0</NewLeaseDuration>\r\n"), std::string::npos);
}

// Drives the steps singly with 'disc' and 'desc' instead of LinkConnect, and moves the clock by
// hand to decide when the search repeats.
TEST_F(PortMapperTest, RepliesOfOtherDevicesOrNamingAnotherHostLeaveTheSearchRunning)
{
    // The location would be acceptable here, so the ST line alone is what disqualifies this reply.
    m_gateway.SetSearchReply("HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
                             "LOCATION: http://127.0.0.1:%HTTP%/desc.xml\r\n\r\n");
    ASSERT_EQ(PortMapperControl(m_mapper, KitCode("disc"), 0, 0, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return PortMapperQuery(m_mapper, KitCode("stat"), 0, nullptr, 0) == 1; }));
    // 'cmnd' is 1 while the search is under way and 0 when the mapper is idle.
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("cmnd"), 0, nullptr, 0), 1);
    // While the search runs, commands are refused and settings taken.
    EXPECT_EQ(PortMapperControl(m_mapper, KitCode("disc"), 0, 0, nullptr), -1);
    EXPECT_EQ(PortMapperControl(m_mapper, KitCode("gadr"), 0, 0, nullptr), -1);
    EXPECT_EQ(PortMapperControl(m_mapper, KitCode("extp"), 4000, 0, nullptr), 0);

    // A WAN connection device, but its location names another machine.
    m_gateway.SetSearchReply("HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:WANConnectionDevice:1\r\n"
                             "LOCATION: http://10.0.0.99:%HTTP%/desc.xml\r\n\r\n");
    // The new reply is only seen when a search goes out again, so the clock has to pass a full
    // interval.
    g_mapperTestClock += 15000;
    ASSERT_TRUE(PumpUntil([&] { return m_gateway.Datagrams().size() == 2; }));
    // An ignored reply changes nothing that could be waited for, so a fixed number of pumps gives
    // the mapper its chance to take it.
    for (int i = 0; i < 50; ++i)
        PortMapperPump(m_mapper);
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("cmnd"), 0, nullptr, 0), 1);

    // The search repeats every 15 s, not before.
    m_gateway.SetSearchReply(MapperTestReply);
    // One millisecond short of the interval, counted from the second datagram. Starting from
    // 50000, that datagram goes out at 65000, this pump runs at 79999 and the third search is due
    // at 80000.
    g_mapperTestClock += 14999;
    PortMapperPump(m_mapper);
    EXPECT_EQ(m_gateway.Datagrams().size(), 2u);
    g_mapperTestClock += 1;
    ASSERT_TRUE(PumpUntil([&] { return PortMapperQuery(m_mapper, KitCode("cmnd"), 0, nullptr, 0) == 0; }));
    EXPECT_EQ(m_gateway.Datagrams().size(), 3u);
    // Accepted now because the search has ended; the command is separate since 'disc' stops after
    // finding the location.
    EXPECT_EQ(PortMapperControl(m_mapper, KitCode("desc"), 0, 0, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return PortMapperQuery(m_mapper, KitCode("cmnd"), 0, nullptr, 0) == 0; }));
    // Bit 4 is missing because neither command asks for the external address.
    EXPECT_EQ(PortMapperQuery(m_mapper, KitCode("stat"), 0, nullptr, 0), 1 | 2);
}

// Feeds text straight to the two reader functions, so no link, clock or gateway is needed.
TEST(PortMapperReaders, DescriptionsWithoutAConnectionServiceOrBaseElsewhereAreRefused)
{
    PortMapper* mapper = PortMapperAcquire();
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(PortMapperReadSearchReply(mapper,
                                        "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:WANConnectionDevice:1\r\n"
                                        "Location: http://192.168.1.1:5000/d.xml\r\n\r\n",
                                        0xC0A80101u),
              1);
    EXPECT_EQ(MapperTestText(mapper, KitCode("ubas")), "http://192.168.1.1:5000");
    const std::string device = "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList>"
                               "<service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
                               "<controlURL>/c</controlURL></service></serviceList>";
    // A URL base on another host, or on the gateway under a scheme other than http, is not
    // taken: relative URLs stay on the gateway's http base.
    for (const char* base : {"http://10.0.0.5:80", "jttp://192.168.1.1:5000", "https://192.168.1.1:5443"})
    {
        SCOPED_TRACE(base);
        // The description as a whole still counts as read; only its base is passed over, and the
        // one from the search reply stays in force.
        EXPECT_EQ(PortMapperReadDescription(
                      mapper, ("<root><URLBase>" + std::string(base) + "</URLBase><device>" + device + "</device></root>").c_str()),
                  1);
        EXPECT_EQ(MapperTestText(mapper, KitCode("ubas")), "http://192.168.1.1:5000");
        EXPECT_EQ(MapperTestText(mapper, KitCode("ctrl"), 0), "http://192.168.1.1:5000/c");
    }
    EXPECT_EQ(PortMapperReadDescription(mapper, "<root><device><deviceType>urn:x:WANDevice:1</deviceType></device></root>"), 0);
    // The right device with no WAN connection service in its list is refused as well.
    EXPECT_EQ(PortMapperReadDescription(mapper, "<root><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1"
                                                "</deviceType><serviceList><service><serviceType>urn:x:Layer3Forwarding:1"
                                                "</serviceType><controlURL>/l3</controlURL></service></serviceList></device></root>"),
              0);
    // The text stops inside an element, so the reader has to end at the terminator without finding
    // a closing tag.
    EXPECT_EQ(PortMapperReadDescription(mapper, "<root><device><deviceType>WANConnectionDevice"), 0);
    // A control URL on the gateway under another scheme is no service of it.
    EXPECT_EQ(PortMapperReadDescription(mapper, ("<root><device>" + device.substr(0, device.find("<controlURL>")) +
                                                 "<controlURL>https://192.168.1.1/c</controlURL></service></serviceList>"
                                                 "</device></root>").c_str()),
              0);
    PortMapperRelease(mapper);
}
}
