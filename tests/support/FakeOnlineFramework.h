#pragma once
// A recording online framework for the facade's tests: every call is appended to `calls` by
// name, and the listener calls a test scripts with Fire* are held until the next Pump(), as the
// real framework only calls back from inside its pump. Header-only: the online tests share it.

#include "online/features/OnlineFramework.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeOnlineFramework final : public IOnlineFramework
{
public:
    std::vector<std::string>* calls = nullptr;
    int32_t startResult = 0;
    bool connectionManager = true;
    bool serverInfoFails = false;
    // Answer a Connect with OnConnected, and a Disconnect with OnConnectionClosed, at the next pump.
    bool answersConnect = false;
    bool answersDisconnect = true;
    bool waitingForLogin = false;

    std::string product, version, client;
    int32_t port = 0;
    int32_t environment = -1;
    std::string locale;
    // The telemetry events in the order they were sent: group, id and text.
    struct TelemetryEvent
    {
        uint32_t group = 0;
        uint32_t id = 0;
        std::string text;
        bool operator==(const TelemetryEvent&) const = default;
    };
    std::vector<TelemetryEvent> telemetry;
    bool telemetryManager = true;
    // The texts of the events of one id, in order.
    std::vector<std::string> TelemetryTexts(uint32_t id) const
    {
        std::vector<std::string> texts;
        for (const TelemetryEvent& event : telemetry)
            if (event.id == id)
                texts.push_back(event.text);
        return texts;
    }
    IOnlineFrameworkListener* listener = nullptr;
    int32_t pumps = 0;
    std::string lastToken;
    std::string lastPassword;

    void Fire(std::function<void(IOnlineFrameworkListener&)> call) { m_pending.push_back(std::move(call)); }

    void InitAllocator() override { Record("InitAllocator"); m_allocator = true; }
    bool HasAllocator() const override { return m_allocator; }
    bool CreateTitleParameters(const char* p, const char* v, const char* c, int32_t lp, int32_t env) override
    {
        Record("CreateTitleParameters");
        product = p;
        version = v;
        client = c;
        port = lp;
        environment = env;
        return true;
    }
    bool CreateServerInfo(const char* text) override
    {
        Record("CreateServerInfo");
        locale = text;
        m_serverInfo = !serverInfoFails;
        return m_serverInfo;
    }
    bool HasServerInfo() const override { return m_serverInfo; }
    int32_t Start() override
    {
        Record("Start");
        m_started = startResult == 0;
        return startResult;
    }
    bool IsStarted() const override { return m_started; }
    void SetTelemetryEnabled(bool) override { Record("SetTelemetryEnabled"); }
    bool HasTelemetryManager() const override { return m_started && telemetryManager; }
    void SendTelemetry(uint32_t group, uint32_t id, const char* text) override
    {
        telemetry.push_back(TelemetryEvent{group, id, text});
    }
    void Pump() override
    {
        Record("Pump");
        ++pumps;
        std::vector<std::function<void(IOnlineFrameworkListener&)>> due;
        due.swap(m_pending);
        for (auto& call : due)
            if (listener)
                call(*listener);
    }
    bool HasConnectionManager() const override { return m_started && connectionManager; }
    void AddListener(IOnlineFrameworkListener* l) override
    {
        Record("AddListener");
        listener = l;
    }
    void RemoveListener(IOnlineFrameworkListener* l) override
    {
        Record("RemoveListener");
        if (listener == l)
            listener = nullptr;
    }
    void Connect() override
    {
        Record("Connect");
        if (answersConnect)
            Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    }
    void Login(const char* account, const char* password) override
    {
        Record(std::string("Login ") + account);
        lastPassword = password ? password : "";
    }
    void LoginPersona(const char* persona) override { Record(std::string("LoginPersona ") + persona); }
    // The token is a secret: the record says only that one was sent.
    void LoginWithToken(const char* token) override
    {
        Record("LoginWithToken");
        lastToken = token ? token : "";
    }
    void AddPersona(const char* name) override { Record(std::string("AddPersona ") + (name ? name : "")); }
    void AbortLogin() override { Record("AbortLogin"); }
    void Disconnect(int32_t cause, const char* text) override
    {
        Record("Disconnect " + std::to_string(cause) + " " + text);
        if (answersDisconnect)
            Fire([](IOnlineFrameworkListener& l) { l.OnConnectionClosed(); });
    }
    bool IsWaitingForLogin() const override { return waitingForLogin; }
    void RequestCountryList() override { Record("RequestCountryList"); }
    void RequestAccountTermsOfService(const char* locale) override
    {
        Record(std::string("RequestAccountTermsOfService ") + (locale ? locale : ""));
    }
    void AcceptTermsOfService(bool accepted) override { Record(accepted ? "AcceptTermsOfService 1" : "AcceptTermsOfService 0"); }
    // The record says the address, the date as day.month.year and the codes; never the password.
    void AddAccount(const OnlineAccountRecord& record) override
    {
        Record("AddAccount " + record.email + " " + std::to_string(record.birthDay) + "." +
               std::to_string(record.birthMonth) + "." + std::to_string(record.birthYear) + " " + record.country +
               " " + record.language + " " + std::to_string(record.publisherMails) +
               std::to_string(record.partnerMails));
        lastPassword = record.password;
    }
    bool termsServiceAvailable = true;
    bool RequestTermsOfService(const char* locale) override
    {
        Record(std::string("RequestTermsOfService ") + (locale ? locale : ""));
        return termsServiceAvailable;
    }
    // The achievement manager: the definitions handed over, the grants as "GrantAwards <owner>
    // <names>" (owner "-" for an offline grant), award groups a test fills, and grants answered
    // with OnAwardsReceived at the next pump when answersGrants is set (the awards of the
    // "default" group unless grantGroup says otherwise).
    bool achievementManager = true;
    bool answersGrants = false;
    std::string grantGroup = "default";
    bool userKnown = false;
    int64_t userId = 0;
    std::vector<AwardDefinition> definitions;
    std::map<std::string, std::vector<OnlineAward>> groups;
    IOnlineFrameworkListener* achievementListener = nullptr;
    std::string offlineAwards;
    std::string importedOfflineAwards;

    void SetAwardDefinitions(const AwardDefinition* list, int32_t count) override
    {
        Record("SetAwardDefinitions " + std::to_string(count));
        definitions.assign(list, list + count);
    }
    bool HasAchievementManager() const override { return m_started && achievementManager; }
    void SetAchievementListener(IOnlineFrameworkListener* l) override
    {
        Record(l ? "SetAchievementListener" : "SetAchievementListener none");
        achievementListener = l;
    }
    bool GrantAwards(const OnlineAwardOwner* owner, const char* const* names, int32_t count) override
    {
        std::string call = "GrantAwards " + (owner ? std::to_string(owner->userId) : std::string("-"));
        std::vector<OnlineAward> granted;
        for (int32_t i = 0; i < count; ++i)
        {
            call += std::string(" ") + names[i];
            OnlineAward award;
            award.name = names[i];
            award.group = grantGroup;
            award.awarded = true;
            award.count = 1;
            granted.push_back(award);
        }
        Record(call);
        if (!HasAchievementManager())
            return false;
        if (answersGrants)
            m_pending.push_back([this, granted](IOnlineFrameworkListener&) {
                if (achievementListener)
                    achievementListener->OnAwardsReceived(granted, 0);
            });
        return true;
    }
    void ResetAwards() override { Record("ResetAwards"); }
    bool GetAwardGroup(const char* group, std::vector<OnlineAward>& awards) override
    {
        auto found = groups.find(group ? group : "");
        if (!HasAchievementManager() || found == groups.end())
            return false;
        awards = found->second;
        return true;
    }
    bool HasAwardGroups() override
    {
        for (const auto& [name, awards] : groups)
            if (!awards.empty())
                return true;
        return false;
    }
    bool GetCurrentUserId(int64_t& id) const override
    {
        if (userKnown)
            id = userId;
        return userKnown;
    }
    bool ExportOfflineAwards(std::string& data) const override
    {
        data = offlineAwards;
        return HasAchievementManager();
    }
    int32_t ImportOfflineAwards(const char* data, int32_t length) override
    {
        importedOfflineAwards.assign(data, static_cast<size_t>(length));
        return 0;
    }

    // The statistics service: each started transaction as "UpdateStat <owner> <type> <periods>
    // <key> <value> <text or ->" or "QueryStat <owner> <key> <period>", with the last update kept
    // whole. startsStats false makes every start fail.
    bool startsStats = true;
    OnlineStatUpdate lastStat;
    bool UpdateStat(const OnlineAwardOwner& owner, const OnlineStatUpdate& stat) override
    {
        char value[32];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(stat.value));
        Record("UpdateStat " + std::to_string(owner.userId) + " " + std::to_string(stat.updateType) + " " +
               std::to_string(stat.periodTypes) + " " + stat.key + " " + value + " " +
               (stat.hasText ? stat.text : std::string("-")));
        lastStat = stat;
        return startsStats;
    }
    bool QueryStat(const OnlineAwardOwner& owner, const char* key, int32_t periodId) override
    {
        Record("QueryStat " + std::to_string(owner.userId) + " " + (key ? key : "") + " " + std::to_string(periodId));
        return startsStats;
    }

    // The locker: the address the account service answers (none: the fetch fails) and the user
    // the connection reports (an empty persona: none). Each fetch is recorded as "FetchLockerUrl
    // <time-out>".
    std::string lockerUrl;
    std::string lockerPersona;
    std::string lockerKey;
    std::string lockerPath;
    bool FetchLockerUrl(std::string& url, uint32_t timeoutMs) override
    {
        Record("FetchLockerUrl " + std::to_string(timeoutMs));
        if (lockerUrl.empty())
            return false;
        url = lockerUrl;
        return true;
    }
    bool GetLockerUser(std::string& persona, std::string& key, std::string& path) const override
    {
        if (lockerPersona.empty())
            return false;
        persona = lockerPersona;
        key = lockerKey;
        path = lockerPath;
        return true;
    }

    void Shutdown() override
    {
        Record("Shutdown");
        m_started = false;
        m_allocator = false;
        m_serverInfo = false;
    }

private:
    void Record(const std::string& call)
    {
        if (calls)
            calls->push_back(call);
    }

    bool m_allocator = false;
    bool m_started = false;
    bool m_serverInfo = false;
    std::vector<std::function<void(IOnlineFrameworkListener&)>> m_pending;
};
