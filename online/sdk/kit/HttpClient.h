#pragma once
// The network kit's HTTP/1.1 client: one request at a time over one kept connection (the kit's
// stream connection, plain for "http", TLS with certificate checks for "https"), non-blocking,
// advanced by HttpClientPump from the owner's frame loop. Requests and responses stream through
// one buffer fixed at creation; nothing is allocated per request.
//
// States: 0 idle, 1 connecting, 2 sending the request, 3 request sent, 4 receiving the header,
// 5 receiving the body, 6 done, 7 failed. Everything the server sends is read bounded: a header
// that does not fit the buffer, a length or chunk size above 2^31-1, a malformed chunk line or a
// redirect from https to plain http fails the request ('done' -1).
//
// Single-threaded per client.

#include <cstdint>

struct HttpClient;

// The connection under a client. The default is the kit's stream connection; tests and the fuzz
// target put a scripted one in its place. `connect` answers 0 or a negative failure; `status` -1
// failed, 0 in progress, positive connected; `recv` the count, 0 nothing yet, -1 closed or failed;
// `send` the count taken, 0 none yet, negative failed.
struct HttpConnectionCalls
{
    int32_t (*connect)(void* context, int32_t secure, const char* host, uint16_t port) = nullptr;
    void (*disconnect)(void* context) = nullptr;
    void (*pump)(void* context) = nullptr;
    int32_t (*status)(void* context) = nullptr;
    int32_t (*send)(void* context, const void* data, int32_t length) = nullptr;
    int32_t (*recv)(void* context, void* buffer, int32_t size) = nullptr;
};

// A size below 4096 becomes 4096. Null when anything cannot be allocated.
HttpClient* HttpClientCreate(int32_t bufferSize);
// The same with a connection of the caller's (the calls and their context outlive the client).
HttpClient* HttpClientCreateWith(int32_t bufferSize, const HttpConnectionCalls& calls, void* context);
void HttpClientDestroy(HttpClient* client);

// HEAD when headOnly is non-zero, else GET.
void HttpClientRequest(HttpClient* client, const char* url, int32_t headOnly);
// PUT when put is non-zero, else POST. With data and a length of 0 or less the length is the text
// length of data; -1 without data announces a chunked body. The number of data bytes that fitted
// behind the header (the rest goes through HttpClientSendBody).
int32_t HttpClientSubmit(HttpClient* client, const char* url, const char* data, int32_t length, int32_t put);
// An announced body: 0 while still connecting or sending the request, -1 after state 3, else the
// bytes sent. A chunked body: the data bytes taken as one chunk (0 when there is no room yet); a
// length of 0 or less ends the body and answers 0.
int32_t HttpClientSendBody(HttpClient* client, const char* data, int32_t length);
void HttpClientPump(HttpClient* client);
// Body bytes into buffer (may be null to skip): the count; 0 not enough yet; -1 end of body;
// -2 failed; -3 before the header; -4 on a HEAD request.
int32_t HttpClientRead(HttpClient* client, char* buffer, int32_t minimum, int32_t maximum);
// The whole body as terminated text: its length; 0 call again later; -5 when it does not fit in
// size - 1 bytes; other failures as HttpClientRead's.
int32_t HttpClientReadAll(HttpClient* client, char* buffer, int32_t size);
void HttpClientCancel(HttpClient* client);
// 'apnd' extra header text (replacing the client's User-Agent when it has one, and its Accept
// line), 'disc' close now, 'hver' version check, 'keep' keep-alive, 'rmax' redirect limit,
// 'spam' verbosity, 'time' time-out in milliseconds. 0, or -1 for an unknown selector.
int32_t HttpClientSetting(HttpClient* client, uint32_t selector, int32_t value, const char* text);
// 'code', 'data', 'done', 'host', 'info', 'rtxt', 'time'; in states 5 and 6 'body', 'date',
// 'head', 'htxt' (-1 failed, -2 before). Copies keep at most size - 1 characters.
int32_t HttpClientQuery(HttpClient* client, uint32_t selector, char* buffer, int32_t size);
int32_t HttpClientState(const HttpClient* client);

// Query-string helpers, each keeping the text within size - 1 characters: name and the decimal
// value; name and the value with every byte but ASCII letters and digits as "%XX".
void HttpUrlAddNumber(char* text, int32_t size, const char* name, int32_t value);
void HttpUrlAddText(char* text, int32_t size, const char* name, const char* value);
