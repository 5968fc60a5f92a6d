/*
 * Converts an event record to and from its saved struct. DeclareSaveStructs has to put both struct
 * types into the document's schema before events are written. The event id steers the rest: it
 * picks the struct type, decides whether a script event is written with the numbers, and on load
 * decides whether the record is read any further.
 */
#include "script/ai/CAIEvent.h"

#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CScriptEvent.h"

namespace
{
constexpr uint32_t BaseStructType = YDBase::FourCC("EBAS");
constexpr uint32_t ScriptStructType = YDBase::FourCC("ESCR");

void DeclareNumbers(GFF4StructDefinition& definition)
{
    // Relies on the five number labels being consecutive, 16631 to 16635; a label placed outside
    // that run would not be declared.
    for (uint32_t label = CAIEvent::DayField; label <= CAIEvent::EventIdField; ++label)
        definition.AddField(label, GFF4::UInt32);
}
}

bool CAIEvent::IsRestorable(int32_t eventId)
{
    switch (eventId)
    {
    // Ids 10 and 24 must be listed here as well, because LoadFromGff turns an id away before it
    // looks for a script event.
    case 6: case 7: case 10: case 11: case 12: case 13: case 16: case 24: case 27:
        return true;
    default:
        return false;
    }
}

bool CAIEvent::DeclareSaveStructs(GFF4Document& document)
{
    GFF4StructDefinition base(BaseStructType);
    DeclareNumbers(base);
    if (document.AddStructDefinition(base) < 0)
        return false;
    // Has to come before the second definition, whose script event field carries the returned
    // index in its type: index 2 becomes StructFlag | 2.
    const int32_t scriptEvent = CScriptEvent::DeclareGffStruct(document);
    if (scriptEvent < 0)
        return false;
    GFF4StructDefinition withEvent(ScriptStructType);
    DeclareNumbers(withEvent);
    withEvent.AddField(ScriptEventField, GFF4::StructFlag | static_cast<uint32_t>(scriptEvent));
    return document.AddStructDefinition(withEvent) >= 0;
}

uint32_t CAIEvent::GetGffStructType() const
{
    return SavesScriptEvent(GetEventId()) ? ScriptStructType : BaseStructType;
}

void CAIEvent::SaveToGff(const GFF4Struct& target) const
{
    if (target.IsEmpty())
        return;
    GFF4Struct s = target;
    s.SetUInt32Field(DayField, m_day);
    s.SetUInt32Field(MillisecondField, m_millisecond);
    s.SetUInt32Field(CallerField, m_caller);
    s.SetUInt32Field(TargetField, m_target);
    s.SetUInt32Field(EventIdField, m_eventId);
    if (SavesScriptEvent(GetEventId()) && m_payload)
        static_cast<const CScriptEvent*>(m_payload)->SaveToGff(s.GetStruct(ScriptEventField));
}

void CAIEvent::ReadNumbers(const GFF4Struct& source)
{
    // The present value is the fallback, so a field missing from the save leaves a fresh record at
    // day 0, millisecond 0 or InvalidObjectId.
    m_day = source.GetUInt32Field(DayField, m_day);
    m_millisecond = source.GetUInt32Field(MillisecondField, m_millisecond);
    m_caller = source.GetUInt32Field(CallerField, m_caller);
    m_target = source.GetUInt32Field(TargetField, m_target);
}

bool CAIEvent::LoadFromGff(const GFF4Struct& source)
{
    m_eventId = source.GetUInt32Field(EventIdField, 0);
    // Drops the pointer without releasing anything, so a record that is reused must have had its
    // payload taken out first.
    m_payload = nullptr;
    if (!IsRestorable(GetEventId()))
        return false;
    ReadNumbers(source);
    if (!SavesScriptEvent(GetEventId()))
        return true;
    const GFF4Struct stored = source.GetStruct(ScriptEventField);
    if (stored.IsEmpty())
        return false;
    auto* event = new CScriptEvent();
    event->LoadFromGff(stored);
    m_payload = event;
    return true;
}
