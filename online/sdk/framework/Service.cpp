/*
 * Links records to services: it stamps outgoing requests with a tag and command name, and finds
 * the table row or hub slot for inbound ones. Derived services supply only their table through
 * Commands and may override the lookup or the transactor.
 */
#include "online/sdk/framework/Service.h"

#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/Txn.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{
struct ServiceTagSlot
{
    const char* tag;
    int32_t slot;
};
// The login connection's tags and the hub slots of their services.
constexpr ServiceTagSlot ServiceTagSlots[] = {
    {"acct", 0},  {"achi", 1},  {"asso", 2},  {"blob", 3},  {"chnk", 4},  {"club", 5},  {"fsys", 6},  {"xmsg", 7},
    {"fdbk", 8},  {"fpla", 9},  {"gsum", 10}, {"pnow", 13}, {"pres", 14}, {"filt", 15}, {"rank", 16}, {"recp", 17},
};
}

namespace Vosk
{
// Not symmetric: only the sought key's number decides whether numbers or names are compared, so a
// sought number makes the names irrelevant.
bool CommandEntry::Matches(const CommandEntry& sought) const
{
    if (std::strcmp(tag ? tag : "", sought.tag ? sought.tag : "") != 0)
        return false;
    if (sought.number != 0)
        return number == sought.number;
    return std::strcmp(name ? name : "", sought.name ? sought.name : "") == 0;
}

TransactorImpl* Service::GetTransactor() const
{
    return m_hub ? m_hub->GetLoginTransactor() : nullptr;
}

const CommandEntry* Service::LookupCommand(const Txn& record) const
{
    char name[32] = {};
    if (!record.GetString("TXN", name, sizeof name))
        return nullptr;
    int32_t count = 0;
    const CommandEntry* table = Commands(count);
    for (int32_t i = 0; table && i < count; ++i)
        if (std::strcmp(table[i].name, name) == 0)
            return &table[i];
    return nullptr;
}

void Service::BeginRequest(Txn& record, const char* tag, const char* command)
{
    // Clearing comes first, since it would wipe fields written before it.
    record.Clear();
    record.tag = ServiceTag(tag);
    record.SetString("TXN", command);
}

// The first letter lands in the highest byte, so "rank" gives 0x72616E6B. Shorter or null text is
// filled up with zero bytes.
uint32_t ServiceTag(const char* text)
{
    uint32_t tag = 0;
    for (int32_t i = 0; i < 4; ++i)
    {
        const uint8_t c = text && std::strlen(text) > static_cast<size_t>(i) ? static_cast<uint8_t>(text[i]) : 0;
        tag = (tag << 8) | c;
    }
    return tag;
}

int32_t ServiceSlotForTag(uint32_t tag)
{
    for (const ServiceTagSlot& entry : ServiceTagSlots)
        if (ServiceTag(entry.tag) == tag)
            return entry.slot;
    return -1;
}
}

void Vosk::Service::SetDecimal(Txn& record, const char* name, int64_t value)
{
    // The longest value, the smallest 64-bit integer, needs 20 characters and a terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    record.SetString(name, text);
}
