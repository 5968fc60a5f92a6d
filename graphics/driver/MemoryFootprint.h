#pragma once
// What driver resources report about their memory: Graphics::IMemoryFootprint, the bytes a
// resource holds in system and video memory, and Graphics::DeviceMemoryCollector, the visitor into
// which resources report their Direct3D objects for a memory report. A device object shared by
// several resources (a vertex buffer drawn by two batches) is counted once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace Graphics
{
class IMemoryFootprint
{
public:
    virtual ~IMemoryFootprint() = default;
    // Writes the bytes of system memory and of video memory the resource holds.
    virtual void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) = 0;
};

class DeviceMemoryCollector
{
public:
    // Category flags: the highest set bit chooses the counter (0x10 counter 4, 0x08 counter 3,
    // 0x04 counter 2, 0x02 counter 1, 0x01 counter 0); no flag counts into counter 4.
    static constexpr int kCounters = 5;

    explicit DeviceMemoryCollector(uint32_t flags = 0) : m_flags(flags) {}

    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetFlags() const { return m_flags; }
    // Counts the bytes of a device object once; a null object (nothing on the device) and an
    // object already counted add nothing.
    void Add(const void* deviceObject, uint64_t bytes);
    uint64_t GetCounter(int index) const { return index >= 0 && index < kCounters ? m_counters[index] : 0; }
    uint64_t GetTotal() const;
    size_t GetObjectCount() const { return m_counted.size(); }

private:
    std::array<uint64_t, kCounters> m_counters{};
    std::unordered_set<const void*> m_counted;
    uint32_t m_flags;
};
}
