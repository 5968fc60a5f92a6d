#pragma once
// YDPrivate::BlockPool: a pool that carves itself into sub-pools, each a Pool of its own over a
// whole number of blocks. A sub-pool's id word is (index << 16) | the block pool's id; an
// allocation reaches it when that word is on top of the thread's pool stack. Releasing a sub-pool
// reports the blocks still live in it as leaks and gives its memory back to the block pool.

#include "base/memory/Pool.h"

namespace YDPrivate
{
class BlockPool : public Pool
{
public:
    BlockPool() = default;
    ~BlockPool() override;

    bool Format() override;
    void Reset() override;
    void* Allocate(size_t size, uint8_t category, uint8_t key, int32_t alignmentExponent) override;
    void* Reallocate(void* pointer, size_t size) override;
    void Free(void* pointer) override;
    void Dump(int32_t type, uint32_t minimumSize, uint32_t category, uint32_t key) override;
    bool SetBlockSize(uint32_t size) override;
    // The id word of the new sub-pool, or -1 when the memory or a free descriptor is missing.
    int32_t CreateSubPool(uint32_t size, uint8_t category, uint8_t key, const char16_t* name) override;
    void ReleaseSubPool(int32_t poolId) override;

    uint32_t GetSubPoolCount() const { return m_subPoolCount; }
    Pool* GetSubPool(uint32_t index) { return index < m_subPoolCount ? &m_subPools[index] : nullptr; }

private:
    Pool* SubPoolContaining(const void* pointer);
    void DestroySubPools();

    uint32_t m_subPoolCount = 0;
    Pool* m_subPools = nullptr;
};
}
