// The player profile of the online facade: "Profile.dap" in the settings folder, read at start-up,
// held for the run and written back whole at start-up, login and logout, after awards arrived, at
// the quit request and after every saved game. Each account that played on this machine keeps
// its own achievement state there; a login with another account saves the current one's and takes
// the new one's. Everything runs on the update thread.

#include "online/features/OnlineFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"

#include <algorithm>
#include <vector>

namespace
{
const YDBase::YDString& DefaultProfileAccount()
{
    static const YDBase::YDString name(PlayerProfile::kDefaultAccount);
    return name;
}

int32_t ProfileBuildNumber()
{
    return static_cast<int32_t>(YDBase::GetBuildNumber());
}
}

YDBase::YDString OnlineFeatures::GetProfilePath()
{
    PathCategories* categories = YDBase::GetPathCategories();
    const YDBase::YDString folder =
        categories ? categories->GetFolder(YDBase::YDString(u"OPTIONS")) : YDBase::YDString();
    return folder.IsEmpty() ? YDBase::YDString() : folder + PlayerProfile::kFileName;
}

bool OnlineFeatures::LoadProfile()
{
    const YDBase::YDString path = GetProfilePath();
    bool read = false;
    bool empty = false;
    {
        YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
        read = ReadProfileFile(file);
        empty = !read && file.IsOpen() && file.GetSize() == 0;
    }
    if (!read)
    {
        QM_LOG(OnlineFeatures, u"LoadProfile() : Failed to load profile save file: %s", path.c_str());
        // An empty profile is a save that never finished: the next save makes a new one.
        if (empty)
            YDFileAccess::DeleteFile(path);
    }
    ApplyAwardStateFromFramework();
    ReadOfferStates();
    ReadAddInStates();
    return false;
}

bool OnlineFeatures::ReadProfileFile(YDFileAccess::FileAccess& file)
{
    if (!file.IsOpen())
        return false;
    m_profile.reset();
    const int64_t size = file.GetSize();
    if (size <= 0)
        return false;
    // A profile is a few kilobytes; anything near this is not one.
    constexpr int64_t kLargestProfile = 64 * 1024 * 1024;
    if (size > kLargestProfile)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A read that stops short is a profile not read: nothing partial is taken, and the file is
    // not written over later.
    const size_t got = file.Read(bytes.data(), 1, bytes.size());
    if (got < bytes.size())
    {
        QM_LOG(OnlineFeatures, u"The player profile cannot be read: it gave %llu of its %llu bytes",
               static_cast<unsigned long long>(got), static_cast<unsigned long long>(bytes.size()));
        return false;
    }
    auto profile = std::make_unique<PlayerProfile>();
    YDBase::YDString reason;
    if (!PlayerProfile::Read(bytes.data(), bytes.size(), *profile, reason))
    {
        QM_LOG(OnlineFeatures, u"The player profile cannot be read: %s", reason.c_str());
        return false;
    }
    m_profile = std::move(profile);
    ApplyProfileAccount(m_profile->currentAccount, true);
    m_profileReady = true;
    return true;
}

bool OnlineFeatures::ApplyProfileAccount(const YDBase::YDString& name, bool fallbackToFirst)
{
    if (!m_profile || m_profile->accounts.empty())
        return false;
    const YDBase::YDString first = m_profile->accounts.front().name;
    bool matched = false;
    for (const PlayerProfile::Account& account : m_profile->accounts)
    {
        if (account.name != name)
            continue;
        if (!account.offlineAwards.empty() && m_framework && m_framework->HasAchievementManager())
        {
            const std::string& data = account.offlineAwards;
            const int32_t length = static_cast<int32_t>(data.size());
            const int32_t result = m_framework->ImportOfflineAwards(data.data(), length);
            if (result != 0)
                QM_LOG(OnlineFeatures, u"The profile's offline awards were refused (%d)", result);
            ImportOfflineAwardText(data.data(), length);
        }
        for (const PlayerProfile::Achievement& stored : account.achievements)
        {
            if (stored.index >= static_cast<uint32_t>(kMaxAchievements) || stored.index >= m_achievements.size())
                continue;
            AchievementRecord& record = m_achievements[stored.index];
            if (stored.isNew)
                record.IsNew = true;
            if (stored.awardedOnline)
                record.AwardedOnline = true;
            record.Count = static_cast<int32_t>(stored.count);
            record.UnlockDate = stored.unlockDate;
        }
        m_lastAccountName = name;
        Ydrin::GetAddIns().ApplyList();
        matched = true;
    }
    if (matched)
        return true;
    if (fallbackToFirst && !first.IsEmpty())
        return ApplyProfileAccount(first, false);
    return false;
}

void OnlineFeatures::FillProfileAccount(PlayerProfile::Account& account)
{
    if (m_framework && m_framework->HasAchievementManager())
    {
        std::string exported;
        // An export of nothing leaves what the entry holds.
        if (m_framework->ExportOfflineAwards(exported) && !exported.empty())
            account.offlineAwards = std::move(exported);
    }
    account.achievements.resize(m_achievements.size());
    for (size_t j = 0; j < m_achievements.size(); ++j)
    {
        const AchievementRecord& record = m_achievements[j];
        account.achievements[j] = PlayerProfile::Achievement{static_cast<uint32_t>(j), record.IsNew,
                                                             record.AwardedOnline,
                                                             static_cast<uint32_t>(std::max(record.Count, 0)),
                                                             record.UnlockDate};
    }
}

