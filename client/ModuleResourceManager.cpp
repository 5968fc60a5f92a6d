/*
 * Builds the search layers of a campaign and its packages in the resource manager and takes them
 * down again. A request goes through LoadCampaign, directly or as a queued task, into DoLoad,
 * which unmounts a different campaign first and then lets Mount add the folders, read the campaign
 * file and mount the packages it lists. Work left for the update thread is marked by
 * m_deferredWork and finished by RunUpdateThreadWork, at once or at a later foreground request.
 * m_packages and m_packageLayers run in parallel: one index finds a package, its layers and its
 * priorities. UnloadCampaign releases talk tables and archive nodes before the campaign's own
 * folders go.
 */
#include "client/ModuleResourceManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/ThreadManager.h"
#include "client/CClientExoApp.h"
#include "client/module/CampaignFileView.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/CTlkTable.h"

#include <algorithm>

namespace
{
using YDBase::YDString;
using Multithreading::ScopedLock;

constexpr uint32_t kLabelPackages = 17124;
constexpr uint32_t kModuleCampaignFilePriority = 3;
constexpr int32_t kTree = YDResMan::SourceKindFolderTree;
constexpr int32_t kFlat = YDResMan::SourceKindFolder;
// The removal ranks of a package's two texture layers, which a texture level change replaces.
constexpr int32_t kTextureRank = 5;
// Ranks also serve as tags: SwapPackageTextures finds the two texture layers of a package by these
// values, so no other package layer may use them.
constexpr int32_t kTexturePatchRank = 1;

struct CategoryDefault
{
    const char16_t* category;
    const char16_t* folder;
};

// The folders the program registers at start-up, for callers that run without them (tools, tests).
constexpr CategoryDefault kCategoryDefaults[] = {
    {u"CAMP_OVERRIDE", u"\\override\\"}, {u"CAMP_TOOLSET", u"\\toolset\\"},         {u"CAMP_DATA", u"\\data\\"},
    {u"CAMP_LOCALE", u"\\locale\\"},     {u"CAMP_PATCH", u"\\patch\\"},             {u"CAMP_AUDIO_SOUND", u"\\audio\\sound\\"},
    {u"CAMP_AUDIO_VO", u"\\audio\\vo\\"}, {u"CAMP_ENV", u"\\env\\"},
};

YDString Locale()
{
    return Ydrin::GetOptions().GetString(u"Locale");
}

// Reads the option at each call, so a locale of "xx" gives "\locale\xx\" now and may give
// something else at unmount time.
YDString LocaleFolder()
{
    return ModuleResourceManager::CategoryFolder(u"CAMP_LOCALE") + Locale() + u"\\";
}

// Null when either the rules or their table manager is missing, so callers can use GetManager()
// after one test.
CRules* RulesWithManager()
{
    CRules* rules = CRules::GetInstance();
    return rules && rules->GetManager() ? rules : nullptr;
}
}

// --- paths ---

Multithreading::Mutex& ModuleResourceManager::CampaignLock()
{
    // Recursive because DoLoad holds it while calling UnloadCampaign, which takes it again.
    static Multithreading::Mutex lock(true);
    return lock;
}

// A registered folder wins unless it is empty; then the built-in table is tried, and an unknown
// category ends as "\". The results begin and end with a backslash in the built-in table, so they
// can be appended straight to a module path: "MODULES:Foo" and "\data\" give "MODULES:Foo\data\".
YDString ModuleResourceManager::CategoryFolder(const char16_t* category)
{
    if (const PathCategories* categories = YDBase::GetPathCategories())
    {
        YDString folder = categories->GetFolder(YDString(category));
        if (!folder.IsEmpty())
            return folder;
    }
    for (const CategoryDefault& entry : kCategoryDefaults)
    {
        if (YDString(entry.category) == YDString(category))
            return YDString(entry.folder);
    }
    return YDString(u"\\");
}

YDString ModuleResourceManager::ModulePath(const YDString& name, bool writable)
{
    // The writable flag has no effect for an add-in campaign; its path depends only on which
    // add-in root it comes from.
    bool build = false;
    if (Ydrin::GetAddIns().IsCampaignAddIn(name, build))
        return YDString(build ? u"BUILD_ADDINS:" : u"ADDINS:") + name + u"\\Module";
    return YDString(writable ? u"WRITE_MODULES:" : u"MODULES:") + name;
}

