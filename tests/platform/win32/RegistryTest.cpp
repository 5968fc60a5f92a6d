#include "platform/win32/Registry.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Win32Registry, StoresTextValuesPerKeyInTheUsersConfig)
{
    QmTest::ScratchFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    EXPECT_EQ(Win32::GetRegistryFilePath(), dir / "config/quellmoor/registry.ini");

    const char16_t* key = u"SOFTWARE\\Kadrith\\Quellmoor";
    std::u16string value;
    EXPECT_FALSE(Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, key, u"Language", value, 256));

    ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine, key, u"Language", u"fr"));
    ASSERT_TRUE(Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, u"software\\kadrith\\quellmoor",
                                         u"LANGUAGE", value, 256));
    EXPECT_EQ(value, u"fr");
    // Roots are apart.
    EXPECT_FALSE(Win32::RegistryGetString(Win32::RegistryRoot::CurrentUser, key, u"Language", value, 256));

    // The byte limit counts the terminator, as the registry does.
    ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine, key, u"Long", u"abcdef"));
    ASSERT_TRUE(Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, key, u"Long", value, 8));
    EXPECT_EQ(value, u"abc");
    ::unsetenv("XDG_CONFIG_HOME");
}
