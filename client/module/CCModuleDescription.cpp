// How the module describes itself: the campaign file of the campaign and of the add-ins that
// extend it, or the module description when the campaign has no campaign file.
#include "client/module/CCModule.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/ModuleResourceManager.h"
#include "client/module/CampaignFileView.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"
#include "script/data/ScriptEventList.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineScriptCache.h"

#include <algorithm>

namespace
{
using YDBase::YDString;

// Passed with the request for the campaign file and with those for the add-in files, so both kinds
// are asked for at the same priority.
constexpr uint32_t kCampaignFilePriority = 2;
constexpr size_t kModuleTagLength = 63;

// Campaign file labels.
constexpr uint32_t kEntryAreaList = 17100;
constexpr uint32_t kEntryArea = 17101;
constexpr uint32_t kEntryPosition = 17102;
constexpr uint32_t kEntryFacing = 17103;
// The two script labels are read from the campaign file and from add-in files alike, whereas the
// entry labels above are read from the campaign file alone.
constexpr uint32_t kEventScript = 17104;
constexpr uint32_t kClientScript = 17105;
constexpr uint32_t kTreeRoot = 3290;
// Used at two levels: under the tree root it lists the groups, and under a group it lists that
// group's areas.
constexpr uint32_t kTreeChildren = 3292;
constexpr uint32_t kTreeName = 3293;

bool IsValidDocument(const YDResMan::ResourceHandle& handle)
{
    // The emptiness test comes first, so the document check is not run on a handle without data.
    return !handle.IsEmpty() && CampaignFileView::IsValidDocument(handle.GetData(), handle.GetSize());
}

GFF4StructView RootOf(const YDResMan::ResourceHandle& handle)
{
    // The view gets the bytes and their size, not the handle, so it does nothing itself to keep
    // the resource loaded. Callers first check an add-in handle with IsValidDocument.
    return GFF4StructView::GetRootStruct(handle.GetData(), handle.GetSize());
}

// A script name that a run can resolve: a valid resource name once the extension is added.
bool IsUsableScriptName(const YDString& name)
{
    // An empty name counts as unusable here. Where a script is optional, as in the campaign file,
    // the caller has to test for emptiness itself before it treats false as an error.
    return !name.IsEmpty() && YDResMan::IsValidResourceName(name + u".ncs", true);
}

// Every area (second-level node) of the tree's groups, mapped to the index of its group.
std::map<YDString, int32_t> MapAreasToGroups(const std::vector<GFF4StructView>& groups)
{
    std::map<YDString, int32_t> out;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        // The keys have gone through LowerAZ, so a lookup must pass its area name through it too.
        // An area listed in several groups keeps the last one: if groups 0 and 2 both name it, the
        // map holds 2.
        for (const GFF4StructView& area : CampaignFileView::GetStructList(groups[g], kTreeChildren))
            out[ModuleNames::LowerAZ(area.GetStringByLabel(kTreeName, YDString()))] = static_cast<int32_t>(g);
    }
    return out;
}

// "1.30" is the newest version this game answers to. The ordering is by UTF-16 code units, a
// prefix first, so "1.4", "10" and "1.30a" all ask for more.
bool AsksForNewerGame(const YDString& minimum)
{
    const YDString ours(CCModule::kGameVersion);
    // True when our version sorts before the minimum. Against "1.30", a minimum of "1.4" is
    // decided at the third character, where '3' is less than '4', so it is refused. "1.29" and an
    // equal "1.30" give false and load.
    return std::lexicographical_compare(ours.c_str(), ours.c_str() + ours.Length(), minimum.c_str(),
                                        minimum.c_str() + minimum.Length());
}

YDString ModuleTagOf(const YDString& text)
{
    YDString out;
    // The limit counts the characters kept, not those read, so dropped ones use up none of it. "My
    // Mod-01" becomes "MyMod01", and a text with no ASCII letter, digit or underscore gives an
    // empty tag.
    for (size_t i = 0; i < text.Length() && out.Length() < kModuleTagLength; ++i)
    {
        const char16_t c = text[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
            out += YDString(&c, 1);
    }
    return out;
}
}

