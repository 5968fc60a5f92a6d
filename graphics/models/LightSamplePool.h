#pragma once
// The light-sample records the renderer keeps per object, and the manager's pool of them. Records
// are made in blocks and recycled, never freed one by one: the first block holds 500, and each
// further block as many as exist already, so the pool doubles. The first InUse records are
// handed out; a record given back trades places with the last one handed out.
//
// Any thread; the pool has its own lock, which is never taken together with the manager's.

#include "base/math/Vector4f.h"
#include "base/threads/Mutex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
struct LightSampleRecord
{
    static constexpr uint32_t kSampleCount = 4;

    // Clears the samples; the renderer fills them again when it next lights the object.
    void Reset(int32_t /*mode*/)
    {
        for (Math::Vector4f& sample : samples)
            sample = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        sampleCount = 0;
    }

    bool inUse = false;
    uint32_t sampleCount = 0;
    Math::Vector4f samples[kSampleCount];
};

class LightSamplePool
{
public:
    static constexpr uint32_t kFirstBlock = 500;

    LightSamplePool();
    ~LightSamplePool();
    LightSamplePool(const LightSamplePool&) = delete;
    LightSamplePool& operator=(const LightSamplePool&) = delete;

    // A record marked in use and reset; null when no block can be had.
    LightSampleRecord* Get();
    // Takes the record back and nulls the holder; a record not handed out is left alone (the
    // holder still nulled).
    void Release(void*& holder);
    // Takes back every record handed out; the blocks stay.
    void ReleaseAll();

    uint32_t GetInUse() const;
    uint32_t GetRecordCount() const;
    uint32_t GetBlockCount() const;

private:
    bool Grow();

    mutable Multithreading::Mutex m_lock{false};
    std::vector<std::unique_ptr<LightSampleRecord[]>> m_blocks;
    std::vector<LightSampleRecord*> m_records;
    uint32_t m_inUse = 0;
};
}
