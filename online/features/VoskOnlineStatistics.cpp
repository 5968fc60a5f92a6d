// The facade's statistics over the framework's ranking service: the service made with the rest of
// the framework's init-time list, and the one statistics transaction that carries both the update
// of a statistic and the query of one. A second call while one is out goes out too; every answer
// ends in a completion that reads nothing, as the game keeps no statistic it asked for.

#include "online/features/VoskOnlineFramework.h"

#include "online/sdk/framework/RankingService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstring>

namespace
{
// The ranking service lives in the hub's slot as long as the framework runs.
class VoskOnlineRankingNode final : public Vosk::ServiceRegistrar::Node
{
public:
    const char* Name() const override { return "RankingService"; }
    void Create() override
    {
        ServiceHubImpl* hub = Vosk::GetHub();
        if (!hub || hub->GetService(ServiceHubImpl::RankingService))
            return;
        if (auto* service = Vosk::New<Vosk::RankingService>("Vosk::RankingService", hub))
            hub->SetService(ServiceHubImpl::RankingService, static_cast<Vosk::Service*>(service));
    }
    void Destroy() override
    {
        ServiceHubImpl* hub = Vosk::GetHub();
        if (!hub)
            return;
        auto* service = static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::RankingService));
        hub->SetService(ServiceHubImpl::RankingService, nullptr);
        Vosk::Delete(static_cast<Vosk::RankingService*>(service));
    }
};
}

class VoskOnlineFramework::Statistics
{
public:
    static constexpr uint32_t kTimeoutMs = 10000;
    // A key of 64 characters and a text of 255 with their names and the request's own lines.
    static constexpr int32_t kRecordSize = 1024;
    static constexpr int32_t kQueryKeySize = 128;

    ~Statistics() { Cancel(); }

    bool Update(const OnlineAwardOwner& owner, const OnlineStatUpdate& stat)
    {
        Vosk::TransactorImpl* transactor = Transactor();
        if (!transactor)
            return false;
        Vosk::StatUpdate update;
        update.updateType = stat.updateType;
        update.periodTypes = stat.periodTypes;
        update.key = stat.key.c_str();
        update.value = stat.value;
        update.text = stat.hasText ? stat.text.c_str() : nullptr;
        Vosk::StatUserUpdate user;
        user.userId = owner.userId;
        user.ownerType = owner.type;
        user.count = 1;
        user.stats = &update;
        char buffer[kRecordSize];
        Vosk::Txn record(buffer, sizeof buffer);
        Vosk::RankingService::BuildUpdateStats(record, &user, 1);
        return Start(*transactor, record, &Statistics::OnUpdateDone);
    }

    bool Query(const OnlineAwardOwner& owner, const char* key, int32_t periodId)
    {
        Vosk::TransactorImpl* transactor = Transactor();
        if (!transactor)
            return false;
        char name[kQueryKeySize] = {};
        std::strncpy(name, key ? key : "", sizeof name - 1);
        const char* const keys[] = {name};
        Vosk::StatsOwner statsOwner;
        statsOwner.id = owner.userId;
        statsOwner.type = owner.type;
        statsOwner.extra = owner.reserved;
        char buffer[kRecordSize];
        Vosk::Txn record(buffer, sizeof buffer);
        Vosk::RankingService::BuildGetStats(record, &statsOwner, keys, 1, periodId, 0);
        return Start(*transactor, record, &Statistics::OnQueryDone);
    }

    void Cancel()
    {
        if (m_transactor)
            m_transactor->CancelOwner(this);
        m_transactor = nullptr;
    }

private:
    static Vosk::TransactorImpl* Transactor()
    {
        ServiceHubImpl* hub = Vosk::GetHub();
        auto* service = hub ? static_cast<Vosk::Service*>(hub->GetService(ServiceHubImpl::RankingService)) : nullptr;
        return service ? service->GetTransactor() : nullptr;
    }
    bool Start(Vosk::TransactorImpl& transactor, Vosk::Txn& record,
               void (Statistics::*done)(Vosk::Txn&, void*, int32_t))
    {
        // A request that did not fit its record is not sent.
        if (record.error != 0)
            return false;
        if (transactor.NonblockCallback(record, Vosk::Functor::Member(this, done), nullptr, kTimeoutMs) < 0)
            return false;
        m_transactor = &transactor;
        return true;
    }
    // Nothing the service answers is kept, and a failure is nobody's to see.
    void OnUpdateDone(Vosk::Txn&, void*, int32_t) {}
    void OnQueryDone(Vosk::Txn&, void*, int32_t) {}

    Vosk::TransactorImpl* m_transactor = nullptr;
};

void VoskOnlineFramework::StatisticsDeleter::operator()(Statistics* statistics) const
{
    delete statistics;
}

VoskOnlineFramework::StatisticsPointer VoskOnlineFramework::MakeStatistics()
{
    return StatisticsPointer(new Statistics());
}

void VoskOnlineFramework::RegisterStatistics(TitleParameters& parameters)
{
    parameters.registrar.Register(Vosk::ServiceRegistrar::List::InitTime,
                                  Vosk::New<VoskOnlineRankingNode>("ServiceRegistrar"));
}

void VoskOnlineFramework::CancelStatistics()
{
    m_statistics->Cancel();
}

bool VoskOnlineFramework::UpdateStat(const OnlineAwardOwner& owner, const OnlineStatUpdate& stat)
{
    return m_started && m_statistics->Update(owner, stat);
}

bool VoskOnlineFramework::QueryStat(const OnlineAwardOwner& owner, const char* key, int32_t periodId)
{
    return m_started && m_statistics->Query(owner, key, periodId);
}

bool VoskOnlineFramework::HasTelemetryManager() const
{
    ServiceHubImpl* hub = m_started ? Vosk::GetHub() : nullptr;
    return hub && hub->GetManager(ServiceHubImpl::TelemetryManager) != nullptr;
}