bool OnlineFeatures::SaveProfile()
{
    const YDBase::YDString path = GetProfilePath();
    // Without a settings folder nothing can be kept, and nothing held changes.
    if (path.IsEmpty())
        return false;
    const bool exists =
        YDFileAccess::FileAccess(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0).IsOpen();
    if (!exists)
    {
        // A new file holds one entry, for whoever plays before any login.
        m_profile = std::make_unique<PlayerProfile>();
        PlayerProfile& profile = *m_profile;
        m_lastAccountName = DefaultProfileAccount();
        profile.currentAccount = DefaultProfileAccount();
        profile.buildAtSave = ProfileBuildNumber();
        profile.buildAtCreation = ProfileBuildNumber();
        WriteAddInStates();
        WriteOfferStates();
        profile.accounts.emplace_back();
        profile.accounts.back().name = DefaultProfileAccount();
        FillProfileAccount(profile.accounts.back());
    }
    else
    {
        // A profile that could not be read is left as it is for the rest of the run.
        if (!m_profile)
            return false;
        WriteProfileAccount(m_lastAccountName);
        WriteAddInStates();
        WriteOfferStates();
    }
    const std::vector<uint8_t> bytes = m_profile->Write();
    if (bytes.empty())
        return false;
    // Written whole in place of the old file, so that a failed write leaves the old profile.
    if (!YDFileAccess::WriteFileSafely(path, bytes.data(), bytes.size()))
    {
        QM_LOG(OnlineFeatures, u"The player profile could not be written to %s", path.c_str());
        return false;
    }
    m_profileReady = true;
    return true;
}

bool OnlineFeatures::WriteProfileAccount(const YDBase::YDString& name)
{
    if (!m_profile)
        return false;
    m_profile->buildAtSave = ProfileBuildNumber();
    m_profile->currentAccount = name;
    PlayerProfile::Account* account = m_profile->FindAccount(name);
    if (!account)
        return false;
    FillProfileAccount(*account);
    return true;
}

void OnlineFeatures::WriteAddInStates()
{
    if (!m_profile)
        return;
    m_profile->addIns.clear();
    for (const Ydrin::IAddInsManager::Listing& listing : Ydrin::GetAddIns().ListAddIns())
        m_profile->addIns.push_back({listing.id, listing.enabled, listing.detailsViewed});
}

void OnlineFeatures::WriteOfferStates()
{
    if (!m_profile || !m_offerManager)
        return;
    std::vector<PlayerProfile::Offer> states = m_offerManager->GetSeenStates();
    // An offer missing from this run's file keeps its mark for a run that lists it again.
    for (const PlayerProfile::Offer& stored : m_profile->offers)
    {
        const bool listed = std::any_of(states.begin(), states.end(),
                                        [&](const PlayerProfile::Offer& state) { return state.uid == stored.uid; });
        if (!listed)
            states.push_back(stored);
    }
    m_profile->offers = std::move(states);
}

void OnlineFeatures::ReadAddInStates()
{
    if (!m_profile)
        return;
    Ydrin::IAddInsManager& addIns = Ydrin::GetAddIns();
    const std::vector<Ydrin::IAddInsManager::Listing> installed = addIns.ListAddIns();
    for (const PlayerProfile::AddIn& stored : m_profile->addIns)
    {
        for (const Ydrin::IAddInsManager::Listing& listing : installed)
        {
            if (listing.id == stored.uid)
                addIns.SetDetailsViewed(listing.id, stored.detailsViewed);
        }
    }
}

void OnlineFeatures::ReadOfferStates()
{
    if (!m_profile || !m_offerManager)
        return;
    for (const PlayerProfile::Offer& stored : m_profile->offers)
        m_offerManager->SetSeen(stored.uid, stored.seen);
}

bool OnlineFeatures::SwitchProfileAccount()
{
    if (m_lastAccountName.EqualsNoCase(DefaultProfileAccount()) || m_lastAccountName == m_accountName)
        return true;
    SaveProfile();
    ResetAchievements();
    if (!m_profile)
        return false;
    const YDBase::YDString previous = m_lastAccountName;
    if (ApplyProfileAccount(m_accountName, false))
        m_lastAccountName = previous;
    else
        AddProfileAccount(m_accountName);
    return true;
}

bool OnlineFeatures::AddProfileAccount(const YDBase::YDString& name)
{
    if (!m_profile)
        return false;
    m_profile->accounts.emplace_back();
    m_profile->accounts.back().name = name;
    m_profileAccountName = name;
    return true;
}

bool OnlineFeatures::RemovePendingProfileAccount()
{
    bool removed = false;
    if (m_profile)
    {
        std::vector<PlayerProfile::Account>& accounts = m_profile->accounts;
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
        {
            if (it->name == m_profileAccountName)
            {
                accounts.erase(it);
                removed = true;
                break;
            }
        }
    }
    m_profileAccountName.clear();
    return removed;
}

bool OnlineFeatures::ClaimDefaultProfileAccount(const YDBase::YDString& name)
{
    if (!m_profile)
        return false;
    m_profile->buildAtSave = ProfileBuildNumber();
    m_profile->currentAccount = name;
    PlayerProfile::Account* account = m_profile->FindAccountIgnoringCase(DefaultProfileAccount());
    if (!account)
        return false;
    Ydrin::GetAddIns().ApplyList();
    account->name = name;
    return true;
}
