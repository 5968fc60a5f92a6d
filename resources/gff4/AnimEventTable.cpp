#include "resources/gff4/AnimEventTable.h"

#include "base/binary/ByteReader.h"

#include <cmath>

namespace
{
// Event tables are read whole before the animation bank that needs them goes on.
constexpr uint32_t EventTablePriority = 3;
}

AnimEventTable::AnimEventTable(std::span<const uint8_t> bytes, uint32_t key) : m_key(key)
{
    Open(bytes);
}

AnimEventTable::AnimEventTable(const YDBase::YDString& name, uint32_t key) : m_key(key)
{
    m_resource = YDResMan::RequestResourceAndWait(name + u".evt", EventTablePriority);
    if (const uint8_t* data = m_resource.GetData())
        Open({data, m_resource.GetSize()});
}

AnimEventTable::~AnimEventTable()
{
    // The list view points into the resource's bytes: it goes before they can be unloaded.
    m_events = GFF4ListView();
    m_loaded = false;
    m_resource.Release();
}

void AnimEventTable::Open(std::span<const uint8_t> bytes)
{
    if (bytes.size() <= GFF4::HeaderSize || !GFF4StructView::IsReadableFile(bytes.data(), bytes.size()))
        return;
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    m_events = root.GetListByLabel(EventListLabel);
    m_loaded = !m_events.IsEmpty();
    m_storedCount = m_loaded ? YDBase::ByteReader(bytes).ReadAt<uint32_t>(
                                   static_cast<uint64_t>(m_events.GetAddress() - bytes.data()), 0)
                             : 0;
}

GFF4StructView AnimEventTable::FindEvent(int32_t eventId) const
{
    if (!m_loaded)
        return {};
    // The element's fields in label order: the time first, the id second; their labels are free.
    const GFF4FieldRef idField = m_events.GetElementDef().GetFieldAt(1);
    for (uint32_t i = 0; i < m_events.GetCount(); ++i)
    {
        const GFF4StructView event = m_events.GetElement(i);
        if (!event.IsEmpty() && event.GetInt32(idField, 0) == eventId)
            return event;
    }
    return {};
}

double AnimEventTable::TimeOf(const GFF4StructView& event) const
{
    return event.GetDouble(m_events.GetElementDef().GetFieldAt(0), 0.0);
}

int32_t AnimEventTable::GetEventTimeMs(int32_t eventId) const
{
    const GFF4StructView event = FindEvent(eventId);
    if (event.IsEmpty())
        return -1;
    const double ms = TimeOf(event) * 1000.0;
    // A time that no 32-bit millisecond count can hold (or no number at all) names no moment.
    if (!(ms > -2147483649.0 && ms < 2147483648.0))
        return -1;
    return static_cast<int32_t>(ms);
}

double AnimEventTable::GetEventTime(int32_t eventId) const
{
    const GFF4StructView event = FindEvent(eventId);
    return event.IsEmpty() ? -1.0 : TimeOf(event);
}

bool AnimEventTable::GetEvent(uint32_t i, AnimEventRecord& out) const
{
    if (!m_loaded || i >= m_events.GetCount())
        return false;
    const GFF4StructDef def = m_events.GetElementDef();
    if (def.GetFieldCount() < 4)
        return false;
    constexpr uint32_t expected[4] = {GFF4::Double, GFF4::Int32, GFF4::Int32, GFF4::String};
    GFF4FieldRef fields[4];
    for (uint32_t f = 0; f < 4; ++f)
    {
        fields[f] = def.GetFieldAt(f);
        // A plain value of the expected type: no list, struct or reference flag.
        if (!fields[f] || fields[f]->typeAndFlags != expected[f])
            return false;
    }
    const GFF4StructView event = m_events.GetElement(i);
    // A text cut by the end of the file is a damaged event, not a shorter name.
    if (event.IsEmpty() || event.IsStringCut(fields[3]))
        return false;
    out.time = event.GetDouble(fields[0], 0.0);
    out.type = event.GetInt32(fields[1], 0);
    out.mask = event.GetInt32(fields[2], 0);
    out.text = event.GetStringField(fields[3], YDBase::YDString());
    return true;
}