void CCModule::FindCampaignFiles(const YDString& campaignName)
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    YDString fileName = ModuleNames::CampaignFileName(campaignName);
    if (!resources.ResourceExists(fileName))
        fileName = u"campaign.cif";
    m_campaignFile = YDResMan::RequestResource(fileName, kCampaignFilePriority);

    // Emptied before refilling, so that a second call does not list the same add-in files twice.
    m_addInCampaignFiles.clear();
    for (const YDString& addIn : Ydrin::GetAddIns().GetCampaignExtensions(campaignName))
    {
        const YDString name = addIn + u".cif";
        // An add-in need not bring a campaign file; one without it is passed over and the rest are
        // still tried.
        if (!resources.ResourceExists(name))
            continue;
        YDResMan::ResourceHandle handle = YDResMan::RequestResource(name, kCampaignFilePriority);
        // Only the handle's emptiness is tested here, not its contents. A file that is no valid
        // document can therefore be in the list, and each later loop over it has to check
        // IsValidDocument again.
        if (!handle.IsEmpty())
            m_addInCampaignFiles.push_back(std::move(handle));
    }
}

int32_t CCModule::ReadModuleDescription()
{
    CResStruct top;
    GetTopLevelStruct(&top);
    bool found = false;
    // There may be no identity to fill: ReadCampaignFile drops it when the module is described by
    // a campaign file.
    if (m_identity)
    {
        ReadFieldVOID(top, m_identity->id, sizeof(m_identity->id), "Mod_ID", found);
        m_identity->creatorId = ReadFieldINT(top, "Mod_Creator_ID", found, 0);
        m_identity->version = ReadFieldDWORD(top, "Mod_Version", found, 0);
    }

    const YDString minimum = ReadFieldString(top, "Mod_MinGameVer", found);
    // The flag is shared by the reads around it, so it has to be tested before the next read
    // changes it. Returning here leaves the entry point, scripts and variables as they were; the
    // identity has already been read.
    if (found && AsksForNewerGame(minimum))
    {
        QM_LOG(Error, u"Modules: \"%ls\" needs the game version %ls", m_moduleName.c_str(), minimum.c_str());
        return kNeedsNewerGame;
    }

    m_startMovie = ModuleNames::LowerAZ(ReadFieldResRef(top, "Mod_StartMovie", found).ToString());
    m_moduleTag = ModuleTagOf(ReadFieldString(top, "Mod_Tag", found));
    m_entry.areaList = ModuleNames::LowerAZ(ReadFieldResRef(top, "Mod_Entry_ArLst", found).ToString());
    m_entry.area = ReadFieldResRef(top, "Mod_Entry_Area", found).ToString();
    m_entry.position.x = ReadFieldFLOAT(top, "Mod_Entry_X", found, 0.0f);
    m_entry.position.y = ReadFieldFLOAT(top, "Mod_Entry_Y", found, 0.0f);
    m_entry.position.z = ReadFieldFLOAT(top, "Mod_Entry_Z", found, 0.0f);
    const float facingX = ReadFieldFLOAT(top, "Mod_Entry_Dir_X", found, 0.0f);
    // A flag of its own, because the choice of facing depends on this one field and not on any
    // read before it. X 0 with Y 1 gives (0, 1, 0), while X 0 without Y gives (1, 0, 0).
    bool hasFacingY = false;
    const float facingY = ReadFieldFLOAT(top, "Mod_Entry_Dir_Y", hasFacingY, 0.0f);
    // Without its second component the facing is not trusted at all.
    m_entry.facing = hasFacingY ? Math::Vector3f(facingX, facingY, 0.0f) : Math::Vector3f(1.0f, 0.0f, 0.0f);
    m_experienceScale = ReadFieldBYTE(top, "Mod_XPScale", found, 10);

    ReadEventScripts(top);
    m_variables.LoadFromTemplate(*this, top, true, false);
    m_eventScript = ReadFieldResRef(top, "Mod_Entry_Script", found).ToString();
    m_clientScript = ReadFieldResRef(top, "Mod_Entry_Client_Script", found).ToString();

    CResList cached;
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    // Without a virtual machine there is no script cache to fill, so the list is not even opened.
    // The module still counts as loaded, as it does when the list is absent.
    if (machine && GetList(&cached, top, "Mod_CacheNSSList"))
    {
        const uint32_t count = GetListCount(cached);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (GetListElement(&element, cached, i))
                machine->GetScriptCache().Preload(ReadFieldResRef(element, "ResRef", found).ToString());
        }
    }
    return kLoaded;
}

