// The player profile file on its own: what is written reads back field for field, and bytes that
// are not a whole profile of this kind are refused with a reason, never read past their end.

#include "online/features/PlayerProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// The first account carries awards and achievements and the second has neither, so one round trip
// covers both filled and empty lists. Flags and counts differ between neighbouring entries, so
// that a swapped field or entry shows in the tests that read them back.
PlayerProfile TwoAccounts()
{
    PlayerProfile profile;
    profile.currentAccount = YDBase::YDString(u"kethra@example.org");
    profile.buildAtSave = 13263;
    profile.buildAtCreation = 13001;
    PlayerProfile::Account first;
    first.name = YDBase::YDString(u"default");
    // The length is given because the text holds a zero byte: built from the pointer alone, the
    // string would end after the '@' at 21 bytes. The 27 counts the 26 characters written here and
    // the literal's own closing zero, so it has to change along with the text.
    first.offlineAwards = std::string("3;-1;ACH_B;default;1@\0tail", 27);
    first.achievements = {{0, false, false, 0, {}}, {1, true, true, 3, YDBase::YDString(u"2026-03-24")}};
    PlayerProfile::Account second;
    second.name = YDBase::YDString(u"kethra@example.org");
    profile.accounts = {first, second};
    profile.addIns = {{YDBase::YDString(u"quest_pack"), true, false}, {YDBase::YDString(u"armour_pack"), false, true}};
    profile.offers = {{YDBase::YDString(u"offer_7"), true}};
    return profile;
}

TEST(PlayerProfileFile, WhatIsWrittenReadsBackFieldForField)
{
    const PlayerProfile written = TwoAccounts();
    const std::vector<uint8_t> bytes = written.Write();
    ASSERT_FALSE(bytes.empty());
    PlayerProfile read;
    YDBase::YDString reason;
    ASSERT_TRUE(PlayerProfile::Read(bytes.data(), bytes.size(), read, reason));
    EXPECT_EQ(read.currentAccount, written.currentAccount);
    EXPECT_EQ(read.buildAtSave, 13263);
    EXPECT_EQ(read.buildAtCreation, 13001);
    // The sizes are asserted rather than expected, because the lines after them index into the
    // lists.
    ASSERT_EQ(read.accounts.size(), 2u);
    EXPECT_EQ(read.accounts[0].offlineAwards, written.accounts[0].offlineAwards) << "bytes, zeros included";
    ASSERT_EQ(read.accounts[0].achievements.size(), 2u);
    const PlayerProfile::Achievement& second = read.accounts[0].achievements[1];
    EXPECT_EQ(second.index, 1u);
    EXPECT_TRUE(second.isNew);
    EXPECT_TRUE(second.awardedOnline);
    EXPECT_EQ(second.count, 3u);
    EXPECT_EQ(second.unlockDate, YDBase::YDString(u"2026-03-24"));
    EXPECT_TRUE(read.accounts[1].offlineAwards.empty());
    EXPECT_TRUE(read.accounts[1].achievements.empty());
    ASSERT_EQ(read.addIns.size(), 2u);
    EXPECT_TRUE(read.addIns[0].enabled);
    EXPECT_TRUE(read.addIns[1].detailsViewed);
    ASSERT_EQ(read.offers.size(), 1u);
    EXPECT_TRUE(read.offers[0].seen);
    // Addresses are compared, so the search must return the element inside this profile's own list
    // and not an equal copy. The exact search on the next line has to miss the same name, which
    // differs only in case.
    EXPECT_EQ(read.FindAccountIgnoringCase(YDBase::YDString(u"DEFAULT")), &read.accounts[0]);
    EXPECT_EQ(read.FindAccount(YDBase::YDString(u"DEFAULT")), nullptr);
}

TEST(PlayerProfileFile, BytesThatAreNotAWholeProfileAreRefused)
{
    const std::vector<uint8_t> good = TwoAccounts().Write();
    // The cases change bytes 12 and 19 and cut at 28 and 40, so the good file must be longer than
    // all of these offsets.
    ASSERT_GT(good.size(), 64u);
    // Each call works on a fresh copy, so a case differs from the good file in one byte and a
    // refusal can be put down to that byte.
    const auto with = [&](size_t at, char value)
    {
        std::vector<uint8_t> bytes = good;
        bytes[at] = static_cast<uint8_t>(value);
        return bytes;
    };
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"a header only", std::vector<uint8_t>(good.begin(), good.begin() + 28)},
        {"another file type", with(12, 'X')},
        {"another version", with(19, '9')},
        {"not a GFF", with(0, 'X')},
        {"cut in its struct definitions", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayerProfile read;
        // The mark set before the read shows that a refused file leaves the caller's profile as it
        // was.
        read.currentAccount = YDBase::YDString(u"unchanged");
        YDBase::YDString reason;
        // For the empty case data() may be a null pointer, so the read has to accept null together
        // with a size of 0.
        EXPECT_FALSE(PlayerProfile::Read(c.bytes.data(), c.bytes.size(), read, reason));
        EXPECT_FALSE(reason.IsEmpty());
        EXPECT_EQ(read.currentAccount, YDBase::YDString(u"unchanged"));
    }
}

// The seeds of the fuzz target fuzz/PlayerProfile.cpp, written into $QM_PLAYERPROFILE_SEEDS.
TEST(PlayerProfileFile, FuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_PLAYERPROFILE_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_PLAYERPROFILE_SEEDS not set";
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is flushed and closed at the end of this statement. The folder has
        // to exist already, since ofstream creates no directories.
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const std::vector<uint8_t> two = TwoAccounts().Write();
    write("two-accounts.dap", two);
    PlayerProfile first;
    first.currentAccount = YDBase::YDString(u"default");
    first.accounts.emplace_back();
    first.accounts.back().name = YDBase::YDString(u"default");
    write("first-run.dap", first.Write());
    write("empty.dap", {});
    write("cut.dap", std::vector<uint8_t>(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(two.size() / 2)));
    // The same 28 bytes as the "a header only" case above.
    write("header-only.dap", std::vector<uint8_t>(two.begin(), two.begin() + 28));
}
}
