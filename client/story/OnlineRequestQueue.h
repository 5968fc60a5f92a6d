#pragma once
// The online features' request queue as the game layer sees it: one HTTP request passed by value,
// copied into the queue and sent on the online features' own schedule. The online features
// register their queue at start-up; without one, QueueRequest answers -1 and nothing is kept.

#include "base/text/YDString.h"

#include <cstdint>

namespace Client
{
struct HttpRequest
{
    const void* body = nullptr;
    uint32_t bodySize = 0;
    YDBase::YDString first;
    YDBase::YDString second;
    YDBase::YDString third;
    int32_t number = -1;
    int32_t next = 0;
    bool flags[3] = {false, false, false};
};

class IOnlineRequestQueue
{
public:
    virtual ~IOnlineRequestQueue() = default;
    // Copies the request into the queue; -1 when the online features are off.
    virtual int32_t QueueRequest(const HttpRequest& request) = 0;
};

// Not owned; null removes it.
void RegisterOnlineRequestQueue(IOnlineRequestQueue* queue);
// The registered queue's answer, or -1 without one.
int32_t QueueOnlineRequest(const HttpRequest& request);
}
