// Services of the key store: a stopped one starts its command line as a program (awaited through a
// FIFO it writes) and runs from then on, a disabled one and an unknown name are refused with the
// system's numbers, and every handle is closed again.
#include "platform/win32/Registry.h"
#include "platform/win32/ServiceControl.h"
#include "platform/win32/WideText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace
{
// Gives each test an empty key store in its own folder and a reset service table. The services
// exist only as registry values, so a test describes them first and then opens them through the
// manager.
class ServiceControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Clears what an earlier test may have left, while the reset in TearDown keeps this test's
        // handles and states from the next.
        ServiceControlStandIn::ResetAll();
    }
    void TearDown() override
    {
        ServiceControlStandIn::ResetAll();
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // Writes the values that make up a service. A start value of 3 lets it be started and 4 marks
    // it disabled; the State of 1 reads back as stopped. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    static void Describe(const char16_t* name, uint32_t start, const std::u16string& imagePath)
    {
        const std::u16string key = std::u16string(u"SYSTEM\\CurrentControlSet\\Services\\") + name;
        ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, key.c_str(), u"Start", start));
        ASSERT_TRUE(Win32::RegistrySetDword(Win32::RegistryRoot::LocalMachine, key.c_str(), u"State", 1));
        ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine, key.c_str(), u"ImagePath", imagePath.c_str()));
    }
    // Returns the current state. The 36 bytes are the nine 4-byte fields of the Windows status
    // record.
    static uint32_t State(Win32::ServiceHandle service)
    {
        Win32::ServiceStatusProcess status;
        uint32_t needed = 0;
        EXPECT_TRUE(Win32::QueryServiceStatusEx(service, Win32::kScStatusProcessInfo, reinterpret_cast<uint8_t*>(&status),
                                                sizeof status, &needed));
        EXPECT_EQ(needed, 36u);
        return status.currentState;
    }
    QmTest::ScratchFolder dir;
};
}

TEST_F(ServiceControlTest, AStoppedServiceOfTheKeyStoreRunsItsCommandLine)
{
    const std::string fifo = dir / "started";
    // The pipe must be there before the service starts, or the shell would write an ordinary file
    // in its place.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Describe(u"QMUpdaterSvc", 3, u"sh -c \"echo up > '" + Win32::FromUtf8(fifo) + u"'\"");
    Win32::ServiceHandle manager = Win32::OpenSCManager(nullptr, nullptr, Win32::kScManagerConnect);
    ASSERT_NE(manager, nullptr);
    Win32::ServiceHandle service = Win32::OpenService(manager, u"QMUpdaterSvc", Win32::kServiceStart);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(State(service), Win32::kServiceStopped);
    ASSERT_TRUE(Win32::StartService(service, 0, nullptr));
    std::ifstream in(fifo);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "up");
    // The command may have ended once its line is written, yet the service still counts as
    // running, and so a second start is refused.
    EXPECT_EQ(State(service), Win32::kServiceRunning);
    EXPECT_FALSE(Win32::StartService(service, 0, nullptr));
    EXPECT_EQ(Win32::GetLastError(), Win32::kErrorServiceAlreadyRunning);
    uint8_t small[8];
    uint32_t needed = 0;
    // Eight bytes are too few for the record, but the needed size is still reported so that the
    // caller can make room.
    EXPECT_FALSE(Win32::QueryServiceStatusEx(service, Win32::kScStatusProcessInfo, small, sizeof small, &needed));
    EXPECT_EQ(Win32::GetLastError(), Win32::kErrorInsufficientBuffer);
    EXPECT_EQ(needed, 36u);
    EXPECT_TRUE(Win32::CloseServiceHandle(service));
    EXPECT_TRUE(Win32::CloseServiceHandle(manager));
    // A handle can be closed once; the second close is refused and must not upset the count of
    // open handles.
    EXPECT_FALSE(Win32::CloseServiceHandle(manager));
    EXPECT_EQ(ServiceControlStandIn::OpenHandles(), 0);
}

TEST_F(ServiceControlTest, DisabledUnknownAndUnstartableServicesAreRefused)
{
    // The command itself would run, so the refusal can come only from the start value. The next
    // service is the opposite case: it may start, but its program does not exist.
    Describe(u"Disabled", 4, u"true");
    Describe(u"Missing", 3, u"/nonexistent/qm-updater-service");
    Win32::ServiceHandle manager = Win32::OpenSCManager(nullptr, nullptr, Win32::kScManagerConnect);
    ASSERT_NE(manager, nullptr);
    // A service with no entry in the store already fails on opening, not on starting.
    EXPECT_EQ(Win32::OpenService(manager, u"QMUpdaterSvc", Win32::kServiceStart), nullptr);
    EXPECT_EQ(Win32::GetLastError(), Win32::kErrorServiceDoesNotExist);
    struct Case
    {
        const char16_t* name;
        uint32_t error;
    } cases[] = {{u"Disabled", Win32::kErrorServiceDisabled}, {u"Missing", Win32::kErrorServiceRequestTimeout}};
    for (const Case& c : cases)
    {
        // A disabled service can still be opened; it is the start that fails.
        Win32::ServiceHandle service = Win32::OpenService(manager, c.name, Win32::kServiceStart);
        ASSERT_NE(service, nullptr);
        EXPECT_FALSE(Win32::StartService(service, 0, nullptr));
        // The error is read right after the failing call, before State makes another service call.
        EXPECT_EQ(Win32::GetLastError(), c.error) << Win32::ToUtf8(c.name);
        // A failed start must leave the service stopped.
        EXPECT_EQ(State(service), Win32::kServiceStopped);
        EXPECT_TRUE(Win32::CloseServiceHandle(service));
    }
    EXPECT_TRUE(Win32::CloseServiceHandle(manager));
    ::setenv("QM_PLATFORM_FAIL", "servicecontrol", 1);
    // The variable set above makes opening the manager fail, so callers can be tested against a
    // refusal by the system.
    EXPECT_EQ(Win32::OpenSCManager(nullptr, nullptr, Win32::kScManagerConnect), nullptr);
    EXPECT_EQ(Win32::GetLastError(), Win32::kErrorAccessDenied);
    ::unsetenv("QM_PLATFORM_FAIL");
}