void CCModule::ReadEventScripts(CResStruct top)
{
    CResStruct scripts;
    // The struct is optional: without it no events are disabled and no listeners are added.
    if (!GetStruct(&scripts, top, "EventScripts"))
        return;
    bool found = false;
    CResList list;
    // Despite the list's name, each id it holds is an event the module does not raise.
    if (GetList(&list, scripts, "EnabledEvents"))
    {
        const uint32_t count = GetListCount(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (GetListElement(&element, list, i))
                m_disabledEvents.insert(ReadFieldINT(element, "EventId", found, 0));
        }
    }
    if (GetList(&list, scripts, "EventListeners"))
    {
        const uint32_t count = GetListCount(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (!GetListElement(&element, list, i))
                continue;
            // The entry is a temporary used to decode the element. Its event type and objects are
            // copied into a ListenerList in their original order, and that is what the module
            // keeps.
            ScriptEventList entry;
            entry.Load(*this, element);
            ListenerList listeners;
            listeners.eventType = entry.GetEventType();
            for (int32_t k = 0; k < entry.GetObjects().Size(); ++k)
                listeners.objects.push_back(entry.GetObjects()[k]);
            m_listeners.push_back(std::move(listeners));
        }
    }
}

YDString CCModule::CampaignFilePath(const YDResMan::ResourceHandle& handle)
{
    // Gives the name the log shows: source "extra" and file "a.cif" make "extra\a.cif", and
    // without a source the file name stands alone.
    const YDString source = handle.GetSourceName();
    return source.IsEmpty() ? handle.GetName() : source + u"\\" + handle.GetName();
}

