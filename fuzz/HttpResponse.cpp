// Feeds a server's response to the kit's HTTP client through a scripted connection: the first
// byte picks the piece size of each receive and the client's read sizes, the rest is the
// response. Any bytes must end the request (done or failed) within a bounded number of pumps,
// never read or write past the client's buffer, and never yield more body than was sent.
#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"
#include "tests/support/ScriptedHttpConnection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    QmTest::ScriptedHttpConnection connection;
    connection.piece = 1 + (data[0] & 0x0F) * 97;
    const int32_t readSize = 1 + (data[0] >> 4) * 300;
    connection.data = data + 1;
    connection.size = size - 1;
    HttpClient* client = HttpClientCreateWith(4096, QmTest::ScriptedHttpConnection::Calls(), &connection);
    if (!client)
        std::abort();
    HttpClientSetting(client, KitCode("rmax"), 2, nullptr);
    HttpClientRequest(client, "http://fuzz.test/", 0);
    std::string body;
    char bytes[4096];
    int32_t done = 0;
    // Every pump or read either takes bytes of the input or moves the request on.
    for (size_t step = 0; step < 4 * size + 64 && done == 0; ++step)
    {
        HttpClientPump(client);
        const int32_t n = HttpClientRead(client, bytes, 1, readSize);
        if (n > readSize)
            std::abort();
        if (n > 0)
        {
            body.append(bytes, static_cast<size_t>(n));
            if (body.size() > size)
                std::abort();
        }
        if (n == -1 || n == -2 || n == -4)
            done = HttpClientQuery(client, KitCode("done"), nullptr, 0);
    }
    if (done == 0 && connection.at >= connection.size && HttpClientQuery(client, KitCode("done"), nullptr, 0) == 0)
    {
        // Everything was given and the connection closed: the request must have ended.
        HttpClientPump(client);
        if (HttpClientQuery(client, KitCode("done"), nullptr, 0) == 0 && HttpClientRead(client, nullptr, 1, 1) >= 0)
            std::abort();
    }
    char header[1024];
    HttpClientQuery(client, KitCode("htxt"), header, sizeof header);
    HttpClientDestroy(client);
    return 0;
}
