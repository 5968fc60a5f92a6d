#pragma once
// The fuzz bytes as a reply body that the online framework's readers take, read in place as the
// transport hands it over; the framework's allocator is set up before the first one.

#include "fuzz/FuzzText.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzOnlineReply
{
public:
    FuzzOnlineReply(const uint8_t* data, size_t size)
        : m_body(Body(data, size)), m_reply(m_body.data(), static_cast<int32_t>(m_body.size()), Vosk::Txn::KeepText{})
    {
    }
    Vosk::Txn& Reply() { return m_reply; }

private:
    static std::vector<char> Body(const uint8_t* data, size_t size)
    {
        static const bool ready = [] {
            AllocatorImpl::Init(nullptr, nullptr);
            return true;
        }();
        (void)ready;
        return FuzzTextBody(FuzzTextUpToNul(data, size));
    }

    std::vector<char> m_body;
    Vosk::Txn m_reply;
};
