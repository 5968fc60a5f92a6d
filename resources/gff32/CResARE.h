#pragma once
// CResARE: the reader of an area resource ("<name>.are", file type "ARE "), the GFF V3.2 document
// that lists an area's properties and its placed objects. It is opened when made and kept for the
// reader's life, so the instance lists can be read in place while the area loads.

#include "resources/gff32/CResGFF.h"

class CResARE : public CResGFF
{
public:
    static constexpr int32_t ResourceType = 2012;

    explicit CResARE(const ResRef& resourceName) : CResGFF(ResourceType, "ARE ", resourceName) {}
};
