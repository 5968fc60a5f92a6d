#pragma once
// YDBase::YDHashMap: the engine's hash map with unique keys, and YDBase::YDHashParams, the policy
// that hashes and compares its keys.
//
// Keys are unique: inserting a key that is present changes nothing and reports that nothing was
// inserted, so the first registration of a name or an id wins. The map is an open-addressing table
// with linear probing over a power-of-two number of slots, kept at most three quarters full; removal
// shifts the following entries back instead of leaving tombstones, so lookups stay short however
// often entries come and go. Each slot keeps the key's full hash, which makes growth cheap and
// spares most key comparisons.
//
// Insertion and growth move entries: pointers and iterators into the map are valid only until the
// next insertion or removal. Iteration visits the entries in slot order, which depends on the keys'
// hashes, not on the order of insertion.
//
// YDHashParams<K> provides Hash (32-bit), Equal and Less. Integer keys hash to themselves (a 32-bit
// id is its own hash, which the table then spreads over its slots); wide-text keys (anything with a
// char16_t c_str(), such as the engine string) hash with Crc32Wide, the engine's name hash.

#include "base/hash/Crc32.h"
#include "base/memory/Allocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace YDBase
{
namespace HashDetail
{
// The unsigned integer type behind an integer or enumeration key.
template <class K>
using UnsignedOf = std::make_unsigned_t<
    typename std::conditional_t<std::is_enum_v<K>, std::underlying_type<K>, std::type_identity<K>>::type>;
}

template <class K, class Enable = void>
struct YDHashParams;

// Integer and enumeration keys: the value is the hash (64-bit values fold their halves).
template <class K>
struct YDHashParams<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>>
{
    static uint32_t Hash(const K& key)
    {
        using U = HashDetail::UnsignedOf<K>;
        const U u = static_cast<U>(key);
        if constexpr (sizeof(U) > 4)
            return static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32);
        else
            return static_cast<uint32_t>(u);
    }
    static bool Equal(const K& a, const K& b) { return a == b; }
    // Unsigned order, so that ids above 0x7FFFFFFF sort after the others.
    static bool Less(const K& a, const K& b)
    {
        using U = HashDetail::UnsignedOf<K>;
        return static_cast<U>(a) < static_cast<U>(b);
    }
};

// Pointer keys: identity.
template <class K>
struct YDHashParams<K, std::enable_if_t<std::is_pointer_v<K>>>
{
    static uint32_t Hash(const K& key)
    {
        const auto bits = reinterpret_cast<uintptr_t>(key);
        return static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32);
    }
    static bool Equal(const K& a, const K& b) { return a == b; }
    static bool Less(const K& a, const K& b)
    {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    }
};

// Wide-text keys: the engine string and anything else that hands out its characters through a
// zero-terminated char16_t c_str(). Exact, case-sensitive comparison.
template <class K>
struct YDHashParams<K, std::enable_if_t<std::is_convertible_v<decltype(std::declval<const K&>().c_str()),
                                                              const char16_t*>>>
{
    static uint32_t Hash(const K& key) { return Crc32Wide(key.c_str()); }
    static bool Equal(const K& a, const K& b) { return a == b; }
    static bool Less(const K& a, const K& b)
    {
        const std::u16string_view va(a.c_str()), vb(b.c_str());
        return va < vb;
    }
};

template <class K, class V, class Params = YDHashParams<K>>
class YDHashMap
{
public:
    struct Entry
    {
        K key; // never change the key of an entry in the map
        V value;
    };

    template <bool Const>
    class Iterator
    {
    public:
        using MapType = std::conditional_t<Const, const YDHashMap, YDHashMap>;
        using Reference = std::conditional_t<Const, const Entry&, Entry&>;
        using Pointer = std::conditional_t<Const, const Entry*, Entry*>;

        Iterator() = default;
        Iterator(MapType* map, uint32_t slot) : m_map(map), m_slot(slot) { SkipEmpty(); }
        operator Iterator<true>() const
            requires(!Const)
        {
            return Iterator<true>(m_map, m_slot);
        }

        Reference operator*() const { return *m_map->EntryAt(m_slot); }
        Pointer operator->() const { return m_map->EntryAt(m_slot); }
        Iterator& operator++()
        {
            ++m_slot;
            SkipEmpty();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_slot == other.m_slot; }

    private:
        void SkipEmpty()
        {
            while (m_slot < m_map->m_slotCount && !m_map->m_used[m_slot])
                ++m_slot;
        }

