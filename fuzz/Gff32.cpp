// Reads a GFF V3.2 file as the game's template readers would: every field of every struct
// reachable from the top struct, by label and through each typed reader, following struct fields
// and lists to a bounded depth; then appends to the file in memory and reads the appends back.
#include "resources/gff32/CResGFF.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Walk(const CResGFF& gff, CResStruct handle, int depth, int& budget)
{
    if (depth > 16 || --budget <= 0)
        return;
    gff.GetStructType(handle);
    const uint32_t count = gff.GetFieldCount(handle);
    for (uint32_t p = 0; p < count && --budget > 0; ++p)
    {
        char label[GFF32::LabelSize + 1];
        if (!gff.GetFieldLabel(handle, p, label))
            break;
        bool found = false;
        uint8_t buffer[64];
        switch (gff.GetFieldType(handle, label))
        {
        case GFF32::TypeBYTE: gff.ReadFieldBYTE(handle, label, found); break;
        case GFF32::TypeWORD: gff.ReadFieldWORD(handle, label, found); break;
        case GFF32::TypeSHORT: gff.ReadFieldSHORT(handle, label, found); break;
        case GFF32::TypeDWORD: gff.ReadFieldDWORD(handle, label, found); break;
        case GFF32::TypeINT: gff.ReadFieldINT(handle, label, found); break;
        case GFF32::TypeFLOAT: gff.ReadFieldFLOAT(handle, label, found); break;
        case GFF32::TypeString: gff.ReadFieldString(handle, label, found); break;
        case GFF32::TypeResRef: gff.ReadFieldResRef(handle, label, found); break;
        case GFF32::TypeLocString: gff.ReadFieldLocString(handle, label, found).GetStringId(); break;
        case GFF32::TypeVOID:
            gff.GetFieldVOIDLength(handle, label, found);
            gff.ReadFieldVOID(handle, buffer, sizeof(buffer), label, found);
            break;
        case GFF32::TypeStruct:
        {
            CResStruct child;
            if (gff.GetStruct(&child, handle, label))
                Walk(gff, child, depth + 1, budget);
            break;
        }
        case GFF32::TypeList:
        {
            CResList list;
            if (!gff.GetList(&list, handle, label))
                break;
            const uint32_t elements = gff.GetListCount(list);
            CResStruct element;
            for (uint32_t i = 0; i < elements && budget > 0; ++i)
            {
                if (!gff.GetListElement(&element, list, i))
                    break;
                Walk(gff, element, depth + 1, budget);
            }
            break;
        }
        default: break;
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CResGFF gff(data, size, nullptr);
    if (!gff.IsLoaded())
        return 0;
    int budget = 20000;
    CResStruct top;
    gff.GetTopLevelStruct(&top);
    Walk(gff, top, 0, budget);

    // Appends link into whatever runs and blocks the file holds, so they are fuzzed as well.
    gff.WriteFieldINT(top, 1, "Fuzz");
    gff.WriteFieldString(top, YDBase::YDString(u"text"), "FuzzText");
    CResStruct child;
    if (gff.AddStructField(&child, top, "FuzzStruct", 1))
        gff.WriteFieldBYTE(child, 2, "Fuzz");
    CResList list;
    if (gff.AddListField(&list, top, "FuzzList"))
        gff.AddListElement(&child, list, 3);
    for (uint32_t p = 0; p < gff.GetFieldCount(top) && p < 64; ++p)
    {
        char label[GFF32::LabelSize + 1];
        if (gff.GetFieldLabel(top, p, label) && gff.GetList(&list, top, label))
            gff.AddListElement(&child, list, 4);
    }
    budget = 20000;
    Walk(gff, top, 0, budget);
    return 0;
}
