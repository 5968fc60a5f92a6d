/*
 * Turns an area list, read from its resource or from a folder listing, into loaded areas that are
 * updated in turn. Load comes first: it fills the entries and rewinds both cursors. LoadAreas is
 * then called until it returns kDone, after which StartAreas and StepAreaUpdate have areas to work
 * on. The load cursor is shared with the saving steps, which rewind it, so loading has to be
 * finished before a save begins. The entries own their areas through raw pointers, which the
 * destructor releases.
 */
#include "client/module/CSAreaList.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/ModuleResourceManager.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/M2DA.h"
#include "world/core/ObjectRegistry.h"

namespace
{
using YDBase::YDString;

constexpr uint32_t kColumnAreaListName = 0xF41E4134u;
constexpr uint32_t kColumnScript = 0xF333FE09u;

// ASCII only: an accented letter or a space does not count, so KeepTagCharacters drops it.
bool IsTagCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Folds a to z alone and leaves other characters as they are, so the result does not depend on a
// locale.
YDString UpperAZ(const YDString& text)
{
    YDString out = text;
    for (size_t i = 0; i < out.Length(); ++i)
    {
        if (out[i] >= u'a' && out[i] <= u'z')
            out[i] = static_cast<char16_t>(out[i] - u'a' + u'A');
    }
    return out;
}

YDString KeepTagCharacters(const YDString& text)
{
    YDString out;
    for (size_t i = 0; i < text.Length(); ++i)
    {
        if (IsTagCharacter(text[i]))
            out += text[i];
    }
    return out;
}
}

CSAreaList::CSAreaList(const YDString& resourceName, const YDString& moduleName)
    : CResLST(ResRef(resourceName)), m_moduleName(moduleName)
{
}

CSAreaList::~CSAreaList()
{
    // The list owns its areas. Detach needs a live object, so it comes before the delete; entries
    // that never loaded hold null and are skipped.
    for (Entry& entry : m_entries)
    {
        if (!entry.area)
            continue;
        entry.area->Detach();
        delete entry.area;
        entry.area = nullptr;
    }
    m_entries.clear();
    m_scripts.clear();
}

// A resource that loads but lists nothing still gives 1, and LoadAreas then reports kDone at once.
// Only a resource that is not loaded leads to the folder listing, and only an empty listing there
// gives 0.
int32_t CSAreaList::Load()
{
    CollectAddInAreaScripts();
    m_entries.clear();
    if (IsLoaded())
    {
        CResStruct top;
        GetTopLevelStruct(&top);
        CResList list;
        if (GetList(&list, top, "Area_List"))
        {
            const uint32_t count = GetListCount(list);
            for (uint32_t i = 0; i < count; ++i)
            {
                CResStruct element;
                if (!GetListElement(&element, list, i))
                    continue;
                bool found = false;
                const ObjectId id = ReadFieldDWORD(element, "Area_ID", found, InvalidObjectId);
                const ResRef name = ReadFieldResRef(element, "Area_Name", found);
                // The flag tested here is the one left by the name read, so an element without an
                // id still gets an entry, with InvalidObjectId in its place.
                if (found)
                    m_entries.push_back(Entry{id, ModuleNames::LowerAZ(name.ToString()), nullptr});
            }
        }
    }
    else
    {
        ListFallbackAreas();
        if (m_entries.empty())
        {
            QM_LOG(Error, u"Modules: the area list \"%ls\" did not load and no area stands in its place",
                   GetName().c_str());
            return 0;
        }
    }
    m_loadCursor = 0;
    m_updateCursor = 0;
    return 1;
}

void CSAreaList::ListFallbackAreas()
{
    // The campaign's read-only override folder is the one layer registered under the campaign's
    // root that holds loose area files.
    const YDString source =
        ModuleResourceManager::ModulePath(m_moduleName, false) + ModuleResourceManager::CategoryFolder(u"CAMP_OVERRIDE");
    YDResMan::ResourceManager::NameList names;
    YDResMan::ResourceManager::Instance().ListResources(names, source, YDString(u"are"), 0, YDString());
    for (int32_t i = 0; i < names.Size(); ++i)
    {
        const YDString& name = names[i];
        // The extension is cut off to leave the resource name: in "den01.are" the dot is at 5, so
        // "den01" is kept. A name without a dot is taken whole.
        const int dot = name.Find(u'.');
        m_entries.push_back(Entry{InvalidObjectId, dot >= 0 ? name.Left(static_cast<size_t>(dot)) : name, nullptr});
    }
}

