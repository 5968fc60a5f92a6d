#pragma once
// CSAreaList: the areas of one area list, loaded together. It reads the area-list resource (the
// list "Area_List" of "Area_ID" and "Area_Name"), creates and loads its areas one per loading
// step through the module services, keeps them while they are loaded, gives each its periodic
// update in turn, and runs the add-in area scripts that rule tables named "PRCSCR_..." register
// for the list.
//
// A list whose resource does not load is filled from the area resources of the campaign's
// read-only override folder, each with the id -1.
//
// Everything runs on the update thread; the list takes no lock.

#include "base/containers/YDDynArray.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/module/CResLST.h"

#include <cstdint>
#include <vector>

class GFF4Document;
class SaveGameGff;

namespace Client
{
class IModuleArea;
}

class CSAreaList : public CResLST
{
public:
    struct Entry
    {
        // The id to give the area until it is loaded, then the area's own.
        ObjectId id = InvalidObjectId;
        YDBase::YDString resourceName;
        Client::IModuleArea* area = nullptr;
    };

    // Step results.
    static constexpr int32_t kAgain = 0;
    static constexpr int32_t kDone = 1;
    static constexpr int32_t kAreaFailed = 18;

    // The script event type of the add-in area scripts.
    static constexpr int32_t kAddInScriptEvent = 80;

    // `moduleName` is the running module's name: the campaign whose override folder the fallback
    // lists, and the one module that runs "mem000_additem".
    CSAreaList(const YDBase::YDString& resourceName, const YDBase::YDString& moduleName);
    ~CSAreaList() override;

    // Collects the add-in area scripts and fills the entries; 0 only when neither the resource
    // nor the fallback listing gave any, otherwise 1.
    int32_t Load();
    // Loads the next area: 0 when one was loaded, 1 when all are, 18 on failure.
    int32_t LoadAreas();
    void StartAreas();
    // 1 when an area was updated, 0 when the cycle is complete. The first call on a list runs the
    // add-in area scripts.
    int32_t StepAreaUpdate();

    // Collects the add-in area scripts of this list afresh (a refresh replaces what an earlier
    // collection found); how many there are.
    int32_t CollectAddInAreaScripts();
    void RunAddInAreaScripts();

    int32_t GetAreaCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Null for an index outside the entries or an area that is not loaded.
    Client::IModuleArea* GetAreaAt(int32_t index) const;
    Client::IModuleArea* GetAreaById(ObjectId id) const;
    // -1 when no entry has the id.
    int32_t IndexOfArea(ObjectId id) const;
    // The first loaded area whose tag equals the name reduced to letters, digits and underscore,
    // compared with A to Z folded.
    Client::IModuleArea* FindAreaByTag(const YDBase::YDString& name) const;

    // --- save games ---
    // The area entry "ARE1" of the save's field 16001: the area's resource name (1) and its id
    // (23). Its index, -1 when refused.
    static int32_t DeclareAreaEntryStruct(GFF4Document& document);
    // Starts writing the loaded areas into field 16001 of the save: each loaded area gets an entry
    // of its name at the end of the list, in place of any entry of that name. Rewinds the cursor
    // for SaveNextArea. False when the save has no area list field.
    bool SaveAreaList(SaveGameGff& save);
    // Lets the next area write itself into its entry: 1 when one did, 0 when none is left.
    int32_t SaveNextArea(SaveGameGff& save);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const std::vector<YDBase::YDString>& GetAddInAreaScripts() const { return m_scripts; }
    bool HaveScriptsRun() const { return m_scriptsRun; }
    YDBase::YDString GetName() const { return GetResRef().ToString(); }

private:
    void ListFallbackAreas();
    // The id that the save being played holds for the area, or `listed` when it holds none.
    static ObjectId SavedAreaId(const YDBase::YDString& resourceName, ObjectId listed);

    YDBase::YDString m_moduleName;
    std::vector<Entry> m_entries;
    int32_t m_updateCursor = 0;
    int32_t m_loadCursor = 0;
    std::vector<YDBase::YDString> m_scripts;
    bool m_scriptsRun = false;
};
