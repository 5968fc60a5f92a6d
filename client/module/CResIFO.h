#pragma once
// CResIFO: the module description (resource type "ifo", GFF V3.2 file type "IFO "). It adds
// nothing to the V3.2 reader but its identity; the module object reads its fields.

#include "resources/gff32/CResGFF.h"

#include <cstdint>

class CResIFO : public CResGFF
{
public:
    static constexpr int32_t kResourceType = 2014;

    explicit CResIFO(const ResRef& resourceName) : CResGFF(kResourceType, "IFO ", resourceName) {}
};
