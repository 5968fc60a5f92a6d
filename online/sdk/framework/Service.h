#pragma once
// Vosk::Service: one object per service tag of the login connection, made and destroyed by a
// registrar node and held in one of the hub's service slots. A service builds its request records,
// names the transactor that carries them and recognises the inbound transactions meant for it by
// their "TXN" text in its command table. Vosk::CommandEntry keys the transactor's push handlers.

#include <cstdint>

class ServiceHubImpl;

namespace Vosk
{
class Txn;
class TransactorImpl;

struct CommandEntry
{
    const char* tag = "";
    const char* name = "";
    int32_t number = 0;
    // The tags equal and, when the sought key has a number, the numbers equal, else the names.
    bool Matches(const CommandEntry& sought) const;
};

class Service
{
public:
    explicit Service(ServiceHubImpl* hub) : m_hub(hub) {}
    virtual ~Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The login connection's transactor (null while the hub has no login connection).
    virtual TransactorImpl* GetTransactor() const;
    // The first entry whose name equals the record's "TXN" text byte for byte; null without one.
    virtual const CommandEntry* LookupCommand(const Txn& record) const;
    ServiceHubImpl* Hub() const { return m_hub; }

    // Resets the record (fields emptied, error 0, stage 4), sets the tag and writes "TXN".
    static void BeginRequest(Txn& record, const char* tag, const char* command);
    // A 64-bit id as the services send it: decimal text.
    static void SetDecimal(Txn& record, const char* name, int64_t value);

protected:
    // The service's table, filled once per process.
    virtual const CommandEntry* Commands(int32_t& count) const = 0;

private:
    ServiceHubImpl* m_hub;
};

// The four-character tag of the text's first four letters.
uint32_t ServiceTag(const char* text);
// The hub's service slot for a login-connection tag, -1 for a tag without a service.
int32_t ServiceSlotForTag(uint32_t tag);
}
