#pragma once
// What a creature's sound set needs beyond the world: the audio director, which loads sound sets,
// answers their properties, deals out the variants of an entry and plays a chosen line on the
// creature; the sound set's own tables "sst_<name>" (variants per entry) and "sse_<name>" (one row
// per variant, row = entry x 100 + variant); and the resource requests for the lines' facial
// animations. The audio subsystem installs the director's side at start-up; until it does, the
// default below has no director (no sound set loads, nothing plays) and reads the tables from the
// game's rules object.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

class CCCreature;

class SoundSetServices : public InstalledService<SoundSetServices>
{
public:
    virtual ~SoundSetServices() = default;

    // --- the audio director ---
    // False when the sound set cannot be loaded (or there is no director).
    virtual bool Load(const YDBase::YDString& /*soundSet*/) { return false; }
    virtual void Release(const YDBase::YDString& /*soundSet*/) {}
    // A property of a loaded sound set by category and name; false when it has none.
    virtual bool GetProperty(const YDBase::YDString& /*soundSet*/, const YDBase::YDString& /*category*/,
                             const YDBase::YDString& /*name*/, int32_t& /*out*/)
    {
        return false;
    }
    // The director's next line of the entry, from the list registered for it; 0 or less when it
    // holds none.
    virtual int32_t GetNextEvent(const YDBase::YDString& /*soundSet*/, int32_t /*entry*/) { return 0; }
    // Gives the director the entry's lines to deal out.
    virtual void RegisterEvents(const YDBase::YDString& /*soundSet*/, int32_t /*entry*/,
                                const std::vector<int32_t>& /*events*/)
    {
    }
    // Plays the line on the creature; `forced` lets it cut into what the creature says.
    virtual void PlayEvent(CCCreature& /*creature*/, int32_t /*event*/, bool /*forced*/) {}

    // --- the sound set's tables ---
    // An int cell of the named table by row id and column hash; false when the table, the row or
    // the cell is missing.
    virtual bool GetTableInt(const YDBase::YDString& table, int32_t row, uint32_t column, int32_t& out);
    // The int cells of one column over every row of the named table that has one, in row order.
    virtual void GetColumnInts(const YDBase::YDString& table, uint32_t column, std::vector<int32_t>& out);

    // --- resources ---
    // Asks for a resource by file name ahead of its use, unless it is known already.
    virtual void Request(const YDBase::YDString& /*fileName*/) {}
};
