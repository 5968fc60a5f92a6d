#pragma once
// CExoGFF: a V3.2 file opened by resource name and type alone; its file type is the type's
// extension in capitals ("UTC " for a creature template).

#include "resources/gff32/CResGFF.h"

class CExoGFF : public CResGFF
{
public:
    CExoGFF(const ResRef& resourceName, int32_t resourceType);
};
