#pragma once
// The network link: the online framework's entry to networking. LinkStart starts the socket
// layer and takes a reference on the UPnP port mapper; LinkConnect marks the link connected and
// starts the mapper's gateway discovery; LinkQuery answers status questions by four-character
// selector ('open', 'addr', 'bbnd', 'conn', 'macx', 'onln', 'type'); the link pump runs up to 32
// functions on the caller's thread at most once per 5 ms.

#include <cstdint>

int32_t LinkStart();
int32_t LinkStop();
int32_t LinkConnect();
int32_t LinkDisconnect();
// 'open' answers 1 when started, else 0; every other selector -1 before LinkStart.
int32_t LinkQuery(uint32_t selector, int32_t value, void* buffer, int32_t size);
// "$" and the adapter's hardware address as twelve lower-case hexadecimal digits; empty before
// LinkStart.
const char* LinkMacText();

using LinkPumpFunction = void (*)(void* reference, uint32_t tick);
// 0, -1 when the pair is already there, -2 when all 32 slots are taken.
int32_t LinkPumpAdd(LinkPumpFunction function, void* reference);
int32_t LinkPumpRemove(LinkPumpFunction function, void* reference);
void LinkPumpClear();
int32_t LinkPump();
