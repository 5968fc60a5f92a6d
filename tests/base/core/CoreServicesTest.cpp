#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/random/Random.h"
#include "base/text/YDString.h"
#include "platform/win32/MessageQueue.h"
#include "tests/base/files/TestFolder.h"

#include <gtest/gtest.h>

using namespace YDBase;

namespace
{
// Each test owns the process's services for its duration.
struct Services
{
    Services() { CoreServices::Create(); }
    ~Services() { CoreServices::Destroy(); }
};
}

TEST(CoreServices, AccessorsAreEmptyBeforeCreateAndAfterDestroy)
{
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(GetCoreServices(), nullptr);
        EXPECT_EQ(GetLog(), nullptr);
        EXPECT_EQ(GetRandom(), nullptr);
        EXPECT_EQ(GetPathCategories(), nullptr);
        EXPECT_EQ(GetBuildNumber(), 0u);
        EXPECT_EQ(GetMicroseconds(), 0u);
        QM_LOG(Error, u"dropped %d", 1);

        CoreServices* services = CoreServices::Create();
        ASSERT_NE(services, nullptr);
        EXPECT_EQ(CoreServices::Create(), services);
        EXPECT_EQ(GetCoreServices(), services);
        EXPECT_NE(GetLog(), nullptr);
        EXPECT_NE(GetRandom(), nullptr);
        ASSERT_NE(GetPathCategories(), nullptr);
        EXPECT_EQ(GetPathCategories()->Count(), 0);
        EXPECT_EQ(GetBuildNumber(), 13263u);
        EXPECT_FALSE(services->GetFlag());
        CoreServices::Destroy();
    }
}

TEST(CoreServices, MicrosecondsFollowTheMonotonicClock)
{
    Services services;
    const uint64_t a = GetMicroseconds();
    const uint64_t b = GetMicroseconds();
    EXPECT_GT(a, 0u);
    EXPECT_GE(b, a);
}

TEST(CoreServices, QmLogReachesTheLogFile)
{
    TestFolder dir;
    {
        Services services;
        GetPathCategories()->Add(YDString(u"LOGS"), dir.Engine("Logs\\"));
        GetLog()->SetFolder(GetPathCategories()->GetFolder(YDString(u"LOGS")));
        GetLog()->Open(YDString(u"Quellmoor"), 4, 65000);
        QM_LOG(Warning, u"Initialize - %ls", u"Resource Manager");
    }
    const std::string bytes = dir.ReadBytes("Logs/Quellmoor_1.log");
    const std::u16string line = u"Warning\tInitialize - Resource Manager\r\n";
    std::string expected;
    for (char16_t c : line)
    {
        expected.push_back(static_cast<char>(c));
        expected.push_back('\0');
    }
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(bytes.substr(bytes.size() - expected.size()), expected);
}

TEST(CoreServices, RunProgramPostsTheQuitMessageOnlyWhenTheProgramStarted)
{
    int code = -1;
    while (Win32::TakeQuitMessage(&code))
    {
    }
    EXPECT_FALSE(CoreServices::RunProgram(YDString(), YDString(u"/nonexistent/QMUpdater.exe -x"), true));
    EXPECT_FALSE(Win32::TakeQuitMessage(&code));

    EXPECT_TRUE(CoreServices::RunProgram(YDString(u"/bin/true"), YDString(u"true -autoload"), false));
    EXPECT_FALSE(Win32::TakeQuitMessage(&code));
    EXPECT_TRUE(CoreServices::RunProgram(YDString(), YDString(u"/bin/true -autoload"), true));
    ASSERT_TRUE(Win32::TakeQuitMessage(&code));
    EXPECT_EQ(code, 0);
}
