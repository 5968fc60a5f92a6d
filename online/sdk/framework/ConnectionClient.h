#pragma once
// Vosk::ConnectionClient: the interface of the framework's per-user managers (achievements,
// telemetry) that the connection manager starts, tells about the login and the disconnect, and
// asks whether they are ready.

#include <cstdint>

namespace Vosk
{
class ConnectionClient
{
public:
    // Readiness after OnLogin: 3 or 4 ready, 5 failed, anything else pending. After
    // OnServicesStart: 0 or 3 ready, 5 failed.
    static constexpr int32_t StateFailed = 5;

    virtual ~ConnectionClient() = default;
    virtual void Initialise() {}
    virtual void OnUserContext(void* /*context*/) {}
    virtual void OnLogin() {}
    virtual void OnServicesStart() {}
    virtual void OnDisconnected() {}
    virtual void OnShutdown() {}
    virtual void Tick(uint32_t /*milliseconds*/) {}
    virtual int32_t GetLoginState() const { return 3; }
    virtual int32_t GetServicesState() const { return 0; }
    virtual int32_t GetLoginError() const { return 0; }
    virtual int32_t GetServicesError() const { return 0; }
};
}
