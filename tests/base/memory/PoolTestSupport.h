#pragma once
// Helpers of the pool tests: private memory for private pools, a check of a pool's block chain,
// and a capture of the dump output.

#include "base/memory/Poison.h"
#include "base/memory/Pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PoolTest
{
// Memory that a test hands to its own pools.
class Buffer
{
public:
    // Zeroed: the dumps print the readable bytes of a payload, and heap memory an earlier test
    // wrote must not show up in them.
    explicit Buffer(size_t size) : m_bytes(new unsigned char[size]()), m_size(size) {}
    void* Data() const { return m_bytes.get(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_size); }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    size_t m_size;
};

// A copy of the header of the block whose payload is at `payload` (headers are poisoned in an
// AddressSanitizer build).
QM_POOL_TAGS inline YDPrivate::Pool::BlockHeader HeaderOf(const void* payload)
{
    return *reinterpret_cast<const YDPrivate::Pool::BlockHeader*>(static_cast<const char*>(payload) - 16);
}

QM_POOL_TAGS inline uint32_t FooterSizeAt(const char* blockEnd)
{
    return *reinterpret_cast<const uint32_t*>(blockEnd - 8);
}

struct ChainSummary
{
    uint32_t blocks = 0;
    uint32_t freeBlocks = 0;
    uint64_t bytes = 0;
    uint64_t freeBytes = 0;
    bool adjacentFree = false;
    bool badFooter = false;
};

inline ChainSummary Summarise(YDPrivate::Pool& pool)
{
    struct State
    {
        ChainSummary summary;
        bool previousFree = false;
    } state;
    pool.Walk([](const YDPrivate::Pool::BlockInfo& block, void* context) {
            State& s = *static_cast<State*>(context);
            ++s.summary.blocks;
            s.summary.bytes += block.size;
            // Blocks that exist only in the walk (string blocks not carved yet) have no tags.
            const char* at = static_cast<const char*>(block.payload) - 16;
            if (at == reinterpret_cast<const char*>(block.header))
            {
                if (FooterSizeAt(at + block.size) != block.size || HeaderOf(block.payload).size != block.size)
                    s.summary.badFooter = true;
            }
            if (!block.used)
            {
                ++s.summary.freeBlocks;
                s.summary.freeBytes += block.size;
                if (s.previousFree)
                    s.summary.adjacentFree = true;
            }
            s.previousFree = !block.used;
        }, &state);
    return state.summary;
}

// The block chain covers the pool exactly, every footer agrees with its header, no two free blocks
// touch, and the free lists hold exactly the free blocks of the chain.
inline void ExpectSoundChain(YDPrivate::Pool& pool)
{
    const ChainSummary s = Summarise(pool);
    EXPECT_EQ(s.bytes, pool.GetUsableSize());
    EXPECT_FALSE(s.badFooter);
    EXPECT_FALSE(s.adjacentFree);
    EXPECT_EQ(s.freeBytes, pool.GetFreeBytes());
}

// Collects dump text while alive.
class DumpCapture
{
public:
    // A dump of a pool that the capture's own text lives in must not allocate while it walks:
    // reserve room for all of it.
    explicit DumpCapture(size_t reserve = 0)
    {
        s_text.clear();
        s_text.reserve(reserve);
        m_previous = YDPrivate::GetDumpOutput();
        YDPrivate::SetDumpOutput([](const char16_t* text) { s_text += text; });
    }
    // The text's memory goes too, so that a test can compare pool figures around a capture.
    ~DumpCapture()
    {
        YDPrivate::SetDumpOutput(m_previous);
        std::u16string().swap(s_text);
    }

    std::u16string Take()
    {
        std::u16string text;
        text.swap(s_text);
        return text;
    }

    // Lines of the captured text that begin with `prefix`.
    std::vector<std::u16string> LinesStartingWith(const std::u16string& prefix)
    {
        std::vector<std::u16string> lines;
        size_t at = 0;
        while (at < s_text.size())
        {
            size_t end = s_text.find(u'\n', at);
            if (end == std::u16string::npos)
                end = s_text.size();
            if (s_text.compare(at, prefix.size(), prefix) == 0)
                lines.push_back(s_text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

private:
    static inline std::u16string s_text;
    YDPrivate::DumpOutput m_previous;
};

inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}
}
