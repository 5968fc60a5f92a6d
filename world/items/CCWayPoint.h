#pragma once
// CCWayPoint: a named point of an area (object type 13) that scripts and the path code use as a
// destination. It may carry a map note, a text and an icon that the area map shows while the note
// is enabled and the waypoint stands in the player's area. The waypoints whose notes are shown are
// gathered in MapNoteList, which the map screen reads through the token "MapNoteList".
//
// Update thread only.

#include "world/objects/CCObject.h"

#include <cstdint>

class CCWayPoint : public CCObject
{
public:
    // Rules table 106: the map note types, with their "Icon".
    static constexpr int32_t MapNoteTypeTable = 106;
    // Save struct "WPT1".
    static constexpr uint32_t HasMapNoteField = 16710;
    static constexpr uint32_t MapNoteEnabledField = 16711;
    static constexpr uint32_t MapNoteTextField = 16712;
    static constexpr uint32_t MapNoteTypeField = 16713;
    static constexpr uint32_t MapNoteField = 16714;

    // `requestedId` -1 asks the registry for a new id.
    explicit CCWayPoint(ObjectId requestedId);
    ~CCWayPoint() override;

    CCWayPoint* AsWayPoint() override { return this; }
    void UpdateHostility() override {}
    // A waypoint runs no commands.
    void AITick() override {}
    // A waypoint never counts as dead.
    int32_t GetCurrentHealth() override { return 1; }
    // The map state, then the note's place in the list.
    void Refresh() override;

    // From area data (a template struct) or, without one, from a save struct; true.
    bool LoadInstance(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved);
    void SaveToGff(GFF4Struct& data) override;
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);

    bool HasMapNote() const { return m_hasMapNote; }
    bool IsMapNoteEnabled() const { return m_mapNoteEnabled; }
    int32_t GetMapNoteType() const { return m_mapNoteType; }
    const TlkString& GetMapNote() const { return m_mapNote.Value(); }
    const YDBase::YDString& GetIcon() const { return m_icon.Value(); }
    void SetMapNote(const TlkString& note);
    void SetMapNoteText(const YDBase::YDString& text);
    void SetMapNoteEnabled(bool enabled);
    // Joins the list when the note is on and the waypoint stands in the player's area; leaves it
    // otherwise. The list's observers hear of it either way.
    void UpdateMapNoteList();

private:
    void ApplyIcon();

    bool m_hasMapNote = false;
    bool m_mapNoteEnabled = false;
    int32_t m_mapNoteType = 0;
    SmartData::TlkStringAttribute m_mapNote;
    SmartData::StringAttribute m_icon;
};

// The waypoints whose map notes are shown, in the order they arrived; made on first use, published
// under "MapNoteList" and kept for the rest of the process.
class MapNoteList : public SmartData::SmartObject
{
public:
    static MapNoteList& Get();
    SmartData::SmartObjectArrayAttribute& GetNotes() { return m_notes; }
    bool Contains(const CCWayPoint& waypoint) const;
    void Add(CCWayPoint& waypoint);
    // Every occurrence goes.
    void Remove(const CCWayPoint& waypoint);
    void Notify() { m_notes.NotifyChanged(); }

private:
    MapNoteList();
    SmartData::SmartObjectArrayAttribute m_notes;
};
