#pragma once
// CScriptLocationValue: a place in the world as scripts hold it: a position and a facing in an
// area. It is the value behind the script engine structure "location", of local variables of that
// type and of the location commands. A plain value: copied field by field, no owned memory.
//
// Its labelled form (GFF V3.2) is one struct of seven fields; the area id travels as an unsigned
// 32-bit number, so the "no area" id -1 is stored as 0xFFFFFFFF.

#include "base/math/Vector3f.h"

#include <cstdint>

class CResGFF;
struct CResStruct;

class CScriptLocationValue
{
public:
    static constexpr uint32_t NoArea = 0xFFFFFFFFu;

    // Bit-exact equality: area first, then orientation, then position.
    bool operator==(const CScriptLocationValue& other) const
    {
        return area == other.area && orientation == other.orientation && position == other.position;
    }

    // Reads the seven fields into this value: each field missing from the struct takes its
    // default (0, and for the area 0 as well, not NoArea). True only when all seven were there.
    bool LoadFromGff(const CResGFF& gff, CResStruct source);
    // Writes the seven fields; true only when every write succeeded.
    bool SaveToGff(CResGFF& gff, CResStruct target) const;

    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f orientation{0.0f, 0.0f, 0.0f};
    uint32_t area = NoArea;
};
