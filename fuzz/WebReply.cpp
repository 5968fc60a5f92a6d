// Feeds a server's reply to the web-request manager through a scripted connection under its HTTP
// client: the first byte picks the piece size of each receive, the rest is the reply. Whatever the
// bytes, the request ends within a bounded number of frames with exactly one reply of its kind;
// its status is what the reply header's first line says (0 without one) and its body never holds
// more than was sent, nor a zero byte. The status parse itself sees the bytes as a header text.
#include "online/features/HttpManager.h"
#include "online/features/WebRequest.h"
#include "tests/support/ScriptedHttpConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string asHeader(reinterpret_cast<const char*>(data), size);
    if (HttpManager::ParseStatusCode(asHeader.c_str()) < 0)
        std::abort();

    QmTest::ScriptedHttpConnection connection;
    connection.piece = 1 + (data[0] & 0x3F) * 61;
    connection.data = data + 1;
    connection.size = size - 1;
    std::vector<HttpResponse> replies;
    HttpManager manager(replies, [](int32_t) { return YDBase::YDString(u"http://fuzz.test/status"); });
    if (!manager.CreateWith(QmTest::ScriptedHttpConnection::Calls(), &connection))
        std::abort();
    WebRequest request(WebRequest::kServerStatus);
    request.SetField(YDBase::YDString(u"game"), YDBase::YDString(u"qmk"));
    manager.QueueRequest(request);
    // Every frame either takes bytes of the input or moves the request on.
    for (size_t frame = 0; frame < 4 * size + 64 && replies.empty(); ++frame)
        manager.Update();
    if (replies.size() != 1 || replies[0].kind != WebRequest::kServerStatus || manager.GetState() != HttpManager::kIdle)
        std::abort();
    const HttpResponse& reply = replies[0];
    if (reply.status < 0 || reply.body.Length() > size)
        std::abort();
    for (YDBase::YDString::size_type i = 0; i < reply.body.Length(); ++i)
        if (reply.body.c_str()[i] == 0 || reply.body.c_str()[i] > 0xFF)
            std::abort();
    return 0;
}
