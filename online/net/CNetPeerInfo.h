#pragma once
// The records the network layer keeps for the application: one peer record per connection key,
// the description of a server, and one entry per browsing slot. The layer reads only a peer
// record's in-use flag, connection key and group flag; the rest is the application's to fill.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

struct CNetPeerInfo
{
    int32_t inUse = 0;
    YDBase::YDString text1;
    int32_t number1 = 0;
    int32_t connectionKey = 0;
    // Set: sends to target -9 include this peer.
    int32_t groupFlag = 0;
    int32_t number2 = 0;
    YDBase::YDString text2;
    int32_t field = 0;
    int32_t number3 = 0;
    int32_t number4 = 0;
    int32_t number5 = 0;
    int32_t number6 = 0;
    YDBase::YDString text3;
    YDBase::YDString text4;
    YDBase::YDString text5;
    int32_t number7 = 0;
    int32_t number8 = 0;
    YDBase::YDString text6;
    YDBase::YDString text7;
    int32_t number9 = 0;
    int32_t number10 = 0;
    int32_t number11 = 0;

    // Empties texts 1, 3, 4, 5 and 7 and zeroes every number and flag but the connection key;
    // texts 2 and 6 and the unnamed field keep their values.
    void Reset();
};

struct CNetServerInfo
{
    int32_t number = 0;
    uint8_t bytes[4] = {255, 255, 0, 0};
    YDBase::YDString name;
    int32_t numbers[3] = {1, 0, 0};
    uint8_t flags[2] = {1, 0};
    YDBase::YDString text1;
    YDBase::YDString text2;
    uint16_t shortNumber = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

struct CNetServerEntry
{
    static constexpr int32_t PingCount = 4;

    // -3: the entry is empty.
    int32_t firstAddress = -3;
    int32_t secondAddress = -3;
    YDBase::YDString text;
    int32_t number = 0;
    int32_t pingSent[PingCount] = {};
    int32_t pingReplied[PingCount] = {};
    int32_t pingSum = 0;
    int32_t pingSamples = 0;
    int32_t pingInProgress = 0;
    int32_t pingDeadline = -1;
    std::unique_ptr<CNetServerInfo> server = std::make_unique<CNetServerInfo>();
    int32_t updated = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    YDBase::YDString name;

    bool IsEmpty() const { return firstAddress == -3; }
};
