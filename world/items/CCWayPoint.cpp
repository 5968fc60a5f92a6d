// The waypoint's map note: reading it from area data and saves, its icon from table 106, and its
// place in the list of shown notes that the map screen reads.
#include "world/items/CCWayPoint.h"

#include "base/hash/Crc32.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/ItemRules.h"
#include "world/objects/WorldObjectServices.h"
#include "world/core/ObjectRegistry.h"

#include <algorithm>

// --- the list of shown notes -------------------------------------------------------------------

MapNoteList::MapNoteList()
{
    // The attribute is declared before the list is registered as a root, so whoever finds the root
    // finds the notes with it.
    DeclareAttribute(u"MapNotes", m_notes);
    SmartData::TokenManager::GetInstance().RegisterRoot(u"MapNoteList", this);
}

MapNoteList& MapNoteList::Get()
{
    // Kept for the rest of the process: the interface may watch it at any time.
    static MapNoteList* const list = new MapNoteList();
    return *list;
}

bool MapNoteList::Contains(const CCWayPoint& waypoint) const
{
    const YDBase::YDDynArray<SmartData::SmartObject*>& notes = m_notes.Value();
    for (int32_t i = 0; i < notes.Size(); ++i)
        if (notes[i] == &waypoint)
            return true;
    return false;
}

// The value is copied, extended and set back as a whole. The list keeps plain pointers and does
// not own the waypoints. Neither duplicates nor notification are handled here; UpdateMapNoteList
// sees to both.
void MapNoteList::Add(CCWayPoint& waypoint)
{
    YDBase::YDDynArray<SmartData::SmartObject*> notes = m_notes.Value();
    notes.Add(&waypoint);
    m_notes.SetValue(notes);
}

// Rebuilds the list without the waypoint, so removing one that is not in it does no harm.
void MapNoteList::Remove(const CCWayPoint& waypoint)
{
    YDBase::YDDynArray<SmartData::SmartObject*> notes;
    const YDBase::YDDynArray<SmartData::SmartObject*>& current = m_notes.Value();
    for (int32_t i = 0; i < current.Size(); ++i)
        if (current[i] != &waypoint)
            notes.Add(current[i]);
    m_notes.SetValue(notes);
}

// --- the waypoint ------------------------------------------------------------------------------

CCWayPoint::CCWayPoint(ObjectId requestedId) : CCObject(GameObjectType::Waypoint, requestedId)
{
    DeclareAttribute(u"MapNote", m_mapNote);
    DeclareAttribute(u"Icon", m_icon);
}

CCWayPoint::~CCWayPoint()
{
    if (GetAreaId() != InvalidObjectId)
        RemoveFromArea();
    RemoveTagFromModule();
    MapNoteList& list = MapNoteList::Get();
    // The list holds a raw pointer to this object, which must be gone, and the watchers told,
    // before the memory is freed.
    list.Remove(*this);
    list.Notify();
}

void CCWayPoint::Refresh()
{
    CCObject::Refresh();
    UpdateMapNoteList();
}

// Changes the text alone. Whether the waypoint has a note is kept in m_hasMapNote, which this does
// not set.
void CCWayPoint::SetMapNote(const TlkString& note)
{
    m_mapNote.SetValue(note);
    m_mapNote.NotifyChanged();
}

void CCWayPoint::SetMapNoteText(const YDBase::YDString& text)
{
    TlkString note;
    note.SetText(text);
    SetMapNote(note);
}

void CCWayPoint::SetMapNoteEnabled(bool enabled)
{
    m_mapNoteEnabled = enabled;
    UpdateMapNoteList();
}

// Reads m_mapNoteType, so set that first. Type 0 and a failed table lookup both leave the icon as
// it was.
void CCWayPoint::ApplyIcon()
{
    if (m_mapNoteType == 0)
        return;
    YDBase::YDString icon;
    // Rules columns are found by the hash of their lower-cased name.
    if (ItemRules::Get().GetString(MapNoteTypeTable, m_mapNoteType, Crc32Wide(u"icon"), icon))
    {
        m_icon.SetValue(icon);
        m_icon.NotifyChanged();
    }
}

