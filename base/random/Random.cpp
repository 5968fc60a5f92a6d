/*
 * Produces random numbers from four shift-register components whose states are XORed together, and
 * keeps a ring of entropy bytes beside them. Construction loads a default state, fills the pool
 * from the system sources, folds it into 16 characters and seeds the components from those.
 * Folding also draws numbers and writes its result back, so pool and generator influence each
 * other. One lock guards both; methods that end in Locked expect it to be held, and the others
 * take it themselves.
 */
#include "base/random/Random.h"

#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace YDBase
{
namespace
{
constexpr uint32_t DefaultState[4] = {0x1745D12Du, 0x249248EDu, 0x333332F9u, 0x383EF9FAu};
constexpr uint32_t ParamK[4] = {31, 29, 28, 25};
constexpr uint32_t ParamQ[4] = {6, 2, 13, 3};
constexpr uint32_t ParamS[4] = {20, 12, 7, 15};

bool ReadSteadyCounter(uint64_t& value)
{
    value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return true;
}

// This platform has no fixed machine record; the processor count and a draw from the system's own
// random source take its place, so that two runs started within one counter tick still differ.
void ReadSystemRecord(uint8_t* record)
{
    std::memset(record, 0, Random::SystemRecordSize);
    const uint32_t processors = std::thread::hardware_concurrency();
    std::memcpy(record, &processors, sizeof(processors));
    try
    {
        std::random_device device;
        // Writes four bytes at a time, so SystemRecordSize has to be a multiple of 4. If the
        // device throws midway, the words already drawn stay and the rest remains zero.
        for (uint32_t i = sizeof(processors); i < Random::SystemRecordSize; i += 4)
        {
            const uint32_t word = device();
            std::memcpy(record + i, &word, 4);
        }
    }
    catch (...)
    {
        // Without the system's source the counter alone seeds the generator.
    }
}

uint32_t ReadTickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the tick starts over after about 49.7 days.
    return static_cast<uint32_t>(ms.count());
}

void StoreLittleEndian(uint8_t* out, uint64_t value, uint32_t bytes)
{
    // Shifting gives the same bytes on every processor and drops what does not fit: 0x1234 in two
    // bytes is 34 12, in one byte 34.
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}
}

Random::EntropySources Random::SystemSources()
{
    EntropySources sources;
    sources.readCounter = &ReadSteadyCounter;
    sources.readSystemRecord = &ReadSystemRecord;
    sources.readTickCount = &ReadTickCount;
    return sources;
}

Random::Random() : Random(SystemSources())
{
}

Random::Random(const EntropySources& sources)
    : m_sources(sources), m_lock(std::make_unique<Multithreading::Mutex>(false))
{
    for (int i = 0; i < 4; ++i)
    {
        m_z[i] = DefaultState[i];
        m_k[i] = ParamK[i];
        m_q[i] = ParamQ[i];
        m_s[i] = ParamS[i];
    }
    // The seed is drawn with Next before Seed runs, so the masks and shifts must already hold.
    ComputeMasksAndShifts();
    std::memset(m_pool, 0, sizeof(m_pool));

    GatherSystemEntropy();
    const YDString text = FoldEntropy(16);
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<uint32_t>(text[4 * i]) | (static_cast<uint32_t>(text[4 * i + 1]) << 16);
    Seed(words[0], words[1], words[2], words[3]);

    // All slots start at the present counter, so the first StirTiming measures from construction.
    const uint64_t now = ReadCounterOrZero();
    for (uint64_t& slot : m_timing)
        slot = now;
    m_creationTick = m_sources.readTickCount ? m_sources.readTickCount() : 0;
}

Random::~Random() = default;

void Random::ComputeMasksAndShifts()
{
    for (int i = 0; i < 4; ++i)
    {
        // The mask keeps the top k bits: k = 31 gives 0xFFFFFFFE, k = 25 gives 0xFFFFFF80. The
        // right shifts come out as 11, 17, 21 and 10.
        m_m[i] = 0xFFFFFFFFu << (32 - m_k[i]);
        m_r[i] = m_k[i] - m_s[i];
    }
}

uint64_t Random::ReadCounterOrZero() const
{
    uint64_t value = 0;
    if (m_sources.readCounter && m_sources.readCounter(value))
        return value;
    return 0;
}

uint32_t Random::Next()
{
    Multithreading::ScopedLock lock(*m_lock);
    return NextLocked();
}

uint32_t Random::NextLocked()
{
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
    {
        // `b` needs the old state, so it is taken before the next line overwrites it. For
        // component 0 it fills the low 21 bits, while the masked state shifted left by 20 leaves
        // just those bits zero, so the XOR joins two parts that do not overlap.
        const uint32_t b = ((m_z[i] << m_q[i]) ^ m_z[i]) >> m_r[i];
        m_z[i] = ((m_z[i] & m_m[i]) << m_s[i]) ^ b;
        result ^= m_z[i];
    }
    return result;
}

