// The online features' own web hosts, read from "URLs.ini" in the program's folder: the login
// token rides along only to their https addresses.

#include "base/app/services/ISystems.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "online/features/OnlineFeatures.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace WebPageHostsTestLocal
{
using YDBase::YDString;

// Copies the narrow text into a string of its own before the temporary it comes from is gone.
std::string Utf8(const YDString& text)
{
    return std::string(text.ToNarrow().c_str());
}

TEST(WebPageHosts, OnlyTheHttpsHostsOfTheUrlTableTakeTheToken)
{
    QmTest::ScratchFolder scratch;
    {
        std::ofstream urls(scratch / "URLs.ini");
        // Entry 0 has capitals and a path, yet the first case below matches it with a lower-case
        // host and another path: only the host counts, whatever its case. Entry 7 shows that a
        // malformed line does not disturb the others.
        urls << "[URLs]\r\n0=https://Store.Quellmoor.Test/base\r\n6=http://offers.quellmoor.test/\r\n"
                "7=not an address\r\n";
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    // The table is looked up in the current folder, so the switch comes before the online features
    // are used.
    std::filesystem::current_path(scratch.Path());
    OnlineFeatures online;
    const YDString token(u"T0K");
    struct Case
    {
        const char16_t* address;
        const char* opened;
    };
    // Each address is paired with what is opened: the token is added only when both the address
    // and its table entry are https.
    const Case cases[] = {
        {u"https://store.quellmoor.test/shop", "https://store.quellmoor.test/shop?token=T0K"},
        {u"https://offers.quellmoor.test/", "https://offers.quellmoor.test/"}, // its table entry is http
        {u"http://store.quellmoor.test/shop", "http://store.quellmoor.test/shop"},
        {u"https://elsewhere.test/", "https://elsewhere.test/"},
        {u"ftp://store.quellmoor.test/", "ftp://store.quellmoor.test/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(GUI::WebPageAddress(YDString(c.address), token, online)), c.opened) << c.opened;
    EXPECT_TRUE(online.OpenWebPage(YDString(u"https://store.quellmoor.test/")))
        << "the shell takes it; no browser starts without QM_SHELL_OPEN";
    // The address is kept as it was passed in, with no token, since WebPageAddress is what adds
    // one.
    EXPECT_EQ(online.GetLastWebPage(), YDString(u"https://store.quellmoor.test/"));
    // The current folder belongs to the whole process, so it is put back before the scratch folder
    // goes away.
    std::filesystem::current_path(previous);
}
}