        MapType* m_map = nullptr;
        uint32_t m_slot = 0;
    };

    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    YDHashMap() noexcept = default;

    YDHashMap(const YDHashMap& other)
    {
        Reserve(other.m_size);
        for (const Entry& e : other)
            InsertNew(other.HashAtEntry(e), e.key, e.value);
    }

    YDHashMap(YDHashMap&& other) noexcept { Swap(other); }

    YDHashMap& operator=(const YDHashMap& other)
    {
        if (this != &other)
        {
            YDHashMap copy(other);
            Swap(copy);
        }
        return *this;
    }

    YDHashMap& operator=(YDHashMap&& other) noexcept
    {
        if (this != &other)
        {
            YDHashMap moved(std::move(other));
            Swap(moved);
        }
        return *this;
    }

    ~YDHashMap() { FreeStorage(); }

    void Swap(YDHashMap& other) noexcept
    {
        std::swap(m_entries, other.m_entries);
        std::swap(m_hashes, other.m_hashes);
        std::swap(m_used, other.m_used);
        std::swap(m_slotCount, other.m_slotCount);
        std::swap(m_size, other.m_size);
    }

    int32_t Size() const noexcept { return static_cast<int32_t>(m_size); }
    bool IsEmpty() const noexcept { return m_size == 0; }

    // Inserts (key, value) when the key is absent. Returns true when it was inserted; false, with
    // the map unchanged, when the key was present.
    bool Insert(const K& key, const V& value) { return Emplace(key, value).second; }
    bool Insert(const K& key, V&& value) { return Emplace(key, std::move(value)).second; }

    // Like Insert, and hands out the value stored under the key (the new one or the present one).
    template <class... Args>
    std::pair<V*, bool> Emplace(const K& key, Args&&... args)
    {
        const uint32_t hash = Params::Hash(key);
        if (m_size > 0)
        {
            const uint32_t found = FindSlot(hash, key);
            if (found != NotFound)
                return {&EntryAt(found)->value, false};
        }
        return {&InsertNew(hash, key, std::forward<Args>(args)...)->value, true};
    }

    // The value stored under `key`, inserting a value-initialised one when the key is absent.
    V& FindOrAdd(const K& key) { return *Emplace(key).first; }

    // The value stored under `key`, or null.
    V* Find(const K& key)
    {
        const uint32_t slot = m_size ? FindSlot(Params::Hash(key), key) : NotFound;
        return slot == NotFound ? nullptr : &EntryAt(slot)->value;
    }

    const V* Find(const K& key) const { return const_cast<YDHashMap*>(this)->Find(key); }

    bool Contains(const K& key) const { return Find(key) != nullptr; }

    // Removes the key; false when it was not present.
    bool Remove(const K& key)
    {
        if (m_size == 0)
            return false;
        const uint32_t slot = FindSlot(Params::Hash(key), key);
        if (slot == NotFound)
            return false;
        EraseSlot(slot);
        return true;
    }

    // Removes every entry; the slots are kept for reuse.
    void Clear() noexcept
    {
        for (uint32_t i = 0; i < m_slotCount; ++i)
        {
            if (m_used[i])
            {
                std::destroy_at(EntryAt(i));
                m_used[i] = 0;
            }
        }
        m_size = 0;
    }

    // Makes room for `count` entries without growing on the way.
    void Reserve(int32_t count)
    {
        if (count <= 0)
            return;
        uint32_t slots = m_slotCount ? m_slotCount : MinSlots;
        while (static_cast<uint64_t>(count) * 4 > static_cast<uint64_t>(slots) * 3)
            slots *= 2;
        if (slots != m_slotCount)
            Rehash(slots);
    }

    // Same keys mapped to equal values (the order of the slots does not matter).
    bool operator==(const YDHashMap& other) const
    {
        if (m_size != other.m_size)
            return false;
        for (const Entry& e : *this)
        {
            const V* v = other.Find(e.key);
            if (!v || !(*v == e.value))
                return false;
        }
        return true;
    }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_slotCount); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_slotCount); }

