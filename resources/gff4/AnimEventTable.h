#pragma once
// The timed events of one animation (".evt"): a GFF V4.0 file whose root holds, under label 4020,
// a list of structs in ascending time order. The fields are read by their position in the struct,
// not by label: 0 the time in seconds (float64), 1 the event id, which is the event's type (int32),
// 2 the queue mask (int32: bit 0 queue A, bit 1 queue B) and 3 the event's text (string). The
// animation banks ask at which time an event happens; a playing animation reads whole events.
//
// The table reads the list in place. Made by name, it holds the resource's handle for its whole
// life, so the bytes stay loaded; made over bytes (tools, fuzzing), the caller keeps them alive.

#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <span>


// One event read whole from the table.
struct AnimEventRecord
{
    double time = 0.0;
    int32_t type = 0;
    int32_t mask = 0;
    YDBase::YDString text;
};

class AnimEventTable
{
public:
    // Root field holding the list of events.
    static constexpr uint32_t EventListLabel = 4020;

    // Points at the event list when the bytes are a readable GFF V4.0 file (longer than its header,
    // of this host's byte order) whose root has the list field with an offset other than -1;
    // otherwise the table stays unloaded and every query answers -1.
    AnimEventTable(std::span<const uint8_t> bytes, uint32_t key);
    // Requests the resource `name` + ".evt" and waits for it. Callers keep the table only when it
    // holds a resource handle (HasResource); a missing or failed resource leaves it without one.
    AnimEventTable(const YDBase::YDString& name, uint32_t key);
    ~AnimEventTable();

    bool HasResource() const { return !m_resource.IsEmpty(); }
    const YDResMan::ResourceHandle& GetResource() const { return m_resource; }
    bool IsLoaded() const { return m_loaded; }
    uint32_t GetKey() const { return m_key; }

    uint32_t GetEventCount() const { return m_loaded ? m_events.GetCount() : 0; }
    // The count the list claims: above GetEventCount when the file is cut inside the list.
    uint32_t GetStoredCount() const { return m_loaded ? m_storedCount : 0; }
    // The time of the first event with that id, in milliseconds truncated toward zero, or -1 when
    // the table is not loaded or has no such event.
    int32_t GetEventTimeMs(int32_t eventId) const;
    // The same time in seconds, as stored; -1 when the table is not loaded or has no such event.
    double GetEventTime(int32_t eventId) const;

    // Element i as a whole event. False, leaving `out` alone, when i is past the count, the
    // element's struct has fewer than four fields or other types than float64, int32, int32 and
    // string at positions 0 to 3, or its text runs past the end of the file: such an event is not
    // fired.
    bool GetEvent(uint32_t i, AnimEventRecord& out) const;

private:
    void Open(std::span<const uint8_t> bytes);
    // The element of the first event with that id; an empty view when there is none.
    GFF4StructView FindEvent(int32_t eventId) const;
    double TimeOf(const GFF4StructView& event) const;

    YDResMan::ResourceHandle m_resource;
    GFF4ListView m_events;
    uint32_t m_key;
    uint32_t m_storedCount = 0;
    bool m_loaded = false;
};
