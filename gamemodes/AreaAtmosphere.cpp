/*
 * Converts between a layout's 31 atmosphere values and a 33-place script record by walking the
 * positions and mapping each to a field through one shared table, so reading and writing cannot
 * disagree on the order. Get refreshes a member record and hands out its address; Commit later
 * writes the current record back to the layout.
 */
#include "gamemodes/AreaAtmosphere.h"

#include "world/areas/IAreaLayout.h"

#include <array>

namespace
{
// The layout's values in its own order, as pointers into one record.
std::array<float*, 31> Fields(AtmosphereSettings& s)
{
    // The order here is what FieldOfPosition's results index, so moving an entry shifts what
    // scripts read and write.
    return {&s.vector.x,     &s.vector.y,     &s.vector.z,     &s.values[0],    &s.values[1],
            &s.values[2],    &s.values[3],    &s.values[4],    &s.values[5],    &s.colour.x,
            &s.colour.y,     &s.colour.z,     &s.groupOne[0],  &s.groupOne[1],  &s.groupOne[2],
            &s.groupOne[3],  &s.groupOne[4],  &s.value7,       &s.value8,       &s.groupTwo[0],
            &s.groupTwo[1],  &s.groupTwo[2],  &s.groupTwo[3],  &s.groupTwo[4],  &s.groupTwoVector.x,
            &s.groupTwoVector.y, &s.groupTwoVector.z, &s.lateValues[0], &s.lateValues[1], &s.lateValues[2],
            &s.lateValues[3]};
}

constexpr int32_t FirstGap = 9;
constexpr int32_t SecondGap = 20;
}

int32_t AreaAtmosphere::FieldOfPosition(int32_t position)
{
    if (position < 0 || position >= InterfaceServices::Atmosphere::ValueCount || position == FirstGap ||
        position == SecondGap)
        return NoField;
    // Each gap already passed lowers the index by one: position 10 gives 9 (colour.x), and
    // position 21 gives 19 (groupTwo[0]).
    return position - (position > FirstGap ? 1 : 0) - (position > SecondGap ? 1 : 0);
}

void AreaAtmosphere::Read(const AtmosphereSettings& settings, InterfaceServices::Atmosphere& record)
{
    // Fields needs mutable pointers, so a const source is read through a local copy.
    AtmosphereSettings copy = settings;
    const std::array<float*, 31> fields = Fields(copy);
    for (int32_t position = 0; position < InterfaceServices::Atmosphere::ValueCount; ++position)
        if (const int32_t field = FieldOfPosition(position); field != NoField)
            record.values[position] = *fields[static_cast<size_t>(field)];
    record.changed = settings.changed ? 1 : 0;
}

void AreaAtmosphere::Write(const InterfaceServices::Atmosphere& record, AtmosphereSettings& settings)
{
    const std::array<float*, 31> fields = Fields(settings);
    for (int32_t position = 0; position < InterfaceServices::Atmosphere::ValueCount; ++position)
        if (const int32_t field = FieldOfPosition(position); field != NoField)
            *fields[static_cast<size_t>(field)] = record.values[position];
    settings.changed = record.changed != 0;
}

InterfaceServices::Atmosphere* AreaAtmosphere::Get(IAreaLayout* layout, bool defaults)
{
    if (!layout)
        return nullptr;
    // Separate records keep a request for the defaults from overwriting uncommitted edits to the
    // current one.
    InterfaceServices::Atmosphere& record = defaults ? m_defaults : m_current;
    Read(defaults ? layout->GetLoadedAtmosphere() : layout->GetCurrentAtmosphere(), record);
    return &record;
}

void AreaAtmosphere::Commit(IAreaLayout* layout)
{
    // All 31 values are written, so a Get of the current record must come first, or older values
    // replace the layout's.
    if (layout)
        Write(m_current, layout->GetCurrentAtmosphere());
}