// Brings the list in line with the waypoint's state; it may be called at any time and repeatedly.
// The note is shown when it exists, is enabled and lies in the area of the player's creature.
void CCWayPoint::UpdateMapNoteList()
{
    MapNoteList& list = MapNoteList::Get();
    const ObjectId playerArea = [] {
        CGameObject* object = nullptr;
        const ObjectId player = WorldObjectServices::Get().GetPlayerCreatureId();
        // A lookup result other than 0 is a failure. With no player to be found the area is
        // InvalidObjectId.
        if (player == InvalidObjectId || ObjectRegistry::Lookup(player, object) != 0 || !object || !object->AsCCObject())
            return InvalidObjectId;
        return object->AsCCObject()->GetAreaId();
    }();
    // The test for a valid area is needed: a waypoint in no area would otherwise match a missing
    // player, as both ids are InvalidObjectId.
    const bool belongs =
        m_hasMapNote && m_mapNoteEnabled && GetAreaId() != InvalidObjectId && GetAreaId() == playerArea;
    if (belongs && !list.Contains(*this))
        list.Add(*this);
    else if (!belongs)
        list.Remove(*this);
    list.Notify();
}

// Area data takes precedence, and the save is used only when there is none loaded. With neither,
// the tag is still entered, the list updated and true returned.
bool CCWayPoint::LoadInstance(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved)
{
    if (gff && instance && gff->IsLoaded())
    {
        const CResStruct data = *instance;
        CCObject::LoadFromGffStruct(*gff, data, 2);
        bool found = false;
        const bool hasNote = gff->ReadFieldBYTE(data, "HasMapNote", found, 0) != 0;
        if (found && hasNote)
        {
            const bool enabled = gff->ReadFieldBYTE(data, "MapNoteEnabled", found, 0) != 0;
            const int32_t type = gff->ReadFieldINT(data, "MapNoteType", found, 0);
            // `found` is reused by each read, so after this line it speaks for the text. The
            // values are held in locals until then, and a note without text changes no member.
            const TlkString note = gff->ReadFieldLocString(data, "MapNote", found);
            // A note without its text is no note.
            if (found)
            {
                m_hasMapNote = true;
                m_mapNoteEnabled = enabled;
                m_mapNoteType = type;
                SetMapNote(note);
                ApplyIcon();
            }
        }
    }
    else if (saved && !saved->IsEmpty())
    {
        CCObject::LoadFromSaveGff(*saved);
        m_hasMapNote = saved->GetByteField(HasMapNoteField, 0) != 0;
        if (m_hasMapNote)
        {
            m_mapNoteEnabled = saved->GetByteField(MapNoteEnabledField, 0) != 0;
            m_mapNoteType = static_cast<int32_t>(saved->GetUInt32Field(MapNoteTypeField, 0));
            ApplyIcon();
            const TlkString note = saved->HasField(MapNoteField) ? saved->GetTalkStringField(MapNoteField, TlkString())
                                                                 : TlkString();
            // The talk string is preferred. The plain text field is read when the save has no talk
            // string or an empty one.
            if (note.IsNonEmpty())
                SetMapNote(note);
            else
                SetMapNoteText(saved->ReadStringField(MapNoteTextField, YDBase::YDString()));
        }
    }
    EnterTagInModule();
    UpdateMapNoteList();
    return true;
}

void CCWayPoint::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document&)
{
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    definition.AddField(HasMapNoteField, GFF4::UInt8);
    definition.AddField(MapNoteEnabledField, GFF4::UInt8);
    definition.AddField(MapNoteTypeField, GFF4::UInt32);
    definition.AddField(MapNoteTextField, GFF4::String);
    definition.AddField(MapNoteField, GFF4::TalkString);
}

void CCWayPoint::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetByteField(HasMapNoteField, m_hasMapNote ? 1 : 0);
    // Written even when there is no note; LoadInstance ignores these fields unless HasMapNoteField
    // is set.
    data.SetByteField(MapNoteEnabledField, m_mapNoteEnabled ? 1 : 0);
    data.SetUInt32Field(MapNoteTypeField, static_cast<uint32_t>(m_mapNoteType));
    // A struct with the talk string field gets the whole note there and a blank plain text. One
    // without it gets the text alone, which LoadInstance turns back into a note through
    // SetMapNoteText.
    if (data.HasField(MapNoteField))
    {
        data.SetTalkStringField(MapNoteField, m_mapNote.Value());
        data.SetStringField(MapNoteTextField, YDBase::YDString());
    }
    else
        data.SetStringField(MapNoteTextField, m_mapNote.Value().GetText());
}
