/*
 * Checks a registry kept as an ini file in the user's config folder. Each test points
 * XDG_CONFIG_HOME at a fresh scratch folder before its first registry call, so it starts with no
 * store, and unsets the variable at its end. Values are set and read by root, key path and name,
 * as text or as 4-byte numbers. Both kinds share one store, so a number can be read back as text
 * and a text can be tried as a number.
 */
#include "platform/win32/Registry.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

TEST(Win32Registry, StoresTextValuesPerKeyInTheUsersConfig)
{
    QmTest::ScratchFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    EXPECT_EQ(Win32::GetRegistryFilePath(), dir / "config/quellmoor/registry.ini");

    const char16_t* key = u"SOFTWARE\\Kadrith\\Quellmoor";
    std::u16string value;
    // No store file has been written yet; that reads as a missing value.
    EXPECT_FALSE(Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, key, u"Language", value, 256));

    ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine, key, u"Language", u"fr"));
    // The key path and the value name are both given in another case than they were stored in.
    ASSERT_TRUE(Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, u"software\\kadrith\\quellmoor",
                                         u"LANGUAGE", value, 256));
    EXPECT_EQ(value, u"fr");
    // Roots are apart.
    EXPECT_FALSE(Win32::RegistryGetString(Win32::RegistryRoot::CurrentUser, key, u"Language", value, 256));

    // The byte limit counts the terminator, as the registry does.
    ASSERT_TRUE(Win32::RegistrySetString(Win32::RegistryRoot::LocalMachine, key, u"Long", u"abcdef"));
    // Eight bytes are four UTF-16 units. One goes to the terminator, so "abcdef" comes back as
    // "abc", and the call still succeeds.
    ASSERT_TRUE(Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, key, u"Long", value, 8));
    EXPECT_EQ(value, u"abc");
    ::unsetenv("XDG_CONFIG_HOME");
}

// 4-byte values in the registry's own shape: the caller's buffer size in, the value's size out.
TEST(Win32Registry, FourByteValuesAnswerWithTheirSizeAndRefuseWhatIsNoNumber)
{
    QmTest::ScratchFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const auto root = Win32::RegistryRoot::LocalMachine;
    const char16_t* key = u"SOFTWARE\\Kadrith\\Quellmoor";
    uint32_t value = 0;
    uint32_t bytes = 256;
    // No store yet.
    EXPECT_EQ(Win32::RegistryGetDword(root, key, u"Speed", &value, &bytes), Win32::kRegistryFileNotFound);

    ASSERT_TRUE(Win32::RegistrySetDword(root, key, u"Speed", 0x960));
    struct Case
    {
        void* data;
        uint32_t room;
        int32_t result;
    };
    uint8_t small[3] = {7, 7, 7};
    // The three cases are a roomy buffer, a null one that only asks for the size, and one of three
    // bytes that cannot hold the value.
    for (const Case& c : {Case{&value, 256, Win32::kRegistrySuccess}, Case{nullptr, 0, Win32::kRegistrySuccess},
                          Case{small, 3, Win32::kRegistryMoreData}})
    {
        value = 0;
        // The call overwrites bytes with 4, so the room has to be set again for each case.
        bytes = c.room;
        EXPECT_EQ(Win32::RegistryGetDword(root, u"software\\KADRITH\\quellmoor", u"speed", c.data, &bytes), c.result)
            << c.room;
        EXPECT_EQ(bytes, 4u) << "the value's size, whatever the buffer";
    }
    // Three untouched sevens add up to 21.
    EXPECT_EQ(small[0] + small[1] + small[2], 21) << "a buffer too small is left alone";
    bytes = sizeof value;
    ASSERT_EQ(Win32::RegistryGetDword(root, key, u"Speed", &value, &bytes), Win32::kRegistrySuccess);
    EXPECT_EQ(value, 2400u);

    // The store's text, and what it reads as.
    std::u16string text;
    ASSERT_TRUE(Win32::RegistryGetString(root, key, u"Speed", text, 256));
    // 0x960 is 2400, stored as eight hex digits with leading zeros.
    EXPECT_EQ(text, u"dword:00000960");
    // The prefix may be in either case and fewer than eight digits will do, so "DWORD:2A" is
    // accepted. No digits, a stray letter or a ninth digit make the value count as not found. Text
    // without the prefix is a value of another type and gets a different answer.
    const struct
    {
        const char16_t* stored;
        int32_t result;
    } stored[] = {{u"dword:ffffffff", Win32::kRegistrySuccess}, {u"DWORD:2A", Win32::kRegistrySuccess},
                  {u"dword:", Win32::kRegistryFileNotFound},     {u"dword:12x4", Win32::kRegistryFileNotFound},
                  {u"dword:123456789", Win32::kRegistryFileNotFound}, {u"2400", Win32::kRegistryUnsupportedType}};
    for (const auto& s : stored)
    {
        ASSERT_TRUE(Win32::RegistrySetString(root, key, u"Speed", s.stored));
        bytes = sizeof value;
        EXPECT_EQ(Win32::RegistryGetDword(root, key, u"Speed", &value, &bytes), s.result)
            << std::string(s.stored, s.stored + std::char_traits<char16_t>::length(s.stored));
    }
    EXPECT_EQ(Win32::RegistryGetDword(root, key, u"Missing", &value, &bytes), Win32::kRegistryFileNotFound);
    // The value just read exists under LocalMachine only; the same key under the other root finds
    // nothing.
    EXPECT_EQ(Win32::RegistryGetDword(Win32::RegistryRoot::CurrentUser, key, u"Speed", &value, &bytes),
              Win32::kRegistryFileNotFound);
    ::unsetenv("XDG_CONFIG_HOME");
}

// The processor speed the system keeps: the store's value first, else the machine's own.
TEST(Win32Registry, TheProcessorSpeedComesFromTheStoreElseFromTheMachine)
{
    QmTest::ScratchFolder dir;
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const auto root = Win32::RegistryRoot::LocalMachine;
    const char16_t* key = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    uint32_t value = 0;
    uint32_t bytes = sizeof value;
    // The store is still empty, so this answer comes from the machine. It has to be taken before
    // the value is set below, which hides it.
    const int32_t machine = Win32::RegistryGetDword(root, key, u"~MHz", &value, &bytes);
    std::ifstream cpuinfo("/proc/cpuinfo");
    const std::string listing((std::istreambuf_iterator<char>(cpuinfo)), std::istreambuf_iterator<char>());
    // Not every kernel lists a clock speed in /proc/cpuinfo, so the expected answer depends on
    // what this machine reports.
    if (listing.find("cpu MHz") != std::string::npos)
    {
        EXPECT_EQ(machine, Win32::kRegistrySuccess);
        EXPECT_GT(value, 0u);
    }
    else
        EXPECT_EQ(machine, Win32::kRegistryFileNotFound);
    // From here on the stored value wins, whatever the processor really runs at.
    ASSERT_TRUE(Win32::RegistrySetDword(root, key, u"~MHz", 2400));
    EXPECT_EQ(Win32::RegistryGetDword(root, key, u"~MHz", &value, &bytes), Win32::kRegistrySuccess);
    EXPECT_EQ(value, 2400u);
    // No DirectX here: its version is never a value.
    std::u16string text;
    EXPECT_FALSE(Win32::RegistryGetString(root, u"SOFTWARE\\Microsoft\\DirectX", u"Version", text, 256));
    ::unsetenv("XDG_CONFIG_HOME");
}
