#pragma once
// YDBase::Random: the engine's general random generator, held by the core services.
//
// A combined Tausworthe generator of four linear feedback shift components (periods near 2^113),
// seeded at construction from a 128-byte entropy ring that gathers the performance counter and a
// record of the machine. Timing noise can be stirred into the ring later (the network layer does so
// whenever data arrives); the ring can be folded into a short text of non-zero characters, which is
// how the generator draws its own seed.
//
// Users take values with Next and reduce them to their range themselves (Next() % n).
//
// The update thread draws values while the network thread stirs timing noise, so Next, Seed,
// StirTiming and every use of the ring take the generator's lock.

#include <cstdint>
#include <memory>

namespace Multithreading
{
class Mutex;
}

namespace YDBase
{
class YDString;

class Random
{
public:
    static constexpr uint32_t PoolSize = 128;
    // The size of the machine record gathered at construction.
    static constexpr uint32_t SystemRecordSize = 36;

    // The machine readings the generator draws on. The process uses the system's; tests hand in
    // fixed readings so that a generator's whole life can be replayed.
    struct EntropySources
    {
        // The performance counter; false when it cannot be read.
        bool (*readCounter)(uint64_t& value) = nullptr;
        // SystemRecordSize bytes that describe the machine and this run.
        void (*readSystemRecord)(uint8_t* record) = nullptr;
        // The system tick count in milliseconds.
        uint32_t (*readTickCount)() = nullptr;
    };

    // The readings of this machine.
    static EntropySources SystemSources();

    // Builds the generator and seeds it from the entropy it gathers.
    Random();
    explicit Random(const EntropySources& sources);
    ~Random();

    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    uint32_t Next();

    // Takes each seed word whose value exceeds its component's threshold (2048, 131072, 2097152
    // and 1024: a smaller value could leave a component in a short cycle); the other components
    // keep their state. Returns the first value after seeding, which callers may ignore.
    uint32_t Seed(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);

    // Mixes bytes into the ring at the current position, wrapping at its end.
    void AddEntropy(const void* bytes, uint32_t count);

    // Folds the ring into n bytes (n clamped to 1..PoolSize), none of them 0, mixes them back into
    // the ring and returns them widened by sign extension, so every character lies in
    // 0x0001-0x007F or 0xFF80-0xFFFF.
    YDString FoldEntropy(uint16_t n);

    // Adds the low bytes of the time since one of four earlier stirs, chosen at random.
    void StirTiming();

    // Clears the ring, then adds the performance counter (when it can be read) and the machine
    // record.
    void GatherSystemEntropy();

    // For diagnostics and tests.
    bool IsSeeded() const;
    uint16_t GetPoolPosition() const;
    void CopyPool(uint8_t (&out)[PoolSize]) const;
    uint32_t GetCreationTick() const { return m_creationTick; }

private:
    uint32_t NextLocked();
    void AddEntropyLocked(const uint8_t* bytes, uint32_t count);
    void GatherSystemEntropyLocked();
    void ComputeMasksAndShifts();
    uint64_t ReadCounterOrZero() const;

    uint32_t m_z[4];
    uint32_t m_m[4];
    uint32_t m_r[4];
    uint32_t m_k[4];
    uint32_t m_q[4];
    uint32_t m_s[4];
    uint32_t m_seeded = 0;
    uint8_t m_pool[PoolSize];
    uint16_t m_poolPosition = 0;
    uint64_t m_timing[4];
    uint32_t m_creationTick = 0;

    EntropySources m_sources;
    std::unique_ptr<Multithreading::Mutex> m_lock;
};
}