YDString ModuleResourceManager::TextureFolder(int32_t texturePack, bool patch)
{
    // Only 2 selects "high"; any other value, -1 included, falls to "medium".
    const YDString quality(texturePack == 2 ? u"high" : u"medium");
    return YDString(patch ? u"textures\\patch_" : u"textures\\") + quality + u"\\";
}

int32_t ModuleResourceManager::CurrentTexturePack()
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    return options.Exists() ? options.GetInt(u"TexturePack") : 2;
}

// --- layers ---

ModuleResourceManager::~ModuleResourceManager()
{
    // Runs while this class's members still exist; the base destructor then only has to clear what
    // tree is left.
    UnloadCampaign();
}

// Adds the source and records the exact name it was added under, since RemoveLayers removes by
// that recorded name.
void ModuleResourceManager::AddLayer(std::vector<Layer>& layers, const YDString& name, int32_t kind, uint32_t priority,
                                     bool watch, int32_t removalRank)
{
    YDResMan::ResourceManager::Instance().AddSource(name, kind, priority, nullptr, nullptr, watch);
    layers.push_back(Layer{name, removalRank});
}

void ModuleResourceManager::RemoveLayers(std::vector<Layer>& layers)
{
    // The lowest rank goes first. The mount functions give falling ranks in the order they add, so
    // this takes the layers down in reverse order of mounting.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.removalRank < b.removalRank; });
    for (const Layer& layer : layers)
        YDResMan::ResourceManager::Instance().RemoveSource(layer.name);
    layers.clear();
}

// Each package gets its own band of priorities around its base. For index 0 the base is 70003:
// override 70000, texture patch 70001, patch 70002, locale 70003, environment 70004, textures
// 70005, data 70006, voice-over 70007 and sound 70008. Index 1 repeats this from 70100, so an
// earlier package wins over a later one. The three layers below the base are the ones added with
// watch set.
void ModuleResourceManager::MountPackage(const YDString& package, int32_t index, int32_t texturePack)
{
    const uint32_t base = kPackageBase + kPackageStride * static_cast<uint32_t>(index);
    const YDString root = PackagePath(package);
    const YDString vo = CategoryFolder(u"CAMP_AUDIO_VO");
    std::vector<Layer> layers;
    AddLayer(layers, root + CategoryFolder(u"CAMP_DATA"), kTree, base + 3, false, 8);
    AddLayer(layers, root + LocaleFolder(), kTree, base, false, 7);
    AddLayer(layers, root + CategoryFolder(u"CAMP_ENV"), kFlat, base + 1, false, 6);
    AddLayer(layers, root + u"\\" + TextureFolder(texturePack, false), kTree, base + 2, false, kTextureRank);
    AddLayer(layers, root + vo, kTree, base + 4, false, 4);
    AddLayer(layers, root + CategoryFolder(u"CAMP_AUDIO_SOUND"), kTree, base + 5, false, 3);
    AddLayer(layers, root + CategoryFolder(u"CAMP_OVERRIDE"), kTree, base - 3, true, 2);
    AddLayer(layers, root + u"\\" + TextureFolder(texturePack, true), kTree, base - 2, true, kTexturePatchRank);
    AddLayer(layers, root + CategoryFolder(u"CAMP_PATCH"), kTree, base - 1, true, 0);
    m_packageLayers.push_back(std::move(layers));
}

void ModuleResourceManager::ReloadRuleTables()
{
    if (CRules* rules = RulesWithManager())
        rules->GetManager()->LoadAll();
}

