#include "online/sdk/framework/TelemetryManager.h"

#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/ConnectionTransport.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/TelemetryBuffer.h"
#include "platform/win32/SystemFacts.h"

#include <cstring>

namespace Vosk
{
namespace
{
constexpr CommandEntry ChunkServiceCommands[] = {
    {"chnk", "GetNextChunk", 0},
    {"chnk", "ExpireAllChunks", 0},
};

constexpr const char* TelemetryManagerNodeName = "TelemetryManager";

TelemetryManager* TelemetryHubManager()
{
    ServiceHubImpl* hub = GetHub();
    return hub ? static_cast<TelemetryManager*>(hub->GetManager(ServiceHubImpl::TelemetryManager)) : nullptr;
}

class TelemetryManagerNode final : public ServiceRegistrar::Node
{
public:
    const char* Name() const override { return TelemetryManagerNodeName; }
    void Create() override
    {
        ServiceHubImpl* hub = GetHub();
        if (!hub || hub->GetManager(ServiceHubImpl::TelemetryManager))
            return;
        if (auto* manager = New<TelemetryManager>("Vosk::TelemetryManager", hub))
            hub->SetManager(ServiceHubImpl::TelemetryManager, manager);
    }
    void Destroy() override
    {
        ServiceHubImpl* hub = GetHub();
        if (!hub)
            return;
        auto* manager = static_cast<TelemetryManager*>(hub->GetManager(ServiceHubImpl::TelemetryManager));
        hub->SetManager(ServiceHubImpl::TelemetryManager, nullptr);
        Delete(manager);
    }
};
}

TelemetryManager::TelemetryManager(ServiceHubImpl* hub, TransactorImpl* transactor) : m_hub(hub), m_transactor(transactor)
{
    const TitleParameters* parameters = TitleParameters::Get();
    m_buffer = TelemetryCreate(parameters ? parameters->framework.maxTelemetryEvents : 0, 1);
    if (m_hub)
        m_idleJoined = m_hub->JoinManager(this, this);
}

TelemetryManager::~TelemetryManager()
{
    if (m_hub)
        m_hub->LeaveManager(this, this, m_idleJoined);
    if (TransactorImpl* transactor = Transactor())
        transactor->CancelOwner(this);
    TelemetryDestroy(m_buffer);
}

TransactorImpl* TelemetryManager::Transactor() const
{
    if (m_transactor)
        return m_transactor;
    return m_hub ? m_hub->GetLoginTransactor() : nullptr;
}

int32_t TelemetryManager::RecordEvent(uint32_t module, uint32_t group, const char* text)
{
    if (!m_buffer || TelemetryQuery(m_buffer, KitCode("halt"), nullptr, 0) != 0)
        return TelemetryEventsHalted;
    TelemetryEvent(m_buffer, module, group, text);
    return 0;
}

void TelemetryManager::HaltOrResume(bool resume)
{
    if (m_countryMode == TelemetryCountryMode::Unlisted)
        TelemetrySetting(m_buffer, KitCode("halt"), resume ? 0 : 1, nullptr);
}

void TelemetryManager::Initialise()
{
    TelemetrySetting(m_buffer, KitCode("halt"), 0, nullptr);
    m_state = StateStarted;
}

void TelemetryManager::OnLogin()
{
    char text[256];
    Txn record(text, sizeof text);
    AccountService::BuildGetTelemetryToken(record);
    TransactorImpl* transactor = Transactor();
    if (!transactor)
    {
        // Nothing can carry the request: telemetry stays off, and the login goes on.
        m_error = TransportNotConnected;
        m_state = StateTokenFailed;
        return;
    }
    transactor->NonblockCallback(record, Functor::Member(this, &TelemetryManager::OnTokenReply), nullptr, TokenTimeout);
}

void TelemetryManager::OnTokenReply(Txn& reply, void*, int32_t)
{
    if (reply.error != 0)
    {
        m_error = reply.error;
        m_state = StateTokenFailed;
        return;
    }
    TelemetryTokenRecord token;
    token.Read(reply);
    char tokenText[sizeof token.token + 1] = {};
    std::memcpy(tokenText, token.token, sizeof token.token);
    TelemetrySetting(m_buffer, KitCode("cdbl"), 0, token.disabled);
    const TitleParameters* parameters = TitleParameters::Get();
    // A login server on this machine may be spoken to in the clear; the buffer extends that to a
    // telemetry server on a loopback address only.
    if (parameters && parameters->serverInfo.sslDisabled)
        TelemetrySetting(m_buffer, KitCode("secu"), 0, nullptr);
    if (TelemetryConfigure(m_buffer, tokenText) != 0 || TelemetryConnect(m_buffer) != 1)
    {
        // The token's text holds the upload's authentication: it is never printed.
        Printf("TelemetryManager: the telemetry token cannot be used; no telemetry is sent\n");
        m_error = TelemetryTokenRefused;
        m_state = StateTokenFailed;
        // Nothing could ever leave: events are refused rather than kept.
        TelemetrySetting(m_buffer, KitCode("halt"), 1, nullptr);
        return;
    }
    m_state = StateTokenAccepted;
    char code[5] = {};
    if (TelemetryQuery(m_buffer, KitCode("locl"), code, sizeof code) != 0)
        code[0] = 0;
    if (code[0] && KitFindNoCase(token.disabled, code))
    {
        m_countryMode = TelemetryCountryMode::Disabled;
        TelemetrySetting(m_buffer, KitCode("halt"), 1, nullptr);
    }
    else
    {
        TelemetrySetting(m_buffer, KitCode("halt"), 0, nullptr);
        m_countryMode = code[0] && KitFindNoCase(token.enabled, code) ? TelemetryCountryMode::Enabled
                                                                      : TelemetryCountryMode::Unlisted;
    }
    ConnectionReports* reports = m_hub ? &m_hub->Reports() : nullptr;
    RecordEvent(KitCode("HDWR"), KitCode("CNTR"), code);
    const int32_t mode = reports ? reports->GetConnectMode() : 2;
    if (mode == 0 || mode == 1)
        RecordEvent(KitCode("CONN"), KitCode("EVNS"), nullptr);
    RecordEvent(KitCode("HDWR"), KitCode("LOCL"), reports ? reports->GetLocale() : "en_US");
}

void TelemetryManager::OnDisconnected()
{
    TelemetryDisconnect(m_buffer);
    if (TransactorImpl* transactor = Transactor())
        transactor->CancelOwner(this);
    m_state = StateStarted;
}

void TelemetryManager::Idle(uint32_t)
{
    TelemetryPump(m_buffer);
}

int32_t RecordTelemetry(uint32_t module, uint32_t group, const char* text)
{
    TelemetryManager* manager = TelemetryHubManager();
    return manager ? manager->RecordEvent(module, group, text) : TelemetryNoManager;
}

int32_t RecordTelemetryNumber(uint32_t module, uint32_t group, int32_t value)
{
    char text[16];
    KitFormat(text, sizeof text, "%d", value);
    return RecordTelemetry(module, group, text);
}

int32_t RecordTelemetryFloat(uint32_t module, uint32_t group, double value)
{
    char text[64];
    KitFormat(text, sizeof text, "%f", value);
    return RecordTelemetry(module, group, text);
}

const char* TelemetryOperatingSystemName()
{
    Win32::OsVersionInfoEx version;
    if (!Win32::GetVersionEx(version))
        return "unknown";
    if (version.majorVersion == 5 && version.minorVersion > 0)
    {
        if (version.suiteMask & Win32::kVerSuitePersonal)
            return "xp_home";
        if (version.productType == Win32::kVerNtWorkstation)
            return "xp_pro";
        if (Win32::GetSystemMetrics(Win32::kSmMediaCenter) != 0)
            return "xp_media";
        return "unknown";
    }
    return version.majorVersion == 6 ? "vista" : "unknown";
}

void RecordTelemetryHardware()
{
    RecordTelemetry(KitCode("HDWR"), KitCode("OPSY"), TelemetryOperatingSystemName());
    uint64_t freeBytes = 0;
    if (!Win32::GetDiskFreeSpaceEx(nullptr, &freeBytes, nullptr, nullptr))
        freeBytes = 0;
    RecordTelemetryFloat(KitCode("HDWR"), KitCode("HDSP"), static_cast<double>(freeBytes) / 1073741824.0);
}

void RegisterTelemetryManager(TitleParameters& parameters)
{
    parameters.registrar.Register(ServiceRegistrar::List::InitTime,
                                  New<TelemetryManagerNode>("ServiceRegistrar"));
}

void ChunkService::BuildGetNextChunk(Txn& record)
{
    BeginRequest(record, Tag, ChunkServiceCommands[0].name);
}

void ChunkService::BuildExpireAllChunks(Txn& record)
{
    BeginRequest(record, Tag, ChunkServiceCommands[1].name);
}

const CommandEntry* ChunkService::Commands(int32_t& count) const
{
    count = static_cast<int32_t>(sizeof ChunkServiceCommands / sizeof ChunkServiceCommands[0]);
    return ChunkServiceCommands;
}
}