private:
    static constexpr uint32_t NotFound = 0xFFFFFFFFu;
    static constexpr uint32_t MinSlots = 16;
    static constexpr uint32_t MaxSlots = 0x80000000u;

    Entry* EntryAt(uint32_t slot) const { return std::launder(m_entries + slot); }
    uint32_t HashAtEntry(const Entry& e) const { return m_hashes[&e - m_entries]; }
    uint32_t Mask() const { return m_slotCount - 1; }

    uint32_t FindSlot(uint32_t hash, const K& key) const
    {
        for (uint32_t slot = hash & Mask();; slot = (slot + 1) & Mask())
        {
            if (!m_used[slot])
                return NotFound;
            if (m_hashes[slot] == hash && Params::Equal(EntryAt(slot)->key, key))
                return slot;
        }
    }

    template <class... Args>
    Entry* InsertNew(uint32_t hash, const K& key, Args&&... args)
    {
        if (m_slotCount == 0 || (static_cast<uint64_t>(m_size) + 1) * 4 > static_cast<uint64_t>(m_slotCount) * 3)
        {
            // The arguments may refer to entries that growth is about to move: build the entry
            // first.
            Entry pending{key, V(std::forward<Args>(args)...)};
            Rehash(m_slotCount ? Grown() : MinSlots);
            return Place(hash, std::move(pending));
        }
        return Place(hash, Entry{key, V(std::forward<Args>(args)...)});
    }

    Entry* Place(uint32_t hash, Entry&& entry)
    {
        uint32_t slot = hash & Mask();
        while (m_used[slot])
            slot = (slot + 1) & Mask();
        ::new (static_cast<void*>(m_entries + slot)) Entry(std::move(entry));
        m_hashes[slot] = hash;
        m_used[slot] = 1;
        ++m_size;
        return EntryAt(slot);
    }

    uint32_t Grown() const
    {
        if (m_slotCount >= MaxSlots)
            YDPrivate::OutOfMemory(static_cast<size_t>(m_slotCount) * 2 * sizeof(Entry));
        return m_slotCount * 2;
    }

    // Backward-shift deletion: entries after the freed slot whose probe run passes over it move
    // back, so every entry stays reachable from its home slot without tombstones.
    void EraseSlot(uint32_t hole)
    {
        std::destroy_at(EntryAt(hole));
        m_used[hole] = 0;
        --m_size;
        for (uint32_t next = (hole + 1) & Mask(); m_used[next]; next = (next + 1) & Mask())
        {
            const uint32_t home = m_hashes[next] & Mask();
            // The entry may fill the hole when its home does not lie cyclically in (hole, next].
            const bool homeAfterHole = ((next - home) & Mask()) < ((next - hole) & Mask());
            if (homeAfterHole)
                continue;
            ::new (static_cast<void*>(m_entries + hole)) Entry(std::move(*EntryAt(next)));
            std::destroy_at(EntryAt(next));
            m_hashes[hole] = m_hashes[next];
            m_used[hole] = 1;
            m_used[next] = 0;
            hole = next;
        }
    }

    void Rehash(uint32_t slotCount)
    {
        Entry* oldEntries = m_entries;
        uint32_t* oldHashes = m_hashes;
        uint8_t* oldUsed = m_used;
        const uint32_t oldCount = m_slotCount;

        m_entries = std::allocator<Entry>().allocate(slotCount);
        m_hashes = std::allocator<uint32_t>().allocate(slotCount);
        m_used = std::allocator<uint8_t>().allocate(slotCount);
        std::fill_n(m_used, slotCount, uint8_t(0));
        m_slotCount = slotCount;

        for (uint32_t i = 0; i < oldCount; ++i)
        {
            if (!oldUsed[i])
                continue;
            Entry* e = std::launder(oldEntries + i);
            uint32_t slot = oldHashes[i] & Mask();
            while (m_used[slot])
                slot = (slot + 1) & Mask();
            ::new (static_cast<void*>(m_entries + slot)) Entry(std::move(*e));
            std::destroy_at(e);
            m_hashes[slot] = oldHashes[i];
            m_used[slot] = 1;
        }
        if (oldCount)
        {
            std::allocator<Entry>().deallocate(oldEntries, oldCount);
            std::allocator<uint32_t>().deallocate(oldHashes, oldCount);
            std::allocator<uint8_t>().deallocate(oldUsed, oldCount);
        }
    }

    void FreeStorage() noexcept
    {
        if (!m_slotCount)
            return;
        Clear();
        std::allocator<Entry>().deallocate(m_entries, m_slotCount);
        std::allocator<uint32_t>().deallocate(m_hashes, m_slotCount);
        std::allocator<uint8_t>().deallocate(m_used, m_slotCount);
        m_entries = nullptr;
        m_hashes = nullptr;
        m_used = nullptr;
        m_slotCount = 0;
    }

    Entry* m_entries = nullptr;
    uint32_t* m_hashes = nullptr;
    uint8_t* m_used = nullptr;
    uint32_t m_slotCount = 0;
    uint32_t m_size = 0;
};
}
