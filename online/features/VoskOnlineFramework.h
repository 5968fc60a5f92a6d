#pragma once
// The facade's online framework over the program's own: the framework's allocator over the
// engine's, its texts into the developer log, the title parameters, the start with the program's
// hub and the trust settings of the options, the connection manager's listener mapped into the
// facade's words. No production login server is built in: a connection opens only towards the
// server the development switch "OnlineServer" names ("host:port"); without it, or with a switch
// that names no host and port, each Connect fails through the listener on the next pump, as an
// unreachable server does (-201), and the reason is logged once. Every connection callback also
// goes to the developer log as "Online login: ..." with the framework's own name for it.

#include "online/features/OnlineFramework.h"

#include <memory>
#include <string>

class ServiceHubImpl;
class TitleParameters;
namespace Vosk
{
class TransactorImpl;
}

class VoskOnlineFramework final : public IOnlineFramework
{
public:
    explicit VoskOnlineFramework(ServiceHubImpl* hub);
    ~VoskOnlineFramework() override;
    VoskOnlineFramework(const VoskOnlineFramework&) = delete;
    VoskOnlineFramework& operator=(const VoskOnlineFramework&) = delete;

    void InitAllocator() override;
    bool HasAllocator() const override { return m_allocator; }
    bool CreateTitleParameters(const char* product, const char* version, const char* client, int32_t port,
                               int32_t environment) override;
    bool CreateServerInfo(const char* locale) override;
    bool HasServerInfo() const override { return m_serverInfo; }
    int32_t Start() override;
    bool IsStarted() const override { return m_started; }
    void SetTelemetryEnabled(bool enabled) override;
    bool HasTelemetryManager() const override;
    void SendTelemetry(uint32_t group, uint32_t id, const char* text) override;
    void Pump() override;
    bool HasConnectionManager() const override;
    void AddListener(IOnlineFrameworkListener* listener) override;
    void RemoveListener(IOnlineFrameworkListener* listener) override;
    void Connect() override;
    void Login(const char* account, const char* password) override;
    void LoginPersona(const char* persona) override;
    void LoginWithToken(const char* token) override;
    void AddPersona(const char* name) override;
    void AbortLogin() override;
    void Disconnect(int32_t cause, const char* text) override;
    bool IsWaitingForLogin() const override;
    void RequestCountryList() override;
    void RequestAccountTermsOfService(const char* locale) override;
    void AcceptTermsOfService(bool accepted) override;
    void AddAccount(const OnlineAccountRecord& record) override;
    bool RequestTermsOfService(const char* locale) override;
    void SetAwardDefinitions(const AwardDefinition* definitions, int32_t count) override;
    bool HasAchievementManager() const override;
    void SetAchievementListener(IOnlineFrameworkListener* listener) override;
    bool GrantAwards(const OnlineAwardOwner* owner, const char* const* names, int32_t count) override;
    void ResetAwards() override;
    bool GetAwardGroup(const char* group, std::vector<OnlineAward>& awards) override;
    bool HasAwardGroups() override;
    bool GetCurrentUserId(int64_t& userId) const override;
    bool ExportOfflineAwards(std::string& data) const override;
    int32_t ImportOfflineAwards(const char* data, int32_t length) override;
    bool UpdateStat(const OnlineAwardOwner& owner, const OnlineStatUpdate& stat) override;
    bool QueryStat(const OnlineAwardOwner& owner, const char* key, int32_t periodId) override;
    // The locker's address and user (VoskOnlineLocker.cpp).
    bool FetchLockerUrl(std::string& url, uint32_t timeoutMs) override;
    bool GetLockerUser(std::string& persona, std::string& loginKey, std::string& servicePath) const override;
    void Shutdown() override;

private:
    class Listener;
    // The account service's transactor while a connection has one, else null.
    static Vosk::TransactorImpl* AccountTransactor();
    // Logs the reason at the first call and has the next pump report the failure.
    void FailConnect(const char* reason);
    // The development switch "OnlineGatewaySearch" ("a.b.c.d:port") in place of the gateway
    // search's multicast group.
    void RedirectGatewaySearch();
    class TermsRequest;
    class Achievements;
    std::unique_ptr<Achievements> m_achievements;
    std::unique_ptr<TermsRequest> m_terms;
    // The statistics (VoskOnlineStatistics.cpp): the ranking service with the framework's
    // init-time list, and the one statistics transaction.
    class Statistics;
    struct StatisticsDeleter
    {
        void operator()(Statistics* statistics) const;
    };
    using StatisticsPointer = std::unique_ptr<Statistics, StatisticsDeleter>;
    static StatisticsPointer MakeStatistics();
    static void RegisterStatistics(TitleParameters& parameters);
    // Whatever statistics transaction is out ends unanswered.
    void CancelStatistics();
    StatisticsPointer m_statistics = MakeStatistics();

    ServiceHubImpl* m_hub;
    std::unique_ptr<Listener> m_listener;
    bool m_allocator = false;
    bool m_started = false;
    bool m_serverInfo = false;
    bool m_listening = false;
    std::string m_locale;
    // A Connect that found no server to connect to: its failure, given to the facade at the next
    // pump (0 none); the reason is logged at the first.
    int32_t m_connectFailure = 0;
    bool m_connectFailureLogged = false;
};