// Works in two stages. Up to the refusal it fills locals only, so a false return leaves the
// module's members untouched. After that it sets the entry point, variables and area tree, takes
// in the add-ins, loads the resource manager and finally runs the client scripts.
bool CCModule::ReadCampaignFile()
{
    const GFF4StructView root = RootOf(m_campaignFile);
    const YDString areaList = root.GetStringByLabel(kEntryAreaList, YDString());
    const YDString eventScript = root.GetStringByLabel(kEventScript, YDString());
    const YDString clientScript = root.GetStringByLabel(kClientScript, YDString());
    const char* fault = CampaignFileView::FindFault(m_campaignFile.GetData(), m_campaignFile.GetSize());
    // An empty area list name is accepted; a name that is given must be valid with its extension
    // added. The test on fault here and below keeps the first problem found as the one logged.
    if (!fault && !areaList.IsEmpty() && !YDResMan::IsValidResourceName(areaList + u".arl", true))
        fault = "the entry area list's name is no resource name";
    if (!fault && ((!eventScript.IsEmpty() && !IsUsableScriptName(eventScript)) ||
                   (!clientScript.IsEmpty() && !IsUsableScriptName(clientScript))))
        fault = "a script name is no resource name";
    if (fault)
    {
        QM_LOG(Error, u"Modules: the campaign file \"%ls\" is refused: %hs", CampaignFilePath(m_campaignFile).c_str(),
               fault);
        return false;
    }
    m_entry.areaList = areaList;
    m_entry.area = root.GetStringByLabel(kEntryArea, YDString());
    m_entry.position = root.GetVector3ByLabel(kEntryPosition, Math::Vector3f(0.0f, 0.0f, 0.0f));
    m_entry.facing = root.GetVector3ByLabel(kEntryFacing, Math::Vector3f(1.0f, 0.0f, 0.0f));

    // The campaign's own variables are loaded last, so they win over an add-in's of the same name.
    for (auto handle = m_addInCampaignFiles.rbegin(); handle != m_addInCampaignFiles.rend(); ++handle)
    {
        if (IsValidDocument(*handle))
            m_variables.LoadFromView(RootOf(*handle), true, false);
    }
    m_variables.LoadFromView(root, true, false);

    m_eventScript = eventScript;
    m_clientScript = clientScript;
    m_identity.reset();

    m_campaignTree = CampaignFileView::GetStruct(root, kTreeRoot);
    m_groups = CampaignFileView::GetStructList(m_campaignTree, kTreeChildren);
    // The map holds indices into m_groups, so the two must be rebuilt together and the groups must
    // keep their order.
    m_areaGroups = MapAreasToGroups(m_groups);

    // Must come before the client scripts are run below, since it collects the add-in scripts that
    // the last loop goes through.
    ReadAddInCampaignFiles();

    CClientExoApp* app = CClientExoApp::GetInstance();
    if (ModuleResourceManager* manager = app ? app->GetModuleResourceManager() : nullptr)
    {
        manager->Load(root, nullptr);
        for (const YDResMan::ResourceHandle& handle : m_addInCampaignFiles)
        {
            if (!IsValidDocument(handle))
                continue;
            // The folder is the part of the source name before the first backslash: "extra\core"
            // gives "extra", and a name without a backslash is used whole. The manager receives a
            // pointer to this local, which ends with the pass; the campaign's own file is loaded
            // with null instead.
            YDString folder = handle.GetSourceName();
            if (const int slash = folder.Find(u'\\'); slash >= 0)
                folder = folder.Left(static_cast<size_t>(slash));
            manager->Load(RootOf(handle), &folder);
        }
    }

    Client::IModuleServices& services = Client::GetModuleServices();
    const ObjectId player = app ? app->GetPlayerCreatureId() : InvalidObjectId;
    // Client scripts come last, when the entry point, variables and resources are in place: the
    // campaign's first, then those of the add-ins in file order. Without an app they are run with
    // InvalidObjectId as the player.
    if (!m_clientScript.IsEmpty())
        services.RunClientScript(m_clientScript, player);
    for (const YDString& script : m_addInClientScripts)
        services.RunClientScript(script, player);
    return true;
}

void CCModule::ReadAddInCampaignFiles()
{
    for (const YDResMan::ResourceHandle& handle : m_addInCampaignFiles)
    {
        if (!IsValidDocument(handle))
        {
            QM_LOG(Warning, u"Modules: the add-in campaign file \"%ls\" is no GFF V4.0 document; it is skipped",
                   handle.GetName().c_str());
            continue;
        }
        const GFF4StructView root = RootOf(handle);
        // An empty or unusable script name is dropped and the add-in's other data still counts,
        // whereas a bad name in the campaign file refuses that whole file.
        if (const YDString script = root.GetStringByLabel(kEventScript, YDString()); IsUsableScriptName(script))
            m_addInEventScripts.push_back(script);
        if (const YDString script = root.GetStringByLabel(kClientScript, YDString()); IsUsableScriptName(script))
            m_addInClientScripts.push_back(script);
        std::vector<GFF4StructView> groups =
            CampaignFileView::GetStructList(CampaignFileView::GetStruct(root, kTreeRoot), kTreeChildren);
        // The map is made before the groups are moved from. Both lists grow together, so one index
        // serves both, but it is not the index in m_addInCampaignFiles: if the second of three
        // files is invalid, the third is found at index 1.
        m_addInAreaGroups.push_back(MapAreasToGroups(groups));
        m_addInGroups.push_back(std::move(groups));
    }
}
