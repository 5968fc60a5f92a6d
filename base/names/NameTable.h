#pragma once
// Interning of script variable names. Variables of game objects are stored by a small integer id,
// not by name: YDBase::NameTable hands out one id per distinct name (case-sensitive), and
// YDBase::NameRef is the (table, id) pair by which the variable stores keep their keys.
//
// One global table exists (a null table pointer stands for it). It starts with 16 predefined names
// whose ids 0 to 15 are fixed, because engine code reads and writes those variables by id; every
// other name gets the next free id in the order in which it is first resolved, so those ids differ
// from run to run and are never saved.
//
// Ids are stable for the whole run: an entry is never removed. Each table takes a lock of its own
// around its lists, so tables may be used from several threads.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace Multithreading
{
class Mutex;
}

namespace YDBase
{
class NameTable;

struct NameEntry
{
    NameTable* table = nullptr; // the table given when the entry was made, null for the global one
    int32_t id = 0;             // index in the table's entry list
    uint32_t hash = 0;          // Crc32Wide of the name
    YDString name;              // as first given, case kept
    NameEntry* next = nullptr;  // next entry of the same bucket

    bool EqualsName(const char16_t* text) const;
    bool EqualsName(const YDString& text) const;
};

// The predefined names of the global table, in id order (0 is the empty name).
enum PredefinedName : int32_t
{
    NAME_EMPTY = 0,
    NAME_AMBIENT_SYSTEM_STATE,
    NAME_AREA_ID,
    NAME_AMBIENT_ANIM_PATTERN,
    NAME_CREATURE_SPAWN_DEAD,
    NAME_AREA_PARTY_CAMP,
    NAME_RUBBER_HOME_ENABLED,
    NAME_RUBBER_HOME_LOCATION_X,
    NAME_RUBBER_HOME_LOCATION_Y,
    NAME_RUBBER_HOME_LOCATION_Z,
    NAME_ITEM_CRUST,
    NAME_PHYSICS_DISABLED,
    NAME_PLC_AT_DEST_AREA_TAG,
    NAME_ITEM_RUNE_ENABLED,
    NAME_PROJECTILE_OVERRIDE,
    NAME_RUNSCRIPT_VAR,
    PREDEFINED_NAME_COUNT
};

class NameTable
{
public:
    static constexpr uint32_t BucketCount = 4096;

    NameTable();
    ~NameTable();

    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    // The global table (without its predefined names until the first Resolve).
    static NameTable& Global();

    // The entry of `id` in `table` (the global table when null); null when the id is outside the
    // table.
    static NameEntry* GetEntry(NameTable* table, int32_t id);

    // Number of ids handed out.
    int32_t GetCount() const;

private:
    friend class NameRef;
    friend void InitPredefinedNames();

    // Looks the name up under the table's lock and, when asked, adds it.
    int32_t FindOrAdd(NameTable* owner, const char16_t* name, uint32_t length, int32_t mode);
    NameEntry* GetEntryLocked(int32_t id);
    void Link(NameEntry* entry);

    YDDynArray<NameEntry*> m_entries;
    NameEntry* m_buckets[BucketCount];
    std::unique_ptr<Multithreading::Mutex> m_lock;
};

class NameRef
{
public:
    // How Resolve treats a name that the table does not hold.
    enum Mode : int32_t
    {
        ModeFind = 0,         // give id 0, add nothing
        ModeAdd = 1,          // add the name
        ModeAddAndRename = 2, // add the name; a name found is stored again as given
    };

    NameTable* table = nullptr; // null: the global table
    int32_t id = 0;             // 0: the empty name

    NameRef() = default;
    NameRef(NameTable* t, int32_t i) : table(t), id(i) {}

    // Fills this reference with the id of `name` in `table` (the global table when null). An empty
    // name gives id 0 and no table whatever the mode.
    void Resolve(NameTable* nameTable, const char16_t* name, int32_t mode);
    void Resolve(NameTable* nameTable, const YDString& name, int32_t mode);

    // Whether the referenced name is exactly `text`; the empty reference matches the empty text.
    bool EqualsText(const YDString& text) const;

    bool operator==(const NameRef& other) const { return table == other.table && id == other.id; }

private:
    void ResolveCounted(NameTable* nameTable, const char16_t* name, uint32_t length, int32_t mode);
};

// Registers the 16 predefined names in the global table; runs once, on the first Resolve.
void InitPredefinedNames();
}
