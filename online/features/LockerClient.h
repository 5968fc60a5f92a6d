#pragma once
// The player's remote file store as the online features drive it: uploads queued from any thread,
// a step each frame while the account's services are ready, and the transfer closed at logout.
// The facade makes one through the factory it is given (at its construction, and again at a
// login when none is left) and destroys it at logout and shutdown; the program installs no
// factory until the locker client is built, so every upload is refused.

#include <cstdint>
#include <functional>
#include <memory>

struct HttpRequest;

class ILockerClient
{
public:
    virtual ~ILockerClient() = default;
    // 1 queued, 0 not queued (the same file waits already), -1 refused. Any thread: the client
    // guards its queue itself.
    virtual int32_t QueueUpload(HttpRequest request) = 0;
    // The update thread's step, which sends what is queued.
    virtual void Update() {}
    // Ends the transfer in progress and forgets the queue.
    virtual void CloseTransfer() {}
};

using LockerClientFactory = std::function<std::unique_ptr<ILockerClient>()>;
