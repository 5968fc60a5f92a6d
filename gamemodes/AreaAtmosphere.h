#pragma once
// AreaAtmosphere: the player area's atmosphere in the form scripts address it. Scripts see 33
// values at fixed positions; the layout keeps 31 (AtmosphereSettings, in the layout file's
// order). Colour triples stand at positions 0 to 2 (the atmosphere vector), 10 to 12 (the
// atmosphere colour) and 26 to 28 (the second group's vector), so the record is the layout's
// order with two places the layout does not keep: position 9, after values 1 to 6, and position
// 20, between value 8 and the second group's five values. What a script writes there stays in
// the script record and goes nowhere else.
//
// Update thread only.

#include "gamemodes/InterfaceServices.h"

#include <cstdint>

struct AtmosphereSettings;
class IAreaLayout;

class AreaAtmosphere
{
public:
    static constexpr int32_t NoField = -1;
    // The place in AtmosphereSettings's flat order (0 to 30) of a script position, NoField for
    // 9 and 20 and for positions outside the record.
    static int32_t FieldOfPosition(int32_t position);
    // The layout's values into the script record; the two places without a field keep theirs.
    static void Read(const AtmosphereSettings& settings, InterfaceServices::Atmosphere& record);
    // The script record into the layout's values; its changed flag with them.
    static void Write(const InterfaceServices::Atmosphere& record, AtmosphereSettings& settings);

    // The current (or the loaded) atmosphere of the layout as a script record that stays valid
    // until the next call; null without a layout.
    InterfaceServices::Atmosphere* Get(IAreaLayout* layout, bool defaults);
    // What a script wrote into the current record goes back to the layout.
    void Commit(IAreaLayout* layout);

private:
    InterfaceServices::Atmosphere m_current;
    InterfaceServices::Atmosphere m_defaults;
};
