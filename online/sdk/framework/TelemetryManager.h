#pragma once
// Vosk::TelemetryManager: the framework's side of the telemetry event buffer. After the login it
// fetches a telemetry token through the account service, configures and connects the buffer with
// it, and decides from the player's country whether events are sent at all; the rest of the
// framework records events through it (the free functions below go through the hub's manager).
// A token that fails or never comes counts as ready, so telemetry never holds up a login.
// Vosk::ChunkService ("chnk"): asks for the next part of a reply that came in chunks, or lets all
// parts expire. Both run on the framework's idle thread only.

#include "online/sdk/framework/ConnectionClient.h"
#include "online/sdk/framework/Service.h"
#include "online/sdk/framework/ServiceHubImpl.h"

#include <cstdint>

struct TelemetryBuffer;
class TitleParameters;

namespace Vosk
{
class Txn;
class TransactorImpl;

constexpr int32_t TelemetryEventsHalted = -1101;
constexpr int32_t TelemetryNoManager = -1;
// The manager's error when the buffer refused the token.
constexpr int32_t TelemetryTokenRefused = 99;

enum class TelemetryCountryMode : int32_t
{
    Disabled = 0,
    Enabled = 1,
    Unlisted = 2,
};

class TelemetryManager final : public ConnectionClient, public IdleListener
{
public:
    static constexpr uint32_t TokenTimeout = 10000;
    static constexpr int32_t StateCreated = 1;
    static constexpr int32_t StateStarted = 2;
    static constexpr int32_t StateTokenAccepted = 3;
    static constexpr int32_t StateTokenFailed = 4;

    // Makes the buffer (the title parameters' maximum events, overwriting), joins the hub's idle
    // list and the connection manager's clients. The token goes through `transactor` when given,
    // else the login connection's.
    explicit TelemetryManager(ServiceHubImpl* hub, TransactorImpl* transactor = nullptr);
    ~TelemetryManager() override;
    TelemetryManager(const TelemetryManager&) = delete;
    TelemetryManager& operator=(const TelemetryManager&) = delete;

    // -1101 while the buffer is halted; otherwise queued (or dropped by the buffer's own rules), 0.
    int32_t RecordEvent(uint32_t module, uint32_t group, const char* text);
    // Only a country in neither list may be halted and resumed by the game.
    void HaltOrResume(bool resume);
    TelemetryCountryMode CountryMode() const { return m_countryMode; }

    void Initialise() override;
    void OnLogin() override;
    void OnDisconnected() override;
    int32_t GetLoginState() const override { return m_state; }
    int32_t GetLoginError() const override { return m_error; }
    int32_t GetServicesState() const override { return 0; }
    int32_t GetServicesError() const override { return 0; }
    void Idle(uint32_t tick) override;

    int32_t State() const { return m_state; }
    TelemetryBuffer* Buffer() const { return m_buffer; }

private:
    TransactorImpl* Transactor() const;
    void OnTokenReply(Txn& reply, void* value, int32_t length);

    ServiceHubImpl* m_hub;
    TransactorImpl* m_transactor;
    TelemetryBuffer* m_buffer = nullptr;
    int32_t m_state = StateCreated;
    int32_t m_error = 0;
    TelemetryCountryMode m_countryMode = TelemetryCountryMode::Disabled;
    bool m_idleJoined = false;
};

// Through the hub's telemetry manager: -1 when there is none.
int32_t RecordTelemetry(uint32_t module, uint32_t group, const char* text);
int32_t RecordTelemetryNumber(uint32_t module, uint32_t group, int32_t value);
int32_t RecordTelemetryFloat(uint32_t module, uint32_t group, double value);
// The machine's operating system (HDWR/OPSY) and the free space of the current drive in GiB
// (HDWR/HDSP).
void RecordTelemetryHardware();
// "xp_home", "xp_pro", "xp_media", "vista" or "unknown", from the system's version facts.
const char* TelemetryOperatingSystemName();

// The init-time node "TelemetryManager": the manager made when the connection manager starts and
// deleted when it goes, held in the hub's manager slot 7.
void RegisterTelemetryManager(TitleParameters& parameters);

class ChunkService final : public Service
{
public:
    static constexpr const char* Tag = "chnk";

    explicit ChunkService(ServiceHubImpl* hub) : Service(hub) {}
    static void BuildGetNextChunk(Txn& record);
    static void BuildExpireAllChunks(Txn& record);

protected:
    const CommandEntry* Commands(int32_t& count) const override;
};
}
