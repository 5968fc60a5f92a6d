/*
 * Pins down the order in which Win32::GetPersonalFolder looks for the documents folder. A single
 * test peels the sources away one at a time: the variable is set, then cleared, and then a
 * user-dirs file is rewritten for each case inside a scratch home. The ScopedEnv objects stay
 * alive across the calls they steer, so declaration order and scope are part of the test.
 */
#include "platform/win32/ShellFolders.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
using QmTest::ScopedEnv;

// Widens byte by byte, which gives the right text only for ASCII paths.
std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}
}

TEST(Win32ShellFolders, PersonalFolderFollowsTheEnvironmentThenUserDirsThenHome)
{
    QmTest::ScratchFolder home;
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
    std::u16string folder;

    {
        // The trailing slash is deliberate: the folder must come back without it.
        ScopedEnv docs("XDG_DOCUMENTS_DIR", "/srv/docs/");
        ASSERT_TRUE(Win32::GetPersonalFolder(folder));
        EXPECT_EQ(folder, u"/srv/docs");
    }

    ScopedEnv noDocs("XDG_DOCUMENTS_DIR", nullptr);
    ASSERT_TRUE(Win32::GetPersonalFolder(folder));
    EXPECT_EQ(folder, U16(home.Path() + "/Documents"));

    struct Case
    {
        const char* line;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home.Path() + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/data/papers\"", "/data/papers"},
        // "$HOME" alone switches the folder off; a relative or unquoted value is not taken.
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", home.Path() + "/Documents"},
        {"XDG_DOCUMENTS_DIR=papers", home.Path() + "/Documents"},
    };
    for (const Case& c : cases)
    {
        home.Write(".config/user-dirs.dirs", std::string("# written by hand\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n") +
                                                      c.line + "\n");
        ASSERT_TRUE(Win32::GetPersonalFolder(folder)) << c.line;
        EXPECT_EQ(folder, U16(c.expected)) << c.line;
    }
}