// Expects the lock to be held and nothing to be mounted. Writable layers lie around 20000 and
// read-only ones around 50000, so a writable file hides the read-only one of the same name, and
// both hide the packages from 70000 up.
void ModuleResourceManager::Mount(const YDString& name, bool onUpdateThread)
{
    m_campaign = name;
    const YDString readOnly = ModulePath(name, false);
    const YDString writable = ModulePath(name, true);
    const YDString vo = CategoryFolder(u"CAMP_AUDIO_VO");
    // Removal goes writable root, override, patch, locale, data, toolset, then the read-only ones
    // likewise and its two audio folders.
    AddLayer(m_campaignLayers, readOnly + CategoryFolder(u"CAMP_AUDIO_SOUND"), kTree, 50007, false, 13);
    AddLayer(m_campaignLayers, readOnly + vo, kTree, 50006, false, 12);
    AddLayer(m_campaignLayers, readOnly + CategoryFolder(u"CAMP_TOOLSET"), kTree, 50005, false, 11);
    AddLayer(m_campaignLayers, readOnly + CategoryFolder(u"CAMP_DATA"), kTree, 50004, false, 10);
    AddLayer(m_campaignLayers, readOnly + LocaleFolder(), kTree, 50003, false, 9);
    AddLayer(m_campaignLayers, readOnly + CategoryFolder(u"CAMP_PATCH"), kTree, 50002, true, 8);
    AddLayer(m_campaignLayers, readOnly + CategoryFolder(u"CAMP_OVERRIDE"), kTree, 50000, true, 7);
    AddLayer(m_campaignLayers, readOnly + u"\\", kFlat, 50008, false, 6);
    AddLayer(m_campaignLayers, writable + CategoryFolder(u"CAMP_TOOLSET"), kTree, 20004, false, 5);
    AddLayer(m_campaignLayers, writable + CategoryFolder(u"CAMP_DATA"), kTree, 20003, false, 4);
    AddLayer(m_campaignLayers, writable + LocaleFolder(), kTree, 20002, false, 3);
    AddLayer(m_campaignLayers, writable + CategoryFolder(u"CAMP_PATCH"), kTree, 20001, true, 2);
    AddLayer(m_campaignLayers, writable + CategoryFolder(u"CAMP_OVERRIDE"), kTree, 20000, true, 1);
    AddLayer(m_campaignLayers, writable + u"\\", kTree, 20003, false, 0);

    // Requested only after the campaign's own layers are in place, so that the file can be found
    // through them.
    YDResMan::ResourceHandle cif = YDResMan::RequestResource(ModuleNames::CampaignFileName(name), kModuleCampaignFilePriority);
    if (onUpdateThread)
    {
        // Left out on other threads, because the update thread reads these tables without a lock.
        if (CRules* rules = RulesWithManager())
            rules->GetManager()->Clear();
    }
    // A missing, unloadable or invalid campaign file is not an error here: the campaign stays
    // mounted with its own folders and no packages.
    if (!cif.IsEmpty() && cif.WaitUntilLoaded() &&
        CampaignFileView::IsValidDocument(cif.GetData(), cif.GetSize()))
    {
        const GFF4StructView root = GFF4StructView::GetRootStruct(cif.GetData(), cif.GetSize());
        if (root.HasField(kLabelPackages))
        {
            const int32_t texturePack = CurrentTexturePack();
            for (const YDString& package : CampaignFileView::GetStringList(root, kLabelPackages))
            {
                // A refused package is skipped without using up an index, so the priorities of the
                // others stay contiguous.
                if (!ModuleNames::IsUsableFolderName(package, u"package"))
                    continue;
                // The index is the size before the push, which keeps m_packages[i],
                // m_packageLayers[i] and the priority base of i in step; SwapPackageTextures
                // recomputes the base from that index.
                MountPackage(package, static_cast<int32_t>(m_packages.size()), texturePack);
                m_packages.push_back(package);
            }
        }
    }
    // The views above point into the handle's data, so it is released only after the package list
    // has been read.
    cif.Release();

    Ydrin::GetAddIns().OnCampaignMounted(name, true);
    m_mounted = true;
    m_rulesLoaded = false;
    // Must be set before RunUpdateThreadWork, which does nothing without it. Off the update thread
    // it stays set until a foreground request for this campaign comes.
    m_deferredWork = true;
    if (onUpdateThread)
        RunUpdateThreadWork();
}

// What a mount must not do off the update thread: the option, the packages' talk tables, the
// rule tables and the audio projects, all of which the update thread reads without a lock.
void ModuleResourceManager::RunUpdateThreadWork()
{
    // Makes a repeated request for the mounted campaign cheap: the work is done once for each
    // mount.
    if (!m_deferredWork)
        return;
    m_deferredWork = false;
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    options.SetString(u"LastCampaign", m_campaign);
    options.Save();
    if (CTlkTable* table = CTlkTable::GetInstance())
    {
        // UnloadCampaign strips the spaces in the same way; the two must agree or the table would
        // not be found again by name.
        for (const YDString& package : m_packages)
            table->Load(ModuleNames::WithoutSpaces(package));
    }
    // Comes after all layers are mounted, so the tables are read with the packages and add-ins
    // visible.
    ReloadRuleTables();
    Ydrin::GetAudio().LoadEventProjects();
}

