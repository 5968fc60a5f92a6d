#pragma once
// The options of a program run against the fake login service on loopback: the development
// switches that name the service and trust the tests' authority, and the gateway search sent to a
// loopback port of the test's, so that nothing tries to leave the machine.

#include "ProgramRun.h"

#include "tests/online/peers/TlsPeer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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
