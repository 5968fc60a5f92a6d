/*
 * Checks that a Windows-style command line is split into arguments and that a program can be
 * started from one on a POSIX system. The splitter is tried alone on a table of lines, then
 * through a shell that reports what it received.
 */
#include "platform/win32/Process.h"
#include "platform/win32/WideText.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

TEST(Win32Process, SplitsCommandLinesByTheWindowsRules)
{
    struct Case
    {
        const char16_t* line;
        std::vector<std::u16string> args;
    };
    // Backslashes count only in front of a quote. Two and a quote give one backslash and open or
    // close the quoting; three and a quote give one backslash and a literal quote. Three before a
    // letter stay three.
    const Case cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"  prog\t a   b  ", {u"prog", u"a", u"b"}},
        {u"\"C:\\Program Files\\x.exe\" -autoload", {u"C:\\Program Files\\x.exe", u"-autoload"}},
        // The program name takes backslashes and quotes literally up to its closing quote.
        {u"\"a\\\"b c", {u"a\\", u"b", u"c"}},
        {u"p \"a b\" c", {u"p", u"a b", u"c"}},
        {u"p a\\\\\\b", {u"p", u"a\\\\\\b"}},
        {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
        {u"p \"\"", {u"p", u""}},
        {u"p \"unterminated arg", {u"p", u"unterminated arg"}},
        {u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Win32::SplitCommandLine(c.line), c.args) << Win32::ToUtf8(c.line);
    EXPECT_TRUE(Win32::SplitCommandLine(nullptr).empty());
}

TEST(Win32Process, StartsAProgramWithTheSplitArguments)
{
    QmTest::ScratchFolder dir;
    const std::string fifo = dir / "out";
    // The pipe must exist before the child starts, or the shell's redirection would make an
    // ordinary file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The child writes its arguments into the pipe; opening it for reading waits for the child.
    const std::u16string line = u"sh -c \"printf '%s|%s' \\\"$0\\\" \\\"$1\\\" > '" + Win32::FromUtf8(fifo) +
                                u"'\" \"first arg\" second";
    // The shell hands "first arg" and "second" to its script as $0 and $1.
    ASSERT_TRUE(Win32::CreateProcess(u"/bin/sh", line.c_str()));
    std::ifstream in(fifo);
    std::string got;
    std::getline(in, got);
    EXPECT_EQ(got, "first arg|second");
}

TEST(Win32Process, AProgramThatDoesNotExistIsNotStarted)
{
    // With no program given, it is taken from the line's first argument.
    EXPECT_FALSE(Win32::CreateProcess(nullptr, u"/nonexistent/QMUpdater.exe -x"));
    EXPECT_FALSE(Win32::CreateProcess(nullptr, u"qm-no-such-program-anywhere"));
    EXPECT_FALSE(Win32::CreateProcess(nullptr, u""));
}
