#pragma once
// The framework service ("fsys"): the greeting of the login connection. When the connection is
// up it sends Hello with the client's identity; the reply brings the server time, the lobby and
// messenger hosts, the domain partition and the activity time-out, and its first success moves
// the connection to stage 4. It answers the server's Ping and reports the server's Goodbye.

#include "online/sdk/framework/Service.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/VoskDate.h"

#include <cstdint>

namespace Vosk
{
struct DomainPartition
{
    char domain[33] = {};
    char subDomain[33] = {};
    char key[33] = {};
    uint16_t first = 0;
    uint16_t second = 0;

    // Null changes nothing, "" clears; otherwise a text beginning with "/" is split at runs of
    // "/" (its first 99 characters) into domain, sub-domain and key.
    void Set(const char* path);
    // "/domain/sub/key", stopping at the first empty part.
    void GetPath(char* out, int32_t size) const;
    // The service path names the user manager reads.
    const char* Domain() const { return domain; }
    const char* SubDomain() const { return subDomain; }
    const char* Key() const { return key; }
};

struct HelloReply
{
    int32_t lobbyPort = 0;
    int32_t messengerPort = 0;
    char lobbyHost[64] = {};
    char messengerHost[64] = {};
    char addressRemapping[1024] = {};
    int32_t activityTimeoutSecs = 200;
    char curTime[32] = {};
    VoskDateTime serverTime;
    // False when the reply had no time or one that does not parse: the offset then stays.
    bool serverTimeValid = false;

    void Read(const Txn& reply);
};

// The reasons a server's Goodbye may carry and the errors they report.
int32_t GoodbyeError(int32_t reason);

class FrameworkService final : public Service, public ConnectionStateListener
{
public:
    static constexpr const char* Tag = "fsys";
    static constexpr const char* SdkVersion = "4.3.7.1.1";
    static constexpr uint32_t HelloTimeout = 10000;

    explicit FrameworkService(ServiceHubImpl* hub);
    ~FrameworkService() override;

    // Listens to the login connection's stage and registers the Ping and Goodbye handlers.
    void Activate();
    static void BuildHello(Txn& record, const char* clientString, const char* sku, const char* locale,
                           const char* clientVersion, const char* sdkVersion, const char* clientPlatform,
                           const char* clientType);
    static void BuildGoodbye(Txn& record, int32_t kind, const char* message);
    static void BuildSuicide(Txn& record);
    static void BuildGetPingSites(Txn& record);
    static void BuildPing(Txn& record);

    void OnStageChanged(int32_t stage, void* userValue, const int32_t* error) override;
    bool GreetingAnswered() const { return m_greeted; }
    // "PC", or the platform the title parameters override it with.
    static const char* ClientPlatform(int32_t platformOverride);

protected:
    const CommandEntry* Commands(int32_t& count) const override;

private:
    void Greet();
    void OnHelloReply(Txn& reply, void* value, int32_t length);
    void OnPing(Txn& record, void* value, int32_t length);
    void OnGoodbye(Txn& record, void* value, int32_t length);

    bool m_greeted = false;
    TransactorImpl* m_activated = nullptr;
};
}