uint32_t Random::Seed(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    Multithreading::ScopedLock lock(*m_lock);
    ComputeMasksAndShifts();
    m_seeded = 1;
    const uint32_t words[4] = {w1, w2, w3, w4};
    for (int i = 0; i < 4; ++i)
    {
        // A state whose top k bits are all zero would become zero and stay there. Words up to
        // 2048, 131072, 2097152 and 1024 for the four components are therefore passed over, and
        // the component keeps its present state.
        if (words[i] > (1u << m_r[i]))
            m_z[i] = words[i];
    }
    // The first number after seeding goes to the caller, so the next call to Next gives the
    // second.
    return NextLocked();
}

void Random::AddEntropy(const void* bytes, uint32_t count)
{
    if (!bytes || count == 0)
        return;
    Multithreading::ScopedLock lock(*m_lock);
    AddEntropyLocked(static_cast<const uint8_t*>(bytes), count);
}

void Random::AddEntropyLocked(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        m_pool[m_poolPosition] = bytes[i];
        // The position carries over between calls; once the pool is full, new bytes replace the
        // oldest.
        m_poolPosition = static_cast<uint16_t>((m_poolPosition + 1) % PoolSize);
    }
}

YDString Random::FoldEntropy(uint16_t n)
{
    const uint32_t size = n < 1 ? 1 : (n > PoolSize ? PoolSize : n);
    uint8_t folded[PoolSize];
    {
        Multithreading::ScopedLock lock(*m_lock);
        std::memcpy(folded, m_pool, size);
        // For n = 16, byte i becomes the XOR of pool bytes i, i + 16, i + 32 and so on; bytes left
        // after the last full group are folded onto the front.
        const uint32_t groups = PoolSize / size;
        for (uint32_t g = 1; g < groups; ++g)
        {
            for (uint32_t i = 0; i < size; ++i)
                folded[i] ^= m_pool[g * size + i];
        }
        const uint32_t rest = PoolSize % size;
        for (uint32_t i = 0; i < rest; ++i)
            folded[i] ^= m_pool[groups * size + i];

        // A zero would end the text early when it is read as narrow text.
        for (uint32_t i = 0; i < size; ++i)
        {
            // The replacement lies between 1 and 250. Drawing it advances the generator, so a fold
            // can shift the sequence that Next gives.
            if (folded[i] == 0)
                folded[i] = static_cast<uint8_t>(NextLocked() % 250 + 1);
        }
        // Feeding the result back changes the pool that the next fold starts from.
        AddEntropyLocked(folded, size);
    }

    char16_t wide[PoolSize];
    // The byte is widened with its sign: 0x7F becomes 0x007F, but 0x80 becomes 0xFF80.
    for (uint32_t i = 0; i < size; ++i)
        wide[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(folded[i])));
    return YDString(wide, size);
}

void Random::StirTiming()
{
    const uint64_t now = ReadCounterOrZero();
    Multithreading::ScopedLock lock(*m_lock);
    static constexpr uint32_t BytesOfSlot[4] = {4, 4, 2, 1};
    const uint32_t slot = NextLocked() & 3;
    uint8_t bytes[8];
    // The difference is old minus new and wraps as unsigned; only its low bytes are used. From
    // 1000 to 1300 in slot 2 it is -300, stored as D4 FE.
    StoreLittleEndian(bytes, m_timing[slot] - now, BytesOfSlot[slot]);
    AddEntropyLocked(bytes, BytesOfSlot[slot]);
    m_timing[slot] = now;
}

void Random::GatherSystemEntropy()
{
    Multithreading::ScopedLock lock(*m_lock);
    GatherSystemEntropyLocked();
}

void Random::GatherSystemEntropyLocked()
{
    // Starts the pool afresh: bytes added earlier are dropped, not mixed in.
    std::memset(m_pool, 0, sizeof(m_pool));
    m_poolPosition = 0;
    uint64_t counter = 0;
    // A counter that fails adds no bytes, so the system record then begins at position 0.
    if (m_sources.readCounter && m_sources.readCounter(counter))
    {
        uint8_t bytes[8];
        StoreLittleEndian(bytes, counter, 8);
        AddEntropyLocked(bytes, 8);
    }
    if (m_sources.readSystemRecord)
    {
        uint8_t record[SystemRecordSize] = {};
        m_sources.readSystemRecord(record);
        AddEntropyLocked(record, SystemRecordSize);
    }
}

bool Random::IsSeeded() const
{
    Multithreading::ScopedLock lock(*m_lock);
    return m_seeded != 0;
}

uint16_t Random::GetPoolPosition() const
{
    Multithreading::ScopedLock lock(*m_lock);
    return m_poolPosition;
}

// Taking the array by reference lets the compiler insist on a buffer of exactly PoolSize bytes.
void Random::CopyPool(uint8_t (&out)[PoolSize]) const
{
    Multithreading::ScopedLock lock(*m_lock);
    std::memcpy(out, m_pool, PoolSize);
}
}
