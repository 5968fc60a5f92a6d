#include "script/data/ScriptEventList.h"

#include "resources/gff32/CResGFF.h"

int32_t ScriptEventList::Load(const CResGFF& gff, CResStruct entry)
{
    bool found = false;
    m_eventType = gff.ReadFieldINT(entry, "EventType", found, 0);
    CResList list;
    if (!gff.GetList(&list, entry, "OjbectList"))
        return 1;
    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        if (gff.GetListElement(&element, list, i))
            m_objects.Add(static_cast<uint32_t>(gff.ReadFieldINT(element, "ObjectId", found, 0)));
    }
    return 1;
}