// The task carries only the name, so loadRules and refreshAtlases take effect in foreground
// requests alone. A background caller that wants them has to follow up with a foreground request
// for the same campaign.
void ModuleResourceManager::LoadCampaign(const CampaignLoadRequest& request)
{
    if (!ModuleNames::IsUsableFolderName(request.name, u"campaign"))
        return;
    if (request.background)
    {
        Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
        if (threads && threads->QueueTask(new LoadModuleResourcesTask(request.name, this)))
            return;
        QM_LOG(Warning, u"Modules: no streaming thread; \"%ls\" is mounted at once", request.name.c_str());
    }
    // When the queue refuses a background request, the mount runs on this thread but is still
    // treated as off the update thread, so its deferred work waits as it would after the task.
    DoLoad(request, !request.background);
}

void ModuleResourceManager::MountOffUpdateThread(const YDString& name)
{
    // Checked here as well, because a task can be constructed directly with a name that never
    // passed through LoadCampaign.
    if (!ModuleNames::IsUsableFolderName(name, u"campaign"))
        return;
    CampaignLoadRequest request;
    request.name = name;
    DoLoad(request, false);
}

// Three cases: another campaign is mounted, so it is unloaded and the new one mounted; nothing is
// mounted, so it is mounted; or the same campaign, compared without regard to case, is already
// there, and only deferred work is finished.
void ModuleResourceManager::DoLoad(const CampaignLoadRequest& request, bool onUpdateThread)
{
    ScopedLock guard(CampaignLock());
    if (m_mounted && !ModuleNames::EqualsFolded(m_campaign, request.name))
        UnloadCampaign();
    if (!m_mounted)
        Mount(request.name, onUpdateThread);
    else if (onUpdateThread)
        RunUpdateThreadWork();

    // m_rulesLoaded is reset by each mount and unmount, so the full tables are loaded at most once
    // per mount however often the request is repeated.
    if (onUpdateThread && request.loadRules && !m_rulesLoaded)
    {
        if (CRules* rules = CRules::GetInstance())
        {
            rules->LoadTables();
            m_rulesLoaded = true;
        }
    }
    if (onUpdateThread && request.refreshAtlases)
        Client::GetModuleServices().RefreshAtlases();
}

// Does nothing when no campaign is mounted, so repeated calls and the destructor's call are
// harmless. The result is 0 in either case.
int32_t ModuleResourceManager::UnloadCampaign()
{
    ScopedLock guard(CampaignLock());
    if (!m_mounted)
        return 0;
    if (CRules* rules = CRules::GetInstance())
        rules->PurgeStateTables();
    // Clear destroys the nodes, so the pointer into the tree has to be dropped first.
    m_activeGroup = nullptr;
    Clear();
    if (CRules* rules = RulesWithManager())
        rules->GetManager()->Clear();
    Ydrin::GetAddIns().OnCampaignMounted(m_campaign, false);
    Client::GetModuleServices().ReleaseAtlasTextures();

    // The table may be absent, but the package layers must be removed all the same.
    CTlkTable* table = CTlkTable::GetInstance();
    for (size_t i = 0; i < m_packages.size(); ++i)
    {
        if (table)
            table->UnloadByName(ModuleNames::WithoutSpaces(m_packages[i]));
        if (i < m_packageLayers.size())
            RemoveLayers(m_packageLayers[i]);
    }
    m_packages.clear();
    m_packageLayers.clear();
    // The package layers are gone by now while the campaign's own are still mounted; the rules are
    // loaded once more below, after those have gone too.
    ReloadRuleTables();
    Ydrin::GetAudio().LoadEventProjects();

    RemoveLayers(m_campaignLayers);
    if (CRules* rules = CRules::GetInstance())
        rules->LoadTables();
    m_campaign = YDString();
    m_mounted = false;
    m_rulesLoaded = false;
    m_deferredWork = false;
    return 0;
}

