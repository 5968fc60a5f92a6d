#pragma once
// CResLST: an area-list resource (resource type "lst", GFF V3.2 file type "LST "): the areas that
// are loaded together. The area list reads its fields.

#include "resources/gff32/CResGFF.h"

#include <cstdint>

class CResLST : public CResGFF
{
public:
    static constexpr int32_t kResourceType = 2068;

    explicit CResLST(const ResRef& resourceName) : CResGFF(kResourceType, "LST ", resourceName) {}
};
