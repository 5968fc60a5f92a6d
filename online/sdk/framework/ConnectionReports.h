#pragma once
// What the framework asks of the connection manager: whether a connection is still wanted (a
// blocked caller gives up when it is not), the connect locale, error reports, and the server time
// the greeting brings. The hub answers through the installed manager, else through its own
// stand-in, which logs each report and keeps the offset of the server's clock.

#include <cstdint>

namespace Vosk
{
class VoskDateTime;
class ConnectionClient;

class ConnectionReports
{
public:
    virtual ~ConnectionReports() = default;
    // 0 when no connection is wanted.
    virtual int32_t GetStatus() const = 0;
    virtual const char* GetLocale() const = 0;
    // A failure (code), where it happened (phase) and why (cause), with a text for the log.
    virtual void ReportError(int32_t code, int32_t phase, int32_t cause, const char* text) = 0;
    virtual void SetServerTimeFromDate(const VoskDateTime& date) = 0;
    // Seconds to add to the local clock for the server's.
    virtual int64_t GetServerTimeOffset() const = 0;
    virtual void GetLocalTime(VoskDateTime& date) const = 0;
    virtual void GetServerTime(VoskDateTime& date) const = 0;
    // The mode of the game's connect parameters (2, interactive, before any connect).
    virtual int32_t GetConnectMode() const { return 2; }
    // The per-user managers join and leave the connection manager's clients; without one there
    // is nobody to tell.
    virtual void AddClient(ConnectionClient* /*client*/) {}
    virtual void RemoveClient(ConnectionClient* /*client*/) {}
};
}
