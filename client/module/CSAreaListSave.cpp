// The area list's part of a save game: field 16001 of the save document holds one entry per area
// the player has visited, found by the area's resource name in its string field 1. Saving puts the
// list's loaded areas at the end of it (replacing their older entries) and lets each area write
// itself into its entry, one per loading step; loading takes each area's saved id from there.
//
// Saves of the current layout hold 16001 as a list of references to "ARE1" structs; older ones as
// a plain list of structs. Both are written the same way.
#include "client/module/CSAreaList.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "client/module/ModuleServices.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/core/CGameObject.h"

#include <algorithm>

namespace
{
using YDBase::YDString;

constexpr uint32_t kAreaEntryType = YDBase::FourCC("ARE1");
constexpr uint32_t kAreaNameLabel = 1;

// The elements of 16001 in whichever form the save holds it.
struct AreaEntries
{
    GFF4List list;
    bool references = false;

    GFF4Struct At(uint32_t i) const { return references ? list.GetElement(i).GetStruct() : list.GetStructElement(i); }
};

AreaEntries FindAreaEntries(const GFF4Struct& root)
{
    AreaEntries entries;
    if (root.IsEmpty())
        return entries;
    entries.list = root.GetGenericList(SaveGameGff::kAreasLabel);
    entries.references = !entries.list.IsEmpty();
    if (!entries.references)
        entries.list = root.GetList(SaveGameGff::kAreasLabel);
    return entries;
}
}

int32_t CSAreaList::DeclareAreaEntryStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(kAreaEntryType);
    definition.AddField(kAreaNameLabel, GFF4::String);
    CGameObject::DeclareGffFields(definition);
    return document.AddStructDefinition(definition);
}

bool CSAreaList::SaveAreaList(SaveGameGff& save)
{
    m_loadCursor = 0;
    AreaEntries entries = FindAreaEntries(save.GetRootStruct());
    if (entries.list.IsEmpty())
    {
        QM_LOG(Error, u"Save: the save document has no list of areas");
        return false;
    }

    std::vector<YDString> loaded;
    for (const Entry& entry : m_entries)
    {
        if (entry.area)
            loaded.push_back(entry.resourceName);
    }
    // Every older entry of a loaded area goes; the areas then follow the areas of other lists.
    for (uint32_t i = entries.list.GetCount(); i-- > 0;)
    {
        const GFF4Struct element = entries.At(i);
        if (!element.IsEmpty() &&
            std::find(loaded.begin(), loaded.end(), element.ReadStringField(kAreaNameLabel, YDString())) != loaded.end())
            entries.list.RemoveAt(i);
    }
    const uint32_t kept = entries.list.GetCount();
    const int32_t entryIndex = save.GetStructIndex(kAreaEntryType);
    if (!entries.list.Resize(kept + static_cast<uint32_t>(loaded.size())) || (entries.references && entryIndex < 0))
    {
        QM_LOG(Error, u"Save: no room for the areas of the list \"%ls\"", GetName().c_str());
        return false;
    }
    for (uint32_t i = 0; i < loaded.size(); ++i)
    {
        GFF4Struct element = entries.references
                                 ? entries.list.GetElement(kept + i).CreateStruct(static_cast<uint32_t>(entryIndex))
                                 : entries.list.GetStructElement(kept + i);
        if (element.IsEmpty() || !element.SetStringField(kAreaNameLabel, loaded[i]))
        {
            QM_LOG(Error, u"Save: the area \"%ls\" has no entry", loaded[i].c_str());
            return false;
        }
    }
    return true;
}

int32_t CSAreaList::SaveNextArea(SaveGameGff& save)
{
    if (m_loadCursor < 0 || m_loadCursor >= GetAreaCount())
        return 0;
    const Entry& entry = m_entries[static_cast<size_t>(m_loadCursor++)];
    if (!entry.area)
        return 0;
    GFF4Struct data = save.FindAreaEntry(entry.resourceName);
    if (data.IsEmpty())
    {
        QM_LOG(Error, u"Save: the area \"%ls\" has no entry to write into", entry.resourceName.c_str());
        return 1;
    }
    data.SetInt32Field(CGameObject::ObjectIdField, static_cast<int32_t>(entry.id));
    entry.area->SaveState(data);
    return 1;
}

ObjectId CSAreaList::SavedAreaId(const YDString& resourceName, ObjectId listed)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const SaveGameGff* save = app ? app->GetSaveGameGff() : nullptr;
    const GFF4Struct entry = save ? save->FindAreaEntry(resourceName) : GFF4Struct();
    return entry.HasField(CGameObject::ObjectIdField) ? entry.GetDWordField(CGameObject::ObjectIdField, listed) : listed;
}
