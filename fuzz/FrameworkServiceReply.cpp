// A peer's body as the framework service and its transactor read it: the Hello reply record, the
// Goodbye reason, the command look-up and the domain partition from the body's text; then the body
// through the login transactor's inbound dispatch as the Hello's reply, as a push, and as chunks of
// the Hello and of a server-initiated transaction. Nothing may read past the body or write past a
// record, and nothing may be left behind when the connection closes.
#include "fuzz/FuzzText.h"
#include "online/sdk/framework/ConnectionTransport.h"
#include "online/sdk/framework/FrameworkService.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        TitleParameters::Initialise("sku", "1.0", "fuzz", 1, 1);
        return true;
    }();
    (void)ready;
    const std::string text = FuzzTextUpToNul(data, size);
    std::vector<char> body = FuzzTextBody(text);

    Vosk::Txn record(body.data(), static_cast<int32_t>(body.size()), Vosk::Txn::KeepText{});
    Vosk::HelloReply hello;
    hello.Read(record);
    Vosk::GoodbyeError(record.GetNumber("reason", 0));
    Vosk::DomainPartition partition;
    partition.Set(text.c_str());
    char path[128];
    partition.GetPath(path, sizeof path);

    ServiceHubImpl hub;
    Vosk::FrameworkService service(&hub);
    service.LookupCommand(record);
    hub.SetService(ServiceHubImpl::FrameworkService, static_cast<Vosk::Service*>(&service));
    if (hub.OpenLoginConnection())
    {
        service.Activate();
        Vosk::TransactorImpl* transactor = hub.GetLoginTransactor();
        // The greeting leaves (queued: nothing is connected) and waits for its reply as tid 1.
        transactor->Broadcaster().SetState(3, nullptr);
        const uint32_t tag = Vosk::ServiceTag("fsys");
        const uint32_t words[] = {0x80000001u, 0xA0000002u, 0x80000000u, 0xA0000000u, 0xA0000000u};
        Vosk::Txn ping;
        for (uint32_t word : words)
        {
            if (word == 0xA0000002u)
            {
                // A second request for the chunk of a known id.
                Vosk::FrameworkService::BuildPing(ping);
                transactor->Send(ping);
            }
            std::vector<char> copy(body);
            transactor->OnPacket(tag, word, copy.data(), static_cast<int32_t>(copy.size()) - 1);
        }
        transactor->Idle(Vosk::Platform::GetTickCount());
    }
    hub.CloseConnections();
    hub.SetService(ServiceHubImpl::FrameworkService, nullptr);
    return 0;
}