int32_t CSAreaList::LoadAreas()
{
    if (m_loadCursor >= GetAreaCount())
        return kDone;
    Entry& entry = m_entries[static_cast<size_t>(m_loadCursor)];
    // An area the save has seen comes back under the id that the saved objects refer to.
    entry.id = SavedAreaId(entry.resourceName, entry.id);
    CGameObject* existing = nullptr;
    // InvalidObjectId asks for no particular id and skips this test. Any other id must still be
    // free: a Lookup result of 0 means that an object already holds it.
    if (entry.id != InvalidObjectId && ObjectRegistry::Lookup(entry.id, existing) == 0)
    {
        QM_LOG(Error, u"Modules: the area \"%ls\" asks for the id %u, which another object holds",
               entry.resourceName.c_str(), entry.id);
        return kAreaFailed;
    }
    Client::IModuleArea* area = Client::GetModuleServices().CreateArea(entry.resourceName, entry.id);
    if (!area || !area->Load())
    {
        QM_LOG(Error, u"Modules: the area \"%ls\" of the list \"%ls\" did not load", entry.resourceName.c_str(),
               GetName().c_str());
        // The pointer may be null here, which delete accepts. The cursor has not moved, so another
        // call after a failure tries the same entry again.
        delete area;
        return kAreaFailed;
    }
    entry.area = area;
    // Read back because an entry may have been created with InvalidObjectId; GetAreaById and
    // IndexOfArea compare against this value.
    entry.id = area->GetAreaId();
    ++m_loadCursor;
    return kAgain;
}

void CSAreaList::StartAreas()
{
    for (Entry& entry : m_entries)
    {
        if (!entry.area)
            continue;
        // Each area is notified and started before the next one is notified.
        entry.area->NotifyObjectsOfAreaList();
        entry.area->StartObjects();
    }
}

int32_t CSAreaList::StepAreaUpdate()
{
    if (!m_scriptsRun)
    {
        // Set before the scripts run, so that a script leading back into this method cannot start
        // them a second time.
        m_scriptsRun = true;
        RunAddInAreaScripts();
    }
    // With two entries the calls return 1, 1, 0 and then start over. An entry without an area
    // still uses up a step and returns 1.
    if (m_updateCursor >= 0 && m_updateCursor < GetAreaCount())
    {
        if (Client::IModuleArea* area = m_entries[static_cast<size_t>(m_updateCursor)].area)
            area->Update();
        ++m_updateCursor;
        return 1;
    }
    m_updateCursor = 0;
    return 0;
}

int32_t CSAreaList::CollectAddInAreaScripts()
{
    // Each collection starts from nothing, so a refresh runs each script once, not once more per
    // earlier refresh.
    m_scripts.clear();
    const YDBase::YDDynArray<YDString> names = C2DAManager::ListTableNames(YDString());
    M2DA joined(YDString(u"PRCSCR_"));
    if (joined.AddMatchingTables(&names, false) <= 0)
        return 0;
    const int32_t listColumn = joined.GetColumnIndex(kColumnAreaListName);
    const int32_t scriptColumn = joined.GetColumnIndex(kColumnScript);
    const YDString listName = ModuleNames::LowerAZ(GetName());
    const int32_t rows = joined.GetRowCount();
    for (int32_t row = 0; row < rows; ++row)
    {
        YDString areaList;
        if (!joined.GetStringByIndex(row, listColumn, areaList))
            continue;
        // The wildcard "any" is compared exactly, in lower case. Other names are folded on both
        // sides, so "Den_A" in a row matches the list "den_a".
        if (areaList != YDString(u"any") && ModuleNames::LowerAZ(areaList) != listName)
            continue;
        YDString script;
        if (!joined.GetStringByIndex(row, scriptColumn, script))
            continue;
        // The item grant of the original campaign only belongs to it.
        if (script == YDString(u"mem000_additem") && m_moduleName != YDString(u"Single Player"))
            continue;
        // Rows are not compared with each other: a script named by two matching rows is kept, and
        // run, twice.
        m_scripts.push_back(script);
    }
    return static_cast<int32_t>(m_scripts.size());
}

void CSAreaList::RunAddInAreaScripts()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Without an application object the scripts still run, with InvalidObjectId as their caller.
    const ObjectId caller = app ? app->GetPlayerCreatureId() : InvalidObjectId;
    Client::IModuleServices& services = Client::GetModuleServices();
    for (const YDString& script : m_scripts)
        services.RunScript(script, caller, 1, kAddInScriptEvent);
}

Client::IModuleArea* CSAreaList::GetAreaAt(int32_t index) const
{
    if (index < 0 || index >= GetAreaCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].area;
}

Client::IModuleArea* CSAreaList::GetAreaById(ObjectId id) const
{
    for (const Entry& entry : m_entries)
    {
        if (entry.id == id && entry.area)
            return entry.area;
    }
    return nullptr;
}

// Unlike GetAreaById, this also counts entries whose area is not loaded, so InvalidObjectId finds
// the first entry that has no id yet.
int32_t CSAreaList::IndexOfArea(ObjectId id) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].id == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

Client::IModuleArea* CSAreaList::FindAreaByTag(const YDString& name) const
{
    // Only the searched name is stripped; area tags are just folded. "Den-01 a" becomes "DEN01A"
    // and finds the tag "den01a".
    const YDString wanted = UpperAZ(KeepTagCharacters(name));
    for (const Entry& entry : m_entries)
    {
        if (entry.area && UpperAZ(entry.area->GetTag()) == wanted)
            return entry.area;
    }
    return nullptr;
}
