#pragma once
// Placeable state tables: the small GDA tables that describe a placeable's states (open, closed
// and the like), the transition value between every pair of states, up to two actions per state
// with their target states and a flag per state; and the cache, owned by the rules object, that
// decodes each table once and hands the same decoded table to every placeable naming it.
//
// Stored form, n rows = n states in row order: column 0 "ID", column 1 unused, columns 2 to n + 1
// the transitions from the row's state to state j, then per action three 16-bit values (key,
// target, alternate target), and the flag in the column named by hash 0x86A27132.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class C2DASource;

class PlaceableStateTable
{
public:
    static constexpr uint32_t FlagColumnHash = 0x86A27132u;
    static constexpr int32_t MaxActions = 2;
    // State numbers are 16-bit and 0xFFFF stands for "the same state".
    static constexpr int32_t MaxStates = 0xFFFE;
    static constexpr uint16_t NoTarget = 0xFFFF;

    struct Action
    {
        uint16_t key = 0;
        uint16_t target = NoTarget;
        uint16_t alternateTarget = NoTarget;
    };

    struct State
    {
        // Transition values to the states 0, 1, ...; a state past the stored cells reads 0.
        std::vector<int32_t> transitions;
        Action actions[MaxActions];
        bool flag = false;
    };

    explicit PlaceableStateTable(const YDBase::YDString& name);

    // Reads the GDA table name + ".GDA"; a table that cannot be read has no states.
    bool Load();
    // Decodes a table already loaded.
    bool Decode(const C2DASource& table);

    // `to` 0xFFFF means the state `from` itself; 0 for a state outside the table.
    int32_t GetTransition(uint16_t from, uint16_t to) const;
    bool GetFlag(int32_t state) const;
    uint16_t GetActionKey(int32_t state, int32_t action) const;
    // The target of the state's first action with that key; NoTarget for key 0 or no such action.
    uint16_t GetActionTarget(int32_t state, uint16_t key, bool alternate) const;

    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetStateCount() const { return static_cast<int32_t>(m_states.size()); }
    int32_t GetRefCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }
    // Gives a holder's reference back; the cache purges tables that nobody holds.
    void Release()
    {
        if (m_refCount > 0)
            --m_refCount;
    }

private:
    const State* GetState(int32_t state) const;

    YDBase::YDString m_name;
    int32_t m_refCount = 0;
    std::vector<State> m_states;
};

class PlaceableStateTableCache
{
public:
    PlaceableStateTableCache();
    ~PlaceableStateTableCache();
    PlaceableStateTableCache(const PlaceableStateTableCache&) = delete;
    PlaceableStateTableCache& operator=(const PlaceableStateTableCache&) = delete;

    // The table of that name (exact comparison) with a reference added; null when it cannot be
    // loaded or has no states.
    PlaceableStateTable* GetOrLoad(const YDBase::YDString& name);
    // Gives a reference back (null is ignored).
    void Release(PlaceableStateTable* table);
    // Destroys the tables that nobody references.
    void PurgeUnused();
    int32_t GetCount() const { return static_cast<int32_t>(m_tables.size()); }

private:
    std::vector<std::unique_ptr<PlaceableStateTable>> m_tables;
};
