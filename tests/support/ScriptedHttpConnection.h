#pragma once
// A connection for the kit's HTTP client (HttpClientCreateWith) that takes every request and
// answers from bytes the caller holds, at most `piece` bytes a receive, from their start again at
// every connect, then reports the connection closed. The fuzz targets and benchmarks of the HTTP
// client and the web requests feed their replies through it. Header-only.

#include "online/sdk/kit/HttpClient.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QmTest
{
struct ScriptedHttpConnection
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    size_t piece = 1;

    static HttpConnectionCalls Calls()
    {
        HttpConnectionCalls calls;
        calls.connect = [](void* c, int32_t, const char*, uint16_t) -> int32_t {
            static_cast<ScriptedHttpConnection*>(c)->at = 0;
            return 0;
        };
        calls.disconnect = [](void*) {};
        calls.pump = [](void*) {};
        calls.status = [](void*) -> int32_t { return 1; };
        calls.send = [](void*, const void*, int32_t length) -> int32_t { return length; };
        calls.recv = [](void* context, void* buffer, int32_t size) -> int32_t {
            auto* c = static_cast<ScriptedHttpConnection*>(context);
            if (c->at >= c->size)
                return -1;
            const size_t n = std::min({static_cast<size_t>(size), c->piece, c->size - c->at});
            std::memcpy(buffer, c->data + c->at, n);
            c->at += n;
            return static_cast<int32_t>(n);
        };
        return calls;
    }
};
}
