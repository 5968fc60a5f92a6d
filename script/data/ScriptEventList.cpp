/*
 * Fills a listener entry from a GFF struct and removes single listeners from it.
 */
#include "script/data/ScriptEventList.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"

int32_t ScriptEventList::Load(const CResGFF& gff, CResStruct entry)
{
    bool found = false;
    // The event type is set even when the object list is missing.
    m_eventType = gff.ReadFieldINT(entry, "EventType", found, 0);
    CResList list;
    if (!gff.GetList(&list, entry, "OjbectList"))
        return 1;
    const uint32_t count = gff.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        // An element that names no struct ends the list: what follows it is as suspect.
        if (!gff.GetListElement(&element, list, i))
        {
            QM_LOG(Script, u"OjbectList: element %u of %u cannot be read; the rest is skipped", i, count);
            break;
        }
        // Ids are read signed and kept unsigned, so -1 becomes 0xFFFFFFFF; they join the objects
        // already held.
        m_objects.Add(static_cast<uint32_t>(gff.ReadFieldINT(element, "ObjectId", found, 0)));
    }
    return 1;
}

bool ScriptEventList::RemoveObject(uint32_t id)
{
    const int32_t at = m_objects.Find(id);
    // A negative position means the id is absent, and RemoveAt is then not reached.
    return at >= 0 && m_objects.RemoveAt(at);
}
