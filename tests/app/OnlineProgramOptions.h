#pragma once
// The options of a program run against the fake login service on loopback: the development
// switches that name the service and trust the tests' authority, and the gateway search sent to a
// loopback port of the test's, so that nothing tries to leave the machine.

#include "ProgramRun.h"

#include "tests/online/peers/FakeLoginService.h"
#include "tests/online/peers/TlsPeer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline bool WriteOnlineProgramOptions(const ProgramRun& run, const TestPeers::TestCertificateAuthority& authority,
                                      uint16_t servicePort, uint16_t gatewayPort)
{
    std::filesystem::create_directories(run.WritableFolder() + "/Settings");
    const std::string caFile = run.WritableFolder() + "/Settings/fixture-ca.pem";
    authority.WriteCertificateFile(caFile);
    std::ofstream options(run.WritableFolder() + "/Settings/Quellmoor.ini", std::ios::binary);
    options << "[DebugOptions]\r\nOnlineServer=127.0.0.1:" << servicePort << "\r\nOnlineCAFile=" << caFile
            << "\r\nOnlineGatewaySearch=127.0.0.1:" << gatewayPort << "\r\n";
    return static_cast<bool>(options);
}

// The service's answers to a login of the account "kethra" (user 77) that goes on with a persona
// of `personas` (user 78 once chosen).
inline void ScriptAccountLogin(TestPeers::FakeLoginService& service, const std::vector<std::string>& personas)
{
    std::string list = "TXN=CvGetPersonas\npersonas.[]=" + std::to_string(personas.size()) + "\n";
    for (size_t i = 0; i < personas.size(); ++i)
        list += "personas." + std::to_string(i) + "=" + personas[i] + "\n";
    service.Script("Hello", "TXN=Hello\ncurTime=\"JAN-05-2009 13:45:00\"\n");
    service.Script("CvLogin", "TXN=CvLogin\nlkey=AK\nuserId=77\nencryptedLoginInfo=TKN5f3a9c\ncvid=kethra\n");
    service.Script("CvGetPersonas", list);
    service.Script("CvLoginPersona", "TXN=CvLoginPersona\nlkey=PK\nuserId=78\n");
}