// Priorities are rebuilt from the package index just as MountPackage sets them. For index 1 the
// base is 70103, so a new value of 2 puts "textures\patch_high\" at 70101 and "textures\high\" at
// 70105.
void ModuleResourceManager::SwapPackageTextures(int32_t /*oldValue*/, int32_t newValue)
{
    ScopedLock guard(CampaignLock());
    // The old layers go by the names they were mounted under, not by names rebuilt from the old
    // value: the frame's first level change reports no old value (-1), and a name that matched
    // nothing would leave the mounted layer behind with the new one beside it.
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    for (size_t i = 0; i < m_packages.size() && i < m_packageLayers.size(); ++i)
    {
        const YDString root = PackagePath(m_packages[i]) + u"\\";
        const uint32_t base = kPackageBase + kPackageStride * static_cast<uint32_t>(i);
        std::vector<Layer>& layers = m_packageLayers[i];
        for (const int32_t rank : {kTextureRank, kTexturePatchRank})
        {
            for (const Layer& layer : layers)
            {
                if (layer.removalRank == rank)
                    resources.RemoveSource(layer.name);
            }
        }
        for (const int32_t rank : {kTexturePatchRank, kTextureRank})
        {
            const bool patch = rank == kTexturePatchRank;
            for (Layer& layer : layers)
            {
                if (layer.removalRank != rank)
                    continue;
                // The stored name is replaced as well, so that a later swap or unmount removes the
                // layer that is really mounted.
                layer.name = root + TextureFolder(newValue, patch);
                resources.AddSource(layer.name, kTree, patch ? base - 2 : base + 2, nullptr, nullptr, patch);
            }
        }
    }
}

bool ModuleResourceManager::IsPackageLoaded(const YDString& name) const
{
    ScopedLock guard(CampaignLock());
    const YDString wanted = ModuleNames::LowerAZ(name);
    return std::any_of(m_packages.begin(), m_packages.end(),
                       [&](const YDString& package) { return ModuleNames::LowerAZ(package) == wanted; });
}

// Leaves out untouched when no group is active.
bool ModuleResourceManager::GetLinkedName(YDString& out) const
{
    if (!m_activeGroup)
        return false;
    out = m_activeGroup->GetName();
    return true;
}

// Loads the whole group around an area, not just the area's leaf, and lets go of the group that
// was active. True means the switch was requested; the archives may still be loading, and further
// Update calls complete it. False means that the area is unknown or that its archives are already
// loaded.
bool ModuleResourceManager::ActivateArea(const YDString& areaName)
{
    RIMTreeNode* leaf = FindNode(areaName);
    if (!leaf || leaf->AllLoaded())
        return false;
    RIMTreeNode* group = leaf->GetParent();
    if (m_activeGroup && m_activeGroup != group)
        UnloadBranch(m_activeGroup);
    LoadBranch(group);
    m_activeGroup = group;
    // Zero seconds starts the first pass now without adding to the unload wait. If the old group
    // is still going, the new one stays queued.
    Update(0.0f);
    return true;
}

YDString ModuleResourceManager::GetMountedCampaignName() const
{
    ScopedLock guard(CampaignLock());
    return m_campaign;
}

bool ModuleResourceManager::IsMounted() const
{
    ScopedLock guard(CampaignLock());
    return m_mounted;
}

bool ModuleResourceManager::AreRulesLoaded() const
{
    ScopedLock guard(CampaignLock());
    return m_rulesLoaded;
}

bool ModuleResourceManager::HasDeferredWork() const
{
    ScopedLock guard(CampaignLock());
    return m_deferredWork;
}

// Returns a copy, so the caller can walk the list without holding the lock.
std::vector<YDString> ModuleResourceManager::GetPackages() const
{
    ScopedLock guard(CampaignLock());
    return m_packages;
}

// --- the background task ---

LoadModuleResourcesTask::LoadModuleResourcesTask(const YDString& name, ModuleResourceManager* manager)
    : Multithreading::Task(Multithreading::TaskKindStreaming), m_name(name), m_manager(manager)
{
}

Multithreading::TaskResult LoadModuleResourcesTask::Run(float)
{
    ModuleResourceManager* manager = m_manager;
    // The game layer's manager is looked up when the task runs, not when it is created; without
    // one the task does nothing.
    if (!manager)
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        manager = app ? app->GetModuleResourceManager() : nullptr;
    }
    if (manager)
        manager->MountOffUpdateThread(m_name);
    // No member may be used after this; the return value is a constant.
    delete this;
    return Multithreading::TaskResultSucceeded;
}
