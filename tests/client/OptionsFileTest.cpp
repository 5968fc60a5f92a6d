/*
 * Checks how the client options travel between the ini file and memory, and how the login token is
 * sealed on the way. A test that needs a certain file writes it before CreateClientOptions reads
 * it, then changes the live options and compares the file after Save. World::Restart deletes the
 * options and creates them anew, so it shows what the file alone brings back. The token tests also
 * call the protection functions directly, because sealing depends on a key file that lies outside
 * the ini.
 */
#include "OptionsTestSupport.h"

#include "client/options/DebugOptions.h"
#include "client/options/LoginToken.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/win32/DataProtection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace OptionsFileTestLocal
{
using OptionsTest::Text;
using OptionsTest::World;

namespace
{
// Tells a rewritten file from an untouched one: a file swapped in by a rename has another inode
// even when its bytes are equal. Gives 0 when the file cannot be read by stat.
ino_t Inode(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The line break belongs to the search, so a value must end where the line ends: "Gamma=0.8" does
// not match "Gamma=0.85". The start is not anchored, and the text may span lines, as a section
// header followed by its first key does.
bool Has(const std::string& text, const std::string& line)
{
    return text.find(line + "\r\n") != std::string::npos;
}
}

TEST(OptionsFile, AFirstLoadWritesTheDefaultsAndASaveWithoutChangesLeavesTheFileAlone)
{
    World world;
    CreateClientOptions();
    const std::string first = world.ReadIni();
    EXPECT_TRUE(Has(first, "[GameOptions]\r\nIniVersion=1040"));
    EXPECT_TRUE(Has(first, "Locale=(UNASSIGNED)"));
    EXPECT_TRUE(Has(first, "0=quellmoor_zarvo_logo.bik"));
    EXPECT_EQ(first.find("[DebugOptions]"), std::string::npos);
    EXPECT_EQ(world.input.loads, 1);

    const ino_t before = Inode(world.IniPath());
    GetLiveClientOptions()->Save();
    EXPECT_EQ(Inode(world.IniPath()), before);
    EXPECT_EQ(world.ReadIni(), first);
    // The key bindings are saved with every save.
    EXPECT_EQ(world.input.saves, 1);
}

TEST(OptionsFile, ValuesThatDoNotParseOrAreUnfitAreKeptOutAndLeftInTheFile)
{
    World world;
    const std::string longValue(300, 'x');
    // Each line tries another rule: a bool spelled as a word, a locale that is a path step, an
    // empty value, a text of 300 characters, and a number with more digits than are kept.
    world.WriteIni("[GameOptions]\r\nIniVersion=1040\r\nShowGore=true\r\nLocale=..\r\nVOLanguage=\r\nLastPlayedGame=" +
                   longValue + "\r\n[ControlOptions]\r\nMouseSensitivity=0.123456789\r\n");
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    EXPECT_TRUE(live.GetBool(u"ShowGore"));
    EXPECT_EQ(Text(live.GetString(u"Locale")), "");
    EXPECT_EQ(Text(live.GetString(u"LastPlayedGame")), "");
    // The number comes back as text with six digits: 0.123456789 gives 0.123457.
    EXPECT_EQ(Text(live.GetString(u"MouseSensitivity")), "0.123457");
    const std::string text = world.ReadIni();
    // A value that was understood keeps the spelling it had in the file; it is not rewritten as 1.
    EXPECT_TRUE(Has(text, "ShowGore=true"));
    EXPECT_TRUE(Has(text, "Locale=.."));
    // An empty value counts as missing and is written back; a long one is left.
    EXPECT_TRUE(Has(text, "VOLanguage=(UNASSIGNED)"));
    EXPECT_TRUE(Has(text, "LastPlayedGame=" + longValue));

    // Unfit text is refused by whatever way it comes, and the old value stays.
    EXPECT_FALSE(live.SetText(YDBase::YDString(u"Locale"), YDBase::YDString(u"a/b")));
    // Written out as it is, this text would end its line and open a section named Other.
    // FromString reports nothing here, so the refusal shows in the value, which is still the
    // default.
    live.FindOption(YDBase::YDString(u"LastCampaign"))->FromString(YDBase::YDString(u"one\r\n[Other]"));
    EXPECT_EQ(Text(live.GetString(u"LastCampaign")), "single player");
    EXPECT_TRUE(live.SetText(YDBase::YDString(u"Locale"), YDBase::YDString(u"fr-fr")));
    live.Save();
    EXPECT_TRUE(Has(world.ReadIni(), "Locale=fr-fr"));
}

// The version a file claims, and the texts SubtitlesLevel and Gamma must have after loading it.
// The file always starts with 2 and 0.8 for these two.
struct UpgradeCase
{
    int version;
    const char* subtitles;
    const char* gamma;
};

class OptionsUpgrade : public testing::TestWithParam<UpgradeCase>
{
};

TEST_P(OptionsUpgrade, TheFirstSaveWritesTheUpgradedValuesAndARestartKeepsThem)
{
    const UpgradeCase c = GetParam();
    World world;
    world.WriteIni("[GameOptions]\r\nIniVersion=" + std::to_string(c.version) +
                   "\r\nSubtitlesLevel=2\r\nLootShimmer=0\r\n[OnlineOptions]\r\nAutoUploadScreenshot=1\r\n"
                   "[VideoOptions]\r\nGamma=0.8\r\n[Movies]\r\n1=old.bik\r\n2=extra.bik\r\n");
    CreateClientOptions();
    // The first pass checks the upgraded values in memory before anything is saved, then saves and
    // restarts. The second pass reads the written file, now at version 1040, and must find the
    // same values.
    for (int run = 0; run < 2; ++run)
    {
        // Fetched in each pass, because Restart destroys the object that the previous reference
        // named.
        CClientOptions& live = *GetLiveClientOptions();
        EXPECT_FALSE(live.GetBool(u"AutoUploadScreenshot"));
        EXPECT_TRUE(live.GetBool(u"LootShimmer"));
        EXPECT_EQ(Text(live.GetString(u"1")), "quellmoor_main.bik");
        // The upgrade replaces the movie list as a whole: entry 1 gets a new name and the extra
        // entry 2 is gone.
        EXPECT_EQ(Text(live.GetString(u"2")), "");
        EXPECT_EQ(Text(live.GetString(u"SubtitlesLevel")), c.subtitles);
        EXPECT_EQ(Text(live.GetString(u"Gamma")), c.gamma);
        if (run == 0)
        {
            live.Save();
            const std::string text = world.ReadIni();
            EXPECT_TRUE(Has(text, "IniVersion=1040"));
            EXPECT_TRUE(Has(text, "LootShimmer=1"));
            EXPECT_TRUE(Has(text, "1=quellmoor_main.bik"));
            EXPECT_TRUE(Has(text, std::string("Gamma=") + c.gamma));
            world.Restart();
        }
    }
}

// From 1003 the file's 2 and 0.8 are kept; from 1001 they become 0 and 0.5. The other checked
// values change for both versions.
INSTANTIATE_TEST_SUITE_P(Versions, OptionsUpgrade,
                         testing::Values(UpgradeCase{1003, "2", "0.8"}, UpgradeCase{1001, "0", "0.5"}));

TEST(OptionsFile, DebugSwitchesAreReadOnceAndTheirSectionIsNeverWritten)
{
    World world;
    const std::string debug = "[DebugOptions]\r\nSkipCharGen=1\r\nDelayCameraLookTime=0.5\r\nNoSuchSwitch=1\r\n";
    world.WriteIni(debug);
    CreateClientOptions();
    DebugOptions& switches = GetLiveClientOptions()->GetDebugOptions();
    EXPECT_TRUE(switches.SkipCharGen().Value());
    EXPECT_EQ(Text(switches.Find(YDBase::YDString(u"DelayCameraLookTime"))->ToString()), "0.5");
    // Changes the switch in memory only; the file must still say 0.5 at the end.
    switches.Find(YDBase::YDString(u"DelayCameraLookTime"))->FromString(YDBase::YDString(u"0.7"));
    // Gives the save something to write, since a save without changes leaves the file alone and
    // would prove nothing about the debug section.
    GetLiveClientOptions()->SetText(YDBase::YDString(u"DifficultyLevel"), YDBase::YDString(u"2"));
    GetLiveClientOptions()->Save();
    // rfind from position 0 matches only at the very start, so the section must still open the
    // file byte for byte, with the unknown switch in it.
    EXPECT_EQ(world.ReadIni().rfind(debug, 0), 0u);
}

TEST(OptionsToken, TheTokenIsSealedInTheFileAndOutOfReachOfPathsAndMessages)
{
    World world;
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    ASSERT_TRUE(live.SetLoginToken(YDBase::YDString(u"secret-token-1234")));
    live.Save();
    std::string text = world.ReadIni();
    EXPECT_EQ(text.find("secret-token"), std::string::npos);
    EXPECT_NE(text.find("CarvelOnlineLoginAuthenticationToken=PROTECTED:"), std::string::npos);
    struct stat st
    {
    };
    // Sealing has created the key file, and only its owner may read or write it.
    ASSERT_EQ(::stat(Win32::GetProtectionKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A later save does not seal it again (a fresh nonce would change the line).
    const std::string tokenLine = text.substr(text.find("PROTECTED:"), text.find('\r', text.find("PROTECTED:")) - text.find("PROTECTED:"));
    // Changing another option makes the save really write the file, so an unchanged token line is
    // not just the result of a skipped save.
    live.SetText(YDBase::YDString(u"DifficultyLevel"), YDBase::YDString(u"2"));
    live.Save();
    EXPECT_NE(world.ReadIni().find(tokenLine + "\r\n"), std::string::npos);

    // Neither the message path nor the general text lookup gives the token out; GetLoginToken,
    // used after the restart, is the way to read it.
    SmartData::IAttribute* path = SmartData::TokenManager::GetInstance().Resolve(
        YDBase::YDString(u"ClientOptions.OnlineOptions.CarvelOnlineLoginAuthenticationToken"));
    EXPECT_TRUE(SmartData::IsMissing(path));
    EXPECT_EQ(Text(live.GetString(CClientOptions::kTokenKey)), "");

    world.Restart();
    EXPECT_EQ(Text(GetLiveClientOptions()->GetLoginToken()), "secret-token-1234");
}

TEST(OptionsToken, AClearTokenIsSealedByTheNextSaveAndAnotherUsersTokenReadsAsEmpty)
{
    World world;
    world.WriteIni("[OnlineOptions]\r\nCarvelOnlineLoginAuthenticationToken=clear-token\r\n");
    CreateClientOptions();
    // A token stored in clear is still accepted on reading; the save that follows replaces it with
    // the sealed form.
    EXPECT_EQ(Text(GetLiveClientOptions()->GetLoginToken()), "clear-token");
    GetLiveClientOptions()->Save();
    const std::string sealed = world.ReadIni();
    EXPECT_EQ(sealed.find("clear-token"), std::string::npos);

    // Another key (another user's, or a new one) cannot open it: no token, no crash, and the file
    // keeps the value until a new token is set.
    const std::string key = Win32::GetProtectionKeyPath();
    ASSERT_EQ(::unlink(key.c_str()), 0);
    std::string other;
    // The sealed output is not used. The call succeeds with the old key file gone, so another key
    // is in place before the restart.
    ASSERT_TRUE(Win32::CryptProtectData("x", u"y", other));
    world.Restart();
    EXPECT_EQ(Text(GetLiveClientOptions()->GetLoginToken()), "");
    GetLiveClientOptions()->Save();
    // The unreadable token shows as empty in memory, yet the save must not write that emptiness
    // over the sealed value.
    EXPECT_EQ(world.ReadIni(), sealed);

    // A token too long to fit is not stored.
    ASSERT_TRUE(GetLiveClientOptions()->SetLoginToken(YDBase::YDString(std::string(400, 't').c_str())));
    // SetLoginToken accepts the 400 characters; that they are not stored shows only in the file,
    // which stays as it was.
    GetLiveClientOptions()->Save();
    EXPECT_EQ(world.ReadIni(), sealed);
}

// Only a token that is valid UTF-16 can be sealed: a lone surrogate has no UTF-8 form and would
// open as a different token.
TEST(OptionsToken, ATokenWithALoneSurrogateIsNotSealed)
{
    World world;
    const YDBase::YDString key(u"CarvelOnlineLoginAuthenticationToken");
    YDBase::YDString stored;
    // The bad texts are a low surrogate with no high one before it, a high one followed by a plain
    // letter, and a high one at the end of the text.
    for (const std::u16string& bad : {std::u16string(u"ab") + char16_t(0xDFFF), std::u16string(1, char16_t(0xD800)) + u"x",
                                     std::u16string(1, char16_t(0xD800))})
    {
        EXPECT_FALSE(ClientOptionsToken::Encode(YDBase::YDString(bad.c_str(), uint32_t(bad.size())), key, stored));
        EXPECT_TRUE(stored.IsEmpty());
    }
    // A high surrogate followed by a low one is a single valid character, so this token must be
    // sealed and come back equal.
    const std::u16string pair = std::u16string(u"ok") + char16_t(0xD83D) + char16_t(0xDE00);
    const YDBase::YDString token(pair.c_str(), uint32_t(pair.size()));
    ASSERT_TRUE(ClientOptionsToken::Encode(token, key, stored));
    YDBase::YDString back;
    EXPECT_EQ(ClientOptionsToken::Decode(stored, key, back), ClientOptionsToken::StoredToken::Protected);
    EXPECT_TRUE(back == token);
}

TEST(OptionsToken, AKeyFileOpenToOthersIsNotUsed)
{
    World world;
    std::string blob;
    ASSERT_TRUE(Win32::CryptProtectData("data", u"key", blob));
    std::string data;
    EXPECT_TRUE(Win32::CryptUnprotectData(blob, u"key", data));
    EXPECT_EQ(data, "data");
    // The second argument is bound into the sealed data: what was sealed under one text does not
    // open under another, even with the same key file.
    EXPECT_FALSE(Win32::CryptUnprotectData(blob, u"other key", data));
    // Mode 0644 lets group and others read the key. The key itself has not changed, but both
    // opening and sealing must now refuse it.
    ASSERT_EQ(::chmod(Win32::GetProtectionKeyPath().c_str(), 0644), 0);
    EXPECT_FALSE(Win32::CryptUnprotectData(blob, u"key", data));
    EXPECT_FALSE(Win32::CryptProtectData("data", u"key", blob));
}

// The file's numbers do not follow the user's numeric locale. The locale is switched in a child
// process, which keeps this process's locale untouched.
TEST(OptionsFile, ADecimalCommaLocaleReadsAndWritesTheSameTexts)
{
    QmTest::ScratchFolder locales;
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales.Path() + "/de_DE.utf8 >/dev/null 2>&1";
    if (locales.Path().empty() || std::system(command.c_str()) != 0)
        GTEST_SKIP() << "could not build a decimal-comma locale with localedef";
    World world;
    world.WriteIni("[ControlOptions]\r\nMouseSensitivity=1.5\r\n");
    // The child works on the same scratch folder, so the parent can check the file the child saved
    // once waitpid has returned.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so neither World's destructor nor the rest of
    // the test program runs in it, and the folder stays for the parent. Its exit code carries the
    // result: 10 for a locale that did not load, 11 for a misread number.
    if (child == 0)
    {
        ::setenv("LOCPATH", locales.Path().c_str(), 1);
        if (!std::setlocale(LC_ALL, "de_DE.utf8"))
            ::_exit(10);
        CreateClientOptions();
        // A parse bound to this locale would stop at the point and give 1.
        if (GetLiveClientOptions()->GetFloat(u"MouseSensitivity") != 1.5f)
            ::_exit(11);
        GetLiveClientOptions()->SetText(YDBase::YDString(u"Gamma"), YDBase::YDString(u"0.25"));
        GetLiveClientOptions()->Save();
        // Called by hand because _exit skips World's destructor.
        DeleteClientOptions();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        GTEST_SKIP() << "the built locale did not take effect";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = world.ReadIni();
    EXPECT_TRUE(Has(text, "MouseSensitivity=1.5"));
    EXPECT_TRUE(Has(text, "Gamma=0.25"));
    EXPECT_TRUE(Has(text, "AchievementDisplayTime=5"));
}
}
