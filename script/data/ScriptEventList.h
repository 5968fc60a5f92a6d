#pragma once
// ScriptEventList: one event listener entry of a module, area or placed object: for one script
// event type, the objects that listen to the owner's events of that type, in template order. The
// owner keeps its entries and looks one up by event type.

#include "base/containers/YDDynArray.h"

#include <cstdint>

class CResGFF;
struct CResStruct;

class ScriptEventList
{
public:
    ScriptEventList() = default;
    explicit ScriptEventList(int32_t eventType) : m_eventType(eventType) {}

    int32_t GetEventType() const { return m_eventType; }
    const YDBase::YDDynArray<uint32_t>& GetObjects() const { return m_objects; }
    // Appends the listener (one may be listed twice).
    void AddObject(uint32_t id) { m_objects.Add(id); }
    // Removes the first occurrence of the listener; false when it is not listed.
    bool RemoveObject(uint32_t id);

    // Reads one entry of the template form ("EventType" and the list "OjbectList", spelled as
    // the templates spell it); a missing list leaves no objects. Returns 1.
    int32_t Load(const CResGFF& gff, CResStruct entry);

private:
    int32_t m_eventType = 0;
    YDBase::YDDynArray<uint32_t> m_objects;
};
