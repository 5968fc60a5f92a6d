#pragma once
// AreaObjectGrid: the objects of one area filed by where they stand, in square cells of the ground
// plane, so that a gather around a point reads the cells it covers instead of every object of the
// area. Each object keeps the number of its joining, and a gather hands its ids back in that order,
// which is the order of the area's object list.
//
// An object whose moves the area is not told of (one listed here while its own area is another, or
// one standing at no finite point) is kept aside and handed to every gather, so that what the
// cells miss the caller still tests.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class AreaObjectGrid
{
public:
    // About the reach of a creature's senses divided by two: a perception gather reads a few dozen
    // cells, and a crowd in one cell stays small.
    static constexpr float CellSize = 32.0f;

    // Appends the object at the end of the order, filed at `at` when `filed`, else kept aside.
    // An object already here leaves first, as it would leave the list.
    void Add(ObjectId id, const Math::Vector3f& at, bool filed);
    void Remove(ObjectId id);
    // Files a tracked object at its new place (or files one kept aside, when `filed`); an id that
    // is not here is ignored.
    void Move(ObjectId id, const Math::Vector3f& at, bool filed);
    void Clear();
    bool Has(ObjectId id) const { return m_records.count(id) != 0; }
    size_t Count() const { return m_records.size(); }

    // The objects filed in the cells that the square of half-size |radius| around the centre
    // touches, and those kept aside, in joining order. False (and `out` empty) when the square
    // covers more cells than there are objects, or the radius is not a finite number: walking
    // every object is then the cheaper or the only way.
    bool Gather(const Math::Vector3f& centre, float radius, std::vector<ObjectId>& out) const;

private:
    struct Entry
    {
        uint64_t order = 0;
        ObjectId id = InvalidObjectId;
    };
    struct Record
    {
        uint64_t order = 0;
        bool filed = false;
        int64_t cell = 0;
    };
    static bool CellOf(const Math::Vector3f& at, int64_t& cell);
    static void EraseEntry(std::vector<Entry>& entries, ObjectId id);
    void File(ObjectId id, Record& record, const Math::Vector3f& at, bool filed);
    void Unfile(ObjectId id, const Record& record);

    std::unordered_map<ObjectId, Record> m_records;
    std::unordered_map<int64_t, std::vector<Entry>> m_cells;
    std::vector<Entry> m_aside;
    uint64_t m_nextOrder = 0;
};
