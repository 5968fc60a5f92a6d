#pragma once
// CAIEvent: one timed game event of an AI master's queue: the world time (day, millisecond) at
// which it falls due, the object that posted it, the object it is for, the kind of event and a
// payload whose type the event id decides (typed value lists, a script event, a stored script
// situation or an object of the poster's choosing).
//
// The record never owns its payload: whoever takes the event out of the queue either hands the
// payload to the receiver or releases it by event id (AIEventPayload.h).
//
// Save games keep the main master's events as GFF V4.0 structs: "EBAS" with the five numbers,
// and "ESCR" with the same and the script event of ids 10 and 24.

#include "base/objects/ObjectId.h"

#include <cstdint>

class GFF4Document;
class GFF4Struct;

class CAIEvent
{
public:
    // Save labels.
    static constexpr uint32_t DayField = 16631;
    static constexpr uint32_t MillisecondField = 16632;
    static constexpr uint32_t CallerField = 16633;
    static constexpr uint32_t TargetField = 16634;
    static constexpr uint32_t EventIdField = 16635;
    static constexpr uint32_t ScriptEventField = 16650;

    CAIEvent() = default;
    CAIEvent(uint32_t day, uint32_t ms, ObjectId caller, ObjectId target, int32_t eventId, void* payload)
        : m_day(day), m_millisecond(ms), m_caller(caller), m_target(target), m_eventId(static_cast<uint32_t>(eventId)),
          m_payload(payload)
    {
    }
    virtual ~CAIEvent() = default;
    CAIEvent(const CAIEvent&) = delete;
    CAIEvent& operator=(const CAIEvent&) = delete;

    uint32_t GetDay() const { return m_day; }
    uint32_t GetMillisecond() const { return m_millisecond; }
    ObjectId GetCaller() const { return m_caller; }
    ObjectId GetTarget() const { return m_target; }
    int32_t GetEventId() const { return static_cast<int32_t>(m_eventId); }
    void* GetPayload() const { return m_payload; }
    void SetPayload(void* payload) { m_payload = payload; }

    // Whether the event carries a script event that a save keeps (ids 10 and 24).
    static bool SavesScriptEvent(int32_t eventId) { return eventId == 10 || eventId == 24; }
    // Whether a saved event of that id is restored on load.
    static bool IsRestorable(int32_t eventId);

    // Declares "EBAS" and "ESCR" (with the script event's own structs) in the document's pending
    // schema; false when one is refused.
    static bool DeclareSaveStructs(GFF4Document& document);
    // The struct type this event is saved as: "ESCR" for ids 10 and 24, else "EBAS".
    uint32_t GetGffStructType() const;
    // Writes the five numbers in label order and, for ids 10 and 24, the script event.
    void SaveToGff(const GFF4Struct& target) const;
    // Reads the event id first (0 when missing) and then what that id keeps. False for an id that
    // is not restored, and for an id 10 or 24 whose script event is missing; the payload is then
    // left null. A restored script event belongs to the caller (GetPayload).
    bool LoadFromGff(const GFF4Struct& source);

private:
    void ReadNumbers(const GFF4Struct& source);

    uint32_t m_day = 0;
    uint32_t m_millisecond = 0;
    ObjectId m_caller = InvalidObjectId;
    ObjectId m_target = InvalidObjectId;
    uint32_t m_eventId = 0;
    void* m_payload = nullptr;
};
