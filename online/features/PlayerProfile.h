#pragma once
// PlayerProfile: what the online features remember between runs on this machine, per publisher
// account, and its file "Profile.dap" in the settings folder: a GFF V4.0 document ("PC  ", "PSAV",
// "V1.0") with one entry per account that has played here (the achievement manager's offline
// award data and each achievement record's state), the installed add-ins' viewed flags and the
// offers' seen flags.
//
// The online facade holds the profile for the whole run, changes it in place and writes it back
// whole; Read and Write are the file's two ends and know nothing of the facade.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PlayerProfileLabel
{
inline constexpr uint32_t BuildAtSave = 26000;
inline constexpr uint32_t BuildAtCreation = 26001;
inline constexpr uint32_t CurrentAccount = 26002;
inline constexpr uint32_t Accounts = 26003;
inline constexpr uint32_t AccountName = 26004;
inline constexpr uint32_t OfflineAwards = 26005;
inline constexpr uint32_t Achievements = 26006;
inline constexpr uint32_t AchievementIndex = 26007;
inline constexpr uint32_t IsNew = 26008;
inline constexpr uint32_t AwardedOnline = 26009;
inline constexpr uint32_t Count = 26010;
inline constexpr uint32_t UnlockDate = 26011;
inline constexpr uint32_t AddIns = 26100;
inline constexpr uint32_t Offers = 26101;
inline constexpr uint32_t Uid = 26102;
inline constexpr uint32_t Viewed = 26103;
inline constexpr uint32_t Enabled = 26104;
inline constexpr uint32_t AddInText = 26105;
inline constexpr uint32_t AddInSecondText = 26106;
inline constexpr uint32_t AccountAddIns = 26111;
}

struct PlayerProfile
{
    static constexpr const char16_t* kFileName = u"Profile.dap";
    static constexpr const char16_t* kDefaultAccount = u"default";

    struct Achievement
    {
        uint32_t index = 0;
        bool isNew = false;
        bool awardedOnline = false;
        uint32_t count = 0;
        YDBase::YDString unlockDate;
    };
    struct Account
    {
        YDBase::YDString name;
        // The achievement manager's export, kept as the bytes it is; empty when none was stored.
        std::string offlineAwards;
        std::vector<Achievement> achievements;
    };
    struct AddIn
    {
        YDBase::YDString uid;
        bool enabled = false;
        bool detailsViewed = false;
    };
    struct Offer
    {
        YDBase::YDString uid;
        bool seen = false;
    };

    YDBase::YDString currentAccount;
    int32_t buildAtSave = 0;
    int32_t buildAtCreation = 0;
    std::vector<Account> accounts;
    std::vector<AddIn> addIns;
    std::vector<Offer> offers;

    // The first entry of that name (exactly, or ignoring the case of A-Z), or null.
    Account* FindAccount(const YDBase::YDString& name);
    Account* FindAccountIgnoringCase(const YDBase::YDString& name);

    // The whole file; empty when the document cannot be laid out.
    std::vector<uint8_t> Write() const;
    // False, with the reason, for bytes that are not a readable profile, and for a profile that
    // does not lie whole in them (a list or a text pointing past the end): nothing is read of it.
    // Fields a struct lacks read as 0 or empty.
    static bool Read(const uint8_t* data, size_t size, PlayerProfile& out, YDBase::YDString& reason);
};
